// Network error correction: one-port terms and two-port correction against
// a known error model, matrix product and inverse, the matrix pool.
#include "calibration/fpscr.hpp"
#include "calibration/matrix.hpp"
// The matrices live on the built-in heap: this program's operator new can
// be made to fail after a given number of allocations.
#include "failing_new.hpp"
#include "testing.hpp"

#include <gtest/gtest.h>

#include <array>
#include <complex>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace {

using C = std::complex<double>;
using dsp::calibration::ComplexMatrix;
using dsp::calibration::MatrixPool;

// Complex arrays as the routines see them (re, im pairs).
struct Array {
    // Element i sits at d[2i] and d[2i + 1]. The vector owns its storage, so a copied Array is an
    // independent snapshot that survives a routine overwriting its arguments.
    std::vector<double> d;
    // The fill value goes into both parts: Array(4, 99.0) holds 99+99i four times, not 99+0i.
    explicit Array(size_t n, double fill = 0.0) : d(2 * n, fill) {}
    C operator[](size_t i) const { return {d[2 * i], d[2 * i + 1]}; }
    void set(size_t i, C z) {
        d[2 * i] = z.real();
        d[2 * i + 1] = z.imag();
    }
    double *data() { return d.data(); }
};

// Samples a square, not a disc, so a magnitude can reach scale * sqrt(2), about 0.28 for scale
// 0.2.
C randomC(std::mt19937 &rng, double scale) {
    std::uniform_real_distribution<double> u(-scale, scale);
    return {u(rng), u(rng)};
}

// Builds measurements from chosen terms and expects the solve to give them back. Three standards
// fix the three unknowns of a point, and the results replace the inputs: m1 becomes e00, m2 e11
// and m3 the tracking term.
TEST(Network, OnePortTermsRecoverTheErrorModel) {
    const size_t n = 50;
    std::mt19937 rng(11);
    Array m1(n), m2(n), m3(n), a1(n), a2(n), a3(n);
    std::vector<C> e00(n), e11(n), tracking(n);
    for (size_t i = 0; i < n; ++i) {
        e00[i] = randomC(rng, 0.1);
        e11[i] = randomC(rng, 0.2);
        tracking[i] = C(0.9, 0.0) + randomC(rng, 0.1);
        // Open, short and load, or three other distinct standards.
        const C known[3] = {i % 2 ? C(1, 0) : C(0.8, 0.5), i % 2 ? C(-1, 0) : C(-0.3, -0.9), i % 2 ? C(0, 0) : C(0.1, 0.05)};
        Array *a[3] = {&a1, &a2, &a3}, *m[3] = {&m1, &m2, &m3};
        for (int k = 0; k < 3; ++k) {
            a[k]->set(i, known[k]);
            // The forward model of one measurement. With |e11| below 0.29 and |a| at most 1 the
            // denominator keeps a magnitude above 0.7, so the division cannot blow up.
            m[k]->set(i, e00[i] + tracking[i] * known[k] / (1.0 - e11[i] * known[k]));
        }
    }
    const Array before = m1;
    // Points 5..44 only; the others stay as they were.
    EXPECT_EQ(Compute1PortTerms(m1.data(), m2.data(), m3.data(), a1.data(), a2.data(), a3.data(), 5, 45), 0);
    for (size_t i = 0; i < n; ++i) {
        if (i < 5 || i >= 45) {
            EXPECT_EQ(m1[i], before[i]);
            continue;
        }
        EXPECT_LT(std::abs(m1[i] - e00[i]), 1e-12) << i;
        EXPECT_LT(std::abs(m2[i] - e11[i]), 1e-12) << i;
        EXPECT_LT(std::abs(m3[i] - tracking[i]), 1e-12) << i;
    }
    EXPECT_EQ(MatrixPool::liveCount(), 0);
    EXPECT_EQ(MatrixPool::slotCount(), 0);
    EXPECT_EQ(Compute1PortTerms(m1.data(), m2.data(), m3.data(), a1.data(), a2.data(), a3.data(), 7, 7), 0);
    // A reversed range returns 0 like an empty one, and the null pointers show that the range is
    // checked before an array is touched.
    EXPECT_EQ(Compute1PortTerms(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 9, 3), 0);
}

