// Peak search with optional interpolation between the neighbouring points.
#include "statistics.hpp"

#include <cmath>

using namespace dsp;
using namespace dsp::stats;

namespace {

constexpr int kUseIndex = DSP_PEAK_USE_INDEX;
constexpr int kSearchMin = DSP_PEAK_MINIMUM;
constexpr int kInterpMask = 0x700;
constexpr int kParabolic = DSP_PEAK_PARABOLIC;
constexpr int kGaussian = DSP_PEAK_GAUSSIAN;
constexpr int kGaussianCubic = DSP_PEAK_GAUSSIAN_CUBIC;

// The value searched and interpolated: the sample (real) or its squared
// magnitude (complex, out-of-range points counting 1e100).
inline double heightAt(const dsp_object *in, int32_t k) {
    const double *x = in->data;
    return isComplex(in) ? guardedMagSq(x[2 * k], x[2 * k + 1]) : x[k];
}

} // namespace

extern "C" DSP_API int dsps_peak(const dsp_object *in, dsp_object *out, int flags, int index) {
    const int32_t n = pointCount(in);
    const int interp = flags & kInterpMask;
    if (n == 0) {
        if (shapeResult(out, 2, false) != 0) return -1;
        out->data[0] = 0.0;
        out->data[1] = 0.0;
        return 0;
    }

    // Everything is read from in before out is resized (out may be in).
    int32_t i = 0;
    if (flags & kUseIndex) {
        i = index < 0 ? 0 : (index >= n ? n - 1 : index);
    } else {
        const bool wantMin = (flags & kSearchMin) != 0;
        double best = wantMin ? kHuge : -kHuge;
        for (int32_t k = 0; k < n; ++k) {
            const double y = heightAt(in, k);
            if (wantMin ? y < best : y > best) {
                best = y;
                i = k;
            }
        }
    }

    int rc = 0;
    double value = heightAt(in, i);
    double position = double(i);
    switch (interp) {
    case 0:
        break;
    case kParabolic:
        if (i > 0 && i < n - 1) {
            const double a = heightAt(in, i - 1), c = value, b = heightAt(in, i + 1);
            const double d = (b - a) * 0.5;
            const double e = (b - 2.0 * c + a) * 0.5;
            // Three points on a line have no vertex: keep the point itself.
            if (e != 0.0) {
                value = c - d * d / (4.0 * e);
                position = double(i) - d / (2.0 * e);
            }
        }
        break;
    case kGaussian:
    case kGaussianCubic:
        if (n >= 2) {
            int32_t j;
            if (i == n - 1)
                j = i - 1;
            else if (i > 0 && heightAt(in, i - 1) > heightAt(in, i + 1))
                j = i - 1;
            else
                j = i;
            const double y0 = heightAt(in, j), y1 = heightAt(in, j + 1);
            double f = std::log(y1 / y0) * 0.792233201343665;
            if (interp == kGaussianCubic) f = (1.0 - (f * f - 0.25) * 0.02036) * f;
            double g = f + 0.5;
            // Outside the pair (or not a number, from non-positive heights):
            // limited, written, and reported with -1.
            if (!(g >= -0.5)) {
                g = -0.5;
                rc = -1;
            } else if (g > 1.5) {
                g = 1.5;
                rc = -1;
            }
            value = y0 * std::exp(g * g * 0.315563649157834);
            position = double(j) + g;
        }
        break;
    default:
        // Unknown interpolation selector: resized but not filled.
        if (shapeResult(out, 2, false) != 0) return -1;
        return -1;
    }

    if (shapeResult(out, 2, false) != 0) return -1;
    out->data[0] = value;
    out->data[1] = position;
    return rc;
}
