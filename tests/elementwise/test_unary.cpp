// One-operand routines: formulas against long-double oracles, the fixed
// values (DSP_HUGE, logarithm floor, clamps), widening and compaction in
// place (lent buffers too), the separate-output members with every
// aliasing case, sequences (differences, sums, unwrapping, crossings).
#include "elementwise/elementwise.hpp"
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
#include <utility>
#include <vector>

using namespace dsptest;
using C = std::complex<double>;
using cld = std::complex<long double>;
using ld = long double;

namespace {

constexpr double kH = DSP_HUGE;
// A double, so even the long-double oracles that use it carry pi only to double precision, which
// their tolerances allow for.
constexpr double kPi = 3.141592653589793;
const double kNaN = std::nan("");

// The caller's seed fixes the sequence, so a failing value comes back on the next run. The
// distribution's mapping is left to the standard library, so the values may differ between
// libraries.
std::vector<double> randomValues(int n, unsigned seed, double lo, double hi) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(lo, hi);
    std::vector<double> v(static_cast<size_t>(n));
    for (double &x : v) x = u(gen);
    return v;
}

// Imaginary parts come from seed + 1, so a call with the next seed would reuse them as its real
// parts; keep seeds at least two apart where the data must be independent.
std::vector<C> randomComplex(int n, unsigned seed, double lo, double hi) {
    std::vector<double> re = randomValues(n, seed, lo, hi), im = randomValues(n, seed + 1, lo, hi);
    std::vector<C> v;
    for (int i = 0; i < n; ++i) v.emplace_back(re[size_t(i)], im[size_t(i)]);
    return v;
}

// Within tol relative to the larger magnitude (at least 1).
::testing::AssertionResult near(double got, ld want, ld tol) {
    // Equality is tested first because the difference of two equal infinities is not a number and
    // would fail the tolerance test. It also lets a tolerance of 0 demand an exact result. Two
    // not-a-numbers count as a match, and -0 equals 0 here.
    if (ld(got) == want || (std::isnan(got) && std::isnan(double(want)))) return ::testing::AssertionSuccess();
    // Below magnitude 1 the tolerance is absolute: a wanted 1e-5 with tol 1e-15 may be off by
    // 1e-15, not 1e-20.
    const ld scale = std::fmax(1.0L, std::fabs(want));
    if (std::fabs(ld(got) - want) <= tol * scale) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " vs " << double(want);
}

// Both parts within tol relative to the magnitude (at least 1).
::testing::AssertionResult nearComplex(C got, cld want, ld tol) {
    // Both parts are measured against the modulus, so a part that nearly cancels is not held to
    // its own tiny size. For a wanted (3, 4) each part may be off by 5·tol.
    const ld scale = std::fmax(1.0L, std::abs(want));
    const auto part = [&](double g, ld w) {
        return ld(g) == w || (std::isnan(g) && std::isnan(double(w))) || std::fabs(ld(g) - w) <= tol * scale;
    };
    if (part(got.real(), want.real()) && part(got.imag(), want.imag())) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " vs (" << double(want.real()) << "," << double(want.imag()) << ")";
}

using UnaryFn = std::function<int(dsp_object *)>;

} // namespace