// The measured values equal the known ones here, so the exact answer is e00 = 0, e11 = 0 and
// tracking = 1.
TEST(Network, OnePortIdealStandardsAndTheStatusRegister) {
    Array m1(1), m2(1), m3(1), a1(1), a2(1), a3(1);
    a1.set(0, 1.0);
    a2.set(0, -1.0);
    a3.set(0, 0.0);
    m1.set(0, 1.0);
    m2.set(0, -1.0);
    m3.set(0, 0.0);
    dsp::fpscr::ScopedControl restore;
    // Exception flags are sticky: one already set would hide the solve raising it again, so they
    // are cleared before the reference value is read.
    set_fpscr(get_fpscr() & ~dsp::fpscr::kExceptionFlags);
    const unsigned before = get_fpscr();
    Compute1PortTerms(m1.data(), m2.data(), m3.data(), a1.data(), a2.data(), a3.data(), 0, 1);
    EXPECT_EQ(get_fpscr(), before) << "flags raised by the solve do not reach the caller";
    EXPECT_LT(std::abs(m1[0]), 1e-15);
    EXPECT_LT(std::abs(m2[0]), 1e-15);
    EXPECT_LT(std::abs(m3[0] - 1.0), 1e-15);
}

// The twelve error terms of one frequency point, in the routine's order.
struct Terms {
    C t[4], e[4], d[4]; // tracking, match, additive: (1,1), (1,2), (2,1), (2,2)
};

// Measured S-parameters of a device S under the twelve-term model.
void measure(const Terms &k, const C s[4], C out[4]) {
    // Even indices hold the terms of the forward equations and odd ones those of the reverse
    // equations, so out[0] and out[2] share the denominator fwd, while out[1] and out[3] share
    // rev.
    const C erf = k.t[0], etr = k.t[1], etf = k.t[2], err = k.t[3];
    const C esf = k.e[0], elr = k.e[1], elf = k.e[2], esr = k.e[3];
    const C edf = k.d[0], exr = k.d[1], exf = k.d[2], edr = k.d[3];
    const C s11 = s[0], s12 = s[1], s21 = s[2], s22 = s[3];
    const C ds = s11 * s22 - s12 * s21;
    const C fwd = 1.0 - esf * s11 - elf * s22 + esf * elf * ds;
    const C rev = 1.0 - esr * s22 - elr * s11 + esr * elr * ds;
    out[0] = edf + erf * (s11 - elf * ds) / fwd;
    out[2] = exf + etf * s21 / fwd;
    out[3] = edr + err * (s22 - elr * ds) / rev;
    out[1] = exr + etr * s12 / rev;
}

