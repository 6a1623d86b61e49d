// Polynomials: evaluation, construction from zeros, closed-form roots of
// degree 1 to 5 (with their degenerate cases), the iterative solvers, and
// all roots of random polynomials of degree 1 to 12 with known zeros.
#include "testing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

using namespace dsptest;

namespace {

using C = std::complex<double>;
constexpr double kEps = 2.220446049250313e-16;
const double kPi = std::acos(-1.0);

double uniform(std::mt19937_64 &g, double lo, double hi) { return lo + (hi - lo) * double(g() >> 11) * 0x1p-53; }

// A zero with its multiplicity.
struct Zero {
    C z;
    int mult;
};

// Coefficients of the product of (x - z) over the zeros, formed in double
// double (so the test polynomial is the rounded exact product).
std::vector<double> coefficientsOf(const std::vector<Zero> &zeros, double lead = 1.0) {
    // Two-term representation (hi + lo) of each complex coefficient.
    struct DD {
        double hi = 0, lo = 0;
    };
    auto twoSum = [](double a, double b, double &s, double &e) {
        s = a + b;
        const double bb = s - a;
        e = (a - (s - bb)) + (b - bb);
    };
    auto twoProd = [](double a, double b, double &p, double &e) {
        p = a * b;
        e = std::fma(a, b, -p);
    };
    auto add = [&](DD a, DD b) {
        double s, e;
        twoSum(a.hi, b.hi, s, e);
        e += a.lo + b.lo;
        DD r;
        twoSum(s, e, r.hi, r.lo);
        return r;
    };
    auto mulD = [&](DD a, double b) {
        double p, e;
        twoProd(a.hi, b, p, e);
        e += a.lo * b;
        DD r;
        twoSum(p, e, r.hi, r.lo);
        return r;
    };
    auto neg = [](DD a) { return DD{-a.hi, -a.lo}; };
    std::vector<DD> re(1), im(1);
    re[0].hi = 1.0;
    for (const Zero &w : zeros)
        for (int m = 0; m < w.mult; ++m) {
            std::vector<DD> nr(re.size() + 1), ni(im.size() + 1);
            for (size_t k = 0; k < re.size(); ++k) {
                nr[k + 1] = add(nr[k + 1], re[k]);
                ni[k + 1] = add(ni[k + 1], im[k]);
                // -(re + i im)(zr + i zi)
                nr[k] = add(nr[k], neg(add(mulD(re[k], w.z.real()), neg(mulD(im[k], w.z.imag())))));
                ni[k] = add(ni[k], neg(add(mulD(re[k], w.z.imag()), mulD(im[k], w.z.real()))));
            }
            re = nr;
            im = ni;
        }
    std::vector<double> c(re.size());
    for (size_t k = 0; k < c.size(); ++k) c[k] = (re[k].hi + re[k].lo) * lead;
    return c;
}

// Error bound of a zero of multiplicity m: (eps·Σ|c_k||z|^k / |q(z)|)^(1/m),
// with q the product over the other zeros (the m-th derivative over m!).
double conditioning(const std::vector<Zero> &zeros, const std::vector<double> &c, size_t which) {
    const Zero &w = zeros[which];
    double scale = 0.0;
    for (size_t k = c.size(); k-- > 0;) scale = scale * std::abs(w.z) + std::fabs(c[k]);
    double q = std::fabs(c.back());
    for (size_t j = 0; j < zeros.size(); ++j)
        if (j != which) q *= std::pow(std::abs(w.z - zeros[j].z), zeros[j].mult);
    return std::pow(kEps * scale / q, 1.0 / w.mult);
}

// Every known zero (with multiplicity) is matched by that many found roots
// within factor × its conditioning bound.
void expectRootsMatch(const std::vector<Zero> &zeros, const std::vector<double> &c, std::vector<C> found,
                      double factor, const char *what) {
    size_t total = 0;
    for (const Zero &w : zeros) total += size_t(w.mult);
    ASSERT_EQ(found.size(), total) << what;
    for (size_t i = 0; i < zeros.size(); ++i) {
        const double tol = factor * conditioning(zeros, c, i) * std::max(1.0, std::abs(zeros[i].z));
        for (int m = 0; m < zeros[i].mult; ++m) {
            size_t best = 0;
            for (size_t j = 1; j < found.size(); ++j)
                if (std::abs(found[j] - zeros[i].z) < std::abs(found[best] - zeros[i].z)) best = j;
            EXPECT_LE(std::abs(found[best] - zeros[i].z), tol)
                << what << ": zero " << zeros[i].z << " x" << zeros[i].mult << " found " << found[best];
            found.erase(found.begin() + long(best));
        }
    }
}

// Random zeros: real, complex-conjugate pairs, repeated real roots and
// repeated pairs, up to the given degree.
std::vector<Zero> randomZeros(std::mt19937_64 &g, int degree) {
    std::vector<Zero> zeros;
    int left = degree;
    while (left > 0) {
        const int kind = int(g() % 4);
        if (kind == 0 || left == 1) {
            zeros.push_back({C(uniform(g, -3, 3), 0), 1});
            left -= 1;
        } else if (kind == 1) {
            const C z(uniform(g, -3, 3), uniform(g, 0.2, 3));
            zeros.push_back({z, 1});
            zeros.push_back({std::conj(z), 1});
            left -= 2;
        } else if (kind == 2) {
            const int m = std::min(left, 2 + int(g() % 2));
            zeros.push_back({C(uniform(g, -3, 3), 0), m});
            left -= m;
        } else if (left >= 4) {
            const C z(uniform(g, -3, 3), uniform(g, 0.2, 3));
            zeros.push_back({z, 2});
            zeros.push_back({std::conj(z), 2});
            left -= 4;
        }
    }
    return zeros;
}

TEST(StatisticsPolynomial, EvaluateBuildAndPolar) {
    Vec p, out;
    setReal(p, {1, 2, 3});
    ASSERT_EQ(dsps_peval(p, out, 2.0), 0);
    EXPECT_EQ(realValues(out), (std::vector<double>{17}));
    ASSERT_EQ(dsps_peval(p, p, -1.0), 0); // output in the input record
    EXPECT_EQ(realValues(p), (std::vector<double>{2}));
    Vec empty;
    ASSERT_EQ(dsps_peval(empty, out, 5.0), 0);
    EXPECT_EQ(out[0], 0.0);
    Vec cp;
    setComplex(cp, {{1, 0}});
    EXPECT_EQ(dsps_peval(cp, out, 1.0), -1);

    Vec z;
    setReal(z, {1, 2}, 0.5);
    ASSERT_EQ(dspi_pztoc(z), 0);
    EXPECT_EQ(realValues(z), (std::vector<double>{2, -3, 1}));
    EXPECT_EQ(z->delta, 0.5);
    setComplex(z, {{0, 1}, {0, -1}, {2, 0}});
    ASSERT_EQ(dspi_pztoc(z), 0);
    EXPECT_EQ(complexValues(z), (std::vector<C>{{-2, 0}, {1, 0}, {-2, 0}, {1, 0}}));
    Vec none;
    none->points = -3;
    ASSERT_EQ(dspi_pztoc(none), 0);
    EXPECT_EQ(realValues(none), (std::vector<double>{1}));

    Vec polar;
    setComplex(polar, {{2, kPi / 2}, {1, kPi}, {3, 0}});
    ASSERT_EQ(dspi_ptor(polar), 0);
    const std::vector<C> rect = complexValues(polar);
    EXPECT_NEAR(rect[0].real(), 0, 1e-15);
    EXPECT_EQ(rect[0].imag(), 2);
    EXPECT_EQ(rect[1].real(), -1);
    EXPECT_EQ(rect[2], C(3, 0));
    Vec real;
    setReal(real, {2, 1});
    ASSERT_EQ(dspi_ptor(real), 0);
    EXPECT_EQ(realValues(real), (std::vector<double>{2, 1}));
}

struct ClosedCase {
    const char *name;
    std::vector<double> c;
    bool complexOut;
    std::vector<C> roots; // in output order
};

TEST(StatisticsPolynomial, ClosedFormCases) {
    const double s = std::sqrt(0.5);
    const ClosedCase cases[] = {
        {"linear", {3, -2}, false, {{1.5, 0}}},
        {"linear falling from zero leading", {3, -2, 0, 0}, false, {{1.5, 0}}},
        {"quadratic", {2, -3, 1}, false, {{1, 0}, {2, 0}}},
        {"quadratic double zero", {0, 0, 1}, false, {{0, 0}, {0, 0}}},
        {"quadratic zero root", {0, 2, 1}, false, {{-2, 0}, {0, 0}}},
        {"quadratic complex", {1, 0, 1}, true, {{0, -1}, {0, 1}}},
        {"quadratic complex scaled", {10, -4, 2}, true, {{1, -2}, {1, 2}}},
        {"cubic three real", {-6, 11, -6, 1}, false, {{1, 0}, {2, 0}, {3, 0}}},
        {"cubic triple", {-1, 3, -3, 1}, false, {{1, 0}, {1, 0}, {1, 0}}},
        {"cubic triple zero", {0, 0, 0, 2}, false, {{0, 0}, {0, 0}, {0, 0}}},
        {"cubic one real, d > 0", {-1, 0, 0, 1}, true, {{1, 0}, {-0.5, -0.8660254037844386}, {-0.5, 0.8660254037844386}}},
        {"cubic one real, d < 0", {1, 0, 0, 1}, true, {{-1, 0}, {0.5, -0.8660254037844386}, {0.5, 0.8660254037844386}}},
        {"quartic four real", {24, -50, 35, -10, 1}, false, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"quartic x^4 + 1", {1, 0, 0, 0, 1}, true, {{-s, -s}, {-s, s}, {s, -s}, {s, s}}},
        {"quartic biquadratic", {4, 0, -5, 0, 1}, false, {{-2, 0}, {-1, 0}, {1, 0}, {2, 0}}},
        {"quartic zero root", {0, -6, 11, -6, 1}, false, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"quartic real and pair", {-2, 0, -1, 0, 1}, true, {{-1.4142135623730951, 0}, {1.4142135623730951, 0}, {0, -1}, {0, 1}}},
        {"quartic repeated complex pair", {4, -8, 8, -4, 1}, true, {{1, -1}, {1, 1}, {1, -1}, {1, 1}}},
        {"quartic as quintic with zero leading", {24, -50, 35, -10, 1, 0}, false, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"quintic five real", {-120, 274, -225, 85, -15, 1}, false, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
        {"quintic real among pairs", {-2, 1, 0, 0, -2, 1}, true, {{2, 0}, {-s, -s}, {-s, s}, {s, -s}, {s, s}}},
        {"quintic three real and pair", {6, -1, 0, 0, -6, 1}, true, {{-1, 0}, {1, 0}, {6, 0}, {0, -1}, {0, 1}}},
    };
    for (const ClosedCase &cc : cases) {
        Vec p, r;
        setReal(p, cc.c);
        ASSERT_EQ(dsps_proots(p, r), 0) << cc.name;
        EXPECT_EQ(r->complex != 0, cc.complexOut) << cc.name;
        const std::vector<C> got = complexValues(r);
        ASSERT_EQ(got.size(), cc.roots.size()) << cc.name;
        // Repeated roots are only defined to about the square root of the
        // rounding (the cubic's triple root to its cube root).
        const std::string name = cc.name;
        const double tol = name.find("repeated") != std::string::npos ? 1e-7
                           : name.find("triple") != std::string::npos ? 1e-5
                                                                       : 1e-13;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].real(), cc.roots[i].real(), tol) << cc.name << " root " << i;
            EXPECT_NEAR(got[i].imag(), cc.roots[i].imag(), tol) << cc.name << " root " << i;
        }
    }
}

