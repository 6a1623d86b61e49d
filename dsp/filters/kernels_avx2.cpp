// The FIR kernels (kernels.hpp) compiled for AVX2 over Quad, chosen at run
// time on processors that have it. No fused multiply-add: the results are
// those of the portable kernels bit for bit.
#include "filters/filters.hpp"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(DSP_SIMD_SCALAR_ONLY)

// Everything below up to pop_options is compiled for AVX2 and has internal
// linkage (kernels.hpp, simd.hpp), except the entry points.
#pragma GCC push_options
#pragma GCC target("avx2")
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
#pragma GCC pop_options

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