TEST(ElementwiseUnary, RealOnlyFunctions) {
    // One function under test with its long-double reference, the arguments to try and the
    // tolerance; a tolerance of 0 means exact.
    struct Row {
        const char *name;
        UnaryFn fn;
        std::function<ld(ld)> want;
        std::vector<double> xs;
        ld tol;
    };
    // 100 times ln 10, so e^L is about 1e100. The bound itself is still computed; only arguments
    // past it are expected to give the fixed value.
    const double L = 230.25850929940458;
    const std::vector<double> general = {-3.5, -1.0, -0.25, 0.0, 0.3, 0.999, 2.0, 17.0};
    // The references carry the library's conventions too: acos and asin give 0 outside -1..1, and
    // besy0 and besy1 give 0 for x <= 0. Tests written as !(x >= -L) are true for not-a-number as
    // well, so it is expected to give kH from cosh and besi0 and -kH from sinh. The standard
    // Bessel functions take no negative argument, so symmetry supplies that side: J0 and I0 are
    // even, J1 is odd.
    const Row rows[] = {
        {"abs", dspi_abs, [](ld x) { return std::fabs(x); }, {-2.5, -0.0, 3.0, -INFINITY}, 0},
        {"acos", dspi_acos, [](ld x) { return std::fabs(x) > 1 ? 0 : std::acos(x); }, {-2, -1, -0.5, 0, 0.7, 1, 1.5}, 1e-15L},
        {"asin", dspi_asin, [](ld x) { return std::fabs(x) > 1 ? 0 : std::asin(x); }, {-2, -1, -0.5, 0, 0.7, 1, 1.5}, 1e-15L},
        {"atan", dspi_atan, [](ld x) { return std::atan(x); }, general, 1e-15L},
        {"cos", dspi_cos, [](ld x) { return std::cos(x); }, general, 1e-15L},
        {"sin", dspi_sin, [](ld x) { return std::sin(x); }, general, 1e-15L},
        {"tan", dspi_tan, [](ld x) { return std::tan(x); }, general, 1e-15L},
        {"tanh", dspi_tanh, [](ld x) { return std::tanh(x); }, general, 1e-15L},
        {"cosh", dspi_cosh,
         [L](ld x) { return (x > L || !(x >= -L)) ? ld(kH) : std::cosh(x); },
         {-300, -L, -3, 0, 2, L, 230.3, kNaN}, 1e-14L},
        {"sinh", dspi_sinh,
         [L](ld x) { return x > L ? ld(kH) : !(x >= -L) ? ld(-kH) : std::sinh(x); },
         {-300, -230.3, -L, -3, 0, 2, L, 230.3, kNaN}, 1e-14L},
        {"sinc", dspi_sinc, [](ld x) { return x == 0 ? 1 : std::sin(x) / x; }, {-7, -1e-9, 0, 1e-300, 0.5, 3}, 1e-15L},
        {"besj0", dspi_besj0, [](ld x) { return std::cyl_bessel_j(0.0L, std::fabs(x)); }, general, 1e-13L},
        {"besj1", dspi_besj1,
         [](ld x) { return (x < 0 ? -1 : 1) * std::cyl_bessel_j(1.0L, std::fabs(x)); }, general, 1e-13L},
        {"besy0", dspi_besy0, [](ld x) { return x <= 0 ? 0 : std::cyl_neumann(0.0L, x); }, general, 1e-13L},
        {"besy1", dspi_besy1, [](ld x) { return x <= 0 ? 0 : std::cyl_neumann(1.0L, x); }, general, 1e-13L},
        {"besi0", dspi_besi0,
         [L](ld x) { return !(std::fabs(x) <= L) ? ld(kH) : std::cyl_bessel_i(0.0L, std::fabs(x)); },
         {-230.25, -35, -20.000001, -3, 0, 0.5, 7, 19.99, 20, 20.5, 100, 230.25, 230.3, -231, kNaN}, 2e-14L},
    };
    for (const Row &r : rows) {
        Vec v;
        // The spacing 0.5 is there to be checked afterwards: a function applied point by point
        // must leave it alone.
        setReal(v, r.xs, 0.5);
        ASSERT_EQ(r.fn(v), 0) << r.name;
        EXPECT_EQ(v->complex, 0);
        EXPECT_EQ(v->delta, 0.5);
        for (size_t i = 0; i < r.xs.size(); ++i)
            EXPECT_TRUE(near(v[int(i)], r.want(r.xs[i]), r.tol)) << r.name << "(" << r.xs[i] << ")";
    }
    { // the two I0 series meet at 20
        Vec v;
        setReal(v, {20.0, std::nextafter(20.0, 21.0), 0.0});
        ASSERT_EQ(dspi_besi0(v), 0);
        // A ratio is compared because I0(20) is already in the tens of millions, where an absolute
        // difference of 1e-14 could not be resolved.
        EXPECT_NEAR(v[1] / v[0], 1.0, 1e-14);
        EXPECT_EQ(v[2], 1.0);
    }
}

// The internal I0 without the export's range limit, as the Kaiser windows
// use it (arguments up to 460).
TEST(ElementwiseUnary, BesselI0MatchesLibraryOverTheKaiserRange) {
    // The range crosses 20, where the series changes, and goes well past the 230.26 at which
    // dspi_besi0 gives its fixed value. The results grow to around 1e198, still finite in a
    // double, so they are compared as ratios.
    for (double x = 0.0; x <= 460.0; x += 0.37) {
        const double want = std::cyl_bessel_i(0.0, x);
        EXPECT_NEAR(dsp::besselI0(x) / want, 1.0, 4e-15) << x;
        EXPECT_EQ(dsp::besselI0(-x), dsp::besselI0(x));
    }
    EXPECT_EQ(dsp::besselI0(0.0), 1.0);
    // The two series meet at 20.
    EXPECT_NEAR(dsp::besselI0(20.0) / dsp::besselI0(std::nextafter(20.0, 21.0)), 1.0, 1e-14);
}

// Real-only members, the sequences and the not-provided entry refuse a
// complex vector and change nothing.
TEST(ElementwiseUnary, RealOnlyRefuseComplex) {
    // The lambdas fix the extra arguments, giving every routine the same one-vector signature. The
    // window 3 and the edge flags 3 are valid for real input, so the complex flag is what gets
    // refused.
    const UnaryFn refusing[] = {
        dspi_abs, dspi_acos, dspi_asin, dspi_atan, dspi_cos, dspi_sin, dspi_tan, dspi_tanh, dspi_cosh,
        dspi_sinh, dspi_sinc, dspi_besj0, dspi_besj1, dspi_besy0, dspi_besy1, dspi_besi0, dspi_unwrap,
        [](dsp_object *v) { return dspi_unwrap_wnd(v, 3); }, [](dsp_object *v) { return dspi_edge(v, 3, 0.0); },
        dspi_erf, dspi_erfc, dspi_gamma, dspi_lgamma,
    };
    for (const UnaryFn &fn : refusing) {
        Vec v;
        // Every field has a value worth checking, because a refusal must leave flag, length,
        // spacing and both parts of each point as they were.
        setComplex(v, {C(1, 2), C(-3, 0.5)}, 2.0);
        EXPECT_EQ(fn(v), -1);
        EXPECT_EQ(v->complex, 1);
        EXPECT_EQ(v->points, 2);
        EXPECT_EQ(v->delta, 2.0);
        EXPECT_EQ(complexValues(v), (std::vector<C>{C(1, 2), C(-3, 0.5)}));
    }
    { // the not-provided entry refuses real vectors too; a negative window is refused
        Vec v;
        setReal(v, {0.5, 4.0});
        // These are called in turn on one vector; the values are checked once at the end, so a
        // change made by any call would show.
        for (const UnaryFn &fn : {UnaryFn(dspi_erf), UnaryFn(dspi_erfc), UnaryFn(dspi_gamma), UnaryFn(dspi_lgamma),
                                  UnaryFn([](dsp_object *x) { return dspi_unwrap_wnd(x, -1); })})
            EXPECT_EQ(fn(v), -1);
        EXPECT_EQ(realValues(v), (std::vector<double>{0.5, 4.0}));
    }
}