TEST(StatisticsPolynomial, ClosedFormRefusals) {
    Vec p, r;
    setReal(p, {0, 0, 0, 0, 0, 0, 1, 0});
    EXPECT_EQ(dsps_proots(p, r), -1);
    setComplex(p, {{1, 0}, {1, 0}});
    EXPECT_EQ(dsps_proots(p, r), -1);
    // Fewer than two coefficients, or a vanishing linear term: no roots.
    for (const std::vector<double> &c : {std::vector<double>{}, std::vector<double>{5}, std::vector<double>{5, 0},
                                         std::vector<double>{0, 0, 0, 0}}) {
        setReal(p, c);
        setReal(r, {9, 9});
        ASSERT_EQ(dsps_proots(p, r), 0);
        EXPECT_EQ(r->points, 0);
    }
    // Output in the input record.
    setReal(p, {2, -3, 1});
    ASSERT_EQ(dsps_proots(p, p), 0);
    EXPECT_EQ(realValues(p), (std::vector<double>{1, 2}));
}

// The quartic's resolvent cubic has a double root y = 4 for
// (x² - 2x + 2)²; rounding splits it into a complex pair, and the
// remaining real root y = 0 factors the quartic as x²(x - 2)². The roots
// must still be 1 ± i twice, also with other centres and scales and as the
// quotient of a quintic.
TEST(StatisticsPolynomial, RepeatedComplexPairInClosedForms) {
    for (const C z : {C(1, 1), C(-0.5, 2), C(3, 0.25), C(1e-3, 2e-3), C(200, 50)}) {
        for (const double lead : {1.0, -3.0}) {
            const std::vector<Zero> zeros = {{z, 2}, {std::conj(z), 2}};
            const std::vector<double> c = coefficientsOf(zeros, lead);
            Vec p, r;
            setReal(p, c);
            ASSERT_EQ(dsps_proots(p, r), 0);
            EXPECT_NE(r->complex, 0);
            expectRootsMatch(zeros, c, complexValues(r), 30.0, "quartic repeated pair");
            const std::vector<Zero> five = {{z, 2}, {std::conj(z), 2}, {C(0.5, 0), 1}};
            const std::vector<double> c5 = coefficientsOf(five, lead);
            setReal(p, c5);
            ASSERT_EQ(dsps_proots(p, r), 0);
            expectRootsMatch(five, c5, complexValues(r), 30.0, "quintic repeated pair");
        }
    }
}

