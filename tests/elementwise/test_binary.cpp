// Two-operand routines: formulas of every member for every mix of real and
// complex operands against a long-double oracle, the fixed-value rules,
// length errors, and every aliasing case (out == a, out == b, a == b, lent
// buffers shared with out) against the same call on separate copies.
#include "internal.hpp"
#include "testing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace dsptest;
using cld = std::complex<long double>;
using dsp::requiredDoubles;

namespace {

using BinaryFn = std::function<int(const dsp_object *, const dsp_object *, dsp_object *)>;

// Random values of both signs, a few exact zeros among them.
void fill(dsp_object *v, int n, bool complexFlag, unsigned seed, double delta = 1.0) {
    // A fixed seed repeats the same values on each run, so a mismatch can be reproduced and equal
    // seeds give equal operands.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-4.0, 4.0);
    v->points = n;
    v->complex = complexFlag ? 1 : 0;
    v->delta = delta;
    // An ASSERT in a helper returns from the helper only; the calling test records the failure and
    // goes on.
    ASSERT_EQ(dsp_alloc(v), 0);
    // The loop runs over doubles, not points, so the real and imaginary parts of a complex point
    // are drawn independently and one may be zero without the other.
    for (int64_t i = 0; i < requiredDoubles(v); ++i) v->data[i] = (gen() % 11 == 0) ? 0.0 : u(gen);
}

void copyInto(dsp_object *dst, const dsp_object *src) { ASSERT_EQ(dsp_copy(dst, src), 0); }

// Bit-exact comparison of shape, spacing and values.
void expectSame(const dsp_object *got, const dsp_object *want, const std::string &what) {
    // Shape is settled first, because the loop below indexes both buffers by the size of want.
    ASSERT_EQ(got->points, want->points) << what;
    ASSERT_EQ(got->complex != 0, want->complex != 0) << what;
    EXPECT_EQ(got->delta, want->delta) << what;
    const int64_t n = requiredDoubles(want);
    // Also shows that the result owns its buffer: a record still on a lent one has allocated 0 and
    // fails here, as each compared result needs at least one double.
    ASSERT_GE(int64_t(got->allocated), n) << what;
    // Comparing bytes tells -0 from 0 and accepts a NaN with the same bits, where == would do the
    // opposite in both cases.
    for (int64_t i = 0; i < n; ++i)
        ASSERT_EQ(std::memcmp(&got->data[i], &want->data[i], sizeof(double)), 0)
            << what << " at double " << i << ": " << got->data[i] << " vs " << want->data[i];
}

// One row per routine, so the aliasing and heap tests can run the same steps over the whole table
// and only the two flags make exceptions.
struct Member {
    const char *name;
    BinaryFn fn;
    // Set for pmul too, whose factors may have different lengths.
    bool anyLengths; // add/sub: lengths may differ
    bool realOnly;   // ritoc: both operands must be real
};

std::vector<Member> members() {
    // The average takes a weight besides the three records, so a lambda fixes it at 0.3 to give it
    // the common signature.
    return {
        {"add", dspb_add, true, false},
        {"sub", dspb_sub, true, false},
        {"mul", dspb_mul, false, false},
        {"conj_mul", dspb_conj_mul, false, false},
        {"div", dspb_div, false, false},
        {"avg_add", [](const dsp_object *a, const dsp_object *b, dsp_object *o) { return dspb_avg_add(a, b, o, 0.3); },
         false, false},
        {"min", dspb_min, false, false},
        {"max", dspb_max, false, false},
        {"pmul", dspb_pmul, true, false},
        {"inter", dspb_inter, false, false},
        {"dot", dspbs_dot, false, false},
        {"ritoc", dspb_ritoc, false, true},
    };
}

// Builds the failure text: mul with a real, b complex and six points each gives "mul rc 6/6 out ==
// a".
std::string label(const Member &m, bool ac, bool bc, int na, int nb, const char *how) {
    return std::string(m.name) + (ac ? " c" : " r") + (bc ? "c" : "r") + " " + std::to_string(na) + "/" +
           std::to_string(nb) + " " + how;
}

} // namespace

