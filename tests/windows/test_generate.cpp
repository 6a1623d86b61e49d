// Window generation against the closed forms, computed here independently
// in long double: cosine sums (with and without a length), rectangle,
// triangle, Kaiser through I0, Gaussian, sinc and Tukey, for odd and even
// lengths, periodic and symmetric layouts and every normalisation.
#include "testing.hpp"
#include "windows/windows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using dsptest::Vec;

namespace {

using LD = long double;
// The L suffix keeps the digits beyond double where long double is wider. Without it the constant
// would be rounded to double first, and the expected values would inherit that error.
const LD kPiL = 3.141592653589793238462643383279502884L;

// Distance of element i from the window centre.
LD distance(int i, int n, bool symmetric) {
    // The centre lies at (n - 1) / 2, between two elements when n is even: for n = 8 the distances
    // run 3.5 down to 0.5, then 0.5 up to 3.5.
    if (symmetric) return std::fabs(LD(i) - LD(n - 1) / 2);
    // The centre is element n / 2 in integer division. For n = 8 element 0 is at distance 4 and
    // element 7 at 3; for n = 7 both ends are at 3.
    return std::fabs(LD(i - n / 2));
}

// Divides by the mean for norm 0 and by the rms for norm 1. Norm 2 divides by 1, so the caller
// must pass a window that already has the peak scale.
std::vector<LD> normalised(std::vector<LD> w, int norm) {
    LD s = 0;
    for (LD x : w) s += norm == 1 ? x * x : x;
    LD d = norm == 0 ? s / LD(w.size()) : norm == 1 ? std::sqrt(s / LD(w.size())) : 1;
    if (d == 0) return w; // an all-zero window stays as it is
    for (LD &x : w) x /= d;
    return w;
}

// Besides returning the values, checks that the call succeeds and yields a real vector of n
// points. In flags the low two bits are the normalisation (0 mean, 1 rms, 2 peak), 4 is the
// symmetric layout and 8 says that param holds a length.
std::vector<double> generate(int code, int n, int flags, double param = 0.0) {
    Vec w;
    EXPECT_EQ(dsp::generateWindow(w, n, code, flags, param), 0) << code << " n=" << n << " flags=" << flags;
    EXPECT_EQ(w->points, n);
    EXPECT_EQ(w->complex, 0);
    return dsptest::realValues(w);
}

// The tolerance is absolute. A size mismatch ends only this helper, before any element is read;
// the calling test carries on.
void expectClose(const std::vector<double> &got, const std::vector<LD> &want, double tol, const char *what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], double(want[i]), tol) << what << " i=" << i;
}

// Copies the library's coefficients into a vector. The code must have a cosine set, because the
// pointer is used without a null check; the tests here pass only codes from 2 to 13.
std::vector<double> coefficients(int code, int set) {
    int count = 0;
    const double *c = dsp::windowCoefficients(code, set, &count);
    return std::vector<double>(c, c + count);
}

// x is measured from the window centre, so x = 0 gives the sum of the coefficients. At x = period
// / 2 the odd terms change sign: the Hann peak set gives 0.5 - 0.5 = 0.
LD cosineSum(const std::vector<double> &c, LD x, LD period) {
    LD s = 0;
    for (size_t k = 0; k < c.size(); ++k) s += LD(c[k]) * std::cos(2 * kPiL * LD(k) * x / period);
    return s;
}

LD mean(const std::vector<double> &w) {
    LD s = 0;
    for (double x : w) s += x;
    return s / LD(w.size());
}
// The conversion makes the product long double, so squares are not rounded to double before they
// are summed.
LD rms(const std::vector<double> &w) {
    LD s = 0;
    for (double x : w) s += LD(x) * x;
    return std::sqrt(s / LD(w.size()));
}

TEST(WindowGenerate, CosineSumsMatchClosedForm) {
    for (int code = 2; code <= 13; ++code) {
        // Squaring a sum of K terms gives cosines up to order 2(K - 1). With the largest K of 7
        // that is 12, so from n = 13 on none of them aliases onto the mean square and the plain
        // coefficients are exact.
        for (int n : {13, 16, 17, 64, 255}) {
            // The set number equals the normalisation flag, which is why it can be handed to
            // generate as flags.
            for (int set = 0; set < 3; ++set) {
                const std::vector<double> c = coefficients(code, set);
                std::vector<LD> want(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) want[size_t(i)] = cosineSum(c, distance(i, n, false), n);
                expectClose(generate(code, n, set), want, 1e-13, "cosine sum");
            }
            // Long windows: set 0 has mean c0 (the flat-tops keep their own
            // c0), set 1 has rms 1.
            EXPECT_NEAR(double(mean(generate(code, n, 0))), coefficients(code, 0)[0], 1e-14) << code;
            EXPECT_NEAR(double(rms(generate(code, n, 1))), 1.0, 1e-12) << code;
        }
    }
}

