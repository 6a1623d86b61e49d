// The power-of-two transform and the mixed-radix stages compiled for AVX2
// with fused multiply-adds (two points per register), chosen at run time
// on processors that have both. Their results agree with the portable
// kernels within rounding.
#include "engine.hpp"
#include "simd_target.hpp"

#include <cstdint>

#if DSP_SIMD_HAVE_AVX2_UNITS

// Everything below up to the end of the region is compiled for AVX2 and
// FMA and has internal linkage (kernels.hpp, cx.hpp), except the entry
// points, which are only called once haveAvx2() said yes.
DSP_SIMD_AVX2_BEGIN("avx2,fma")
#define DSP_SIMD_AVX2_UNIT 1

#include "kernels.hpp"
#include "mixed_kernels.hpp"
#include "real_kernels.hpp"

namespace dsp {
namespace fft {

void pow2Avx2(double *x, const Pow2Plan &plan, bool inverse, double scale) {
    pow2Run<CxPair>(x, x, plan, inverse, scale);
}

void mixedAvx2(const MixedPlan &plan, double *data, double *work, bool inverse, double scale) {
    runMixed<CxPair, CxSingle>(plan, data, work, inverse, scale);
}

void realPassAvx2(const double *from, double *to, int32_t n, const double *w, bool inverse) {
    if (inverse)
        realPass<CxPair, CxSingle, true>(from, to, n, w);
    else
        realPass<CxPair, CxSingle, false>(from, to, n, w);
}

} // namespace fft
} // namespace dsp
DSP_SIMD_AVX2_END

#else

namespace dsp {
namespace fft {

void pow2Avx2(double *, const Pow2Plan &, bool, double) {}
void mixedAvx2(const MixedPlan &, double *, double *, bool, double) {}
void realPassAvx2(const double *, double *, int32_t, const double *, bool) {}

} // namespace fft
} // namespace dsp

#endif

#if DSP_SIMD_HAVE_AVX2_UNITS
namespace dsp {
namespace fft {

bool haveAvx2() {
    static const bool have = simd::processorHasAvx2(true);
    return have;
}

} // namespace fft
} // namespace dsp
#endif
