// The instruction sets the vectorised kernels (filters, transforms) are
// built for, and how a unit selects AVX2 code.
//
// DSP_SIMD_HAVE_SSE2: the lane types keep their values in SSE2 registers
// (every x86-64 target); 0 on targets without double-precision SIMD (the
// 32-bit ARM VFP among them) or with DSP_SIMD_SCALAR_ONLY, where the plain
// C++ lane types run.
//
// DSP_SIMD_HAVE_AVX2_UNITS: the units built for AVX2 (kernels_avx2.cpp,
// engine_avx2.cpp) hold real AVX2 code, chosen at run time by
// simd::processorHasAvx2; elsewhere they hold stand-ins that are never
// chosen. x86-64 under GCC or clang, whose target regions compile a part
// of a unit for other instructions than the rest of the library.
//
// A unit for AVX2 opens the region before it includes the kernels and
// closes it after their instantiations:
//   DSP_SIMD_AVX2_BEGIN("avx2")      // or "avx2,fma"
//   #define DSP_SIMD_AVX2_UNIT 1     // the AVX2 lane types (Quad, CxPair, CxSingle)
//   ... kernels ...
//   DSP_SIMD_AVX2_END
// Every function defined in between is compiled for those instructions;
// the kernels have internal linkage, so no copy built for AVX2 is shared
// with the portable units. Without AVX2 units both macros expand to
// nothing and the code between them is built like the rest.
#pragma once

#if defined(__SSE2__) && !defined(DSP_SIMD_SCALAR_ONLY)
#include <emmintrin.h>
#define DSP_SIMD_HAVE_SSE2 1
#else
#define DSP_SIMD_HAVE_SSE2 0
#endif

#if defined(__x86_64__) && defined(__GNUC__) && DSP_SIMD_HAVE_SSE2
#define DSP_SIMD_HAVE_AVX2_UNITS 1
#include <immintrin.h>
#else
#define DSP_SIMD_HAVE_AVX2_UNITS 0
#endif

#if DSP_SIMD_HAVE_AVX2_UNITS
#define DSP_SIMD_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define DSP_SIMD_AVX2_BEGIN(features)                                                                                  \
    DSP_SIMD_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define DSP_SIMD_AVX2_END DSP_SIMD_PRAGMA(clang attribute pop)
#else
#define DSP_SIMD_AVX2_BEGIN(features) DSP_SIMD_PRAGMA(GCC push_options) DSP_SIMD_PRAGMA(GCC target(features))
#define DSP_SIMD_AVX2_END DSP_SIMD_PRAGMA(GCC pop_options)
#endif
#else
#define DSP_SIMD_AVX2_BEGIN(features)
#define DSP_SIMD_AVX2_END
#endif

namespace dsp {
namespace simd {
namespace {

// Whether the processor runs AVX2 (and, with fma, also the fused
// multiply-adds): what a unit built for them needs. Callers keep the
// answer in a static.
#if DSP_SIMD_HAVE_AVX2_UNITS
inline bool processorHasAvx2(bool fma) {
    return __builtin_cpu_supports("avx2") && (!fma || __builtin_cpu_supports("fma"));
}
#else
constexpr bool processorHasAvx2(bool) { return false; }
#endif

} // namespace
} // namespace simd
} // namespace dsp