// Real and complex members against long-double formulas on random values.
TEST(ElementwiseUnary, RealAndComplexMembers) {
    // Each routine has two references, one for a real vector and one for a complex vector, because
    // the two may follow different rules. realBecomesComplex says which flag a real vector must
    // end up with.
    struct Row {
        const char *name;
        UnaryFn fn;
        std::function<cld(ld)> real; // result of a real point (imag 0 when the result stays real)
        std::function<cld(cld)> cplx;
        bool realBecomesComplex;
        ld tol;
    };
    const ld ln10 = std::log(10.0L);
    // Real and complex rules differ where a real result does not exist: the real sqrt of a
    // negative number is 0, while the complex one is the principal root. The polar form of a
    // negative real is (|x|, pi), so rtop turns a real vector complex, as timesi and cscale do;
    // cscale by (2, -0.5) turns 3 into (6, -1.5).
    const Row rows[] = {
        {"neg", dspi_neg, [](ld x) { return cld(-x); }, [](cld z) { return -z; }, false, 0},
        {"conj", dspi_conj, [](ld x) { return cld(x); }, [](cld z) { return std::conj(z); }, false, 0},
        {"scale", [](dsp_object *v) { return dspi_scale(v, -1.5); }, [](ld x) { return cld(x * -1.5L); },
         [](cld z) { return z * -1.5L; }, false, 2.5e-16L},
        {"offset", [](dsp_object *v) { return dspi_offset(v, 0.25); }, [](ld x) { return cld(x + 0.25L); },
         [](cld z) { return z + 0.25L; }, false, 2.5e-16L},
        {"cscale", [](dsp_object *v) { return dspi_cscale(v, 2.0, -0.5); }, [](ld x) { return cld(2.0L * x, -0.5L * x); },
         [](cld z) { return z * cld(2.0L, -0.5L); }, true, 4e-16L},
        {"timesi", dspi_timesi, [](ld x) { return cld(0, x); }, [](cld z) { return z * cld(0, 1); }, true, 0},
        {"recip", dspi_recip, [](ld x) { return cld(1 / x); }, [](cld z) { return 1.0L / z; }, false, 1e-15L},
        {"square", dspi_square, [](ld x) { return cld(x * x); }, [](cld z) { return z * z; }, false, 1e-15L},
        {"sqrt", dspi_sqrt, [](ld x) { return cld(x < 0 ? 0 : std::sqrt(x)); }, [](cld z) { return std::sqrt(z); }, false,
         1e-15L},
        {"exp", dspi_exp, [](ld x) { return cld(std::exp(x)); }, [](cld z) { return std::exp(z); }, false, 1e-15L},
        {"exp10", dspi_exp10, [ln10](ld x) { return cld(std::exp(x * ln10)); },
         [ln10](cld z) { return std::exp(z * ln10); }, false, 1e-14L},
        {"log", dspi_log, [](ld x) { return cld(std::log(x)); }, [](cld z) { return std::log(z); }, false, 1e-15L},
        {"log10", dspi_log10, [](ld x) { return cld(std::log10(x)); }, [](cld z) { return std::log10(z); }, false,
         1e-15L},
        {"db", [](dsp_object *v) { return dspi_db(v, 20.0); }, [](ld x) { return cld(20 * std::log10(x)); },
         [](cld z) { return 20.0L * std::log10(z); }, false, 1e-15L},
        {"rtop", dspi_rtop, [](ld x) { return cld(std::fabs(x), x >= 0 ? 0 : kPi); },
         [](cld z) { return cld(std::abs(z), std::arg(z)); }, true, 1e-15L},
    };
    const int n = 41; // a leading run of 82 mod 16 doubles, then blocks
    for (const Row &r : rows) {
        // The prefix test matches log and log10. These and db need positive real input here, since
        // zero and negative values give the fixed floor that FixedValues covers; the other
        // routines also get negative values.
        const bool positive = std::string(r.name).rfind("log", 0) == 0 || std::string(r.name) == "db";
        { // real vector
            std::vector<double> xs = randomValues(n, 5, positive ? 0.01 : -3.0, 3.0);
            Vec v;
            setReal(v, xs, 0.5);
            ASSERT_EQ(r.fn(v), 0) << r.name;
            EXPECT_EQ(v->complex != 0, r.realBecomesComplex) << r.name;
            EXPECT_EQ(v->points, n);
            EXPECT_EQ(v->delta, 0.5);
            for (int i = 0; i < n; ++i) {
                // at() is read as a complex point even when the vector stayed real, so the same
                // comparison also covers routines that widen.
                EXPECT_TRUE(nearComplex(v.at(i), r.real(xs[size_t(i)]), r.tol)) << r.name << " real " << xs[size_t(i)];
            }
        }
        { // complex vector
            // No positive range is needed here, as the complex logarithm is defined everywhere but
            // at 0.
            std::vector<C> zs = randomComplex(n, 9, -3.0, 3.0);
            Vec v;
            setComplex(v, zs, 0.5);
            ASSERT_EQ(r.fn(v), 0) << r.name;
            EXPECT_EQ(v->complex, 1);
            EXPECT_EQ(v->points, n);
            for (int i = 0; i < n; ++i) {
                const cld want = r.cplx(cld(zs[size_t(i)].real(), zs[size_t(i)].imag()));
                EXPECT_TRUE(nearComplex(v.at(i), want, r.tol)) << r.name << " " << zs[size_t(i)];
            }
        }
    }
}

