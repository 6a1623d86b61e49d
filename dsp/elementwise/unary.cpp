// One-operand routines, in place (dspi_) or into a separate output
// (dspu_): functions of one real value, arithmetic on real and complex
// points, conversions between the kinds, differences and sums along the
// vector, phase unwrapping and level crossings. Results that would
// overflow or be undefined are replaced by fixed values (DSP_HUGE, the
// logarithm floor, 0); no member fails on a value.
#include "elementwise.hpp"
#include "internal.hpp"
#include "pointloop.hpp"

#include <cmath>

using namespace dsp;
using namespace dsp::pointwise;

namespace {

// Applies a point formula to the points of a vector record, overwriting the record or filling a
// second one. Most formulas are small function objects whose method names give the kinds: rr real
// to real, rc real to complex, cr complex to real, cc complex to complex. An exported routine
// picks the helper that fits its result kind (realOnly, sameKind, toComplex, toReal or
// intoOutput), and the helper chooses the matching loop and updates the record's complex flag.
// Routines whose result depends on neighbouring points, such as differences, sums, unwrapping and
// crossings, walk the data themselves and rely on their visiting order.
constexpr double kLn10 = 2.302585092994046;

// A real-only function of one value over every point; -1 for a complex v.
template <class L>
int realOnly(dsp_object *v, L fn) {
    // The kind is tested before any point is touched, so a refused vector keeps its contents.
    if (isComplex(v)) return -1;
    unaryInPlace<false, false>(v->data, size_t(pointCount(v)), realFn(fn));
    return 0;
}

// A member that keeps the kind of v: F has rr and cc.
template <class F>
int sameKind(dsp_object *v, const F &f) {
    const size_t n = size_t(pointCount(v));
    if (isComplex(v))
        unaryInPlace<true, true>(v->data, n, f);
    else
        unaryInPlace<false, false>(v->data, n, f);
    return 0;
}

// A member whose result is complex: F has rc and cc. A real v is widened
// (grown keeping contents) and filled from the last point down.
template <class F>
int toComplex(dsp_object *v, const F &f) {
    const size_t n = size_t(pointCount(v));
    if (isComplex(v)) {
        unaryInPlace<true, true>(v->data, n, f);
        return 0;
    }
    v->complex = 1;
    if (growKeeping(v, v->points, 0) < 0) return -1;
    // v->data is read only now because growing may move the buffer. Point i lands in doubles 2i
    // and 2i + 1, so going downwards overwrites only inputs already used: of three points, point 2
    // goes to doubles 4 and 5 before point 1 goes to 2 and 3.
    unaryInPlace<false, true>(v->data, n, f);
    return 0;
}

// A member whose result is real: F has rr and cr. A complex v's results
// are compacted into the first points doubles.
template <class F>
int toReal(dsp_object *v, const F &f) {
    const size_t n = size_t(pointCount(v));
    if (isComplex(v)) {
        // Point i is read from doubles 2i and 2i + 1 and its result stored at i, so an upward pass
        // never overwrites a point still to be read. The flag is cleared afterwards, when the data
        // really is real.
        unaryInPlace<true, false>(v->data, n, f);
        v->complex = 0;
    } else {
        unaryInPlace<false, false>(v->data, n, f);
    }
    return 0;
}

// Every double of v (both parts of a complex point alike).
template <class L>
void everyDouble(dsp_object *v, L fn) {
    // The real loop runs over the count of doubles, not of points, so fn must be right for a real
    // and an imaginary part alike.
    unaryInPlace<false, false>(v->data, size_t(usedDoubles(v)), realFn(fn));
}

// Point formulas shared by the in-place and separate-output members.

struct MagFn {
    double rr(double x) const { return std::fabs(x); }
    // hypot avoids the overflow that squaring large parts would cause, so no range test is needed
    // here, unlike in MagSqFn.
    double cr(double re, double im) const { return std::hypot(re, im); }
};

struct MagSqFn {
    double rr(double x) const { return partInRange(x) ? x * x : kHuge; }
    double cr(double re, double im) const { return guardedMagSq(re, im); }
};

// Principal square root. A negative value in a real vector gives 0, because the result must stay
// real, while the same value in a complex vector gets its imaginary root: -4 + 0i has r = 4, d = 2
// and phi = π, giving 2i up to rounding.
struct SqrtFn {
    double rr(double x) const { return x < 0.0 ? 0.0 : std::sqrt(x); }
    void cc(double re, double im, double &yr, double &yi) const {
        // With a part out of range the magnitude is replaced by kHuge, but the angle below still
        // comes from the original parts, so the direction of the root is kept.
        const double r = (partInRange(re) && partInRange(im)) ? std::sqrt(re * re + im * im) : kHuge;
        const double d = std::sqrt(r);
        if (d > 0.0) {
            const double phi = std::atan2(im, re);
            yr = d * std::cos(phi / 2.0);
            yi = d * std::sin(phi / 2.0);
        } else {
            yr = yi = 0.0;
        }
    }
};

// Separate output prepared as for two operands (v, v).
template <bool KeepKind, class F>
int intoOutput(const dsp_object *v, dsp_object *out, const F &f) {
    // Kind, point count and the earlier state of out are taken before prepareOutput, since out may
    // be the same record as v and preparing it can change the flag and the buffer.
    const bool vc = isComplex(v);
    const size_t n = size_t(pointCount(v));
    const OutBefore before(out);
    // The output is complex only if the formula keeps the kind and v is complex; a magnitude is
    // stored as real either way.
    if (prepareOutput(v, v, out, KeepKind && vc) < 0) return -1;
    const double *x = before.operand(v, out);
    double *y = out->data;
    // A real v needs rr whatever KeepKind says. For a complex v, KeepKind selects cc (SqrtFn) or
    // cr (MagFn, MagSqFn), so F has to supply just the one that is used.
    if (!vc)
        unaryMap<false, false>(x, y, n, f);
    else
        unaryMap<true, KeepKind>(x, y, n, f);
    return 0;
}

// 1/(k!)², k = 0..33, correctly rounded: the power series of I0.
constexpr double kI0Series[34] = {
    1.0, 1.0, 0.25, 0.027777777777777776, 0.001736111111111111, 6.944444444444444e-05,
    1.9290123456790124e-06, 3.936759889140842e-08, 6.151187326782565e-10, 7.594058428126624e-12,
    7.594058428126623e-14, 6.276081345559193e-16, 4.358389823304995e-18, 2.5789288895295828e-20,
    1.3157800456783586e-22, 5.8479113141260385e-25, 2.2843403570804838e-27, 7.904291893012054e-30,
    2.4395962632753253e-32, 6.757884385804225e-35, 1.6894710964510564e-37, 3.8310002187098785e-40,
    7.915289708078262e-43, 1.4962740468957016e-45, 2.5976979980828152e-48, 4.156316796932504e-51,
    6.14839762859838e-54, 8.434015951438106e-57, 1.0757673407446564e-59, 1.2791526049282477e-62,
    1.4212806721424974e-65, 1.4789601166935458e-68, 1.4442969889585408e-71, 1.3262598613026087e-74,
};
// ((2k-1)!!)² / k!, k = 0..21: the asymptotic series of I0.
constexpr double kI0Asymptotic[22] = {
    1.0, 1.0, 4.5, 37.5, 459.375, 7441.875, 150077.8125, 3623307.1875, 101905514.6484375,
    3272299303.7109375, 118130004863.96484, 4735939285909.863, 208775990187193.12,
    1.0037307220538132e+16, 5.2265692598373555e+17, 2.9303631650154775e+19, 1.7600493759874212e+21,
    1.127466923794295e+23, 7.673038786933397e+24, 5.528626368058853e+26, 4.204520352908758e+28,
    3.36561843487601e+30,
};

} // namespace

