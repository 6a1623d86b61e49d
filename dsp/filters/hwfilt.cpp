// The fixed four-section low-pass filter: four identical sections
// 0.25·(1 + z⁻¹)(1 + z⁻¹ + z⁻²) / (1 + 0.5·z⁻²), multiplications by 0.25
// and 0.5 only.
#include "filters/filters.hpp"

using namespace dsp;
using namespace dsp::filt;

namespace {

// One part (real, or the real or imaginary parts of a complex signal) with
// sample stride w doubles; s points at the part's first state value, the
// state values of that part lying w doubles apart.
void runSections(const double *x, double *y, int64_t n, int w, double *s) {
    // State groups: a, y1, y2, y3, each as [n−1], [n−2], [n−3] of the next step.
    double a1 = s[0], a2 = s[w], a3 = s[2 * w];
    double b1 = s[3 * w], b2 = s[4 * w], b3 = s[5 * w];
    double c1 = s[6 * w], c2 = s[7 * w], c3 = s[8 * w];
    double d1 = s[9 * w], d2 = s[10 * w], d3 = s[11 * w];
    for (int64_t i = 0; i < n; ++i) {
        const double xi = x[i * w];
        const double a = xi - 0.5 * a2;
        const double b = 0.25 * (a3 + a) + 0.5 * a1 + 0.5 * a2 - 0.5 * b2;
        const double c = 0.25 * (b3 + b) + 0.5 * b1 + 0.5 * b2 - 0.5 * c2;
        const double d = 0.25 * (c3 + c) + 0.5 * c1 + 0.5 * c2 - 0.5 * d2;
        y[i * w] = 0.25 * (d3 + d) + 0.5 * d1 + 0.5 * d2;
        a3 = a2, a2 = a1, a1 = a;
        b3 = b2, b2 = b1, b1 = b;
        c3 = c2, c2 = c1, c1 = c;
        d3 = d2, d2 = d1, d1 = d;
    }
    s[0] = a1, s[w] = a2, s[2 * w] = a3;
    s[3 * w] = b1, s[4 * w] = b2, s[5 * w] = b3;
    s[6 * w] = c1, s[7 * w] = c2, s[8 * w] = c3;
    s[9 * w] = d1, s[10 * w] = d2, s[11 * w] = d3;
}

} // namespace

extern "C" DSP_API int dspd_hwfilt(const dsp_object *in, dsp_object *out, int kind, dsp_object *state) {
    if (kind != 0 || sharesBufferWithAny(state, {in, out})) return -1;
    // out may be in: a lent input buffer moves when out grows, so the
    // samples are read through the pointer taken now.
    const double *x = in->data;
    dsp_object *o = out;
    dsp_object *st = state;
    if (prepareFilterOutput(in, &o, nullptr, &st, 12, kDefaultState) != 0) return -1;
    const int64_t n = pointCount(in);
    const int w = isComplex(in) ? 2 : 1;
    // An empty block leaves the state as it is (and may have no buffer).
    if (n > 0)
        for (int part = 0; part < w; ++part) runSections(x + part, o->data + part, n, w, st->data + part);
    return finishFilterOutput();
}

extern "C" DSP_API int dspi_hwfilt(dsp_object *v, int kind) { return dspd_hwfilt(v, v, kind, nullptr); }
