// FIR design (dspc_fir), the stored filter halves (dspc_fir2) and the
// tabulated kernels of the resampler (dspc_rsmp and its two generators).
#include "aliasing.hpp"
#include "elementwise.hpp"

#include <cmath>

namespace dsp {
namespace design {
namespace {

// Below this e², (cos e − 1)/e² is taken as −0.5.
constexpr double kSmallESquared = 12.0 * kEpsilon;

// Stored filter halves, first to last.
const double kHalf100[12] = {
    0.000652614993819046, 0.00161398511533566, 0.000548992786994134, 0.0116567216928761,
    -0.00562175791231776, 0.0468479126026349, -0.0276748405838295, 0.135579125376994,
    -0.075108484786155,   0.303557392557081,  -0.139425088639288,  0.494746834127881};
// The length 20 is repeated in storedHalf as the count, so the two must change together. The same
// holds for the other tables here and in kernelSet.
const double kHalf101[20] = {
    0.000368132791542899, 0.000967915759393971, 0.000171001256853212, -0.00209709414433782,
    -0.00134559393257076, 0.00376444811111315,  0.00369259510337955,  -0.00616294219783637,
    -0.00824555590147736, 0.00885290712394496,  0.0157666480717501,   -0.0118857692786052,
    -0.0283982005099745,  0.014655079795871,    0.0502662469080564,   -0.0170833584807637,
    -0.0976221957445371,  0.0185823751149414,   0.315351886691414,    0.480803804305858};
const double kHalf102[5] = {0.002115989672005283, -0.007732946323003534, 0.0243458281985552, -0.09624514305502549,
                            1.155032543014937};

// Resampling kernel sets: value 0 is the width T, then c1, c2, ...
const double kKernel0[7] = {8.0,            0.03983447921,  0.129570053212, 0.156299536071,
                            0.084178353573, 0.018708674012, 0.001094282508};
// Used like kKernel0 as a polynomial in cos θ: c1 is the constant term, c2 the factor of cos θ, c3
// that of its square.
const double kKernel1[9] = {13.0,
                            0.05334388816061538,
                            0.09948840661353847,
                            -0.5523586150938461,
                            -0.96833591689,
                            0.2909142788258462,
                            1.1917464242612308,
                            0.6030843760147693,
                            0.07212686520523076};
// From this set on the coefficients form a cosine series: c1 is the constant and c_j multiplies
// cos((j-1)θ). dspc_rsmp makes the choice by type number, so a set can't be moved to another type
// without checking that.
const double kKernel2[12] = {8.0,
                             0.125,
                             0.194117084888939,
                             0.08883480823357748,
                             0.022122753640933936,
                             0.002478902484869871,
                             7.38484334237839e-05,
                             3.371125058247346e-09,
                             3.74911427827312e-09,
                             -1.594651940934445e-08,
                             1.0611265319746411e-08,
                             3.180517033162374e-09};
const double kKernel3[9] = {10.0,           0.09991966,     0.200142671498,  0.1999988799964, 0.19426551865140002,
                            0.141105717886, 0.054357881018, 0.0078228941126, 0.000164891239632};
const double kKernel4[40] = {13.0,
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
                             2.805783428091915e-08};

// Fixed window-spectrum low-pass sets for p = 0: centre c0, tap at
// distance k = c_k / 2.
const double kFixed5[3] = {0.4243801, 0.4973406, 0.0782793};
// Each c_k is halved and used at two taps, so the taps add up to c0 + c1 + c2 + c3 = 1. This is
// why designTaps returns 0, meaning no normalisation, for the fixed sets.
const double kFixed7[4] = {0.3635819, 0.4891775, 0.1365995, 0.0106411};
const double kFixed9[5] = {0.3232153788984078, 0.47149214396487166, 0.1755341299514293, 0.028496990099716707,
                           0.0012613570855745683};

// The argument is in radians, with no factor π inside. At 0 the limit 1 is returned in place of
// 0/0.
double sinc(double x) { return x == 0.0 ? 1.0 : std::sin(x) / x; }

// (cos e − 1)/e² with its small-e value.
double cosTerm(double e) { return e * e < kSmallESquared ? -0.5 : (std::cos(e) - 1.0) / (e * e); }

// Writes tap(t) at both taps at distance t from the centre (and `centre`
// at the centre tap of an odd length).
template <class Tap>
void symmetric(double *h, int64_t n, double centre, Tap tap) {
    // For odd n this is the centre tap, for even n the first tap right of the middle. With n = 5
    // the distances are 0, 1, 2 around h[2]; with n = 4 they are 0.5 and 1.5, starting from h[2]
    // and h[1]. An empty vector gets no writes.
    const int64_t c = n / 2;
    if (n % 2) {
        h[c] = centre;
        for (int64_t k = 1; k <= c; ++k) h[c + k] = h[c - k] = tap(double(k));
    } else {
        for (int64_t k = 0; k < c; ++k) h[c + k] = h[c - 1 - k] = tap(double(k) + 0.5);
    }
}

// Odd symmetry: +tap(t) after the centre, −tap(t) before it, 0 at the centre.
template <class Tap>
void antisymmetric(double *h, int64_t n, Tap tap) {
    const int64_t c = n / 2;
    if (n % 2) {
        // An odd function must vanish at its centre, so tap is called only with distances of 0.5
        // or more.
        h[c] = 0.0;
        for (int64_t k = 1; k <= c; ++k) {
            const double v = tap(double(k));
            h[c + k] = v;
            h[c - k] = -v;
        }
    } else {
        for (int64_t k = 0; k < c; ++k) {
            const double v = tap(double(k) + 0.5);
            h[c + k] = v;
            h[c - 1 - k] = -v;
        }
    }
}

// Divides every tap by their sum (N × mean) unless the sum is 0.
int normalise(dsp_object *v) {
    dsp_object mean;
    dsp_init(&mean);
    if (dsps_mean(v, &mean) != 0) {
        dsp_destroy(&mean);
        return -1;
    }
    const int64_t n = pointCount(v);
    // v must be real here, as one double per tap is scaled. Taps 1, 2, 1 have mean 4/3 and sum 4,
    // and become 0.25, 0.5, 0.25. The sum is copied out before mean is destroyed.
    const double sum = double(n) * mean.data[0];
    dsp_destroy(&mean);
    if (sum != 0.0)
        for (int64_t i = 0; i < n; ++i) v->data[i] = v->data[i] / sum;
    return 0;
}

// Used for type 4 when the caller passes 0 and no fixed set applies, so lengths 5, 7 and 9 don't
// come here with p = 0. Other lengths without a tabulated value use the formula: n = 10 gives 5π +
// 1.4, about 17.11.
double defaultWindowSpectrumParameter(int64_t n) {
    switch (n) {
    case 3: return 6.321022275;
    case 4: return 7.5194;
    case 6: return 10.686;
    case 8: return 13.962;
    case 11: return 18.85664;
    default: return n % 2 ? double(n + 1) * kPi / 2.0 : double(n) * kPi / 2.0 + 1.4;
    }
}

// The counterpart for type 9. Untabulated lengths follow a straight line in n: n = 13 gives about
// 22.33. The result is positive for every length, which keeps the division by |p| in that case
// defined.
double defaultSinhParameter(int64_t n) {
    switch (n) {
    case 3: return 5.922377;
    case 5: return 9.4861669;
    case 7: return 12.56733;
    case 9: return 15.939169;
    case 11: return 19.10109;
    default: return 1.610830415 * double(n) + 1.386795655;
    }
}

// Taps of kind `type` into the real vector v (n points). Returns 1 when the
// taps are to be sum-normalised, 0 when not, -1 on refusal.
int designTaps(dsp_object *v, unsigned type, double a, double b) {
    // v must already have its storage and be marked real, since the taps are written as
    // consecutive doubles.
    const int64_t n = pointCount(v);
    double *h = v->data;
    switch (type) {
    case 0:
    case 1: {
        // Band-pass: the low-pass with cut-off b/2 shifted to a.
        if (type == 1 && n % 2 == 0) return -1;
        const double fc = b * 0.5;
        const double sign = type == 1 ? -1.0 : 1.0;
        // The centre value is the tap formula at t = 0, that is 4·fc. Type 1 is a unit impulse
        // minus the band-pass, giving a band-stop: for b = 0.2, fc is 0.1 and the centre is 0.4
        // for type 0 and 1 - 0.4 = 0.6 for type 1.
        symmetric(h, n, sign * (2.0 * fc * 2.0) + (type == 1 ? 1.0 : 0.0), [&](double t) {
            return sign * (2.0 * fc * sinc(kTwoPi * fc * t) * (2.0 * std::cos(kTwoPi * a * t)));
        });
        return 0;
    }
    case 2:
    case 3: {
        // Type 2 is the high-pass formed as a unit impulse minus the low-pass of type 3. The
        // impulse needs a tap exactly at the centre, which an even length doesn't have.
        if (type == 2 && n % 2 == 0) return -1;
        const double sign = type == 2 ? -1.0 : 1.0;
        symmetric(h, n, sign * (2.0 * a) + (type == 2 ? 1.0 : 0.0),
                  [&](double t) { return sign * (2.0 * a * sinc(kTwoPi * a * t)); });
        return 0;
    }
    case 4: {
        double p = a;
        if (p == 0.0) {
            const double *fixed = n == 5 ? kFixed5 : n == 7 ? kFixed7 : n == 9 ? kFixed9 : nullptr;
            if (fixed != nullptr) {
                // The fixed sets exist only for odd lengths, so t is a whole number and the cast
                // is exact. Its largest value n/2 is the last index of the set.
                symmetric(h, n, fixed[0], [&](double t) { return fixed[int64_t(t)] / 2.0; });
                return 0;
            }
            p = defaultWindowSpectrumParameter(n);
        }
        const double s = 4.0 * p / double(n + 1);
        // The side taps use the square root of d, which tends to |p| at the centre. Without fabs a
        // negative p would give a centre tap of the opposite sign.
        symmetric(h, n, std::sinh(std::fabs(p)), [&](double t) {
            const double st = s * t;
            const double d = p * p - st * st / 4.0;
            return d > 0.0 ? std::sinh(std::sqrt(d)) : std::sin(std::sqrt(-d));
        });
        // The taps have only their shape so far; the caller scales them to sum 1.
        return 1;
    }
    case 5: {
        const double middle = double(n - 1) / 2.0;
        // A low-pass whose peak is moved by b samples: with n = 5 and b = 0.25 it lies at 2.25.
        // The taps are then no longer symmetric, so each one is computed on its own.
        for (int64_t i = 0; i < n; ++i) h[i] = 2.0 * a * sinc(kTwoPi * a * (double(i) - middle - b));
        return 1;
    }
    case 6: {
        // The taps are the derivative of the low-pass 2a·sinc(2πat) with respect to t, which makes
        // a differentiator limited to the cut-off a. The factor 4πa² comes from the inner
        // derivative.
        const double scale = 4.0 * kPi * a * a;
        antisymmetric(h, n, [&](double t) {
            const double e = kTwoPi * a * t;
            // The limit at e = 0 (a = 0) is 0.
            if (e == 0.0) return 0.0;
            return scale * ((std::cos(e) - sinc(e)) / e);
        });
        return 0;
    }
    case 7: {
        // n is a divisor in sigma below, so an empty vector leaves first.
        if (n == 0) return 1;
        // The window is applied to ones, so its own values become the taps.
        for (int64_t i = 0; i < n; ++i) h[i] = 1.0;
        // A Gaussian of width sqrt(ln 2)/(2πa) samples has a frequency response of 1/√2 at
        // frequency a. Dividing by n expresses the width as a fraction of the length: a = 0.1
        // gives 1.325 samples, or about 0.147 for n = 9.
        const double sigma = std::sqrt(std::log(2.0)) / (kTwoPi * double(n) * a);
        if (dspi_window_gauss(v, sigma, DSP_WINDOW_NORM_PEAK | DSP_WINDOW_SYMMETRIC | DSP_WINDOW_NO_ROTATE) != 0)
            return -1;
        return 1;
    }
    case 8:
        antisymmetric(h, n, [&](double t) {
            const double e = kTwoPi * a * t;
            // For small e, cos e - 1 loses its digits to cancellation, so the leading term -e/2
            // replaces the quotient. With a = 0.5 and an odd length, the general formula gives 0
            // at even distances and -2/(πt) at odd ones.
            if (e * e < kSmallESquared) return 2.0 * a * (-0.5 * e);
            return 2.0 * a * (std::cos(e) - 1.0) / e;
        });
        return 0;
    case 9: {
        double p = a;
        if (p == 0.0) p = defaultSinhParameter(n);
        // With this scale d reaches -π² at t = (n+1)/2, one step beyond the last tap, where
        // sin(π)/π is 0. The curve thus falls towards zero just outside the filter.
        const double s = 4.0 * std::sqrt(p * p + kPi * kPi) / double(n + 1);
        const double ap = std::fabs(p);
        symmetric(h, n, std::sinh(ap) / ap, [&](double t) {
            const double st = s * t;
            const double d = p * p - st * st / 4.0;
            // Both branches are one function, sinh(√d)/√d, which turns into the sine form when d
            // is negative. At d = 0 both tend to 1, the value returned last.
            if (d > 0.0) {
                const double r = std::sqrt(d);
                return std::sinh(r) / r;
            }
            if (d < 0.0) {
                const double r = std::sqrt(-d);
                return std::sin(r) / r;
            }
            return 1.0;
        });
        return 1;
    }
    case 10:
        // The inverse transform of the response 2|f| up to the cut-off a. At t = 0 the sinc is 1
        // and cosTerm is -0.5, so the centre is 4a²·0.5 = 2a².
        symmetric(h, n, 2.0 * a * a, [&](double t) {
            const double e = kTwoPi * a * t;
            return 4.0 * a * a * (sinc(e) + cosTerm(e));
        });
        return 0;
    default: return -1;
    }
}

// Kernel table from coefficients: cosine series or polynomial in cos θ.
int generateKernel(dsp_object *v, const dsp_object *coefArg, bool cosineSeries) {
    // The coefficients as they were, also when v is the coefficient record.
    const StableInput stable(coefArg, {v});
    const dsp_object *coef = stable.get();
    // A null record means the stable input could not be provided; v has not been changed at this
    // point.
    if (coef == nullptr) return -1;
    if (growDiscarding(v) != 0) return -1;
    const int64_t P = pointCount(v);
    const int64_t C = pointCount(coef);
    if (P > 1 && C > 1) {
        // The width takes h[0] and the curve needs an odd number of points to have a centre, so
        // the total must be even.
        if (P % 2 || isComplex(coef)) return -1;
        const int32_t wasComplex = v->complex;
        v->complex = 0;
        const double *c = coef->data;
        double *h = v->data;
        h[0] = c[0];
        const int64_t half = P / 2;
        for (int64_t i = 0; i < half; ++i) {
            // The angle runs from 0 at the centre to π at both ends. For P = 10 the centre is
            // h[5], and i = 4 gives π at h[1] and h[9]. P = 2 has only the centre point, and the
            // formula would divide by 0.
            const double theta = P == 2 ? 0.0 : double(i) * kTwoPi / double(P - 2);
            double F;
            if (cosineSeries) {
                F = c[1];
                for (int64_t j = 2; j < C; ++j) F += c[j] * std::cos(double(j - 1) * theta);
            } else {
                const double x = std::cos(theta);
                F = c[C - 1];
                // Horner's scheme from the highest coefficient down to c1, leaving out the width
                // c[0]. With c = {T, 1, 2, 3} and x = 0.5, F goes 3, 3.5, 2.75.
                for (int64_t j = C - 2; j >= 1; --j) F = F * x + c[j];
            }
            h[half - i] = F;
            h[half + i] = F;
        }
        if (wasComplex) return dspi_rtoc(v);
        return 0;
    }
    // Too few points or coefficients for a curve: everything is cleared, including imaginary
    // parts, and only the width is stored if both records have a first value.
    const int64_t doubles = requiredDoubles(v);
    for (int64_t i = 0; i < doubles; ++i) v->data[i] = 0.0;
    if (P >= 1 && C >= 1) v->data[0] = coef->data[0];
    return 0;
}

} // namespace

// The pointer refers to a static table that the caller must not free. count is set on every path,
// to 0 for an unknown code.
const double *storedHalf(int code, int *count) {
    switch (code) {
    case 100: *count = 12; return kHalf100;
    case 101: *count = 20; return kHalf101;
    case 102: *count = 5; return kHalf102;
    default: *count = 0; return nullptr;
    }
}

const double *kernelSet(int type, int *count) {
    switch (type) {
    case 0: *count = 7; return kKernel0;
    case 1: *count = 9; return kKernel1;
    case 2: *count = 12; return kKernel2;
    case 3: *count = 9; return kKernel3;
    case 4: *count = 40; return kKernel4;
    default: *count = 0; return nullptr;
    }
}

} // namespace design
} // namespace dsp