TEST(Network, TwoPortCorrectionRecoversTheDevice) {
    const size_t n = 40;
    std::mt19937 rng(12);
    std::vector<Array> groups(20, Array(n, -7.0)); // T, E, D, S measured, out
    std::vector<std::array<C, 4>> truth(n);
    for (size_t i = 0; i < n; ++i) {
        Terms k;
        for (int q = 0; q < 4; ++q) {
            k.t[q] = C(0.8, 0.1) + randomC(rng, 0.15);
            // The ranges keep the model away from its poles: a match term stays within 0.15 *
            // sqrt(2) = 0.21 and a device term within 0.99, so fwd and rev are at least 1 - 0.21 -
            // 0.21 - 0.09 = 0.49 in magnitude.
            k.e[q] = randomC(rng, 0.15);
            k.d[q] = randomC(rng, q == 1 || q == 2 ? 0.001 : 0.05);
            truth[i][size_t(q)] = randomC(rng, 0.7);
        }
        C meas[4];
        measure(k, truth[i].data(), meas);
        for (int q = 0; q < 4; ++q) {
            // The groups follow the argument order in fours: tracking from 0, match from 4,
            // additive from 8, measured from 12 and outputs from 16. Match term q = 2, for
            // example, is groups[6].
            groups[size_t(q)].set(i, k.t[q]);
            groups[size_t(4 + q)].set(i, k.e[q]);
            groups[size_t(8 + q)].set(i, k.d[q]);
            groups[size_t(12 + q)].set(i, meas[q]);
        }
    }
    auto call = [&](int first, int end, bool nullFirstOutputs) {
        double *p[20];
        for (int q = 0; q < 20; ++q) p[q] = groups[size_t(q)].data();
        if (nullFirstOutputs) p[16] = p[17] = nullptr;
        return Correct2Port(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13],
                            p[14], p[15], p[16], p[17], p[18], p[19], first, end);
    };
    // The one-point call measures the fixed cost. The 40-point call must add the same amount
    // again, hence twice perCall; an allocation per point would push the total higher.
    const uint64_t allocationsBefore = MatrixPool::allocations();
    EXPECT_EQ(call(0, 1, false), 1);
    const uint64_t perCall = MatrixPool::allocations() - allocationsBefore;
    EXPECT_EQ(call(0, int(n), false), int(n));
    EXPECT_EQ(MatrixPool::allocations() - allocationsBefore, 2 * perCall) << "no allocation per point";
    EXPECT_EQ(MatrixPool::liveCount(), 0);
    for (size_t i = 0; i < n; ++i)
        for (int q = 0; q < 4; ++q)
            EXPECT_LT(std::abs(groups[size_t(16 + q)][i] - truth[i][size_t(q)]), 1e-12) << i << " " << q;

    // Null outputs at positions 17 and 18: only S21 and S22 written.
    for (int q = 16; q < 20; ++q) groups[size_t(q)] = Array(n, -7.0);
    // Groups 0 to 15 still hold the inputs of the first part. Null outputs do not lower the return
    // value, which counts the points of the range: 4 - 2 = 2.
    EXPECT_EQ(call(2, 4, true), 2);
    EXPECT_EQ(groups[16][2], C(-7.0, -7.0));
    EXPECT_EQ(groups[17][3], C(-7.0, -7.0));
    EXPECT_LT(std::abs(groups[18][2] - truth[2][2]), 1e-12);
    EXPECT_LT(std::abs(groups[19][3] - truth[3][3]), 1e-12);
    EXPECT_EQ(groups[19][1], C(-7.0, -7.0));
    // Empty and reversed ranges write nothing.
    EXPECT_EQ(call(5, 5, false), 0);
    // The return value is end - first even when that is negative: 4 - 9 = -5.
    EXPECT_EQ(call(9, 4, false), -5);
    EXPECT_EQ(groups[19][5], C(-7.0, -7.0));
    EXPECT_EQ(Correct2Port(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                           10),
              0);
}

TEST(Network, TwoPortIdealTermsPassTheMeasurementThrough) {
    Array one(1), zero(1), s11(1), s12(1), s21(1), s22(1), o11(1), o12(1), o21(1), o22(1);
    one.set(0, 1.0);
    s11.set(0, C(0.3, -0.2));
    s12.set(0, C(0.01, 0.02));
    s21.set(0, C(2.5, 1.0));
    s22.set(0, C(-0.4, 0.1));
    // One array serves all four tracking terms and another the other eight, so read-only arguments
    // must be allowed to coincide.
    const double *t = one.data(), *z = zero.data();
    EXPECT_EQ(Correct2Port(t, t, t, t, z, z, z, z, z, z, z, z, s11.data(), s12.data(), s21.data(), s22.data(),
                           o11.data(), o12.data(), o21.data(), o22.data(), 0, 1),
              1);
    EXPECT_LT(std::abs(o11[0] - s11[0]), 1e-15);
    EXPECT_LT(std::abs(o12[0] - s12[0]), 1e-15);
    EXPECT_LT(std::abs(o21[0] - s21[0]), 1e-15);
    EXPECT_LT(std::abs(o22[0] - s22[0]), 1e-15);
}

