// The FIR kernels (kernels.hpp) compiled for AVX2 over Quad, chosen at run
// time on processors that have it. No fused multiply-add: the results are
// those of the portable kernels bit for bit.
#include "filters/filters.hpp"
#include "simd_target.hpp"

// Everything below up to the end of the region is compiled for AVX2 and
// has internal linkage (kernels.hpp, simd.hpp), except the entry point.
DSP_SIMD_AVX2_BEGIN("avx2")
#define DSP_SIMD_AVX2_UNIT 1

#include "filters/kernels.hpp"

namespace dsp {
namespace filt {

#if DSP_SIMD_HAVE_AVX2_UNITS
using Avx2Lane = simd::Quad;
#else
// Never chosen here; the portable kernels keep the table valid.
using Avx2Lane = simd::Pair;
#endif

const KernelSet &avx2Kernels() {
    static const KernelSet set = kernelSet<Avx2Lane>();
    return set;
}

} // namespace filt
} // namespace dsp
DSP_SIMD_AVX2_END
