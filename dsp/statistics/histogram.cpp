// Histogram of the values (real) or magnitudes (complex) over equal bins.
#include "statistics.hpp"

#include <cmath>

using namespace dsp;
using namespace dsp::stats;

namespace {

// Upper-edge tolerance: a value this close above the top edge is counted
// in the last bin.
constexpr double kEdgeSlack = 1.0000000000000022;

void countInto(const dsp_object *in, double *bin, double origin, double width, int32_t bins) {
    const int32_t n = pointCount(in);
    const bool cplx = isComplex(in);
    const double *x = in->data;
    const double top = double(bins);
    for (int32_t i = 0; i < n; ++i) {
        double v;
        if (cplx) {
            const double re = x[2 * i], im = x[2 * i + 1];
            const bool outOfRange = !partInRange(re) || !partInRange(im);
            v = outOfRange ? kHuge : std::sqrt(re * re + im * im);
        } else {
            v = x[i];
        }
        const double off = v - origin;
        double u;
        if (width == 0.0)
            u = off == 0.0 ? 0.0 : kHuge;
        else
            u = off / width;
        if (u >= 0.0 && u < top)
            bin[int32_t(std::floor(u))] += 1.0;
        else if (bins > 0 && u >= top && u < top * kEdgeSlack)
            bin[bins - 1] += 1.0;
    }
}

} // namespace

extern "C" DSP_API int dsps_hist(const dsp_object *in, dsp_object *out, double origin, double width,
                                 int bins) {
    // A zero or negative bin count gives an empty histogram.
    const int32_t count = bins > 0 ? bins : 0;
    if (!sameBuffer(in, out)) {
        out->delta = width;
        if (shapeResult(out, count, false) != 0) return -1;
        for (int32_t k = 0; k < count; ++k) out->data[k] = 0.0;
        countInto(in, out->data, origin, width, count);
        return 0;
    }
    // out is the input: count into a temporary first.
    dsp_object tmp;
    dsp_init(&tmp);
    tmp.delta = width;
    int rc = shapeResult(&tmp, count, false);
    if (rc == 0) {
        for (int32_t k = 0; k < count; ++k) tmp.data[k] = 0.0;
        countInto(in, tmp.data, origin, width, count);
        rc = dsp_copy(out, &tmp);
    }
    dsp_destroy(&tmp);
    return rc;
}
