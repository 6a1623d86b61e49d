// The power-of-two and mixed-radix stages compiled for AVX2 (two points
// per register),
// chosen at run time on processors that have it; the leaves stay one
// point per register. Same operations per value as the portable kernels,
// so the results are identical.
#include "engine.hpp"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(DSP_TRANSFORMS_SCALAR_ONLY)

#include <cstdint>
#include <immintrin.h>

// Everything below up to the pop is compiled for AVX2 (under GCC and clang)
// and has internal linkage (kernels.hpp, cx.hpp), except the entry points,
// which are only called once haveAvx2() said yes.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#define DSP_TRANSFORMS_AVX2_UNIT 1

#include "kernels.hpp"
#include "mixed_kernels.hpp"

namespace dsp {
namespace fft {

namespace {
struct PairedLeaves {
    static constexpr bool kPairs = true;
    using V = CxPair;
    using IO = BlockPairIO;
};
} // namespace

void difTransformAvx2(double *x, int logN, bool inverse, const double *const *tables) {
    difTransform<CxPair, CxSse2, PairedLeaves>(x, logN, inverse, tables);
}

void mixedStagesAvx2(double *x, double *y, int32_t n, int stages, const int *radix, const int64_t *offset,
                     const double *table, bool inverse, double scale) {
    runMixed<CxPair, CxSse2>(x, y, n, stages, radix, offset, table, inverse, scale);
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
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

} // namespace fft
} // namespace dsp

#else

namespace dsp {
namespace fft {

void difTransformAvx2(double *, int, bool, const double *const *) {}
void mixedStagesAvx2(double *, double *, int32_t, int, const int *, const int64_t *, const double *, bool, double) {}
bool haveAvx2() { return false; }

} // namespace fft
} // namespace dsp

#endif
