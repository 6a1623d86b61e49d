// The direct convolution kernels of the FIR routines (kernels.hpp): the
// portable build over Pair, and the AVX2 build over Quad where this
// processor runs it (the same results bit for bit).
#include "filters/filters.hpp"
#include "filters/kernels.hpp"

namespace dsp {
namespace filt {
namespace {

const KernelSet kPortable = kernelSet<simd::Pair>();

const KernelSet &kernels() {
    static const KernelSet &best = simd::processorHasAvx2(false) ? avx2Kernels() : kPortable;
    return best;
}

} // namespace

void realTapsKernel(const double *x, const double *hLast, int64_t J, double *y, int64_t count, int w,
                    bool accumulate) {
    kernels().realTaps(x, hLast, Index(J), y, Index(count), w, accumulate);
}

void complexTapsKernel(const double *x, const double *hLast, int64_t J, double *y, int64_t count, int w,
                       bool accumulate) {
    if (w == 1)
        kernels().complexTapsReal(x, hLast, Index(J), y, Index(count), accumulate);
    else
        kernels().complexTapsComplex(x, hLast, Index(J), y, Index(count), accumulate);
}

void pairedKernel(const double *x, const double *h, int64_t a, bool odd, bool anti, int step, double *y,
                  int64_t count, int w) {
    kernels().paired[anti ? 1 : 0][step - 1](x, h, Index(a), odd, y, Index(count), w);
}

} // namespace filt
} // namespace dsp