// Every member, every operand mix, with out as a, as b, a and b the same
// record, all three the same, and out sharing a buffer (lent either way).
TEST(ElementwiseBinary, AliasingMatchesSeparateCopies) {
    const int lengths[] = {1, 6, 33};
    for (const Member &m : members()) {
        for (int kinds = 0; kinds < 4; ++kinds) {
            // Bit 0 makes a complex and bit 1 makes b complex: 0 is real/real, 1 complex/real, 2
            // real/complex, 3 complex/complex.
            const bool ac = kinds & 1, bc = kinds & 2;
            if (m.realOnly && (ac || bc)) continue;
            for (int n : lengths) {
                for (int extra : {0, 2, -2}) {
                    const int nb = n + extra;
                    // From 33 points the second operand gets 33, 35 or 31; from 1 point the -2
                    // step would give -1 and is skipped. Routines that need equal lengths run only
                    // the step of 0.
                    if (nb < 1 || (extra != 0 && !m.anyLengths)) continue;
                    // a0 and b0 are never passed as out, so they stay unchanged as the source of
                    // the copies in each block below.
                    Vec a0, b0, want;
                    fill(a0, n, ac, 11u * n + kinds, 0.5);
                    // The spacings 0.5 and 2.0 differ, so a result that took one operand's spacing
                    // instead of the mean 1.25 would be noticed.
                    fill(b0, nb, bc, 7u * n + kinds + 100, 2.0);
                    want->delta = 9.0; // dot keeps out's spacing
                    ASSERT_EQ(m.fn(a0, b0, want), 0) << label(m, ac, bc, n, nb, "reference");

                    { // out == a
                        Vec a, b;
                        copyInto(a, a0);
                        copyInto(b, b0);
                        // As output and operand at once, a has one spacing serving both roles.
                        // That changes the mean to (9 + 2) / 2 = 5.5 for add, so want no longer
                        // applies and a fresh reference is computed from the copy a1.
                        a->delta = 9.0;
                        Vec ref;
                        ref->delta = 9.0;
                        Vec a1;
                        copyInto(a1, a);
                        ASSERT_EQ(m.fn(a1, b, ref), 0);
                        // The reference call comes first only by habit of order, but a1 must be
                        // copied before this line, since a is overwritten here.
                        ASSERT_EQ(m.fn(a, b, a), 0);
                        expectSame(a, ref, label(m, ac, bc, n, nb, "out == a"));
                        expectSame(b, b0, label(m, ac, bc, n, nb, "b kept"));
                    }
                    { // out == b
                        Vec a, b;
                        copyInto(a, a0);
                        copyInto(b, b0);
                        // The mirror case: b now carries the output's spacing, and add gives (0.5
                        // + 9) / 2 = 4.75.
                        b->delta = 9.0;
                        Vec ref, b1;
                        ref->delta = 9.0;
                        copyInto(b1, b);
                        ASSERT_EQ(m.fn(a, b1, ref), 0);
                        ASSERT_EQ(m.fn(a, b, b), 0);
                        expectSame(b, ref, label(m, ac, bc, n, nb, "out == b"));
                        expectSame(a, a0, label(m, ac, bc, n, nb, "a kept"));
                    }
                    // Passing one record twice stands for two equal operands, so it is compared
                    // only where kinds and lengths agree.
                    if (ac == bc && extra == 0) { // a == b, separate out; and a == b == out
                        Vec a, a1, ref, out;
                        copyInto(a, a0);
                        copyInto(a1, a0);
                        ref->delta = 9.0;
                        out->delta = 9.0;
                        // The reference uses two separate copies, which shows what the call with a
                        // repeated operand has to produce.
                        ASSERT_EQ(m.fn(a, a1, ref), 0);
                        ASSERT_EQ(m.fn(a, a, out), 0);
                        expectSame(out, ref, label(m, ac, ac, n, n, "a == b"));
                        a->delta = 9.0;
                        // Copied again after the spacing change, so a1 matches a in every respect
                        // that the in-place call will see.
                        copyInto(a1, a);
                        Vec ref2;
                        ref2->delta = 9.0;
                        // The repeated operand with a separate output was checked just above, so
                        // it can serve as the reference for the case where all three are one
                        // record.
                        ASSERT_EQ(m.fn(a1, a1, ref2), 0);
                        ASSERT_EQ(m.fn(a, a, a), 0);
                        expectSame(a, ref2, label(m, ac, ac, n, n, "a == b == out"));
                    }
                    { // out == a, a lent buffer: out moves to a buffer of its own (also
                      // when it is shorter, as for dot), the caller's keeps its values
                        std::vector<double> lent(a0->data, a0->data + requiredDoubles(a0));
                        const std::vector<double> keep = lent;
                        dsp_object a;
                        // dsp_init leaves allocated at 0, so setting data afterwards makes a lent
                        // record.
                        dsp_init(&a);
                        a.data = lent.data();
                        a.points = a0->points;
                        a.complex = a0->complex;
                        a.delta = 9.0;
                        Vec a1, ref;
                        copyInto(a1, &a);
                        ref->delta = 9.0;
                        ASSERT_EQ(m.fn(a1, b0, ref), 0);
                        ASSERT_EQ(m.fn(&a, b0, &a), 0);
                        // The size check inside expectSame fails if the result was written into
                        // the lent memory, even when its values are right.
                        expectSame(&a, ref, label(m, ac, bc, n, nb, "out == a, lent"));
                        EXPECT_EQ(lent, keep);
                        // A bare record has no destructor; this releases the buffer the call gave
                        // it, not the vector's memory.
                        dsp_destroy(&a);
                    }
                    { // out lends a's buffer: out moves to a buffer of its own
                        Vec a;
                        // A copy, so that a stray write through the shared buffer damages neither
                        // a0 nor the later blocks.
                        copyInto(a, a0);
                        std::vector<double> keep(a->data, a->data + requiredDoubles(a));
                        dsp_object out;
                        dsp_init(&out);
                        // Here a owns the memory and out only views it. Writing through out would
                        // change a, which the comparison with keep would catch.
                        out.data = a->data;
                        out.points = a->points;
                        out.complex = a->complex;
                        out.delta = 9.0;
                        ASSERT_EQ(m.fn(a, b0, &out), 0);
                        // want applies again, because both operands keep their original spacings
                        // and out has the same 9.0 that want started with.
                        expectSame(&out, want, label(m, ac, bc, n, nb, "out lent a's buffer"));
                        EXPECT_EQ(std::vector<double>(a->data, a->data + requiredDoubles(a)), keep);
                        dsp_destroy(&out);
                    }
                    { // b is a lent view of out's owned buffer, exactly sized
                        // The reverse ownership: out owns the memory that b reads. When the result
                        // is larger than b, as for inter or a complex a with a real b, out has to
                        // grow, and releasing its old buffer too early would pull the data from
                        // under b.
                        Vec out;
                        copyInto(out, b0);
                        out->delta = 9.0;
                        dsp_object b;
                        dsp_init(&b);
                        b.data = out->data;
                        b.points = b0->points;
                        b.complex = b0->complex;
                        b.delta = b0->delta;
                        // Afterwards b.data may point to memory that has been released, so b is
                        // neither read nor destroyed.
                        ASSERT_EQ(m.fn(a0, &b, out), 0);
                        expectSame(out, want, label(m, ac, bc, n, nb, "b a view of out"));
                    }
                }
            }
        }
    }
}