TEST(WindowGenerate, ShortCosineSumsKeepTheirNormalisation) {
    // Lengths below the coefficient count alias cosine terms onto the mean
    // and the mean square; the correction keeps mean c0 and rms 1.
    for (int code = 2; code <= 13; ++code) {
        const std::vector<double> c2 = coefficients(code, 2);
        const int k = int(c2.size());
        // Covers the lengths left out above, where a term of the window or of its square can have
        // an order divisible by n. For Hann these are n = 1 and 2: at n = 2 the squared cosine
        // averages 1 instead of one half.
        for (int n = 1; n < 2 * k - 1; ++n) {
            EXPECT_NEAR(double(mean(generate(code, n, 0))), coefficients(code, 0)[0], 1e-13) << code << " n=" << n;
            EXPECT_NEAR(double(rms(generate(code, n, 1))), 1.0, 1e-12) << code << " n=" << n;
            // The peak normalisation gets no correction: even for these lengths the values are the
            // plain cosine sum.
            std::vector<LD> want(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) want[size_t(i)] = cosineSum(c2, distance(i, n, false), n);
            expectClose(generate(code, n, 2), want, 1e-13, "short peak set");
        }
    }
    // Hann of one point with the mean normalisation is 1.
    EXPECT_EQ(generate(2, 1, 0), std::vector<double>{1.0});
}

TEST(WindowGenerate, PeriodicHannOfEightPoints) {
    // Flag 2 selects the peak set. The centre is element 4, so the zero appears only at element 0,
    // and element 1 is 0.5 - 0.5 * 0.7071 = 0.1464.
    const std::vector<double> w = generate(2, 8, 2);
    const double want[8] = {0, 0.14644660940672624, 0.5, 0.8535533905932737, 1, 0.8535533905932737, 0.5, 0.14644660940672624};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(w[size_t(i)], want[i], 1e-15) << i;
}

TEST(WindowGenerate, CosineSumWithPeriodParameter) {
    const int n = 64;
    struct Case {
        int code;
        double period;
    };
    // The periods are even, odd and fractional, equal to n, a rounding error above n, longer than
    // the vector, and 1, where a single element remains.
    for (const Case &cs : {Case{3, 32.0}, Case{3, 31.0}, Case{4, 31.5}, Case{9, 20.0}, Case{3, 64.0},
                           Case{3, 64.0000000000001}, Case{4, 100.0}, Case{2, 1.0}}) {
        for (int set = 0; set < 3; ++set) {
            const std::vector<double> c = coefficients(cs.code, set);
            std::vector<LD> want(static_cast<size_t>(n), 0);
            // A period of at least n, within a small tolerance, leaves no zeros: the whole vector
            // is filled, but the cosines still use the given period, as with 100 in 64 points.
            const bool full = cs.period >= n - 1e-9;
            const int even = int(std::lround(cs.period));
            const bool evenInteger = std::fabs(cs.period - even) < 1e-9 && even % 2 == 0;
            int side = int(std::floor(cs.period + 1e-9)) / 2;
            if (side > (n - 1) / 2) side = (n - 1) / 2;
            for (int i = 0; i < n; ++i) {
                const int x = i - n / 2;
                // An even whole period would have an element at both ends, one too many, so the
                // right one is dropped. Period 32 gives side 16 and x from -16 to 15, 32 elements;
                // period 31 gives -15 to 15, 31 elements.
                const bool inside = full || (std::abs(x) <= side && !(evenInteger && x == even / 2));
                if (inside) want[size_t(i)] = cosineSum(c, LD(std::abs(x)), full ? LD(cs.period) : LD(cs.period));
            }
            // The zeros count towards the mean, so the nonzero part must be scaled up until the
            // mean over all n elements is c0. With period 32 in 64 points the factor is 2.
            if (set == 0) {
                LD s = 0;
                for (LD v : want) s += v;
                for (LD &v : want) v *= LD(c[0]) / (s / n);
            } else if (set == 1) {
                want = normalised(want, 1);
            }
            const std::vector<double> got = generate(cs.code, n, set | dsp::wflags::length_param, cs.period);
            expectClose(got, want, 1e-12, "period parameter");
        }
    }
    // A Hamming of period 32 inside 64: the 32 elements 16..47, the rest 0.
    const std::vector<double> w = generate(3, 64, 2 | dsp::wflags::length_param, 32.0);
    // Element 16 is x = -16, half a period from the centre, where Hamming has 0.54 - 0.46 = 0.08.
    // Its counterpart at x = 16 is element 48, which must be zero.
    EXPECT_NEAR(w[16], 0.08, 1e-15);
    EXPECT_EQ(w[15], 0.0);
    EXPECT_EQ(w[48], 0.0);
    EXPECT_NEAR(w[47], 0.54 + 0.46 * std::cos(2 * M_PI * 15 / 32), 1e-15);
}