TEST(ElementwiseUnary, FixedValues) {
    // Exact inputs and outputs for the special cases. A row with complexIn false uses just the
    // real parts of its input points, and complexOut is the flag the result must carry.
    struct Row {
        const char *what;
        UnaryFn fn;
        std::vector<C> in;
        bool complexIn;
        std::vector<C> want;
        bool complexOut;
    };
    // The base-10 and natural logarithms of one floor of about 2.2e-308, so f10 times ln 10 is
    // fln. Zero, negative, not-a-number and smaller positive inputs such as 1e-310 all give this
    // floor on the real side.
    const double f10 = -307.6526555685888, fln = -708.3964185322641;
    const double inf = INFINITY;
    // Real and complex vectors clamp differently, so one rule cannot be carried over to the other.
    // Real 1/0 is kH but complex 1/0 is (0, -0); squaring 1e101 gives kH in a real vector but
    // (1e200, 0) in a complex one. The complex log of an infinite point has real part
    // 0.5·ln(1e100), about 115.13, whereas log10 gives 100.
    const Row rows[] = {
        {"db real", [](dsp_object *v) { return dspi_db(v, 10); }, {100, 0, -1, 1e-310, kNaN}, false,
         {20, 10 * f10, 10 * f10, 10 * f10, 10 * f10}, false},
        {"db complex floor", [](dsp_object *v) { return dspi_db(v, 10); }, {C(0, 0), C(1e-160, 0)}, true,
         {C(10 * f10, 0), C(10 * f10, 0)}, true},
        {"log real", dspi_log, {0, -5, kNaN, 1}, false, {fln, fln, fln, 0}, false},
        {"log complex", dspi_log, {C(0, 0), C(kNaN, 1), C(0, inf)}, true,
         {C(fln, 0), C(0.5 * std::log(1e100), std::atan2(1, -1e100)), C(0.5 * std::log(1e100), kPi / 2)}, true},
        {"log10 complex", dspi_log10, {C(0, 0), C(-inf, 0)}, true, {C(f10, 0), C(100, kPi * 0.4342944819032518)}, true},
        {"log10 real", dspi_log10, {0, 1e-320, 1000}, false, {f10, f10, 3}, false},
        {"exp real", dspi_exp, {300, 230.3, -inf}, false, {kH, kH, 0}, false},
        {"exp complex above the limit", dspi_exp, {C(300, 0)}, true, {C(kH, 0)}, true},
        {"exp10 real", dspi_exp10, {101, -2e100, kNaN}, false, {kH, -2e100, kNaN}, false},
        {"exp10 complex", dspi_exp10, {C(101, 0), C(-2e100, 0)}, true, {C(kH, 0), C(-kH, -0.0)}, true},
        {"recip real", dspi_recip, {0, -0.0, 4}, false, {kH, kH, 0.25}, false},
        {"recip complex", dspi_recip, {C(0, 0), C(0, 2)}, true, {C(0, -0.0), C(0, -0.5)}, true},
        {"square real", dspi_square, {1e101, -2e100, kNaN, 3}, false, {kH, kH, kH, 9}, false},
        {"square complex clamps", dspi_square, {C(1e101, 0), C(kNaN, 0)}, true, {C(1e200, 0), C(1e200, 0)}, true},
        {"sqrt real", dspi_sqrt, {-4, 9}, false, {0, 3}, false},
        {"sqrt complex", dspi_sqrt, {C(0, 0), C(inf, 0)}, true, {C(0, 0), C(1e50, 0)}, true},
        {"magsq real", dspi_magsq, {2e100, -3}, false, {kH, 9}, false},
        {"magsq complex", dspi_magsq, {C(3, 4), C(inf, 0)}, true, {25, kH}, false},
        {"mag", dspi_mag, {C(3, -4), C(-inf, kNaN)}, true, {5, inf}, false},
        {"mag real", dspi_mag, {-2, 3}, false, {2, 3}, false},
        {"phase real", dspi_phase, {-0.0, 2, -1, kNaN}, false, {0, 0, kPi, kPi}, false},
        {"phase complex", dspi_phase, {C(0, 0), C(-0.0, -0.0), C(-1, 0), C(0, -2)}, true, {0, 0, kPi, -kPi / 2}, false},
        {"rtop real", dspi_rtop, {-2, 3}, false, {C(2, kPi), C(3, 0)}, true},
        {"rtop complex", dspi_rtop, {C(-0.0, -0.0), C(0, 2)}, true, {C(0, 0), C(2, kPi / 2)}, true},
        {"real", dspi_real, {C(1, 2), C(3, 4)}, true, {1, 3}, false},
        {"imag", dspi_imag, {C(1, 2), C(3, 4)}, true, {2, 4}, false},
        {"imag real", dspi_imag, {1, -2}, false, {0, 0}, false},
        {"timesi twice", [](dsp_object *v) { return dspi_timesi(v) | dspi_timesi(v); }, {C(1, 0)}, true, {C(-1, 0)}, true},
        {"timesi real", dspi_timesi, {3}, false, {C(0, 3)}, true},
        {"neg", dspi_neg, {C(0, -0.0), C(kNaN, 1)}, true, {C(-0.0, 0), C(kNaN, -1)}, true},
        {"offset complex", [](dsp_object *v) { return dspi_offset(v, 1); }, {C(1, 2)}, true, {C(2, 2)}, true},
    };
    for (const Row &r : rows) {
        Vec v;
        if (r.complexIn) {
            setComplex(v, r.in, 3.0);
        } else {
            std::vector<double> re;
            // The table stores all inputs as complex points, so a real row drops the unused
            // imaginary zeros before filling the vector.
            for (C z : r.in) re.push_back(z.real());
            setReal(v, re, 3.0);
        }
        ASSERT_EQ(r.fn(v), 0) << r.what;
        ASSERT_EQ(v->complex != 0, r.complexOut) << r.what;
        ASSERT_EQ(v->points, int(r.want.size())) << r.what;
        // Each of these routines works point by point, so the spacing 3.0 must survive even when
        // the vector changes between real and complex.
        EXPECT_EQ(v->delta, 3.0) << r.what;
        for (size_t i = 0; i < r.want.size(); ++i) {
            const C got = v.at(int(i)), want = r.want[i];
            EXPECT_TRUE(near(got.real(), want.real(), 1e-15L) && near(got.imag(), want.imag(), 1e-15L))
                << r.what << " point " << i << ": " << got << " vs " << want;
            // near() accepts 0 for -0, so the sign of a wanted -0 is checked on its own. It
            // matters because the sign of a zero imaginary part decides on which side of a branch
            // cut later operations land.
            if (want.imag() == 0 && r.complexOut && std::signbit(want.imag())) {
                EXPECT_TRUE(std::signbit(got.imag())) << r.what << " point " << i << " keeps -0";
            }
        }
    }
    { // 10^2 through e^(2·ln 10) is 100 within rounding
        Vec v;
        setReal(v, {2});
        ASSERT_EQ(dspi_exp10(v), 0);
        EXPECT_NEAR(v[0], 100.0, 1e-12);
    }
    { // sqrt of (-4, 0) is 2i within rounding
        Vec v;
        setComplex(v, {C(-4, 0)});
        ASSERT_EQ(dspi_sqrt(v), 0);
        // Points are stored as real part then imaginary part, so v[0] and v[1] are the two halves
        // of the single root. Just the real part may carry rounding; the 2 must be exact.
        EXPECT_NEAR(v[0], 0.0, 1e-15);
        EXPECT_EQ(v[1], 2.0);
    }
}

