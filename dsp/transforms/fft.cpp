// Power-of-two complex FFT and the bit-reversal permutations.
#include "engine.hpp"

using namespace dsp;
using namespace dsp::fft;

extern "C" {

DSP_API int dspi_fft(dsp_object *v, int inverse) {
    const int32_t n = v->points;
    const int logN = log2Exact(n);
    if (logN < 0) return -1;
    if (n > 1) {
        if (!isComplex(v) && dspi_rtoc(v) < 0) return -1;
        if (fftPow2(v->data, logN, inverse != 0, inverse ? 1.0 : 1.0 / double(n)) < 0) return -1;
    }
    v->delta = transformedDelta(v->delta, n);
    return 0;
}

DSP_API int dspi_bitrev(dsp_object *v) {
    const int m = log2Exact(v->points);
    if (m < 0) return -1;
    return bitReverse(v->data, m, isComplex(v) ? 2 : 1, 1.0);
}

DSP_API int dspi_bitrev_scale(dsp_object *v) {
    const int m = log2Exact(v->points);
    if (m < 0) return -1;
    return bitReverse(v->data, m, isComplex(v) ? 2 : 1, 1.0 / double(v->points));
}

DSP_API int cf_dspi_fft(double *data, int points, int complex, int inverse) {
    dsp_object t;
    dsp_init(&t);
    t.data = data;
    t.points = points;
    t.complex = complex;
    const int rc = dspi_fft(&t, inverse);
    // A real buffer has no room for the complex result: the transform then
    // ran in a buffer of its own, which is released here.
    if (t.allocated > 0) dsp_destroy(&t);
    return rc;
}

} // extern "C"