TEST(WindowGenerate, RectangleWithLength) {
    // The ones start at element 0; unlike the cosine sums, a rectangle with a length is not
    // centred in the vector.
    auto ones = [](int n, int l) {
        std::vector<double> w(static_cast<size_t>(n), 0.0);
        for (int i = 0; i < l; ++i) w[size_t(i)] = 1.0;
        return w;
    };
    // These are the length flag with each of the three normalisations. The expected ones are the
    // same for all, so a rectangle is not rescaled for its zeros.
    for (int flags : {8, 9, 10}) {
        // The length is rounded up, 4.2 to 5, and the cases below show it held between 1 and n.
        EXPECT_EQ(generate(0, 10, flags, 4.2), ones(10, 5));
        EXPECT_EQ(generate(0, 10, flags, 5.000000000000001), ones(10, 5)); // tolerant ceiling
        EXPECT_EQ(generate(0, 10, flags, 0.0), ones(10, 1));
        EXPECT_EQ(generate(0, 10, flags, -3.0), ones(10, 1));
        EXPECT_EQ(generate(0, 10, flags, 20.0), ones(10, 10));
    }
    EXPECT_EQ(generate(0, 5, 0), ones(5, 5));
}

TEST(WindowGenerate, TriangleMatchesClosedForm) {
    for (int n : {1, 2, 3, 4, 7, 8, 31, 64}) {
        const LD nn = LD(n) * n;
        // Peak heights that make the mean or the rms 1. For n = 3 the peak-1 triangle is 1/3, 1,
        // 1/3 with mean 5/9, and 2 * 9 / 10 = 1.8 is its inverse. The rms form needs no split into
        // odd and even.
        const LD peaks[3] = {n % 2 == 0 ? LD(2) : 2 * nn / (nn + 1), std::sqrt(3 * nn / (nn + 2)), 1};
        for (int norm = 0; norm < 3; ++norm) {
            std::vector<LD> want(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) want[size_t(i)] = peaks[norm] * (1 - 2 * distance(i, n, false) / n);
            const std::vector<double> got = generate(1, n, norm);
            expectClose(got, want, 1e-14, "triangle");
            // For even n element 0 is n / 2 from the centre and must be exactly zero. For odd n
            // the ends keep 1 / n of the peak.
            if (n % 2 == 0) { EXPECT_EQ(got[0], 0.0); }
            if (norm == 0) { EXPECT_NEAR(double(mean(got)), 1.0, 1e-14) << n; }
            if (norm == 1) { EXPECT_NEAR(double(rms(got)), 1.0, 1e-14) << n; }
        }
    }
}

std::vector<LD> kaiserWant(int n, double beta, bool symmetric, int norm) {
    std::vector<LD> w(static_cast<size_t>(n));
    // A symmetric window of one point would have span 0 and divide 0 by 0.
    if (n == 1) return {1};
    const LD span = symmetric ? n - 1 : n;
    for (int i = 0; i < n; ++i) {
        LD t = 2 * distance(i, n, symmetric) / span;
        // Rounding may push t slightly past 1 at the ends, and the root of a negative number would
        // be NaN.
        LD r = t >= 1 ? 0 : std::sqrt(1 - t * t);
        w[size_t(i)] = std::cyl_bessel_i(0.0, double(beta * r));
    }
    // Divides by the value at the true centre, not by the largest element. A symmetric window of
    // even length has no element there, so its values stay below 1 when beta is not 0.
    if (norm == 2) {
        const LD peak = std::cyl_bessel_i(0.0, beta);
        for (LD &x : w) x /= peak;
        return w;
    }
    return normalised(w, norm);
}