// Narrowing keeps the buffer and compacts; widening a lent buffer moves
// into an owned one and leaves the caller's values alone.
TEST(ElementwiseUnary, WideningAndNarrowing) {
    // Each of these turns a complex point into one real number.
    for (const UnaryFn &fn : {UnaryFn(dspi_real), UnaryFn(dspi_imag), UnaryFn(dspi_mag), UnaryFn(dspi_magsq),
                              UnaryFn(dspi_phase)}) {
        Vec v;
        setComplex(v, randomComplex(9, 3, -1, 1));
        // Remembered to show that the nine results are packed into the front of the same buffer;
        // its capacity stays at the 18 doubles of the nine complex points.
        const double *buffer = v->data;
        ASSERT_EQ(fn(v), 0);
        EXPECT_EQ(v->complex, 0);
        EXPECT_EQ(v->points, 9);
        EXPECT_EQ(v->data, buffer);
        EXPECT_EQ(v->allocated, 18);
    }
    // Each of these turns real points into complex ones. Four points then need 8 doubles, which
    // the borrowed array of 4 cannot hold, so the record has to move to a buffer of its own.
    for (const UnaryFn &fn : {UnaryFn(dspi_rtop), UnaryFn(dspi_timesi),
                              UnaryFn([](dsp_object *v) { return dspi_cscale(v, 1, 1); })}) {
        double lent[4] = {1, -2, 3, -4};
        Vec v;
        // Only the pointer and the length are set; the capacity stays as the fresh record has it,
        // which marks the array as borrowed.
        v->data = lent;
        v->points = 4;
        ASSERT_EQ(fn(v), 0);
        EXPECT_NE(v->data, lent);
        EXPECT_EQ(v->allocated, 8);
        EXPECT_EQ(v->complex, 1);
        EXPECT_EQ(lent[0], 1.0);
        EXPECT_EQ(lent[3], -4.0);
    }
    { // nothing at all for an empty vector; an empty real vector still turns complex for times i
        Vec v;
        // A negative length counts as empty: the calls succeed, allocate nothing and leave the
        // length at -2 instead of setting it to 0.
        v->points = -2;
        EXPECT_EQ(dspi_cscale(v, 2, 3), 0);
        EXPECT_EQ(v->complex, 0);
        EXPECT_EQ(v->data, nullptr);
        EXPECT_EQ(dspi_scale(v, 2), 0);
        EXPECT_EQ(dspi_timesi(v), 0);
        EXPECT_EQ(v->data, nullptr);
        EXPECT_EQ(v->points, -2);
    }
    { // a widening whose growth fails gives -1 with the documented state
        dsp_realloc_hook old;
        // Stands in for a reallocation that fails: it releases the buffer only if the record owns
        // it, clears the pointer and reports 0. The previous hook is kept in old.
        dsp_lib_realloc([](dsp_object *v, int, int) {
            if (v->allocated > 0) std::free(v->data);
            v->data = nullptr;
            return 0;
        }, &old);
        Vec v;
        setReal(v, {1, 2});
        const int rc = dspi_rtop(v);
        // Put back before the checks, so that later allocations, in this test and the ones after
        // it, use the normal hook again whatever the checks find.
        dsp_lib_realloc(old, nullptr);
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(v->data, nullptr);
        EXPECT_EQ(v->allocated, 0);
    }
}