// Modified Bessel function I0, even in x, hence the absolute value. Up to 20 the power series in y
// = t²/4 is summed by Horner's rule from the highest term: x = 2 gives y = 1 and 1 + 1 + 0.25 +
// 0.0278 + ... ≈ 2.2796. Beyond 20 the asymptotic series is used. Nothing limits the result here:
// exp(t) overflows for t above about 709, so a caller must bound x, as dspi_besi0 does.
double dsp::besselI0(double x) {
    const double t = std::fabs(x);
    // At t = 20 both tables reach double precision: the last power series term is 100³³ · 1.3e-74
    // ≈ 1.3e-8 against a sum of about 4.4e7. Moving the switch upwards would need more terms in
    // kI0Series, moving it down more care with kI0Asymptotic, whose terms shrink more slowly for
    // small t.
    if (t <= 20.0) {
        const double y = t * t / 4.0;
        double s = kI0Series[33];
        for (int k = 32; k >= 0; --k) s = s * y + kI0Series[k];
        return s;
    }
    const double u = 1.0 / (8.0 * t);
    double s = kI0Asymptotic[21];
    for (int k = 20; k >= 0; --k) s = s * u + kI0Asymptotic[k];
    return std::exp(t) / std::sqrt(2.0 * kPi * t) * s;
}

