// Floating-point trace kernels over plain arrays: scaling, screen mapping,
// extremes, axes, display formats, phase unwrapping and smoothing.
//
// The group variants process the first n mod 16 (float) or n mod 8
// (double) elements one by one and the rest in unrolled groups, applying
// exactly the same operations per element as the one-by-one variants, so
// the results are bit-identical. They need no vector mode of the
// floating-point unit and leave its control register alone.
#include "kernels.hpp"

#include "internal.hpp"

#include <cmath>

using namespace dsp;
using dsp::kernels::kPi;
using dsp::kernels::kTwoPi;
using dsp::kernels::saturatingInt;

namespace {

template <int Group, typename T> void scaleGrouped(T factor, T *data, int n) {
    if (n <= 0) return;
    // Taking the remainder first leaves a multiple of Group, so i + k stays below n. With n = 35
    // and Group = 16, three elements go singly and the groups start at 3 and 19.
    const int single = n % Group;
    int i = 0;
    for (; i < single; ++i) data[i] = data[i] * factor;
    for (; i < n; i += Group)
        for (int k = 0; k < Group; ++k) data[i + k] = data[i + k] * factor;
}

// dst[i] = int((src[i] - lo) * s + outLo), all in T, saturating.
template <int Group, typename T>
void scaleToIntGrouped(const T *src, int n, T lo, T hi, int *dst, int outLo, int outHi) {
    if (n <= 0) return;
    // The range difference in 64 bits: the full int range must not wrap.
    const T s = T(int64_t(outHi) - int64_t(outLo)) / (hi - lo);
    const T offset = T(outLo);
    // With Group = 1 the first loop takes all elements and the grouped loop below does not run.
    const int single = Group > 1 ? n % Group : n;
    int i = 0;
    for (; i < single; ++i) {
        // A reversed output range works too, because s is then negative: lo 0, hi 1, outLo 100 and
        // outHi 0 give s = -100, so 0.25 maps to -25 + 100 = 75.
        const T scaled = (src[i] - lo) * s;
        dst[i] = saturatingInt(T(scaled + offset));
    }
    for (; i < n; i += Group)
        for (int k = 0; k < Group; ++k) {
            const T scaled = (src[i + k] - lo) * s;
            dst[i + k] = saturatingInt(T(scaled + offset));
        }
}

// The extreme searches: Better(a, b) tells whether a replaces candidate b.
template <typename Better> int findExtreme(const double *v, int start, int end, Better better) {
    // An empty range returns start without reading v. A NaN at start is never replaced, since
    // comparisons with NaN are false; a NaN further on is never chosen.
    int best = start;
    for (int i = start + 1; i < end; ++i)
        if (better(v[i], v[best])) best = i;
    return best;
}

// Half-open search over [start, end) without [exclLo, exclHi). The first candidate must itself lie
// outside the exclusion, so a start inside it moves to exclHi: start 2 with exclusion 0 to 5
// begins at 5. If that leaves nothing before end, the result is -1.
template <typename Better> int findExtremeOutside(const double *v, int start, int end, int exclLo, int exclHi, Better better) {
    if (start >= exclLo && start < exclHi) {
        if (exclHi >= end) return -1;
        start = exclHi;
    }
    int best = start;
    for (int i = start + 1; i < end; ++i) {
        if (i >= exclLo && i < exclHi) continue;
        if (better(v[i], v[best])) best = i;
    }
    return best;
}

// Both comparisons are strict, so among equal values the searches keep the lowest index.
bool greater(double a, double b) { return a > b; }
bool less(double a, double b) { return a < b; }

// Common argument checks of the smoothers; last is the final index that
// may be written. 0: nothing to do, -1: invalid, 1: proceed.
int smoothArguments(int n, int start, int end, int width, int *last) {
    // Tested before the other arguments, so an empty range gives 0 even when width is invalid.
    if (start == end) return 0;
    if (start < 0) return -1;
    *last = end > 0 ? end - 1 : end;
    // An end beyond the array would make the windows leave it.
    if (*last < 0 || start > *last || width < 3 || width % 2 == 0 || end > n) return -1;
    // From here on 0 <= start <= *last <= n - 1 holds and width is odd and at least 3, which
    // halfWidth and the window loops rely on.
    return 1;
}

// The window of point i: half width shrinking toward the array's ends.
inline int halfWidth(int i, int n, int width) {
    // The window stays symmetric about i. With width 5 and n = 10, point 4 uses 2 to 6, point 1
    // uses 0 to 2, and point 0 only itself.
    int half = width / 2;
    if (i < half) half = i;
    if (n - 1 - i < half) half = n - 1 - i;
    return half;
}

// Mean of phases in [lo, hi] taken continuous across the window, folded
// into [-pi, pi].
double phaseMean(const double *in, int lo, int hi) {
    double t = 0.0, sum = 0.0;
    for (int k = lo; k <= hi; ++k) {
        // The guard keeps in[-1] from being read. For lo > 0 the step into the window counts as
        // well; it can only shift all terms by the same whole turn, which the folding removes.
        if (k > 0) {
            const double step = in[k] - in[k - 1];
            if (step < -kPi)
                t += 1.0;
            else if (step > kPi)
                t -= 1.0;
        }
        // Phases 3.0, -3.1, 3.1 from index 0 are summed as 3.0, 3.183, 3.1 and average 3.094,
        // where a plain mean would give 1.0.
        sum += in[k] + t * kTwoPi;
    }
    double mean = sum / double(hi - lo + 1);
    // Removes as many turns as needed in one step: a mean of 10 gives floor(6.858 / 6.283) = 1, so
    // two turns come off and -2.566 remains.
    if (mean > kPi)
        mean -= (1.0 + std::floor((mean - kPi) / kTwoPi)) * kTwoPi;
    else if (mean < -kPi)
        mean += (1.0 + std::floor((-kPi - mean) / kTwoPi)) * kTwoPi;
    return mean;
}

} // namespace