// dspu_: the same as the in-place member on a copy, for a separate out,
// out == v, and out sharing v's buffer either way.
TEST(ElementwiseUnary, SeparateOutputMembers) {
    // A separate-output routine next to its in-place twin, which supplies the expected result.
    struct Pair {
        const char *name;
        int (*into)(const dsp_object *, dsp_object *);
        int (*inPlace)(dsp_object *);
    };
    const Pair pairs[] = {{"mag", dspu_mag, dspi_mag}, {"magsq", dspu_magsq, dspi_magsq}, {"sqrt", dspu_sqrt, dspi_sqrt}};
    for (const Pair &p : pairs) {
        for (bool complexFlag : {false, true}) {
            Vec v0;
            if (complexFlag)
                setComplex(v0, randomComplex(13, 4, -2, 2), 0.25);
            else
                setReal(v0, randomValues(13, 4, -2, 2), 0.25);
            // The reference is made once from a copy, leaving v0 as the untouched source for each
            // aliasing case below.
            Vec want;
            ASSERT_EQ(dsp_copy(want, v0), 0);
            ASSERT_EQ(p.inPlace(want), 0);
            // Compares bit for bit, so even the sign of a zero must agree. The byte count follows
            // the reference's shape: 13 doubles for mag, 26 for the square root of complex input.
            // A failed ASSERT in here leaves the lambda only, and the case that called it goes on.
            auto check = [&](const dsp_object *got, const char *how) {
                ASSERT_EQ(got->points, 13) << p.name << " " << how;
                EXPECT_EQ(got->complex, want->complex) << p.name << " " << how;
                EXPECT_EQ(got->delta, 0.25) << p.name << " " << how;
                EXPECT_EQ(std::memcmp(got->data, want->data, size_t(dsp::requiredDoubles(want)) * sizeof(double)), 0)
                    << p.name << " " << how;
            };
            { // separate out; v untouched
                Vec v, out;
                ASSERT_EQ(dsp_copy(v, v0), 0);
                ASSERT_EQ(p.into(v, out), 0);
                check(out, "separate");
                // The source is a const argument, but its buffer is reachable through a pointer,
                // so its values are compared as well.
                EXPECT_EQ(complexValues(v), complexValues(v0));
                EXPECT_EQ(v->complex, v0->complex);
            }
            { // out == v
                Vec v;
                ASSERT_EQ(dsp_copy(v, v0), 0);
                ASSERT_EQ(p.into(v, v), 0);
                check(v, "out == v");
            }
            { // out == v, a lent buffer: out moves, the caller's values stay
                // The array has exactly the size the input needs, so a routine that writes into it
                // would show in the comparison with keep.
                std::vector<double> lent(v0->data, v0->data + dsp::requiredDoubles(v0));
                const std::vector<double> keep = lent;
                // Set up by hand instead of through a wrapper, since the array belongs to the
                // vector above. The capacity stays as dsp_init left it, so the record does not own
                // the data.
                dsp_object v;
                dsp_init(&v);
                v.data = lent.data();
                v.points = 13;
                v.complex = v0->complex;
                v.delta = 0.25;
                ASSERT_EQ(p.into(&v, &v), 0);
                check(&v, "out == v, lent");
                EXPECT_EQ(lent, keep);
                dsp_destroy(&v);
            }
            { // out lends v's buffer
                Vec v;
                ASSERT_EQ(dsp_copy(v, v0), 0);
                dsp_object out;
                dsp_init(&out);
                // The output points at the source's buffer without owning it. Writing there would
                // destroy the input, so the result has to go to a new buffer, which dsp_destroy
                // releases below.
                out.data = v->data;
                out.points = 13;
                ASSERT_EQ(p.into(v, &out), 0);
                check(&out, "out lent v's buffer");
                EXPECT_EQ(complexValues(v), complexValues(v0));
                dsp_destroy(&out);
            }
            { // v is a view of out's owned buffer
                Vec out;
                ASSERT_EQ(dsp_copy(out, v0), 0);
                // A copy of the record that shares the buffer; zeroing allocated makes it a
                // borrower. It is neither destroyed nor used after the call, because the output
                // owns that buffer and may overwrite or replace it.
                dsp_object v = out.v;
                v.allocated = 0;
                ASSERT_EQ(p.into(&v, out), 0);
                check(out, "v a view of out");
            }
        }
    }
    { // unequal lengths cannot happen with (v, v); an empty v gives an empty out
        Vec v, out;
        ASSERT_EQ(dspu_mag(v, out), 0);
        EXPECT_EQ(out->points, 0);
    }
}

