// Filter and kernel design: the stored tables as printed, the documented
// examples, the frequency responses of the filter kinds (measured by a
// long-double DTFT) and the kernel generators.
#include "testing.hpp"

#include "elementwise/elementwise.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using dsptest::Vec;
using cld = std::complex<long double>;

namespace {

constexpr long double kPiL = 3.14159265358979323846L;
constexpr double kPi = 3.141592653589793;

// H(f) = Σ h[n]·e^(−2πi f (n − c)) about the centre c = (N − 1)/2, so a
// linear-phase filter gives a real (symmetric) or imaginary (odd) value.
cld response(const dsp_object *h, long double f) {
    // The half-integer centre matters for even lengths: N = 4 gives c = 1.5, so the taps sit at
    // −1.5, −0.5, 0.5 and 1.5 and a symmetric filter still has no leftover phase.
    const int n = h->points;
    const long double c = (n - 1) / 2.0L;
    cld acc = 0;
    // One double is read per point, so the record must be real; in a complex record the imaginary
    // parts would be taken for taps.
    for (int k = 0; k < n; ++k) acc += (long double)h->data[k] * std::polar(1.0L, -2.0L * kPiL * f * (k - c));
    return acc;
}

// Sets the length and the real flag first, because dspc_fir takes both from the record. This lets
// one Vec be redesigned many times within a test. The status is passed through: 0 on success, −1
// when the kind or length is refused.
int design(Vec &v, int n, unsigned type, double a, double b = 0.0) {
    v->points = n;
    v->complex = 0;
    return dspc_fir(v, type, a, b);
}

} // namespace

TEST(ElementwiseDesign, StoredHalvesAreExactlyThePrintedValues) {
    const std::vector<double> h100 = {0.000652614993819046, 0.00161398511533566, 0.000548992786994134,
                                      0.0116567216928761,   -0.00562175791231776, 0.0468479126026349,
                                      -0.0276748405838295,  0.135579125376994,   -0.075108484786155,
                                      0.303557392557081,    -0.139425088639288,  0.494746834127881};
    const std::vector<double> h101 = {
        0.000368132791542899, 0.000967915759393971, 0.000171001256853212, -0.00209709414433782,
        -0.00134559393257076, 0.00376444811111315,  0.00369259510337955,  -0.00616294219783637,
        -0.00824555590147736, 0.00885290712394496,  0.0157666480717501,   -0.0118857692786052,
        -0.0283982005099745,  0.014655079795871,    0.0502662469080564,   -0.0170833584807637,
        -0.0976221957445371,  0.0185823751149414,   0.315351886691414,    0.480803804305858};
    const std::vector<double> h102 = {0.002115989672005283, -0.007732946323003534, 0.0243458281985552,
                                      -0.09624514305502549, 1.155032543014937};
    const std::pair<int, const std::vector<double> *> cases[] = {{100, &h100}, {101, &h101}, {102, &h102}};
    for (auto &c : cases) {
        // A fresh record with no length set, so the number of points must come from the stored
        // table.
        Vec v;
        v->delta = 0.5;
        ASSERT_EQ(dspc_fir2(v, c.first), 0);
        // Vector equality compares the lengths as well as the values, and there is no tolerance: a
        // single changed last digit fails.
        EXPECT_EQ(dsptest::realValues(v), *c.second) << c.first;
        EXPECT_EQ(v->delta, 0.5);
    }
    // A complex record gets complex points with zero imaginary parts.
    Vec cx;
    cx->complex = 1;
    ASSERT_EQ(dspc_fir2(cx, 102), 0);
    // Must stop here on a wrong length, since the loop below reads five points.
    ASSERT_EQ(cx->points, 5);
    ASSERT_EQ(cx->complex, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cx.at(i), std::complex<double>(h102[size_t(i)], 0.0));
    // Unknown codes change nothing.
    Vec u;
    dsptest::setReal(u, {4, 5});
    // 99 and 103 lie just outside the accepted codes 100 to 102, so both ends of the range are
    // tested.
    EXPECT_EQ(dspc_fir2(u, 99), -1);
    EXPECT_EQ(dspc_fir2(u, 103), -1);
    EXPECT_EQ(dsptest::realValues(u), (std::vector<double>{4, 5}));
}