namespace {

// Unwraps x against the reference r: a difference outside [-π, π] is
// reduced into it and x replaced by r + d.
inline double unwrapAgainst(double x, double r) {
    double d = x - r;
    // Values already within π of the reference are returned unchanged, free of rounding from r +
    // d. The negated comparison also sends a NaN difference into the branch.
    if (d > kPi || !(d >= -kPi)) {
        // fmod keeps the sign of d and leaves it strictly between -2π and 2π, so a single
        // correction by 2π is enough. With r = 0, x = 5 gives d = 5, then 5 - 2π ≈ -1.283.
        d = std::fmod(d, kTwoPi);
        if (d > kPi) d -= kTwoPi;
        if (d < -kPi) d += kTwoPi;
        x = r + d;
    }
    return x;
}

} // namespace

extern "C" {

// Real-only functions of one value.

DSP_API int dspi_abs(dsp_object *v) {
    return realOnly(v, [](double x) { return std::fabs(x); });
}
DSP_API int dspi_acos(dsp_object *v) {
    // Outside [-1, 1] the result is 0 instead of NaN; a NaN input fails the comparison and passes
    // through acos as NaN.
    return realOnly(v, [](double x) { return std::fabs(x) > 1.0 ? 0.0 : std::acos(x); });
}
DSP_API int dspi_asin(dsp_object *v) {
    return realOnly(v, [](double x) { return std::fabs(x) > 1.0 ? 0.0 : std::asin(x); });
}
DSP_API int dspi_atan(dsp_object *v) {
    return realOnly(v, [](double x) { return std::atan(x); });
}
DSP_API int dspi_cos(dsp_object *v) {
    return realOnly(v, [](double x) { return std::cos(x); });
}
DSP_API int dspi_sin(dsp_object *v) {
    return realOnly(v, [](double x) { return std::sin(x); });
}
DSP_API int dspi_tan(dsp_object *v) {
    return realOnly(v, [](double x) { return std::tan(x); });
}
DSP_API int dspi_tanh(dsp_object *v) {
    return realOnly(v, [](double x) { return std::tanh(x); });
}
DSP_API int dspi_cosh(dsp_object *v) {
    // The lower bound is written negated so that NaN also ends up as kHuge.
    return realOnly(v, [](double x) { return (x > kExpLimit || !(x >= -kExpLimit)) ? kHuge : std::cosh(x); });
}
DSP_API int dspi_sinh(dsp_object *v) {
    return realOnly(v, [](double x) {
        if (x > kExpLimit) return kHuge;
        // sinh is odd, so the lower side gets -kHuge; the negated test puts NaN here too.
        if (!(x >= -kExpLimit)) return -kHuge;
        return std::sinh(x);
    });
}
DSP_API int dspi_sinc(dsp_object *v) {
    // Only an exact zero needs replacing: for tiny nonzero x, sin(x) / x already rounds to 1.
    return realOnly(v, [](double x) { return x == 0.0 ? 1.0 : std::sin(x) / x; });
}
DSP_API int dspi_besj0(dsp_object *v) {
    return realOnly(v, [](double x) { return ::j0(x); });
}
DSP_API int dspi_besj1(dsp_object *v) {
    return realOnly(v, [](double x) { return ::j1(x); });
}
DSP_API int dspi_besy0(dsp_object *v) {
    // Y0 tends to minus infinity at 0 and has no real value below it, so that whole range gives 0.
    // dspi_besy1 does the same for Y1.
    return realOnly(v, [](double x) { return x <= 0.0 ? 0.0 : ::y0(x); });
}
DSP_API int dspi_besy1(dsp_object *v) {
    return realOnly(v, [](double x) { return x <= 0.0 ? 0.0 : ::y1(x); });
}
DSP_API int dspi_besi0(dsp_object *v) {
    // DSP_HUGE where e^|x| would pass 1e100.
    return realOnly(v, [](double x) { return x <= kExpLimit && x >= -kExpLimit ? besselI0(x) : kHuge; });
}

// Not provided: one routine under four names; the arguments are ignored.
DSP_API int dspi_erf(dsp_object *) { return -1; }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC deduces nothrow for the target; the aliases are the same code.
#pragma GCC diagnostic ignored "-Wmissing-attributes"
#endif
// The alias attribute names its target by linker symbol, so dspi_erf must stay defined in this
// source file and inside extern "C", where its name is not mangled.
DSP_API int dspi_erfc(dsp_object *) __attribute__((alias("dspi_erf")));
DSP_API int dspi_gamma(dsp_object *) __attribute__((alias("dspi_erf")));
DSP_API int dspi_lgamma(dsp_object *) __attribute__((alias("dspi_erf")));
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Real and complex members.

DSP_API int dspi_neg(dsp_object *v) {
    everyDouble(v, [](double x) { return -x; });
    return 0;
}

DSP_API int dspi_conj(dsp_object *v) {
    // A real vector is its own conjugate, so there is nothing to do and this is not an error.
    if (!isComplex(v)) return 0;
    double *d = v->data;
    const size_t n = size_t(pointCount(v));
    for (size_t i = 0; i < n; ++i) d[2 * i + 1] = -d[2 * i + 1];
    return 0;
}

// The hot scaling routine: a leading run of (count mod 16) doubles, then
// blocks of 16.
DSP_API int dspi_scale(dsp_object *v, double s) {
    double *d = v->data;
    const size_t count = size_t(usedDoubles(v));
    // Taking the remainder first leaves a multiple of 16, so the block loop cannot run past the
    // end. With 35 doubles, lead is 3 and the blocks start at 3 and 19.
    const size_t lead = count % 16;
    for (size_t i = 0; i < lead; ++i) d[i] *= s;
    for (size_t i = lead; i < count; i += 16) {
        double *block = d + i;
        for (size_t k = 0; k < 16; ++k) block[k] *= s;
    }
    return 0;
}

DSP_API int dspi_offset(dsp_object *v, double s) {
    // A real offset moves only the real part of a complex point, which is why this cannot go
    // through everyDouble as dspi_neg does.
    struct {
        double s;
        double rr(double x) const { return x + s; }
        void cc(double re, double im, double &yr, double &yi) const {
            yr = re + s;
            yi = im;
        }
    } f{s};
    return sameKind(v, f);
}

DSP_API int dspi_cscale(dsp_object *v, double a, double b) {
    // An empty vector returns before toComplex, so an empty real one keeps its real kind.
    if (v->points <= 0) return 0;
    struct {
        double a, b;
        void rc(double x, double &re, double &im) const {
            re = a * x;
            im = b * x;
        }
        // Product (re + i·im)(a + i·b): 1 + 2i times 3 + 4i gives 3 - 8 = -5 and 6 + 4 = 10. The
        // parts arrive by value, so storing yr does not disturb the computation of yi.
        void cc(double re, double im, double &yr, double &yi) const {
            yr = re * a - im * b;
            yi = im * a + re * b;
        }
    } f{a, b};
    return toComplex(v, f);
}

DSP_API int dspi_timesi(dsp_object *v) {
    // Unlike in dspi_cscale, an empty real vector does go on to toComplex and comes out flagged
    // complex.
    if (isComplex(v) && v->points <= 0) return 0;
    struct {
        void rc(double x, double &re, double &im) const {
            re = 0.0;
            im = x;
        }
        void cc(double re, double im, double &yr, double &yi) const {
            yr = -im;
            yi = re;
        }
    } f;
    return toComplex(v, f);
}

DSP_API int dspi_recip(dsp_object *v) {
    struct {
        double rr(double x) const { return x == 0.0 ? kHuge : 1.0 / x; }
        void cc(double re, double im, double &yr, double &yi) const {
            const double m = guardedMagSq(re, im);
            // The reciprocal is the conjugate over the squared magnitude: 3 + 4i has m = 25 and d
            // = 0.04, giving 0.12 - 0.16i. For 0 + 0i the factor is kHuge but multiplies zero
            // parts, so the point stays 0, whereas a real 0 becomes kHuge.
            const double d = m > 0.0 ? 1.0 / m : kHuge;
            yr = d * re;
            yi = -(d * im);
        }
    } f;
    return sameKind(v, f);
}

DSP_API int dspi_square(dsp_object *v) {
    struct {
        double rr(double x) const { return partInRange(x) ? x * x : kHuge; }
        void cc(double re, double im, double &yr, double &yi) const {
            // Both parts are limited before any product is formed, so the difference of squares is
            // not taken between infinities. 3 + 4i gives 9 - 16 = -7 and 24.
            re = clampPart(re);
            im = clampPart(im);
            yr = re * re - im * im;
            yi = 2.0 * re * im;
        }
    } f;
    return sameKind(v, f);
}

DSP_API int dspi_sqrt(dsp_object *v) { return sameKind(v, SqrtFn{}); }

DSP_API int dspi_exp(dsp_object *v) {
    struct {
        double rr(double x) const { return x > kExpLimit ? kHuge : std::exp(x); }
        void cc(double re, double im, double &yr, double &yi) const {
            // Only the modulus e^re can overflow, so it alone is limited; the angle im still
            // splits it into the two parts.
            const double m = re > kExpLimit ? kHuge : std::exp(re);
            yr = m * std::cos(im);
            yi = m * std::sin(im);
        }
    } f;
    return sameKind(v, f);
}

DSP_API int dspi_exp10(dsp_object *v) {
    struct {
        double rr(double x) const {
            // 10^100 equals kHuge, so the limit joins the ordinary results without a jump.
            if (x > 100.0) return kHuge;
            if (x >= -kHuge) return std::exp(x * kLn10);
            return x; // below -1e100 or not a number: left as it is
        }
        void cc(double re, double im, double &yr, double &yi) const {
            const double m = re > 100.0 ? kHuge : (re >= -kHuge ? std::exp(re * kLn10) : -kHuge);
            // 10^(i·im) is e^(i·im·ln 10), so the angle needs the same factor as the exponent.
            const double a = im * kLn10;
            yr = m * std::cos(a);
            yi = m * std::sin(a);
        }
    } f;
    return sameKind(v, f);
}

DSP_API int dspi_log(dsp_object *v) {
    struct {
        double rr(double x) const { return flooredLn(x); }
        void cc(double re, double im, double &yr, double &yi) const {
            const double m = guardedMagSq(re, im);
            // m is the squared magnitude, so the floor is compared with the square and the
            // logarithm is halved: 3 + 4i gives 0.5 · ln 25 ≈ 1.609 and angle 0.927. Below the
            // floor the angle is dropped and set to 0.
            if (m >= kLogFloorInput) {
                yr = 0.5 * std::log(m);
                yi = std::atan2(clampPart(im), clampPart(re));
            } else {
                yr = kLnFloor;
                yi = 0.0;
            }
        }
    } f;
    return sameKind(v, f);
}

DSP_API int dspi_log10(dsp_object *v) {
    struct {
        double rr(double x) const { return flooredLog10(x); }
        void cc(double re, double im, double &yr, double &yi) const {
            re = clampPart(re);
            im = clampPart(im);
            const double m = re * re + im * im;
            if (m >= kLogFloorInput) {
                yr = 0.5 * std::log10(m);
                // log10 z is ln z times log10 e, so the angle is scaled as well: for z = i the
                // result is 0 + 0.682i.
                yi = std::atan2(im, re) * kLog10E;
            } else {
                yr = kLog10Floor;
                yi = 0.0;
            }
        }
    } f;
    return sameKind(v, f);
}

DSP_API int dspi_db(dsp_object *v, double s) {
    struct {
        double s;
        double rr(double x) const { return s * flooredLog10(x); }
        void cc(double re, double im, double &yr, double &yi) const {
            re = clampPart(re);
            im = clampPart(im);
            const double m = re * re + im * im;
            if (m >= kLogFloorInput) {
                // With s = 20 the real part is the level in decibels: 6 + 8i has m = 100, so 0.5 ·
                // 2 · 20 = 20. The imaginary part carries the same factor, so the result is s
                // times that of dspi_log10.
                yr = s * (0.5 * std::log10(m));
                yi = s * (std::atan2(im, re) * kLog10E);
            } else {
                yr = s * kLog10Floor;
                yi = 0.0;
            }
        }
    } f{s};
    return sameKind(v, f);
}

DSP_API int dspi_differ(dsp_object *v) {
    // A zero spacing would make the gain infinite, and 0 times infinity is NaN; kHuge keeps zero
    // differences at 0.
    const double g = v->delta == 0.0 ? kHuge : 1.0 / v->delta;
    const size_t n = size_t(pointCount(v));
    const size_t per = isComplex(v) ? 2 : 1;
    double *d = v->data;
    for (size_t part = 0; part < per; ++part) {
        // The sample before the first counts as 0, so output 0 is x[0] / delta and the length is
        // unchanged. With delta 0.5, the values 1, 3, 6 become 2, 4, 6.
        double previous = 0.0;
        for (size_t i = 0; i < n; ++i) {
            // The input is saved before its slot is overwritten, because the next difference needs
            // the original value.
            const double x = d[i * per + part];
            d[i * per + part] = (x - previous) * g;
            previous = x;
        }
    }
    return 0;
}

DSP_API int dspi_integ(dsp_object *v) {
    const double delta = v->delta;
    const size_t n = size_t(pointCount(v));
    const size_t per = isComplex(v) ? 2 : 1;
    double *d = v->data;
    for (size_t part = 0; part < per; ++part) {
        // The running sum is kept unscaled and multiplied by delta only when stored. This undoes
        // dspi_differ for a nonzero delta, apart from rounding: 2, 4, 6 with delta 0.5 have sums
        // 2, 6, 12 and give back 1, 3, 6.
        double sum = 0.0;
        for (size_t i = 0; i < n; ++i) {
            sum += d[i * per + part];
            d[i * per + part] = delta * sum;
        }
    }
    return 0;
}

// Treats the points as polynomial coefficients in ascending order and forms the derivative: 5, 3,
// 2 (5 + 3x + 2x²) becomes 3, 4. The spacing plays no part.
DSP_API int dspi_pdiffer(dsp_object *v) {
    const int32_t n = v->points;
    if (n <= 0) return 0;
    const size_t per = isComplex(v) ? 2 : 1;
    double *d = v->data;
    // Coefficient i moves down to slot i - 1, so the loop must run upwards to read a slot before
    // it is overwritten.
    for (int32_t i = 1; i < n; ++i)
        for (size_t part = 0; part < per; ++part)
            d[size_t(i - 1) * per + part] = double(i) * d[size_t(i) * per + part];
    // The constant term disappears, so a single point leaves an empty vector.
    v->points = n - 1;
    return 0;
}

DSP_API int dspi_limit(dsp_object *v, int reserved, double b1, double b2, int *changed) {
    (void)reserved;
    // The bounds may come in either order: 5 and -5 give lo = -5 and hi = 5.
    const double lo = b2 < b1 ? b2 : b1;
    const double hi = b2 < b1 ? b1 : b2;
    int any = 0;
    double *d = v->data;
    const size_t count = size_t(usedDoubles(v));
    // The parts of a complex point are limited separately, so its angle can change. NaN fails both
    // comparisons, stays as it is and does not set any.
    for (size_t i = 0; i < count; ++i) {
        const double x = d[i];
        if (x < lo) {
            d[i] = lo;
            any = 1;
        } else if (x > hi) {
            d[i] = hi;
            any = 1;
        }
    }
    if (changed != nullptr) *changed = any;
    return 0;
}

// Conversions.

DSP_API int dspi_real(dsp_object *v) {
    struct {
        double rr(double x) const { return x; }
        double cr(double re, double) const { return re; }
    } f;
    if (!isComplex(v)) return 0;
    return toReal(v, f);
}

DSP_API int dspi_imag(dsp_object *v) {
    struct {
        // The imaginary part of a real vector is 0 throughout, so its contents are cleared, not
        // refused.
        double rr(double) const { return 0.0; }
        double cr(double, double im) const { return im; }
    } f;
    return toReal(v, f);
}

DSP_API int dspi_mag(dsp_object *v) { return toReal(v, MagFn{}); }

DSP_API int dspi_magsq(dsp_object *v) { return toReal(v, MagSqFn{}); }

DSP_API int dspi_phase(dsp_object *v) {
    struct {
        double rr(double x) const { return x >= 0.0 ? 0.0 : kPi; }
        // The zero test is needed because atan2 respects signed zeros: atan2(0.0, -0.0) is π, not
        // 0.
        double cr(double re, double im) const { return (re == 0.0 && im == 0.0) ? 0.0 : std::atan2(im, re); }
    } f;
    return toReal(v, f);
}

// Rectangular to polar: the magnitude goes into the real part and the angle into the imaginary
// part, so 0 + 2i becomes (2, π/2) and a real -3 becomes (3, π).
DSP_API int dspi_rtop(dsp_object *v) {
    struct {
        void rc(double x, double &re, double &im) const {
            re = std::fabs(x);
            im = x >= 0.0 ? 0.0 : kPi;
        }
        void cc(double re, double im, double &yr, double &yi) const {
            yr = std::hypot(re, im);
            yi = (re == 0.0 && im == 0.0) ? 0.0 : std::atan2(im, re);
        }
    } f;
    return toComplex(v, f);
}

DSP_API int dspu_mag(const dsp_object *v, dsp_object *out) { return intoOutput<false>(v, out, MagFn{}); }

DSP_API int dspu_magsq(const dsp_object *v, dsp_object *out) { return intoOutput<false>(v, out, MagSqFn{}); }

DSP_API int dspu_sqrt(const dsp_object *v, dsp_object *out) { return intoOutput<true>(v, out, SqrtFn{}); }

// Sequence members (real only).

DSP_API int dspi_unwrap(dsp_object *v) {
    if (isComplex(v)) return -1;
    double *d = v->data;
    const size_t n = size_t(pointCount(v));
    // Starting from 0 brings the first value itself into [-π, π].
    double reference = 0.0;
    for (size_t i = 0; i < n; ++i) {
        d[i] = unwrapAgainst(d[i], reference);
        // The next value is compared with the corrected one, so shifts accumulate along the
        // vector: 3, -3 becomes 3, 3.283 because the step of -6 is reduced to 0.283.
        reference = d[i];
    }
    return 0;
}

DSP_API int dspi_unwrap_wnd(dsp_object *v, int window) {
    if (isComplex(v) || window < 0) return -1;
    // The mean of one preceding value is that value, which is exactly the plain unwrapping.
    if (window == 1) return dspi_unwrap(v);
    double *d = v->data;
    const size_t n = size_t(pointCount(v));
    if (window == 0) {
        // Without a window there is no reference from earlier points, so each value is reduced
        // into [-π, π] on its own.
        for (size_t i = 0; i < n; ++i) d[i] = unwrapAgainst(d[i], 0.0);
        return 0;
    }
    const size_t w = size_t(window);
    const size_t head = n < w ? n : w;
    double sum = 0.0;
    for (size_t i = 0; i < head; ++i) {
        // Until the window is full, the reference is the mean of the i values unwrapped so far,
        // and 0 for the first. If n is below the window length, this loop covers the whole vector.
        const double reference = i == 0 ? 0.0 : sum / double(i);
        d[i] = unwrapAgainst(d[i], reference);
        sum += d[i];
    }
    for (size_t i = head; i < n; ++i) {
        d[i] = unwrapAgainst(d[i], sum / double(w));
        // sum must hold the w unwrapped values before i while d[i] is processed, so the oldest is
        // dropped only afterwards. With w = 3, d[3] is compared with the mean of d[0] to d[2],
        // then d[0] leaves and d[3] enters.
        sum -= d[i - w];
        sum += d[i];
    }
    return 0;
}

DSP_API int dspi_edge(dsp_object *v, unsigned flags, double level) {
    if (isComplex(v)) return -1;
    const int32_t n = v->points;
    if (n <= 0) return 0;
    // Bit 0 asks for upward crossings and bit 1 for downward ones; with neither set the result is
    // empty.
    const bool rising = (flags & 1u) != 0;
    const bool falling = (flags & 2u) != 0;
    const double delta = v->delta;
    double *d = v->data;
    // At most one crossing per step, written at or before the step's own
    // index, so the values still to be read are never overwritten.
    int32_t found = 0;
    double a = d[0];
    for (int32_t i = 0; i + 1 < n; ++i) {
        const double b = d[i + 1];
        // Equality counts only at the start of a step, so for 0, 1, 2 with level 1 the rise is
        // reported once, in the second step. Both conditions require a and b to differ, so the
        // division below is never by 0.
        const bool up = a <= level && level < b;
        const bool down = b < level && level <= a;
        // The crossing is interpolated linearly within the step and scaled to the axis: from 0 to
        // 4 at i = 2 with level 1 and delta 0.5 it is (2 + 0.25) · 0.5 = 1.125.
        if ((up && rising) || (down && falling)) d[found++] = (double(i) + (level - a) / (b - a)) * delta;
        a = b;
    }
    // The vector now holds crossing positions instead of samples. Its old spacing no longer
    // applies to them, so delta is reset to 1.
    v->points = found;
    v->delta = 1.0;
    return 0;
}

} // extern "C"