extern "C" {

DSP_API void vfpsbMul1(float factor, float *data, int n) { scaleGrouped<1>(factor, data, n); }
DSP_API void vfpsbMul2(float factor, float *data, int n) { scaleGrouped<16>(factor, data, n); }
DSP_API void vfpdbMul1(double factor, double *data, int n) { scaleGrouped<1>(factor, data, n); }
DSP_API void vfpdbMul2(double factor, double *data, int n) { scaleGrouped<8>(factor, data, n); }

DSP_API void vfpsb_ScaleToInt(const float *src, int n, float lo, float hi, int *dst, int outLo, int outHi) {
    scaleToIntGrouped<1>(src, n, lo, hi, dst, outLo, outHi);
}
DSP_API void vfpsb_ScaleToInt2(const float *src, int n, float lo, float hi, int *dst, int outLo, int outHi) {
    scaleToIntGrouped<16>(src, n, lo, hi, dst, outLo, outHi);
}
DSP_API void vfpdb_ScaleToInt(const double *src, int n, double lo, double hi, int *dst, int outLo, int outHi) {
    scaleToIntGrouped<1>(src, n, lo, hi, dst, outLo, outHi);
}
DSP_API void vfpdb_ScaleToInt2(const double *src, int n, double lo, double hi, int *dst, int outLo, int outHi) {
    scaleToIntGrouped<8>(src, n, lo, hi, dst, outLo, outHi);
}

// No clamping here: inputs outside lo to hi extrapolate beyond the output range.
DSP_API void vfpdb_ScaleToFP(const double *src, int n, double lo, double hi, double *dst, double outLo,
                             double outHi) {
    if (n <= 0) return;
    const double s = (outHi - outLo) / (hi - lo);
    for (int i = 0; i < n; ++i) {
        const double scaled = (src[i] - lo) * s;
        dst[i] = scaled + outLo;
    }
}

DSP_API int vfpd_FindMax(const double *v, int start, int end) { return findExtreme(v, start, end, greater); }
DSP_API int vfpd_FindMin(const double *v, int start, int end) { return findExtreme(v, start, end, less); }

DSP_API int vfpd_FindMax2(const double *v, int start, int end, int exclLo, int exclHi) {
    return findExtremeOutside(v, start, end, exclLo, exclHi, greater);
}
DSP_API int vfpd_FindMin2(const double *v, int start, int end, int exclLo, int exclHi) {
    return findExtremeOutside(v, start, end, exclLo, exclHi, less);
}

// Returns 0 on bad arguments and leaves both outputs alone. An empty range succeeds, with both
// indices equal to start and v not read.
DSP_API int vfpd_FindMinMax(const double *v, int start, int end, int *maxIndex, int *minIndex) {
    if (start > end || v == nullptr || maxIndex == nullptr || minIndex == nullptr) return 0;
    int maxAt = start, minAt = start;
    if (start < end) {
        double maxValue = v[start], minValue = v[start];
        for (int i = start + 1; i < end; ++i) {
            // minValue never exceeds maxValue, so one sample cannot replace both and the else
            // loses nothing.
            if (v[i] < minValue) {
                minValue = v[i];
                minAt = i;
            } else if (v[i] > maxValue) {
                maxValue = v[i];
                maxAt = i;
            }
        }
    }
    *maxIndex = maxAt;
    *minIndex = minAt;
    return 1;
}

DSP_API void vfpd_ExpandLinear(double *v, int n, double first, double last) {
    if (n < 1) return;
    v[0] = first;
    if (n < 2) return;
    const double step = (last - first) / double(n - 1);
    for (int i = 1; i < n - 1; ++i) {
        // Computed from i instead of by repeated addition, so rounding errors do not build up; the
        // last point is stored directly and is exact.
        const double offset = double(i) * step;
        v[i] = offset + first;
    }
    v[n - 1] = last;
}

DSP_API void vfpd_ExpandLog(double *v, int n, double first, double last) {
    // The negated comparisons also reject NaN. On rejection v stays unchanged.
    if (n < 1 || !(first > 0.0) || !(last > 0.0)) return;
    v[0] = first;
    if (n < 2) return;
    const double logFirst = std::log10(first);
    // Equal steps in the exponent give equal ratios: 1 to 1000 over four points has step 1 and
    // yields 1, 10, 100, 1000.
    const double step = (std::log10(last) - logFirst) / double(n - 1);
    for (int i = 1; i < n - 1; ++i) {
        const double offset = double(i) * step;
        v[i] = std::pow(10.0, offset + logFirst);
    }
    v[n - 1] = last;
}

DSP_API void vfpd_FormatBuffer(int format, const double *iq, double *out, int start, int end) {
    if (format < 0 || format > 4) return;
    // Going upward lets out be the same array as iq, since element i is written only after pair i
    // is read and later pairs lie beyond it.
    for (int i = start; i < end; ++i) {
        const double re = iq[2 * size_t(i)], im = iq[2 * size_t(i) + 1];
        const double power = re * re + im * im;
        switch (format) {
        case 0: out[i] = 10.0 * std::log10(power); break;
        case 1: out[i] = std::sqrt(power); break;
        case 2: out[i] = std::atan2(im, re) * kernels::kDegreesPerRadian; break;
        case 3: {
            const double rho = std::sqrt(power);
            // A magnitude of 0.5 gives 3. The quotient reaches about 999999 at the threshold, so
            // the fixed value joins on closely and also covers magnitudes of 1 and more, where the
            // quotient would be infinite or negative.
            out[i] = rho > 0.999998 ? 1000000.0 : (1.0 + rho) / (1.0 - rho);
            break;
        }
        default: out[i] = -10.0 * std::log10(power); break;
        }
    }
}

DSP_API void vfpd_UnwrapPhase(const double *iq, int start, int end, double *phase) {
    if (start >= end) return;
    // Turns so far, taken from the earlier call's result.
    double k = 0.0;
    // Continuing needs phase[0] and phase[start - 1] from the earlier call. A start of 1 begins
    // with zero turns but still compares with phase[0] in the loop.
    if (start > 1) k = double(saturatingInt((phase[start - 1] - phase[0]) * 0.15915494309189535));
    for (int i = start; i < end; ++i) {
        const double turns = k * kTwoPi;
        const double phi = turns + std::atan2(iq[2 * size_t(i) + 1], iq[2 * size_t(i)]);
        phase[i] = phi;
        if (i > 0) {
            const double step = phi - phase[i - 1];
            // Angles 3.0, -3.0, -2.9 show the carry: the second steps by -6, becomes 3.283 and
            // sets k to 1, so the third comes out directly as 3.383.
            if (step < -kPi) {
                phase[i] = phi + kTwoPi;
                k += 1.0;
            } else if (step > kPi) {
                phase[i] = phi - kTwoPi;
                k -= 1.0;
            }
        }
    }
}

DSP_API int vfpd_Smooth(const double *in, double *out, int n, int start, int end, int width, int phase) {
    int last = 0;
    const int check = smoothArguments(n, start, end, width, &last);
    if (check <= 0) return check;
    int written = 0;
    int previousSize = 0;
    double sum = 0.0;
    for (int i = start; i <= last; ++i) {
        const int half = halfWidth(i, n, width);
        const int lo = i - half, hi = i + half;
        // When end lies before n, points whose window needs samples from end on are not written: n
        // = 100, start = 10, end = 50 and width 5 write 10 to 47 and return 38. The upper edge
        // never moves back as i grows, so stopping is enough.
        if (hi > last) break;
        const int m = 2 * half + 1;
        if (phase != 0) {
            out[i] = phaseMean(in, lo, hi);
        } else {
            // An equal size means the window moved by one sample, so one leaves and one enters;
            // previousSize starts at 0 to force a full sum first. Since in[lo - 1] is read after
            // output there may have been stored, out must not overlap in.
            if (m == previousSize) {
                sum -= in[lo - 1];
                sum += in[hi];
            } else {
                sum = 0.0;
                for (int k = lo; k <= hi; ++k) sum += in[k];
            }
            out[i] = sum / double(m);
        }
        previousSize = m;
        ++written;
    }
    return written;
}

// Averages magnitude and angle separately and rebuilds a complex value from the two means. Samples
// 1, 2i, -3 have magnitudes 1, 2, 3 and angles 0, 90 and 180 degrees, giving 2i. The return value
// counts complex points, not doubles.
DSP_API int vfpd_SmoothCpx(const double *in, double *out, int n, int start, int end, int width) {
    int last = 0;
    const int check = smoothArguments(n, start, end, width, &last);
    if (check <= 0) return check;
    auto magnitude = [in](int k) {
        const double re = in[2 * size_t(k)], im = in[2 * size_t(k) + 1];
        return std::sqrt(re * re + im * im);
    };
    auto angle = [in](int k) { return std::atan2(in[2 * size_t(k) + 1], in[2 * size_t(k)]); };
    int written = 0;
    int previousSize = 0;
    double magnitudes = 0.0, angles = 0.0;
    for (int i = start; i <= last; ++i) {
        const int half = halfWidth(i, n, width);
        const int lo = i - half, hi = i + half;
        if (hi > last) break;
        const int m = 2 * half + 1;
        if (m == previousSize) {
            // The leaving sample is evaluated again from in, not remembered, so here too out must
            // be a separate array.
            magnitudes -= magnitude(lo - 1);
            magnitudes += magnitude(hi);
            angles -= angle(lo - 1);
            angles += angle(hi);
        } else {
            magnitudes = 0.0;
            angles = 0.0;
            for (int k = lo; k <= hi; ++k) {
                magnitudes += magnitude(k);
                angles += angle(k);
            }
        }
        const double meanMagnitude = magnitudes / double(m), meanAngle = angles / double(m);
        out[2 * size_t(i)] = meanMagnitude * std::cos(meanAngle);
        out[2 * size_t(i) + 1] = meanMagnitude * std::sin(meanAngle);
        previousSize = m;
        ++written;
    }
    return written;
}

} // extern "C"