namespace {

// The point formulas of the members for one operand pair, computed in long
// double on complex numbers (a real operand has imaginary part 0).
cld oracle(const std::string &name, cld a, cld b, long double w) {
    if (name == "add") return a + b;
    if (name == "sub") return a - b;
    if (name == "mul") return a * b;
    if (name == "conj_mul") return a * std::conj(b);
    if (name == "div") return a / b;
    // The fallthrough for any name not listed above. With w = 0.3, a = 2 and b = 4 this is (2 - 4)
    // * 0.3 + 4 = 3.4, that is w parts of a and 1 - w parts of b.
    return (a - b) * w + b; // avg_add
}

} // namespace

TEST(ElementwiseBinary, ArithmeticAgainstLongDouble) {
    const double w = 0.3;
    for (const char *name : {"add", "sub", "mul", "conj_mul", "div", "avg_add"}) {
        for (int kinds = 0; kinds < 4; ++kinds) {
            const bool ac = kinds & 1, bc = kinds & 2;
            const int n = 37;
            Vec a, b, out;
            fill(a, n, ac, 3 + kinds, 1.0);
            fill(b, n, bc, 5 + kinds, 3.0);
            for (int i = 0; i < n; ++i) { // nonzero divisors here; zeros have their own rows
                // Only the real part is replaced: a nonzero real part is enough to keep a complex
                // divisor away from zero, whatever its imaginary part.
                double *p = &b->data[bc ? 2 * i : i];
                if (p[0] == 0.0) p[0] = 0.75;
            }
            // Stays -1 if a name in the list matches no branch, so a mistyped name fails instead
            // of passing unchecked.
            int rc = -1;
            const std::string s(name);
            if (s == "add") rc = dspb_add(a, b, out);
            if (s == "sub") rc = dspb_sub(a, b, out);
            if (s == "mul") rc = dspb_mul(a, b, out);
            if (s == "conj_mul") rc = dspb_conj_mul(a, b, out);
            if (s == "div") rc = dspb_div(a, b, out);
            if (s == "avg_add") rc = dspb_avg_add(a, b, out, w);
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(out->points, n);
            EXPECT_EQ(out->complex != 0, ac || bc) << name;
            // The mean of the operand spacings 1.0 and 3.0.
            EXPECT_EQ(out->delta, 2.0);
            for (int i = 0; i < n; ++i) {
                const cld x(a.at(i).real(), a.at(i).imag()), y(b.at(i).real(), b.at(i).imag());
                const cld want = oracle(s, x, y, w);
                const std::complex<double> got = out.at(i);
                // The tolerance grows with the operands, the product and the quotient, since
                // rounding errors grow with them; the leading 1 keeps it from vanishing for tiny
                // values.
                const long double scale =
                    1 + std::abs(x) + std::abs(y) + std::abs(x) * std::abs(y) + std::abs(x) / std::abs(y);
                // About nine times the double epsilon of 2.2e-16.
                const long double tol = 2e-15L * scale;
                // The subtraction is done in long double and narrowed only afterwards, so the
                // oracle is not rounded to double before the comparison.
                EXPECT_NEAR(double(got.real() - want.real()), 0.0, double(tol)) << name << " kinds " << kinds << " i " << i;
                EXPECT_NEAR(double(got.imag() - want.imag()), 0.0, double(tol)) << name << " kinds " << kinds << " i " << i;
            }
        }
    }
}

