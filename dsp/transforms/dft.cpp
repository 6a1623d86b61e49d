// The complex DFT of any length: the power-of-two engine or the
// mixed-radix engine (which runs large prime factors as convolutions).
#include "engine.hpp"

namespace dsp {
namespace fft {

int dftAny(double *data, int32_t n, bool inverse, double scale) {
    if (n <= 0) return 0;
    const int logN = log2Exact(n);
    if (logN >= 0) return fftPow2(data, logN, inverse, scale);
    return mixedRadix(data, n, inverse, scale);
}

} // namespace fft
} // namespace dsp

using namespace dsp;
using namespace dsp::fft;

extern "C" DSP_API int dspi_dft(dsp_object *v, int inverse) {
    const int32_t n = v->points;
    if (n <= 1) {
        v->delta = transformedDelta(v->delta, 1);
        return 0;
    }
    if (log2Exact(n) >= 0) return dspi_fft(v, inverse);
    if (!isComplex(v) && dspi_rtoc(v) < 0) return -1;
    if (dftAny(v->data, n, inverse != 0, inverse ? 1.0 : 1.0 / double(n)) < 0) return -1;
    v->delta = transformedDelta(v->delta, n);
    return 0;
}
