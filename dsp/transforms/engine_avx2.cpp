// The power-of-two stages compiled for AVX2 (two points per register),
// chosen at run time on processors that have it; the leaves stay one
// point per register. Same operations per value as the portable kernels,
// so the results are identical.
#include "engine.hpp"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(DSP_TRANSFORMS_SCALAR_ONLY)

#include <cstdint>
#include <immintrin.h>

// Everything below up to pop_options is compiled for AVX2 and has internal
// linkage (kernels.hpp, cx.hpp), except the one entry point, which is only
// called once haveAvx2() said yes.
#pragma GCC push_options
#pragma GCC target("avx2")
#define DSP_TRANSFORMS_AVX2_UNIT 1

#include "kernels.hpp"

namespace dsp {
namespace fft {

void difTransformAvx2(double *x, int logN, bool inverse, const double *const *tables) {
    difTransform<CxPair, CxSse2>(x, logN, inverse, tables);
}

} // namespace fft
} // namespace dsp
#pragma GCC pop_options

namespace dsp {
namespace fft {

bool haveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

} // namespace fft
} // namespace dsp

#else

namespace dsp {
namespace fft {

void difTransformAvx2(double *, int, bool, const double *const *) {}
bool haveAvx2() { return false; }

} // namespace fft
} // namespace dsp

#endif