TEST(WindowGenerate, KaiserMatchesClosedForm) {
    for (int code = 14; code <= 19; ++code) {
        for (int n : {1, 2, 5, 8, 33, 128}) {
            for (int flags : {0, 1, 2, 4, 5, 6}) {
                const bool symmetric = flags & 4;
                expectClose(generate(code, n, flags), kaiserWant(n, dsp::kaiserBeta(code), symmetric, flags & 3), 1e-13,
                            "Kaiser code");
            }
        }
    }
    // The caller's beta, including the limits and a negative beta.
    for (double beta : {0.0, 3.5, -3.5, 600.0}) {
        for (int flags : {0, 1, 2, 4, 6}) {
            Vec w;
            ASSERT_EQ(dsp::generateKaiser(w, 16, beta, flags), 0);
            double b = std::fabs(beta);
            // The sign of beta has no effect and its size is limited, with a lower limit for the
            // rms normalisation. The value 600 exceeds both limits.
            b = std::min(b, (flags & 3) == 1 ? 230.25850929940458 : 460.51701859880916);
            expectClose(dsptest::realValues(w), kaiserWant(16, b, flags & 4, flags & 3), 1e-12, "Kaiser beta");
        }
    }
    // The outermost elements are I0(0) = 1 before normalisation.
    const std::vector<double> sym = generate(14, 9, 6);
    // With 8 periodic points only element 0 lies at the edge, while the 9 symmetric points reach
    // it at both ends.
    const std::vector<double> per = generate(14, 8, 2);
    const double i0 = std::cyl_bessel_i(0.0, dsp::kaiserBeta(14));
    EXPECT_NEAR(sym[0] * i0, 1.0, 1e-12);
    EXPECT_NEAR(sym[8] * i0, 1.0, 1e-12);
    EXPECT_NEAR(per[0] * i0, 1.0, 1e-12);
}

TEST(WindowGenerate, GaussianMatchesClosedForm) {
    for (int code = 20; code <= 22; ++code) {
        for (int n : {1, 2, 7, 8, 64}) {
            for (int flags : {0, 1, 2, 4, 5, 6}) {
                const bool symmetric = flags & 4;
                const LD sigma = dsp::gaussSigma(code);
                std::vector<LD> want(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) {
                    LD x = distance(i, n, symmetric);
                    // Sigma is a fraction of the length, so the spread in elements is n * sigma,
                    // with n and not n - 1 in the symmetric layout too.
                    want[size_t(i)] = std::exp(-x * x / (2 * LD(n) * n * sigma * sigma));
                }
                expectClose(generate(code, n, flags), normalised(want, flags & 3), 1e-13, "Gaussian");
            }
        }
    }
    // Sigma 0: only the centre (both centre elements when even and symmetric).
    Vec w;
    ASSERT_EQ(dsp::generateGauss(w, 6, 0.0, 2), 0);
    EXPECT_EQ(dsptest::realValues(w), (std::vector<double>{0, 0, 0, 1, 0, 0}));
    // Both middle elements are 0.5 from the centre, so the formula would tend to 0 for each; the
    // limit is defined by the nearest elements, which get 1.
    ASSERT_EQ(dsp::generateGauss(w, 6, 0.0, 6), 0);
    EXPECT_EQ(dsptest::realValues(w), (std::vector<double>{0, 0, 1, 1, 0, 0}));
    // A single 1 among five elements has mean 1/5, so the mean normalisation raises it to 5.
    ASSERT_EQ(dsp::generateGauss(w, 5, 0.0, 0), 0);
    EXPECT_EQ(dsptest::realValues(w), (std::vector<double>{0, 0, 5, 0, 0}));
    // A sigma whose square underflows is the same limit, not 0/0.
    ASSERT_EQ(dsp::generateGauss(w, 5, 1e-200, 0), 0);
    EXPECT_EQ(dsptest::realValues(w), (std::vector<double>{0, 0, 5, 0, 0}));
    ASSERT_EQ(dsp::generateGauss(w, 6, -1e-170, 6), 0);
    EXPECT_EQ(dsptest::realValues(w), (std::vector<double>{0, 0, 1, 1, 0, 0}));
}

