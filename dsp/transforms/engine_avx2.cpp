// The power-of-two transform and the mixed-radix stages compiled for AVX2
// with fused multiply-adds (two points per register), chosen at run time
// on processors that have both. Their results agree with the portable
// kernels within rounding.
#include "engine.hpp"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(DSP_TRANSFORMS_SCALAR_ONLY)

#include <cstdint>
#include <immintrin.h>

// Everything below up to the pop is compiled for AVX2 and FMA (under GCC
// and clang) and has internal linkage (kernels.hpp, cx.hpp), except the
// entry points, which are only called once haveAvx2() said yes.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif
#define DSP_TRANSFORMS_AVX2_UNIT 1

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
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace dsp {
namespace fft {

bool haveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return have;
}

} // namespace fft
} // namespace dsp

#else

namespace dsp {
namespace fft {

void pow2Avx2(double *, const Pow2Plan &, bool, double) {}
void mixedAvx2(const MixedPlan &, double *, double *, bool, double) {}
void realPassAvx2(const double *, double *, int32_t, const double *, bool) {}
bool haveAvx2() { return false; }

} // namespace fft
} // namespace dsp

#endif