TEST(Network, MatrixMultWritesColumnByColumn) {
    // A 3x2, B 2x1.
    const double a[] = {1, 0, 2, 1, 0, -1, 3, 0, 1, 1, 0, 2};
    const double b[] = {1, 1, 2, -1};
    Array c(4, 99.0);
    EXPECT_EQ(MatrixMult(a, b, c.data(), 2, 3, 1), -1);
    EXPECT_EQ(c[0], C(99, 99));
    EXPECT_EQ(MatrixMult(a, b, c.data(), 3, 2, 1), 3);
    const C ac[6] = {{1, 0}, {2, 1}, {0, -1}, {3, 0}, {1, 1}, {0, 2}};
    const C bc[2] = {{1, 1}, {2, -1}};
    // Inputs are read row by row. The first row gives (1+i) + (2+i)(2-i) = 6+i; small integers are
    // exact in double, hence the test for equality.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c[size_t(i)], ac[2 * i] * bc[0] + ac[2 * i + 1] * bc[1]) << i;
    EXPECT_EQ(c[3], C(99, 99));
    // 2x2 by 2x2: C[1] holds product element (2,1).
    const double p[] = {1, 0, 2, 0, 3, 0, 4, 0}, q[] = {5, 0, 6, 0, 7, 0, 8, 0};
    Array r(4);
    // The return value is the number of product elements. r[1] is 3*5 + 4*7 = 43, from the second
    // row of p, while r[2] is 1*6 + 2*8 = 22, from the first.
    EXPECT_EQ(MatrixMult(p, q, r.data(), 2, 2, 2), 4);
    EXPECT_EQ(r[0], C(19, 0));
    EXPECT_EQ(r[1], C(43, 0));
    EXPECT_EQ(r[2], C(22, 0));
    EXPECT_EQ(r[3], C(50, 0));
    EXPECT_EQ(MatrixMult(p, q, r.data(), -1, 2, 2), -1);
    EXPECT_EQ(MatrixPool::liveCount(), 0);
}

TEST(Network, InvertWithPivotingAndSingularMatrices) {
    std::mt19937 rng(13);
    for (int n : {1, 2, 3, 5, 8}) {
        Array a(size_t(n * n));
        for (int i = 0; i < n * n; ++i) a.set(size_t(i), randomC(rng, 1.0));
        a.set(0, 0.0); // forces a row exchange
        const Array original = a;
        // With n = 1 the zeroed element is the whole matrix, so it is singular and 0 is expected;
        // the larger ones are inverted in place and give 1.
        ASSERT_EQ(invert(a.data(), n), n == 1 ? 0 : 1) << n;
        if (n == 1) {
            EXPECT_EQ(a.d, original.d) << "singular: unchanged";
            continue;
        }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                C sum = 0;
                for (int k = 0; k < n; ++k) sum += original[size_t(i * n + k)] * a[size_t(k * n + j)];
                EXPECT_LT(std::abs(sum - (i == j ? 1.0 : 0.0)), 1e-12) << n << ": " << i << "," << j;
            }
    }
    Array z(1);
    z.set(0, C(3, 4));
    ASSERT_EQ(invert(z.data(), 1), 1);
    EXPECT_LT(std::abs(z[0] - 1.0 / C(3, 4)), 1e-16);
    // A column whose remaining elements are all below the pivot limit.
    Array s(4);
    // The rows are (1, 2) and (0.5, 1 + 1e-12). Eliminating the first column leaves 1 + 1e-12 -
    // 0.5 * 2, about 1e-12: not zero, so it takes a limit on the pivot to refuse this matrix.
    s.set(0, 1.0);
    s.set(1, 2.0);
    s.set(2, 0.5);
    s.set(3, 1.0 + 1e-12);
    const Array kept = s;
    EXPECT_EQ(invert(s.data(), 2), 0);
    EXPECT_EQ(s.d, kept.d);
    EXPECT_EQ(MatrixPool::liveCount(), 0);
}