using namespace dsp;

extern "C" DSP_API int dspc_fir(dsp_object *v, unsigned type, double a, double b) {
    if (growDiscarding(v) != 0) return -1;
    const int32_t wasComplex = v->complex;
    // Storage was grown while the complex flag still stood, so there is room for the widening at
    // the end. The flag is cleared because the design works on real taps.
    v->complex = 0;
    const int kind = design::designTaps(v, type, a, b);
    if (kind < 0 || (kind == 1 && design::normalise(v) != 0)) {
        // The flag is put back on failure, but the taps may already have been overwritten.
        v->complex = wasComplex;
        return -1;
    }
    if (wasComplex) return dspi_rtoc(v);
    return 0;
}

extern "C" DSP_API int dspc_fir2(dsp_object *v, int code) {
    int count = 0;
    const double *values = design::storedHalf(code, &count);
    // An unknown code is refused before v is changed. Otherwise the table, not the caller, sets
    // the number of points.
    if (values == nullptr) return -1;
    v->points = count;
    if (growDiscarding(v) != 0) return -1;
    const int32_t wasComplex = v->complex;
    v->complex = 0;
    for (int i = 0; i < count; ++i) v->data[i] = values[i];
    if (wasComplex) return dspi_rtoc(v);
    return 0;
}

extern "C" DSP_API int dspc_rsmp_cos(dsp_object *v, const dsp_object *coef) {
    return design::generateKernel(v, coef, true);
}

extern "C" DSP_API int dspc_rsmp_pcos(dsp_object *v, const dsp_object *coef) {
    return design::generateKernel(v, coef, false);
}

extern "C" DSP_API int dspc_rsmp(dsp_object *v, int type) {
    if (growDiscarding(v) != 0) return -1;
    int count = 0;
    const double *values = design::kernelSet(type, &count);
    if (values == nullptr) return -1;
    // The set as a lent, read-only coefficient record.
    dsp_object coef;
    dsp_init(&coef);
    // The cast is needed only because the field isn't const; generateKernel takes the record as
    // const. The data is static, so coef must not be passed to dsp_destroy.
    coef.data = const_cast<double *>(values);
    coef.points = count;
    // v keeps the caller's number of points, which sets how finely the kernel is sampled. Types 0
    // and 1 are evaluated as polynomials, 2 to 4 as cosine series.
    return design::generateKernel(v, &coef, type >= 2);
}