TEST(ElementwiseDesign, KernelCoefficientSetsAreExactlyThePrintedValues) {
    // Entry 0 of each set is the kernel width, which ends up in v[0] of the generated table; the
    // series coefficients start at entry 1. The first set is therefore width 8 followed by six
    // coefficients.
    const std::vector<std::vector<double>> sets = {
        {8.0, 0.03983447921, 0.129570053212, 0.156299536071, 0.084178353573, 0.018708674012, 0.001094282508},
        {13.0, 0.05334388816061538, 0.09948840661353847, -0.5523586150938461, -0.96833591689, 0.2909142788258462,
         1.1917464242612308, 0.6030843760147693, 0.07212686520523076},
        {8.0, 0.125, 0.194117084888939, 0.08883480823357748, 0.022122753640933936, 0.002478902484869871,
         7.38484334237839e-05, 3.371125058247346e-09, 3.74911427827312e-09, -1.594651940934445e-08,
         1.0611265319746411e-08, 3.180517033162374e-09},
        {10.0, 0.09991966, 0.200142671498, 0.1999988799964, 0.19426551865140002, 0.141105717886, 0.054357881018,
         0.0078228941126, 0.000164891239632},
        {13.0,
         0.07692307692307693,
         0.3636161165001,
         1.194489746221777,
         1.8352454548154924,
         1.2924626750082309,
         0.41479959754854384,
         0.05103747392790277,
         0.0012502776544880308,
         2.497434259574139e-07,
         9.75489931959823e-07,
         -1.2434185763521924e-06,
         6.673599263884277e-07,
         -1.6808751344240308e-07,
         -0.0,
         -2.7678818205989692e-08,
         2.860853976077846e-08,
         1.031973871690523e-06,
         -1.1140819941422848e-06,
         3.1005813708163463e-07,
         -6.28208788582543e-08,
         -6.033860749333631e-08,
         3.384014045762908e-07,
         -1.0192138280526692e-06,
         3.994612820391208e-07,
         6.797387253493977e-07,
         -2.800306660491323e-07,
         -0.0,
         2.937035867740869e-07,
         -7.924844322778462e-07,
         -1.2840060784070462e-07,
         9.309088489915308e-07,
         -3.2972762414723e-07,
         7.090212186165907e-08,
         3.566672978869454e-08,
         -3.217759142263339e-07,
         3.115681380815085e-07,
         8.603243168804616e-07,
         -8.114130859620616e-07,
         2.805783428091915e-08}};
    for (int type = 0; type < 5; ++type) {
        int count = 0;
        const double *got = dsp::design::kernelSet(type, &count);
        ASSERT_NE(got, nullptr);
        // The comparison covers count too. The −0.0 entries compare equal to +0.0, so the sign of
        // a zero is not checked.
        EXPECT_EQ(std::vector<double>(got, got + count), sets[size_t(type)]) << type;
    }
    ASSERT_EQ(sets[4].size(), 40u);
}

TEST(ElementwiseDesign, DocumentedExamples) {
    Vec v;
    // Low-pass taps are 2a·sinc(2a·d) at distance d from the centre. With a = 0.25 that is 0.5 at
    // d = 0, sin(π/2)/π = 1/π at d = 1 and sin(π)/(2π) = 0 at d = 2.
    ASSERT_EQ(design(v, 5, 3, 0.25), 0);
    const double expectLow[] = {0, 1 / kPi, 0.5, 1 / kPi, 0};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(v[i], expectLow[i], 1e-15) << i;
    // The high-pass is a unit impulse at the centre minus the low-pass, so the centre is 1 − 0.5 =
    // 0.5 and the other taps change sign.
    ASSERT_EQ(design(v, 5, 2, 0.25), 0);
    const double expectHigh[] = {0, -1 / kPi, 0.5, -1 / kPi, 0};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(v[i], expectHigh[i], 1e-15) << i;
    // High-pass and band-stop need a centre tap to hold the unit impulse. With four points the
    // centre falls between two taps, so both kinds are refused.
    EXPECT_EQ(design(v, 4, 2, 0.25), -1);
    EXPECT_EQ(design(v, 4, 1, 0.25, 0.1), -1);
    ASSERT_EQ(design(v, 5, 4, 0.0), 0);
    EXPECT_EQ(dsptest::realValues(v), (std::vector<double>{0.03913965, 0.2486703, 0.4243801, 0.2486703, 0.03913965}));
    // Even length: taps at distances 1.5, 0.5, 0.5, 1.5 from the centre.
    ASSERT_EQ(design(v, 4, 3, 0.25), 0);
    // Same sinc formula at half-integer distances: d = 0.5 gives the argument π/4 and a tap of
    // about 0.450, d = 1.5 gives 3π/4 and about 0.150.
    const double t05 = std::sin(kPi / 4) / (kPi / 4) * 0.5, t15 = std::sin(3 * kPi / 4) / (3 * kPi / 4) * 0.5;
    const double expectEven[] = {t15, t05, t05, t15};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i], expectEven[i], 1e-15) << i;
    // Kinds outside the table.
    EXPECT_EQ(design(v, 5, 11, 0.1), -1);
    // The largest unsigned value is what −1 becomes when converted, so a negative kind must be
    // refused as well.
    EXPECT_EQ(design(v, 5, 0xFFFFFFFFu, 0.1), -1);
    EXPECT_EQ(v->complex, 0);
}