TEST(ElementwiseUnary, DifferencesAndSums) {
    {
        Vec v;
        // The first point is taken against 0 and each difference is divided by the spacing: 1/0.5
        // = 2, (3 - 1)/0.5 = 4, (6 - 3)/0.5 = 6. The sum below multiplies the running total by 0.5
        // and gets 1, 3, 6 back.
        setReal(v, {1, 3, 6}, 0.5);
        ASSERT_EQ(dspi_differ(v), 0);
        EXPECT_EQ(realValues(v), (std::vector<double>{2, 4, 6}));
        setReal(v, {2, 4, 6}, 0.5);
        ASSERT_EQ(dspi_integ(v), 0);
        EXPECT_EQ(realValues(v), (std::vector<double>{1, 3, 6}));
        setReal(v, {1, 3}, 0.0); // zero spacing: the factor is DSP_HUGE
        ASSERT_EQ(dspi_differ(v), 0);
        EXPECT_EQ(realValues(v), (std::vector<double>{kH, 2 * kH}));
    }
    { // the sum undoes the difference, both parts of complex points
        const std::vector<C> zs = randomComplex(50, 8, -5, 5);
        Vec v;
        // A spacing of 0.25 makes the factor exactly 4, a power of two, so scaling adds no
        // rounding and the first two points can be compared exactly. The sum back over 50 points
        // does round, hence the tolerance there.
        setComplex(v, zs, 0.25);
        ASSERT_EQ(dspi_differ(v), 0);
        EXPECT_EQ(v.at(0), zs[0] * 4.0);
        EXPECT_EQ(v.at(1), (zs[1] - zs[0]) * 4.0);
        ASSERT_EQ(dspi_integ(v), 0);
        for (int i = 0; i < 50; ++i) {
            EXPECT_NEAR(v.at(i).real(), zs[size_t(i)].real(), 1e-13);
            EXPECT_NEAR(v.at(i).imag(), zs[size_t(i)].imag(), 1e-13);
        }
    }
    {
        Vec v;
        // Each point is multiplied by its index and moved down one place, the derivative of a
        // polynomial with ascending coefficients: 5 + 3x + 2x² becomes 3 + 4x. The result is one
        // point shorter, so a single point leaves an empty vector.
        setReal(v, {5, 3, 2});
        ASSERT_EQ(dspi_pdiffer(v), 0);
        EXPECT_EQ(realValues(v), (std::vector<double>{3, 4}));
        setComplex(v, {C(1, 1), C(2, -1), C(0, 3)});
        ASSERT_EQ(dspi_pdiffer(v), 0);
        EXPECT_EQ(complexValues(v), (std::vector<C>{C(2, -1), C(0, 6)}));
        setReal(v, {7});
        ASSERT_EQ(dspi_pdiffer(v), 0);
        EXPECT_EQ(v->points, 0);
        // A negative length is left as it is and does not shrink further.
        v->points = -1;
        ASSERT_EQ(dspi_pdiffer(v), 0);
        EXPECT_EQ(v->points, -1);
    }
}

TEST(ElementwiseUnary, Limit) {
    Vec v;
    setComplex(v, {C(7, -6), C(1, 2), C(-5, 5)});
    // Starts at a value that no count can have, so the call must store one.
    int changed = -9;
    // The two limits may come in either order: here 5 then -5, in the next call -5 then 5. Real
    // and imaginary parts are clamped separately, but points are counted: (7, -6) changes in both
    // parts and counts once, and values exactly at a limit do not count.
    ASSERT_EQ(dspi_limit(v, 0, 5, -5, &changed), 0);
    EXPECT_EQ(complexValues(v), (std::vector<C>{C(5, -5), C(1, 2), C(-5, 5)}));
    EXPECT_EQ(changed, 1);
    ASSERT_EQ(dspi_limit(v, 123, -5, 5, &changed), 0);
    EXPECT_EQ(changed, 0);
    // A null counter is allowed. Clamping to 0..1 turns (5, -5) into (1, 0) and (-5, 5) into (0,
    // 1).
    ASSERT_EQ(dspi_limit(v, 0, 0, 1, nullptr), 0); // nothing stored
    EXPECT_EQ(complexValues(v), (std::vector<C>{C(1, 0), C(1, 1), C(0, 1)}));
}