TEST(StatisticsPolynomial, ClosedFormsOnRandomPolynomials) {
    std::mt19937_64 g(7);
    const int trials = kEmulated ? 150 : 600;
    for (int degree = 1; degree <= 5; ++degree)
        for (int t = 0; t < trials; ++t) {
            const std::vector<Zero> zeros = randomZeros(g, degree);
            const double lead = uniform(g, 0.5, 4) * (g() % 2 ? 1 : -1);
            const std::vector<double> c = coefficientsOf(zeros, lead);
            Vec p, r;
            setReal(p, c);
            ASSERT_EQ(dsps_proots(p, r), 0) << "degree " << degree;
            // Cardano's and Ferrari's forms lose more than the iteration on
            // multiple roots: a wider factor of the same bound.
            expectRootsMatch(zeros, c, complexValues(r), 1e4, "closed form");
            // Output order: real roots first, ascending.
            const std::vector<C> got = complexValues(r);
            if (degree == 2 || degree == 4) {
                size_t k = 0;
                while (k < got.size() && got[k].imag() == 0.0) ++k;
                for (size_t j = 1; j < k; ++j) EXPECT_LE(got[j - 1].real(), got[j].real());
                for (size_t j = k; j < got.size(); ++j) EXPECT_NE(got[j].imag(), 0.0);
            }
        }
}

