// The FIR kernels (kernels.hpp) compiled for AVX2 over Quad, chosen at run
// time on processors that have it. No fused multiply-add: the results are
// those of the portable kernels bit for bit.
#include "filters/filters.hpp"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(DSP_SIMD_SCALAR_ONLY)

// Everything below up to the pop is compiled for AVX2 (under GCC and clang)
// and has internal linkage (kernels.hpp, simd.hpp), except the entry
// points.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#define DSP_SIMD_AVX2_UNIT 1

#include "filters/kernels.hpp"

namespace dsp {
namespace filt {

const KernelSet &avx2Kernels() {
    static const KernelSet set = kernelSet<simd::Quad>();
    return set;
}

} // namespace filt
} // namespace dsp
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace dsp {
namespace filt {

bool haveAvx2Kernels() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

} // namespace filt
} // namespace dsp

#else

#include "filters/kernels.hpp"

namespace dsp {
namespace filt {

// Never chosen here; the portable kernels keep the table valid.
const KernelSet &avx2Kernels() {
    static const KernelSet set = kernelSet<simd::Pair>();
    return set;
}
bool haveAvx2Kernels() { return false; }

} // namespace filt
} // namespace dsp

#endif