TEST(ElementwiseUnary, Unwrap) {
    const double twoPi = 2 * kPi;
    {
        Vec v;
        // From 3 to -3 is a jump of -6, more than half a turn, so 2·pi is added and the last value
        // becomes about 3.283.
        setReal(v, {0, 3, -3});
        ASSERT_EQ(dspi_unwrap(v), 0);
        EXPECT_EQ(v[0], 0.0);
        EXPECT_EQ(v[1], 3.0);
        EXPECT_NEAR(v[2], twoPi - 3, 1e-15);
        // The first point is compared with 0, so even a single value is brought within half a turn
        // of it: 4 becomes about -2.283.
        setReal(v, {4});
        ASSERT_EQ(dspi_unwrap(v), 0);
        EXPECT_NEAR(v[0], 4 - twoPi, 1e-15);
        setReal(v, {4, 10, -20, 1});
        ASSERT_EQ(dspi_unwrap_wnd(v, 0), 0); // each against 0, into (-pi, pi]
        const double want[] = {4 - twoPi, 10 - 2 * twoPi, -20 + 3 * twoPi, 1};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i], want[i], 1e-14) << i;
    }
    // A wrapped ramp comes back whole, against the last output or the mean
    // of the last outputs (window longer than the vector too).
    const std::pair<int, int> cases[] = {{1, 200}, {4, 200}, {9, 200}, {500, 15}}; // (window, points)
    for (auto [window, n] : cases) {
        // The reference must stay within half a turn of the next value, or the result lands a
        // whole turn off. That rules out slope -0.7 for window 9, where the lag is 0.7·10/2 = 3.5,
        // and for window 500 with 15 points, where it is 0.7·16/2 = 5.6; with window 4 it is 1.75
        // and the run is kept.
        for (double slope : {0.3, -0.7}) {
            std::vector<double> ramp, wrapped;
            for (int i = 0; i < n; ++i) {
                ramp.push_back(0.1 + slope * i);
                // Taking the angle back from its sine and cosine folds the ramp into -pi..pi and
                // leaves the original to compare with.
                wrapped.push_back(std::atan2(std::sin(ramp.back()), std::cos(ramp.back())));
            }
            // the mean of the last outputs lags the ramp by slope·(window + 1)/2
            if (window > 1 && std::fabs(slope) * (std::min(window, n) + 1) / 2 >= kPi) continue;
            Vec v;
            setReal(v, wrapped);
            ASSERT_EQ(window == 1 ? dspi_unwrap(v) : dspi_unwrap_wnd(v, window), 0);
            for (int i = 0; i < n; ++i) ASSERT_NEAR(v[i], ramp[size_t(i)], 1e-11) << "window " << window << " i " << i;
            if (window == 1) { // the windowed form with window 1 is the same routine
                Vec w;
                setReal(w, wrapped);
                ASSERT_EQ(dspi_unwrap_wnd(w, 1), 0);
                EXPECT_EQ(realValues(w), realValues(v));
            }
        }
    }
    { // not-a-number and infinite values pass without a crash
        Vec v;
        // Just the return codes are checked: no particular values are promised once an infinity or
        // a not-a-number has entered the running reference.
        setReal(v, {INFINITY, 1, kNaN, 2});
        EXPECT_EQ(dspi_unwrap(v), 0);
        EXPECT_EQ(dspi_unwrap_wnd(v, 2), 0);
    }
}

TEST(ElementwiseUnary, Edge) {
    // Flag 1 selects rising crossings, 2 falling ones, 3 both and 0 none, in which case the result
    // is empty.
    struct Row {
        unsigned flags;
        std::vector<double> want;
    } rows[] = {{1, {1, 5}}, {2, {3}}, {3, {1, 3, 5}}, {0, {}}};
    for (const Row &r : rows) {
        Vec v;
        // The level 0.5 is crossed halfway between samples, at 0.5, 1.5 and 2.5; times the spacing
        // 2 the positions are 1, 3 and 5. The result holds positions, no longer evenly spaced
        // samples, so its spacing becomes 1.
        setReal(v, {0, 1, 0, 1}, 2.0);
        ASSERT_EQ(dspi_edge(v, r.flags, 0.5), 0);
        EXPECT_EQ(realValues(v), r.want) << r.flags;
        EXPECT_EQ(v->delta, 1.0);
    }
    { // a sample exactly at the level counts on the side it leaves
        Vec v;
        // Samples 1 and 3 sit on the level, and each passage must be reported once, not for both
        // of the intervals that touch it.
        setReal(v, {0, 0.5, 1, 0.5, 0}, 1.0);
        ASSERT_EQ(dspi_edge(v, 3, 0.5), 0);
        EXPECT_EQ(realValues(v), (std::vector<double>{1, 3}));
    }
    {
        Vec v;
        // One sample has no neighbour to cross with, so the result is empty, yet the spacing is
        // still reset to 1; a vector that was empty beforehand keeps its spacing.
        setReal(v, {3}, 2.0);
        ASSERT_EQ(dspi_edge(v, 3, 0.5), 0);
        EXPECT_EQ(v->points, 0);
        EXPECT_EQ(v->delta, 1.0);
        v->points = 0;
        v->delta = 4.0;
        ASSERT_EQ(dspi_edge(v, 3, 0.5), 0);
        EXPECT_EQ(v->delta, 4.0); // empty: unchanged
    }
}

// The hot scaling routine: every length around its block size.
TEST(ElementwiseUnary, ScaleEveryLength) {
    for (int n = 0; n <= 40; ++n) {
        for (bool complexFlag : {false, true}) {
            Vec v;
            // A complex vector of n points holds 2n doubles, so xs is sized in doubles and the
            // loops below treat the buffer as a flat array.
            const std::vector<double> xs = randomValues(complexFlag ? 2 * n : n, unsigned(n), -9, 9);
            v->points = n;
            v->complex = complexFlag;
            // Length and flag are set first because dsp_alloc sizes the buffer from them; n = 0
            // must succeed too.
            ASSERT_EQ(dsp_alloc(v), 0);
            for (size_t i = 0; i < xs.size(); ++i) v[int(i)] = xs[i];
            ASSERT_EQ(dspi_scale(v, -0.3), 0);
            // Exact comparison is possible because each result is a single multiplication, rounded
            // the same way whether it is done alone or in a block.
            for (size_t i = 0; i < xs.size(); ++i) ASSERT_EQ(v[int(i)], xs[i] * -0.3) << n;
        }
    }
    // Neither length is a multiple of 16, so the long runs also leave a remainder; the shorter one
    // keeps emulated runs quick.
    const int big = kEmulated ? 10007 : 1000003;
    Vec v;
    setReal(v, randomValues(big, 1, -1, 1));
    // Copied before the call, since scaling overwrites the input.
    const std::vector<double> xs = realValues(v);
    ASSERT_EQ(dspi_scale(v, 3.0), 0);
    for (int i = 0; i < big; ++i) ASSERT_EQ(v[i], xs[size_t(i)] * 3.0);
}