TEST(ElementwiseDesign, NormalisedKindsSumToOne) {
    struct Case {
        unsigned type;
        int n;
        double a, b;
    };
    const Case cases[] = {{5, 16, 0.25, 0.0}, {5, 21, 0.1, 0.3}, {7, 31, 0.1, 0.0}, {7, 10, 0.2, 0.0},
                          {4, 7, 0.0, 0.0},   {4, 9, 0.0, 0.0},  {4, 12, 0.0, 0.0}, {4, 15, 3.5, 0.0},
                          {9, 9, 0.0, 0.0},   {9, 14, 0.0, 0.0}, {9, 15, 7.0, 0.0}};
    for (const Case &c : cases) {
        Vec v;
        ASSERT_EQ(design(v, c.n, c.type, c.a, c.b), 0);
        // Summing in long double keeps the accumulation error of the test itself far below the
        // tolerance.
        long double sum = 0;
        for (int i = 0; i < c.n; ++i) sum += v[i];
        EXPECT_NEAR(double(sum), 1.0, 1e-7) << c.type << " " << c.n; // fixed sets are printed to 7 digits
        // Kind 5 is left out because its delay b shifts the sinc off the centre: with b = 0.3 the
        // taps are no longer mirror images.
        for (int i = 0; i < c.n && c.type != 5; ++i) EXPECT_EQ(v[i], v[c.n - 1 - i]) << c.type << " " << i;
    }
}