TEST(StatisticsPolynomial, RealRootSolver) {
    Vec p, r;
    setReal(p, {-2, 0, 1});
    ASSERT_EQ(dsps_psolve(p, r, 1.0), 0);
    EXPECT_EQ(r->points, 1);
    EXPECT_EQ(r->complex, 0);
    EXPECT_NEAR(r[0], std::sqrt(2.0), 4e-16);
    ASSERT_EQ(dsps_psolve(p, r, -5.0), 0);
    EXPECT_NEAR(r[0], -std::sqrt(2.0), 4e-16);
    // The same zeros under any scale of the coefficients.
    for (const double scale : {3.0, -7.0, 1e12, 1e-12}) {
        setReal(p, {-2 * scale, 0, scale});
        ASSERT_EQ(dsps_psolve(p, r, 1.0), 0) << scale;
        EXPECT_NEAR(r[0], std::sqrt(2.0), 4e-16) << scale;
    }
    // A large root among small ones, and a root beyond the bounds' start.
    setReal(p, {1000, -1001, 1});
    ASSERT_EQ(dsps_psolve(p, r, 900.0), 0);
    EXPECT_NEAR(r[0], 1000, 1e-12);
    // No real root: -1 (degree 0, or only complex zeros).
    setReal(p, {5});
    EXPECT_EQ(dsps_psolve(p, r, 0.0), -1);
    setReal(p, {1, 0, 1});
    EXPECT_EQ(dsps_psolve(p, r, 0.3), -1);
    setComplex(p, {{1, 0}, {1, 0}});
    EXPECT_EQ(dsps_psolve(p, r, 0.0), -1);
    // The zero polynomial vanishes at the start; no coefficients: root 0.
    setReal(p, {0, 0, 0});
    ASSERT_EQ(dsps_psolve(p, r, 0.75), 0);
    EXPECT_EQ(r[0], 0.75);
    Vec none;
    ASSERT_EQ(dsps_psolve(none, r, 0.75), 0);
    EXPECT_EQ(r[0], 0.0);
}