namespace {
// The rows below write operands as complex values in either case; for a real operand only the real
// parts are stored.
void setOperand(dsp_object *v, const std::vector<std::complex<double>> &values, bool complexFlag, double delta) {
    if (complexFlag) {
        setComplex(v, values, delta);
        return;
    }
    std::vector<double> re;
    for (auto z : values) re.push_back(z.real());
    setReal(v, re, delta);
}
} // namespace

TEST(ElementwiseBinary, FixedValuesAndSelection) {
    // want is also complex for real results, whose imaginary part is then compared with 0.
    struct Row {
        const char *what;
        BinaryFn fn;
        std::vector<std::complex<double>> a, b;
        bool ac, bc;
        std::vector<std::complex<double>> want;
    };
    using C = std::complex<double>;
    const double H = DSP_HUGE;
    const double nan = std::nan("");
    const double inf = INFINITY;
    // In division a zero numerator over zero gives 0, and a nonzero or NaN one gives DSP_HUGE, in
    // both parts once either operand is complex; (0,-2) counts as nonzero. Complex min and max
    // compare squared magnitudes: 2 against (0,-3) is 4 against 9. For a NaN part 1e100 stands in,
    // so (1e60,0) with 1e120 wins the max and (1e40,0) with 1e80 loses it.
    const Row rows[] = {
        {"div 0/0 complex", dspb_div, {C(0, 0)}, {C(0, 0)}, true, true, {C(0, 0)}},
        {"div (1,0)/(0,0)", dspb_div, {C(1, 0)}, {C(0, 0)}, true, true, {C(H, H)}},
        {"div -5/0 real", dspb_div, {-5}, {0}, false, false, {H}},
        {"div 0/0 real", dspb_div, {0}, {0}, false, false, {0}},
        {"div -0/-0 real", dspb_div, {-0.0}, {-0.0}, false, false, {0}},
        {"div nan/0 real", dspb_div, {nan}, {0}, false, false, {H}},
        {"div (0,-2)/0 c by r", dspb_div, {C(0, -2)}, {0}, true, false, {C(H, H)}},
        {"div (0,0)/0 c by r", dspb_div, {C(0, 0)}, {0}, true, false, {C(0, 0)}},
        {"div -3/(0,0) r by c", dspb_div, {-3}, {C(0, 0)}, false, true, {C(H, H)}},
        {"div 0/(0,0) r by c", dspb_div, {0}, {C(0, 0)}, false, true, {C(0, 0)}},
        {"div 2/(0,1) r by c", dspb_div, {2}, {C(0, 1)}, false, true, {C(0, -2)}},
        {"max of 2 and (0,-3)", dspb_max, {2}, {C(0, -3)}, false, true, {C(0, -3)}},
        {"min of 2 and (0,-3)", dspb_min, {2}, {C(0, -3)}, false, true, {C(2, 0)}},
        {"min tie takes b", dspb_min, {C(3, 4)}, {C(-5, 0)}, true, true, {C(-5, 0)}},
        {"max tie takes b", dspb_max, {C(3, 4)}, {C(0, 5)}, true, true, {C(0, 5)}},
        {"min real", dspb_min, {1, -2, 3}, {0, 5, 3}, false, false, {0, -2, 3}},
        // a part outside +-1e100 (NaN and inf too) counts as |z|^2 = 1e100
        {"max nan part below 1e120", dspb_max, {C(nan, 0)}, {C(1e60, 0)}, true, true, {C(1e60, 0)}},
        {"max nan part above 1e80", dspb_max, {C(nan, 0)}, {C(1e40, 0)}, true, true, {C(nan, 0)}},
        {"min inf part below 4e100", dspb_min, {C(0, inf)}, {C(2e50, 0)}, true, true, {C(0, inf)}},
        {"max nan and inf parts tie", dspb_max, {C(nan, 0)}, {C(inf, 1)}, true, true, {C(inf, 1)}},
        {"add 3 and 5 points", dspb_add, {1, 2, 3}, {10, 20, 30, 40, 50}, false, false, {11, 22, 33, 40, 50}},
        {"sub longer b negated", dspb_sub, {1, 2, 3}, {10, 20, 30, 40, 50}, false, false, {-9, -18, -27, -40, -50}},
        {"sub longer a kept", dspb_sub, {C(1, 1), C(2, 2), C(3, 3)}, {1}, true, false, {C(0, 1), C(2, 2), C(3, 3)}},
        {"sub r - c", dspb_sub, {1}, {C(4, 5)}, false, true, {C(-3, -5)}},
        {"avg_add w=1 real a, complex b",
         [](const dsp_object *a, const dsp_object *b, dsp_object *o) { return dspb_avg_add(a, b, o, 1.0); },
         {2, 3}, {C(7, 8), C(9, -1)}, false, true, {C(2, 0), C(3, 0)}},
        {"avg_add w=0 gives b",
         [](const dsp_object *a, const dsp_object *b, dsp_object *o) { return dspb_avg_add(a, b, o, 0.0); },
         {C(2, 1)}, {C(7, 8)}, true, true, {C(7, 8)}},
        {"conj_mul real b is mul", dspb_conj_mul, {C(1, 2)}, {3}, true, false, {C(3, 6)}},
        {"conj_mul r by c", dspb_conj_mul, {2}, {C(1, 3)}, false, true, {C(2, -6)}},
        {"pmul [1,1]*[1,-1]", dspb_pmul, {1, 1}, {1, -1}, false, false, {1, 0, -1}},
        {"pmul complex", dspb_pmul, {C(0, 1), 1}, {C(0, 1), 2}, true, true, {C(-1, 0), C(0, 3), 2}},
        {"pmul c by r", dspb_pmul, {C(1, 1), C(2, 0)}, {3, 1, 1}, true, false, {C(3, 3), C(7, 1), C(3, 1), 2}},
        {"pmul empty operand", dspb_pmul, {}, {1, 2}, false, false, {}},
        {"dot (0,1)^2", dspbs_dot, {C(0, 1)}, {C(0, 1)}, true, true, {C(-1, 0)}},
        {"dot real", dspbs_dot, {1, 2, 3}, {4, 5, 6}, false, false, {32}},
        {"dot r c", dspbs_dot, {1, 2}, {C(1, 1), C(0, -1)}, false, true, {C(1, -1)}},
        {"dot empty", dspbs_dot, {}, {}, true, false, {C(0, 0)}},
        {"ritoc", dspb_ritoc, {1, 2}, {3, 4}, false, false, {C(1, 3), C(2, 4)}},
        {"ritoc empty", dspb_ritoc, {}, {}, false, false, {}},
    };
    for (const Row &r : rows) {
        Vec a, b, out;
        setOperand(a, r.a, r.ac, 1.0);
        setOperand(b, r.b, r.bc, 3.0);
        ASSERT_EQ(r.fn(a, b, out), 0) << r.what;
        // The length is part of the rule: pmul of 2 by 2 points gives 2 + 2 - 1 = 3, but an empty
        // factor gives 0 points rather than nb - 1. The dot product gives one point even for empty
        // operands.
        ASSERT_EQ(out->points, int(r.want.size())) << r.what;
        for (size_t i = 0; i < r.want.size(); ++i) {
            const std::complex<double> got = out.at(int(i)), want = r.want[i];
            // NaN never equals itself, so a NaN part is matched by isnan. Unlike expectSame, ==
            // accepts -0 for 0, so the sign of a zero is not checked here.
            const bool same = (got.real() == want.real() || (std::isnan(got.real()) && std::isnan(want.real()))) &&
                              (got.imag() == want.imag() || (std::isnan(got.imag()) && std::isnan(want.imag())));
            EXPECT_TRUE(same) << r.what << " point " << i << ": " << got << " vs " << want;
        }
        // The result is complex as soon as one operand is. ritoc makes a complex result from two
        // real operands and is recognised by its label, so the label of a ritoc row has to begin
        // with that word.
        const bool wantComplex = r.ac || r.bc || std::string(r.what).rfind("ritoc", 0) == 0;
        EXPECT_EQ(out->complex != 0, wantComplex) << r.what;
    }
    { // DSP_HUGE is positive whatever the numerator's sign; -0 divisor counts as zero
        Vec a, b, out;
        setReal(a, {-1, 1, -0.0});
        setReal(b, {-0.0, 0.0, 0.0});
        ASSERT_EQ(dspb_div(a, b, out), 0);
        EXPECT_EQ(realValues(out), (std::vector<double>{H, H, 0}));
    }
}