TEST(Network, MatricesShareStorageUntilWritten) {
    {
        ComplexMatrix a(2, 2);
        a.set(0, 0, {1, 2});
        ComplexMatrix b = a;
        EXPECT_EQ(a.references(), 2);
        b.set(0, 0, {5, 6});
        EXPECT_EQ(a.at(0, 0).re, 1.0);
        EXPECT_EQ(b.at(0, 0).re, 5.0);
        EXPECT_EQ(a.references(), 1);
        EXPECT_EQ(MatrixPool::liveCount(), 2);
        // Released matrices wait in the slots (at most four) while others
        // are held, and are reused for the same shape.
        for (int i = 0; i < 6; ++i) ComplexMatrix t(3, uint32_t(i + 1));
        // The loop released 3x1 to 3x6 into at most four slots, so some had to go. Asking for 3x1
        // therefore allocates once, while 3x6, the last released, comes from its slot.
        const uint64_t before = MatrixPool::allocations();
        ComplexMatrix again(3, 1);
        EXPECT_LE(MatrixPool::slotCount(), 4);
        EXPECT_EQ(MatrixPool::allocations(), before + 1) << "3x1 was pushed out of the slots";
        ComplexMatrix reused(3, 6);
        EXPECT_EQ(MatrixPool::allocations(), before + 1);
    }
    // Leaving the block releases the last held matrices, and the slots are expected to empty with
    // them.
    EXPECT_EQ(MatrixPool::liveCount(), 0);
    EXPECT_EQ(MatrixPool::slotCount(), 0);
}

TEST(Network, HeapExhaustionIsReportedAndLeavesThePoolEmpty) {
    // Each allocation of every routine fails in turn: the routine reports
    // it, and the pool holds nothing afterwards (nor leaks).
    Array m1(2, 0.5), m2(2, -0.5), m3(2, 0.1), a1(2), a2(2), a3(2);
    for (size_t i = 0; i < 2; ++i) {
        a1.set(i, 1.0);
        a2.set(i, -1.0);
    }
    std::vector<Array> g(20, Array(2, 0.25));
    Array square(4, 1.0), product(4);
    // With all elements 1+i the matrix would be singular. Setting the first to 2 makes the
    // determinant 2(1+i) - (1+i)^2 = 2, so invert can succeed.
    square.set(0, 2.0);
    for (long k = 0; k < 16; ++k) {
        // Copied before the allocator is armed, because the vector allocates too, and afresh for
        // each k, since invert works in place.
        Array inverse = square;
        int results[4];
        dsptest::NewFailure::arm(k);
        results[0] = Compute1PortTerms(m1.data(), m2.data(), m3.data(), a1.data(), a2.data(), a3.data(), 0, 2);
        dsptest::NewFailure::arm(k);
        results[1] = Correct2Port(g[0].data(), g[1].data(), g[2].data(), g[3].data(), g[4].data(), g[5].data(),
                                  g[6].data(), g[7].data(), g[8].data(), g[9].data(), g[10].data(), g[11].data(),
                                  g[12].data(), g[13].data(), g[14].data(), g[15].data(), g[16].data(), g[17].data(),
                                  g[18].data(), g[19].data(), 0, 2);
        dsptest::NewFailure::arm(k);
        results[2] = MatrixMult(square.data(), square.data(), product.data(), 2, 2, 2);
        dsptest::NewFailure::arm(k);
        results[3] = invert(inverse.data(), 2);
        // Disarmed before the checks, since gtest itself may allocate while it records a failure.
        dsptest::NewFailure::disarm();
        // Success or the routine's failure value; the first allocation
        // always fails, sixteen are enough for every routine.
        const int success[4] = {0, 2, 4, 1}, failure[4] = {-1, 0, -1, 0};
        for (int r = 0; r < 4; ++r) {
            // For k from 1 to 14 this compares a result with itself, leaving open at which k a
            // routine starts to succeed; the next check limits it to the success or failure value.
            EXPECT_EQ(results[r], k == 0 ? failure[r] : k == 15 ? success[r] : results[r]) << k << " " << r;
            EXPECT_TRUE(results[r] == success[r] || results[r] == failure[r]) << k << " " << r;
        }
        EXPECT_EQ(MatrixPool::liveCount(), 0) << k;
        EXPECT_EQ(MatrixPool::slotCount(), 0) << k;
    }
}

} // namespace