TEST(StatisticsPolynomial, ComplexRootSolver) {
    Vec p, r;
    setReal(p, {1, 0, 1});
    ASSERT_EQ(dsps_pcsolve(p, r, 0.5, 0.5), 0);
    ASSERT_EQ(r->points, 1);
    EXPECT_NE(r->complex, 0);
    EXPECT_NEAR(std::abs(r.at(0) - C(0, 1)), 0, 1e-15);
    // A real root is classified real.
    setReal(p, {-2, 0, 1});
    ASSERT_EQ(dsps_pcsolve(p, r, 1.0, 0.3), 0);
    EXPECT_EQ(r->complex, 0);
    EXPECT_NEAR(r[0], std::sqrt(2.0), 1e-15);
    // Zero constant term: the root 0 is real.
    setReal(p, {0, 3, 0, 3});
    ASSERT_EQ(dsps_pcsolve(p, r, 0.0, 0.0), 0);
    EXPECT_EQ(r->complex, 0);
    EXPECT_EQ(r[0], 0.0);
    // Scaled coefficients.
    setReal(p, {3e9, 0, 3e9});
    ASSERT_EQ(dsps_pcsolve(p, r, 0.1, 0.9), 0);
    EXPECT_NE(r->complex, 0);
    EXPECT_NEAR(std::abs(r.at(0) - C(0, 1)), 0, 1e-15);
    setReal(p, {4});
    EXPECT_EQ(dsps_pcsolve(p, r, 0.0, 0.0), -1);
    setComplex(p, {{1, 0}, {1, 0}});
    EXPECT_EQ(dsps_pcsolve(p, r, 0.0, 0.0), -1);
    Vec none;
    ASSERT_EQ(dsps_pcsolve(none, r, 2.0, 3.0), 0);
    EXPECT_EQ(r->complex, 0);
    EXPECT_EQ(r[0], 0.0);
}

TEST(StatisticsPolynomial, AllRootsSmallCases) {
    Vec v;
    setReal(v, {1, 0, 1});
    ASSERT_EQ(dspi_proots(v), 0);
    EXPECT_NE(v->complex, 0);
    std::vector<C> got = complexValues(v);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(std::abs(got[0] - C(0, -1)), 0, 1e-15);
    EXPECT_NEAR(std::abs(got[1] - C(0, 1)), 0, 1e-15);
    setReal(v, {-6, 11, -6, 1});
    ASSERT_EQ(dspi_proots(v), 0);
    got = complexValues(v);
    ASSERT_EQ(got.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(std::abs(got[size_t(k)] - C(k + 1, 0)), 0, 1e-14);
    // Leading zeros dropped, and the scale of the coefficients.
    setReal(v, {-12, 22, -12, 2, 0, 0});
    ASSERT_EQ(dspi_proots(v), 0);
    EXPECT_EQ(v->points, 3);
    // Nothing to solve: an empty complex vector.
    for (const std::vector<double> &c : {std::vector<double>{}, std::vector<double>{3}, std::vector<double>{0, 0},
                                         std::vector<double>{3, 0, 0}}) {
        setReal(v, c);
        ASSERT_EQ(dspi_proots(v), 0);
        EXPECT_EQ(v->points, 0);
    }
    setComplex(v, {{1, 0}, {1, 0}});
    EXPECT_EQ(dspi_proots(v), -1);
}

// Random polynomials of degree 1 to 12 with real roots, conjugate pairs,
// repeated roots and repeated pairs: every zero is reproduced within a
// bound that scales with its conditioning; the result is sorted.
TEST(StatisticsPolynomial, AllRootsOfRandomPolynomials) {
    std::mt19937_64 g(2026);
    const int trials = kEmulated ? 60 : 250;
    for (int degree = 1; degree <= 12; ++degree)
        for (int t = 0; t < trials; ++t) {
            const std::vector<Zero> zeros = randomZeros(g, degree);
            const double lead = uniform(g, 0.5, 4) * (g() % 2 ? 1 : -1);
            const std::vector<double> c = coefficientsOf(zeros, lead);
            Vec v;
            setReal(v, c);
            ASSERT_EQ(dspi_proots(v), 0) << "degree " << degree << " trial " << t;
            ASSERT_NE(v->complex, 0);
            const std::vector<C> got = complexValues(v);
            expectRootsMatch(zeros, c, got, 100.0, "iterative");
            for (size_t j = 1; j < got.size(); ++j) EXPECT_LE(std::norm(got[j - 1]), std::norm(got[j]) * (1 + 1e-15));
        }
}

// Zeros to coefficients and back.
TEST(StatisticsPolynomial, ZerosRoundTrip) {
    Vec v;
    setComplex(v, {{-1, 0}, {0.5, 2}, {0.5, -2}, {3, 0}});
    ASSERT_EQ(dspi_pztoc(v), 0);
    std::vector<double> c;
    for (const C &k : complexValues(v)) {
        EXPECT_EQ(k.imag(), 0.0);
        c.push_back(k.real());
    }
    setReal(v, c);
    ASSERT_EQ(dspi_proots(v), 0);
    const std::vector<C> got = complexValues(v);
    const std::vector<C> expected = {{-1, 0}, {0.5, -2}, {0.5, 2}, {3, 0}};
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(std::abs(got[i] - expected[i]), 0, 1e-14);
}

} // namespace
