// Hilbert transform and analytic signal through the DFT.
#include "engine.hpp"

using namespace dsp;
using namespace dsp::fft;

extern "C" {

// Turns positive bins by -i and negative bins by +i; the forward DFT already applies 1/n, so the
// inverse needs no scaling.
DSP_API int dspi_hilbert(dsp_object *v) {
    const int32_t n = v->points;
    if (n < 1) return 0;
    const bool wasReal = !isComplex(v);
    if (dspi_dft(v, 0) < 0) return -1;
    double *d = v->data;
    if (!isComplex(v)) {
        d[0] = 0.0; // one real point: only the mean, which is removed
    } else {
        d[0] = d[1] = 0.0;
        const int32_t pos = (n + 1) / 2; // bins 1..pos-1 are the positive frequencies
        for (int32_t k = 1; k < pos; ++k) {
            const double re = d[2 * k], im = d[2 * k + 1];
            d[2 * k] = im;
            d[2 * k + 1] = -re;
        }
        // Bin n/2 is its own mirror and has no sign: for n = 8 the loops take bins 1..3 and 5..7,
        // and this clears bin 4.
        if (n % 2 == 0) d[n] = d[n + 1] = 0.0;
        for (int32_t k = n / 2 + 1; k < n; ++k) {
            const double re = d[2 * k], im = d[2 * k + 1];
            d[2 * k] = -im;
            d[2 * k + 1] = re;
        }
    }
    if (dspi_dft(v, 1) < 0) return -1;
    if (wasReal) dspi_real(v);
    return 0;
}

DSP_API int dspi_analytic(dsp_object *v) {
    const int32_t n = v->points;
    if (n < 1) return 0;
    if (dspi_dft(v, 0) < 0) return -1;
    // Only a single real point is still real here; it passes unchanged.
    if (isComplex(v)) {
        double *d = v->data;
        const int32_t pos = (n + 1) / 2;
        for (int32_t k = 1; k < pos; ++k) {
            d[2 * k] *= 2.0;
            d[2 * k + 1] *= 2.0;
        }
        // Bins 0 and, for even n, n/2 keep weight one, so a real input survives as the real part.
        for (int32_t k = n / 2 + 1; k < n; ++k) d[2 * k] = d[2 * k + 1] = 0.0;
    }
    return dspi_dft(v, 1);
}

} // extern "C"