TEST(ElementwiseBinary, SpacingShapeAndInterleave) {
    using C = std::complex<double>;
    { // the example: real [1, 2] with complex [(5,6),(7,8)], spacings 1 and 3
        Vec a, b, out;
        setReal(a, {1, 2}, 1.0);
        setComplex(b, {C(5, 6), C(7, 8)}, 3.0);
        ASSERT_EQ(dspb_inter(a, b, out), 0);
        // Twice as many points cover the same stretch, so the mean spacing (1 + 3) / 2 = 2 is
        // halved.
        EXPECT_EQ(out->delta, 1.0);
        EXPECT_EQ(complexValues(out), (std::vector<C>{C(1, 0), C(5, 6), C(2, 0), C(7, 8)}));
        EXPECT_EQ(out->complex, 1);
    }
    { // both real stays real
        Vec a, b;
        setReal(a, {1, 2, 3}, 2.0);
        setReal(b, {4, 5, 6}, 2.0);
        // The output is also the first operand and doubles in length, so its three values have to
        // be read before interleaved points overwrite them.
        ASSERT_EQ(dspb_inter(a, b, a), 0);
        EXPECT_EQ(realValues(a), (std::vector<double>{1, 4, 2, 5, 3, 6}));
        EXPECT_EQ(a->delta, 1.0);
    }
    // The mean spacing, also when the operands are one record; dot keeps
    // out's spacing; ritoc uses the mean.
    for (BinaryFn fn : {BinaryFn(dspb_add), BinaryFn(dspb_mul), BinaryFn(dspb_max), BinaryFn(dspb_pmul)}) {
        Vec a, b, out;
        setReal(a, {1, 2}, 1.0);
        setReal(b, {3, 4}, 4.0);
        ASSERT_EQ(fn(a, b, out), 0);
        EXPECT_EQ(out->delta, 2.5);
        // With one record in all three places the mean is that of 1.0 with itself, so the spacing
        // must not drift.
        ASSERT_EQ(fn(a, a, a), 0);
        EXPECT_EQ(a->delta, 1.0);
    }
    {
        Vec a, out;
        setReal(a, {1, 2}, 1.0);
        // A value that no operand has, so it can survive only if dot leaves the spacing of out
        // alone.
        out->delta = 7.0;
        ASSERT_EQ(dspbs_dot(a, a, out), 0);
        EXPECT_EQ(out->delta, 7.0);
        EXPECT_EQ(out->points, 1);
    }
    { // squaring in place; a real operand turned into the complex product in place
        Vec v, r, c;
        setComplex(v, {C(1, 2), C(-3, 0.5)});
        // Each result part needs both parts of the old point, so neither may be written before
        // both are read: (1,2) squared is 1 - 4 = -3 and 2 * 1 * 2 = 4.
        ASSERT_EQ(dspb_mul(v, v, v), 0);
        EXPECT_EQ(complexValues(v), (std::vector<C>{C(-3, 4), C(8.75, -3)}));
        setReal(r, {2, -1, 3});
        setComplex(c, {C(1, 1), C(0, 2), C(-1, 0)});
        // The three real values must survive the growth to six doubles and be used before products
        // cover them: 2 * (1,1) = (2,2), -1 * (0,2) = (0,-2).
        ASSERT_EQ(dspb_mul(r, c, r), 0);
        EXPECT_EQ(r->complex, 1);
        EXPECT_EQ(complexValues(r), (std::vector<C>{C(2, 2), C(0, -2), C(-3, 0)}));
    }
}