TEST(ElementwiseDesign, FrequencyResponsesOfTheKinds) {
    // Odd, because the high-pass and band-stop designs below refuse even lengths; the centre tap
    // is index 100.
    const int n = 201;
    Vec v;
    // Captures v by reference, so it measures whatever design was stored last. Each group of
    // checks has to follow its own design call.
    auto gain = [&](long double f) { return double(std::abs(response(v, f))); };
    // Low-pass, high-pass, band-pass, band-stop (rectangular-windowed: a
    // few percent of ripple away from the edges).
    ASSERT_EQ(design(v, n, 3, 0.1), 0);
    EXPECT_NEAR(gain(0.0), 1.0, 0.02);
    EXPECT_NEAR(gain(0.05), 1.0, 0.03);
    EXPECT_NEAR(gain(0.2), 0.0, 0.03);
    ASSERT_EQ(design(v, n, 2, 0.2), 0);
    EXPECT_NEAR(gain(0.0), 0.0, 0.02);
    EXPECT_NEAR(gain(0.4), 1.0, 0.03);
    // Here a is the band centre; the two stop-band probes at 0.1 and 0.4 lie 0.15 away from it on
    // either side.
    ASSERT_EQ(design(v, n, 0, 0.25, 0.1), 0);
    EXPECT_NEAR(gain(0.25), 1.0, 0.03);
    EXPECT_NEAR(gain(0.1), 0.0, 0.03);
    EXPECT_NEAR(gain(0.4), 0.0, 0.03);
    ASSERT_EQ(design(v, n, 1, 0.25, 0.1), 0);
    EXPECT_NEAR(gain(0.25), 0.0, 0.03);
    EXPECT_NEAR(gain(0.0), 1.0, 0.03);
    EXPECT_NEAR(gain(0.45), 1.0, 0.03);
    // Gaussian: −3 dB at a.
    ASSERT_EQ(design(v, n, 7, 0.05), 0);
    EXPECT_NEAR(gain(0.0), 1.0, 1e-12);
    // A gain of √0.5 is half the power, hence −3 dB. The tight tolerance works because the
    // Gaussian taps die out long before the ends, leaving no truncation ripple.
    EXPECT_NEAR(gain(0.05), std::sqrt(0.5), 1e-6);
    // Differentiator: |H| = 2πf in the band, odd symmetry (imaginary H).
    ASSERT_EQ(design(v, n, 6, 0.4), 0);
    EXPECT_EQ(v[n / 2], 0.0);
    for (long double f : {0.05L, 0.1L, 0.2L}) {
        // The tolerance is relative, 3 % of the expected slope: at f = 0.1 the gain must be 0.628
        // within about 0.019.
        EXPECT_NEAR(gain(f), double(2 * kPiL * f), 0.03 * double(2 * kPiL * f)) << double(f);
        // Taps at equal distances from the centre have opposite signs, so their cosine parts
        // cancel in pairs.
        EXPECT_NEAR(double(response(v, f).real()), 0.0, 1e-12);
    }
    // Hilbert transformer: |H| = 1 inside the band.
    ASSERT_EQ(design(v, n, 8, 0.5), 0);
    // The probes keep clear of 0 and 0.5, where an odd-length antisymmetric filter has zero gain
    // whatever its taps.
    for (long double f : {0.1L, 0.25L, 0.4L}) EXPECT_NEAR(gain(f), 1.0, 0.03) << double(f);
    // Ramp: |H| grows linearly with f inside the band, 0 at f = 0.
    ASSERT_EQ(design(v, n, 10, 0.4), 0);
    EXPECT_NEAR(gain(0.0), 0.0, 0.01);
    // Only ratios are compared, so the test fixes the linear shape of the ramp but not its scale.
    EXPECT_NEAR(gain(0.2) / gain(0.1), 2.0, 0.05);
    EXPECT_NEAR(gain(0.3) / gain(0.1), 3.0, 0.08);
    // Fractional delay: unit gain, phase of a delay of (N − 1)/2 + b.
    const int m = 64;
    ASSERT_EQ(design(v, m, 5, 0.45, 0.3), 0);
    const long double f = 0.05L;
    // Measuring from the centre removes the (N − 1)/2 part of the delay. What remains is
    // −2π·0.05·0.3 ≈ −0.094 rad, far from ±π, so arg cannot wrap.
    const cld h = response(v, f); // relative to the centre (N − 1)/2
    EXPECT_NEAR(double(std::abs(h)), 1.0, 0.01);
    // (the truncated sinc's phase ripple is a few percent of the delay)
    EXPECT_NEAR(double(std::arg(h)), double(-2 * kPiL * f * 0.3L), 5e-3);
    // Window-spectrum and sinh kernels are low-passes.
    for (unsigned type : {4u, 9u}) {
        ASSERT_EQ(design(v, 31, type, 0.0), 0);
        EXPECT_NEAR(gain(0.0), 1.0, 1e-12);
        EXPECT_LT(gain(0.45), 1e-3) << type;
    }
}

TEST(ElementwiseDesign, AZeroBandLimitGivesZeroTapsNotNaN) {
    Vec v;
    for (unsigned type : {6u, 8u, 10u}) {
        ASSERT_EQ(design(v, 9, type, 0.0), 0);
        // A NaN compares unequal to everything, itself included, so this equality also catches a
        // 0/0 at any tap.
        for (int i = 0; i < 9; ++i) EXPECT_EQ(v[i], 0.0) << type << " " << i;
    }
}

TEST(ElementwiseDesign, ComplexRecordsGetComplexTaps) {
    Vec r, c;
    ASSERT_EQ(design(r, 11, 8, 0.3), 0);
    // Set by hand because design() would force the record to real; r holds the same design as the
    // real reference.
    c->points = 11;
    c->complex = 1;
    ASSERT_EQ(dspc_fir(c, 8, 0.3, 0.0), 0);
    ASSERT_EQ(c->complex, 1);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(c.at(i), std::complex<double>(r[i], 0.0));
    // A refused kind leaves the record's kind as it was.
    EXPECT_EQ(dspc_fir(c, 2, 0.3, 0.0), 0);
    // Kind 2 was just accepted at 11 points, so the even length alone causes the refusal.
    c->points = 10;
    EXPECT_EQ(dspc_fir(c, 2, 0.3, 0.0), -1);
    EXPECT_EQ(c->complex, 1);
}

