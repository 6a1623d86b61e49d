// Window figures: the scale of a mean- or rms-normalised window relative to
// the same window with peak 1, and the equivalent noise bandwidth in bins.
// Cosine sums and the triangle have closed forms; the other families (and
// windows of a given length inside N) are measured on a generated window.
#include "windows.hpp"

#include <cmath>

using namespace dsp;

namespace {

// Mean or rms of the peak-1 window as generated.
int numericScale(double &scale, int code, int flags, int32_t n, double param) {
    const int norm = flags & wflags::norm_mask;
    const int shape = (flags & (wflags::symmetric | wflags::length_param)) | wflags::norm_peak;
    dsp_object w, figure;
    dsp_init(&w);
    dsp_init(&figure);
    int rc = generateWindow(&w, n, code, shape, param);
    if (rc == 0) rc = norm == wflags::norm_mean ? dsps_mean(&w, &figure) : dsps_rms(&w, &figure);
    double v = rc == 0 ? figure.data[0] : 0.0;
    dsp_destroy(&w);
    dsp_destroy(&figure);
    if (rc != 0) return -1;
    if (norm == wflags::norm_mean && isFlatTop(code)) {
        // Flat-top sets are mean-normalised to their first coefficient.
        int count = 0;
        v /= windowCoefficients(code, 0, &count)[0];
    }
    scale = v != 0.0 ? 1.0 / v : 0.0;
    return 0;
}

int closedScale(double &scale, int code, int norm, int32_t n) {
    if (code == wcodes::bartlett) {
        const double nn = double(n) * double(n);
        if (norm == wflags::norm_mean)
            scale = n % 2 == 0 ? 2.0 : 2.0 * nn / (nn + 1.0);
        else
            scale = std::sqrt(3.0 * nn / (nn + 2.0));
        return 0;
    }
    int count = 0, peakCount = 0;
    const double *c = windowCoefficients(code, norm, &count);
    const double *peak = windowCoefficients(code, wflags::norm_peak, &peakCount);
    if (c == nullptr || peak == nullptr) return -1;
    double s = c[0] / peak[0];
    // Short windows: cosine terms alias onto the mean or the mean square,
    // as corrected when the window is generated.
    if (norm == wflags::norm_mean && n < count) {
        const double sum = aliasedCoefficientSum(c, count, n);
        if (sum != 0.0) s *= c[0] / sum;
    } else if (norm == wflags::norm_rms && int64_t(n) < 2 * int64_t(count) - 1) {
        s /= std::sqrt(aliasedMeanSquare(c, count, n));
    }
    scale = s;
    return 0;
}

// Noise bandwidth from the two scales: (mean scale / rms scale)².
int enbwFrom(double *enbw, int code, int n, double param, int extraFlags) {
    if (enbw == nullptr) return -1;
    double s0, s1;
    if (dsp_window2_scale(&s0, code, extraFlags | wflags::norm_mean, n, param) != 0) return -1;
    if (dsp_window2_scale(&s1, code, extraFlags | wflags::norm_rms, n, param) != 0) return -1;
    if (s1 == 0.0) {
        *enbw = s0 == 0.0 ? 0.0 : kHuge;
        return 0;
    }
    const double r = s0 / s1;
    *enbw = r * r;
    return 0;
}

} // namespace

extern "C" DSP_API int dsp_window2_scale(double *scale, int code, int flags, int N, double param) {
    if (scale == nullptr) return -1;
    const int norm = flags & wflags::norm_mask;
    if (norm == wflags::norm_peak || N <= 0) {
        *scale = 1.0;
        return 0;
    }
    if (norm == 3) return -1;
    if (code < 0 || code >= kWindowCodeCount) return -1;
    double s = 0.0;
    const bool lengthParam = (flags & wflags::length_param) != 0;
    int rc;
    if (lengthParam || isNumericFamily(code))
        rc = numericScale(s, code, flags, N, param);
    else
        rc = closedScale(s, code, norm, N);
    if (rc != 0) return -1;
    *scale = s;
    return 0;
}

extern "C" DSP_API int dsp_window_scale(double *scale, int code, int flags, int N) {
    if (flags & wflags::length_param) return -1;
    return dsp_window2_scale(scale, code, flags, N, 0.0);
}

extern "C" DSP_API int dsp_window_enbw(double *enbw, int code, int N) { return enbwFrom(enbw, code, N, 0.0, 0); }

extern "C" DSP_API int dsp_window2_enbw(double *enbw, int code, int N, double param) {
    return enbwFrom(enbw, code, N, param, wflags::length_param);
}