TEST(WindowGenerate, SincMatchesClosedForm) {
    struct Case {
        double a, p;
    };
    for (const Case &cs : {Case{M_PI, 1}, Case{3 * M_PI, 1}, Case{3 * M_PI, 2}, Case{3 * M_PI, 0}, Case{3 * M_PI, 3},
                           Case{2.0, 0.5}}) {
        for (int n : {1, 2, 7, 16, 33}) {
            for (int flags : {0, 1, 2, 4, 6}) {
                const bool symmetric = flags & 4;
                std::vector<LD> want(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) {
                    // At distance n / 2 the argument is a, so a = pi puts the first zero of the
                    // sinc at the window edge and 3 pi includes side lobes.
                    LD u = distance(i, n, symmetric) * 2 * LD(cs.a) / n;
                    LD r = u == 0 ? 1 : std::sin(u) / u;
                    LD v;
                    // A real power of a negative base is defined only for whole exponents. Where r
                    // is not positive, powers 0, 1 and 2 are worked out directly and any other
                    // gives 0, so p = 3 cuts the negative lobes instead of cubing them.
                    if (r > 0)
                        v = std::pow(r, LD(cs.p));
                    else
                        v = cs.p == 1 ? r : cs.p == 0 ? 1 : cs.p == 2 ? r * r : 0;
                    want[size_t(i)] = v;
                }
                Vec w;
                ASSERT_EQ(dsp::generateSinc(w, n, cs.a, cs.p, flags), 0);
                expectClose(dsptest::realValues(w), normalised(want, flags & 3), 1e-13, (std::to_string(cs.a) + " p" + std::to_string(cs.p) + " n" + std::to_string(n) + " f" + std::to_string(flags)).c_str());
            }
        }
    }
    // Code 23 is the main lobe, a = pi, p = 1.
    Vec w;
    ASSERT_EQ(dsp::generateSinc(w, 16, M_PI, 1.0, 1), 0);
    EXPECT_EQ(generate(23, 16, 1), dsptest::realValues(w));
}

TEST(WindowGenerate, TukeyMatchesClosedForm) {
    for (double alpha : {0.25, 0.5, 1.0, 0.0, 1.5, -0.5}) {
        for (int n : {1, 2, 7, 8, 40, 41}) {
            for (int flags : {0, 1, 2, 4, 6}) {
                const bool symmetric = flags & 4;
                // Half the width of the flat part. For alpha 0.25 and n = 40 it is 15, and the
                // taper falls from 1 at distance 15 to 0 at 20. Above alpha 1 it is negative: with
                // 1.5 even the centre is only 0.75.
                const LD g = (1 - LD(alpha)) * n / 2;
                std::vector<LD> want(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) {
                    LD x = distance(i, n, symmetric);
                    // With alpha 0 or less, g is at least n / 2, so every element takes the first
                    // branch and the division by alpha * n is never reached.
                    want[size_t(i)] = x <= g ? 1 : (1 + std::cos(2 * kPiL * (x - g) / (LD(alpha) * n))) / 2;
                }
                // Element 0 is exactly half a length from the centre, where the taper ends.
                // Setting it directly avoids a rounding remainder of the cosine.
                if (!symmetric && n % 2 == 0) want[0] = alpha > 0 ? 0 : 1;
                Vec w;
                ASSERT_EQ(dsp::generateTukey(w, n, alpha, flags), 0);
                expectClose(dsptest::realValues(w), normalised(want, flags & 3), 1e-13, "Tukey");
                // Code 24 must give the very values of alpha 0.25, although generate passes a
                // parameter of 0 here.
                if (alpha == 0.25) { EXPECT_EQ(generate(24, n, flags), dsptest::realValues(w)); }
            }
        }
    }
}

TEST(WindowGenerate, RefusesInvalidRequests) {
    using namespace dsp::wflags;
    struct Case {
        int code, flags;
    };
    // Refused are normalisation 3, codes outside 0 to 24, the symmetric layout for cosine sums and
    // the triangle, a length for anything but the rectangle and cosine sums, and a length together
    // with symmetric.
    for (const Case &cs : {Case{2, 3}, Case{14, 3}, Case{0, 3}, Case{-1, 0}, Case{25, 0}, Case{2, symmetric},
                           Case{13, symmetric | norm_rms}, Case{1, symmetric}, Case{1, length_param},
                           Case{0, length_param | symmetric}, Case{14, length_param}, Case{20, length_param},
                           Case{23, length_param}, Case{24, length_param}}) {
        EXPECT_EQ(dsp::checkWindowRequest(cs.code, cs.flags), -1) << cs.code << "/" << cs.flags;
        Vec w;
        // The generator must refuse the same requests as the check. The parameter 4.0 would be a
        // usable length for 8 points, so it is not the cause.
        EXPECT_EQ(dsp::generateWindow(w, 8, cs.code, cs.flags, 4.0), -1) << cs.code << "/" << cs.flags;
    }
    // Requests that must pass, among them flags with the bits 0x30 set, which do not lead to a
    // refusal.
    for (const Case &cs : {Case{0, symmetric}, Case{0, length_param}, Case{2, length_param}, Case{14, symmetric},
                           Case{24, symmetric | norm_peak}, Case{2, 0x30 | norm_rms}, Case{1, 0x30}})
        EXPECT_EQ(dsp::checkWindowRequest(cs.code, cs.flags), 0) << cs.code << "/" << cs.flags;
}

} // namespace