TEST(ElementwiseDesign, KernelGenerators) {
    // Cosine series and polynomial against the formulas, P = 10 (θ steps of 2π/8).
    Vec coef, v;
    // coef[0] = 5 is the width copied to v[0]; the other four are the series coefficients.
    dsptest::setReal(coef, {5.0, 0.5, 0.25, -0.125, 0.0625});
    for (bool cosine : {true, false}) {
        v->points = 10;
        ASSERT_EQ(cosine ? dspc_rsmp_cos(v, coef) : dspc_rsmp_pcos(v, coef), 0);
        EXPECT_EQ(v[0], 5.0);
        // Sample i lies at v[5 ± i], from θ = 0 at v[5] to θ = π at v[1] and v[9]. At i = 0 both
        // forms give 0.5 + 0.25 − 0.125 + 0.0625 = 0.6875.
        for (int i = 0; i < 5; ++i) {
            const long double th = i * 2 * kPiL / 8;
            long double F = 0;
            for (int j = 1; j < 5; ++j)
                F += coef[j] * (cosine ? std::cos((j - 1) * th) : std::pow(std::cos(th), (long double)(j - 1)));
            EXPECT_NEAR(v[5 - i], double(F), 1e-15) << cosine << i;
            EXPECT_EQ(v[5 + i], v[5 - i]);
        }
    }
    // Refusals: odd P, complex coefficients.
    v->points = 9;
    EXPECT_EQ(dspc_rsmp_cos(v, coef), -1);
    Vec ccoef;
    dsptest::setComplex(ccoef, {{1, 0}, {2, 0}});
    // An even length, so that only the complex coefficients can cause the refusal.
    v->points = 8;
    EXPECT_EQ(dspc_rsmp_pcos(v, ccoef), -1);
    // Degenerate counts: zeros and coef[0].
    v->points = 1;
    // One point is accepted although it is odd: there is room for coef[0] and nothing else.
    ASSERT_EQ(dspc_rsmp_cos(v, coef), 0);
    EXPECT_EQ(dsptest::realValues(v), (std::vector<double>{5.0}));
    Vec one;
    dsptest::setReal(one, {3.0});
    v->points = 4;
    // With no series coefficients the sum is empty, so the samples after v[0] are zero.
    ASSERT_EQ(dspc_rsmp_pcos(v, one), 0);
    EXPECT_EQ(dsptest::realValues(v), (std::vector<double>{3.0, 0, 0, 0}));
    // P = 2: θ = 0.
    v->points = 2;
    // The step 2π/(P − 2) would divide by zero here. The single sample is the peak, the plain sum
    // of the coefficients.
    ASSERT_EQ(dspc_rsmp_cos(v, coef), 0);
    EXPECT_EQ(dsptest::realValues(v), (std::vector<double>{5.0, 0.5 + 0.25 - 0.125 + 0.0625}));
    // Complex record: complex pairs.
    Vec cv;
    cv->points = 4;
    cv->complex = 1;
    ASSERT_EQ(dspc_rsmp_cos(cv, coef), 0);
    EXPECT_EQ(cv->complex, 1);
    EXPECT_EQ(cv.at(0), std::complex<double>(5.0, 0.0));
}

TEST(ElementwiseDesign, BuiltInKernels) {
    // Each length is width × steps + 2: 8194 = 8·1024 + 2, 13314 = 13·1024 + 2, and 2050 = 8·256 +
    // 2. The extra two are the width slot and the second end point.
    const int points[] = {8194, 13314, 2050, 10242, 13314};
    const double widths[] = {8, 13, 8, 10, 13};
    for (int type = 0; type < 5; ++type) {
        Vec v;
        v->points = points[type];
        ASSERT_EQ(dspc_rsmp(v, type), 0);
        EXPECT_EQ(v[0], widths[type]);
        const int mid = points[type] / 2;
        // Peak F(0) in the middle, symmetric about it, near zero at the ends.
        for (int i = 1; i < mid; ++i) ASSERT_EQ(v[mid - i], v[mid + i]) << type << " " << i;
        // Starts at 1 because v[0] holds the width, which is larger than the peak and not a
        // sample.
        for (int i = 1; i < points[type]; ++i) ASSERT_LE(v[i], v[mid]) << type << " " << i;
        EXPECT_LT(std::fabs(v[1]), 1e-3 * v[mid]) << type;
    }
    Vec v;
    v->points = 2050;
    ASSERT_EQ(dspc_rsmp(v, 2), 0);
    int count = 0;
    const double *c = dsp::design::kernelSet(2, &count);
    double peak = 0;
    // At θ = 0 the cosines are all 1, so the peak is the sum of the coefficients; c[0] is skipped
    // as it is the width.
    for (int j = 1; j < count; ++j) peak += c[j];
    EXPECT_NEAR(v[1025], peak, 1e-15);
    // 5 and −1 are the nearest values outside the valid types 0 to 4.
    EXPECT_EQ(dspc_rsmp(v, 5), -1);
    EXPECT_EQ(dspc_rsmp(v, -1), -1);
}