namespace {
// Compares the header, including the data pointer, so even a new buffer with equal contents fails.
// The stored values need a check of their own.
void expectRecord(const dsp_object *v, const dsp_object &before) {
    EXPECT_EQ(v->delta, before.delta);
    EXPECT_EQ(v->data, before.data);
    EXPECT_EQ(v->allocated, before.allocated);
    EXPECT_EQ(v->points, before.points);
    EXPECT_EQ(v->complex, before.complex);
}
} // namespace

// Lengths that must match and do not: -1 before out is touched.
TEST(ElementwiseBinary, UnequalLengthsLeaveOutUntouched) {
    // The routines that insist on equal lengths; add, sub and pmul accept different ones and are
    // absent.
    const BinaryFn strict[] = {
        dspb_mul, dspb_conj_mul, dspb_div, dspb_min, dspb_max, dspb_inter, dspbs_dot, dspb_ritoc,
        [](const dsp_object *a, const dsp_object *b, dsp_object *o) { return dspb_avg_add(a, b, o, 0.5); },
    };
    for (const BinaryFn &fn : strict) {
        Vec a, b, out;
        setReal(a, {1, 2, 3}, 1.0);
        setComplex(b, {{1, 1}, {2, 2}}, 2.0);
        setReal(out, {7}, 5.0);
        // A plain struct copy that shares the data pointer. It is only compared and never
        // destroyed, so the buffer is not freed twice.
        const dsp_object before = out.v;
        EXPECT_EQ(fn(a, b, out), -1);
        expectRecord(out, before);
        EXPECT_EQ(out[0], 7.0);
        // out == a: a must keep its values as well
        EXPECT_EQ(fn(a, b, a), -1);
        EXPECT_EQ(realValues(a), (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(a->delta, 1.0);
    }
    { // ritoc refuses a complex operand even with equal lengths
        Vec re, im, out;
        setReal(re, {1});
        setComplex(im, {{1, 1}});
        const dsp_object before = out.v;
        // Tried with the complex operand in each position, since checking only one of them would
        // let the other through.
        EXPECT_EQ(dspb_ritoc(re, im, out), -1);
        EXPECT_EQ(dspb_ritoc(im, re, out), -1);
        expectRecord(out, before);
    }
}

// A growth that fails gives -1 with data null and allocated 0, nothing
// leaked (the sanitizer run checks).
TEST(ElementwiseBinary, HeapExhaustion) {
    for (const Member &m : members()) {
        Vec a, b, out;
        // The operands are built before the heap starts failing, as they need allocations of their
        // own.
        setReal(a, {1, 2, 3});
        setReal(b, {4, 5, 6});
        int rc;
        {
            FailingHeap failing;
            rc = m.fn(a, b, out);
        }
        EXPECT_EQ(rc, -1) << m.name;
        EXPECT_EQ(out->data, nullptr) << m.name;
        EXPECT_EQ(out->allocated, 0) << m.name;
        // Only the output may lose its contents; an operand that is a separate record keeps its
        // values.
        EXPECT_EQ(realValues(a), (std::vector<double>{1, 2, 3})) << m.name;
    }
    { // out == a widened to complex: the growth keeping contents fails
        Vec a, b;
        setReal(a, {1, 2, 3});
        setComplex(b, {{1, 1}, {2, 2}, {3, 3}});
        int rc;
        {
            FailingHeap failing;
            // Three complex products need six doubles where a owns three, so a has to grow, and
            // its old values are lost when that fails.
            rc = dspb_mul(a, b, a);
        }
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(a->data, nullptr);
        EXPECT_EQ(a->allocated, 0);
        EXPECT_EQ(a->complex, 1); // the new shape stays
    }
    { // the polynomial product in place: the temporary fails, out is kept
        Vec a, b;
        setReal(a, {1, 2, 3});
        setReal(b, {4, 5});
        int rc;
        {
            FailingHeap failing;
            // The product has 3 + 2 - 1 = 4 points and is first built in a temporary, because
            // writing into a would destroy coefficients still needed. The failure comes before a
            // is touched, so a keeps its values, unlike the widened product above.
            rc = dspb_pmul(a, b, a);
        }
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(realValues(a), (std::vector<double>{1, 2, 3}));
    }
}

// Larger vectors exercise the vectorised loops end to end.
TEST(ElementwiseBinary, LongVectorsMatchPointFormulas) {
    // Both lengths are odd, so loops that take points in pairs or larger groups leave a remainder
    // to handle.
    const int n = kEmulated ? 4099 : 100003;
    Vec a, b, out;
    fill(a, n, true, 1);
    fill(b, n, true, 2);
    ASSERT_EQ(dspb_mul(a, b, out), 0);
    for (int i = 0; i < n; i += 97) {
        const double ar = a[2 * i], ai = a[2 * i + 1], br = b[2 * i], bi = b[2 * i + 1];
        // Exact equality relies on both sides rounding alike; fusing a multiplication and an
        // addition on one side only could change the last bit.
        ASSERT_EQ(out[2 * i], ar * br - ai * bi);
        ASSERT_EQ(out[2 * i + 1], ai * br + ar * bi);
    }
    Vec a0;
    // The original values are saved because the next two calls overwrite a.
    copyInto(a0, a);
    ASSERT_EQ(dspb_add(a, b, a), 0);
    ASSERT_EQ(dspb_sub(a, b, a), 0);
    EXPECT_EQ(a->points, n);
    // Adding and then subtracting b rounds twice, so a returns only approximately. The error
    // follows the size of both operands, which is why the bound includes b: a tiny a added to a
    // large b loses its low digits.
    for (int i = 0; i < 2 * n; ++i) ASSERT_NEAR(a[i], a0[i], 1e-15 * (std::fabs(a0[i]) + std::fabs(b[i]))) << i;
}
