// The direct FIR kernels give the same bits with every lane type: the
// plain C++ lanes, the build's own (SSE2 on x86-64), the AVX2 build where
// the processor runs it, and the entry points that choose among them.
// The block, lane and single-output paths of each kernel are reached by
// the counts of the table.
#include "filters/kernels.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using dsp::filt::KernelSet;

enum Kind { kRealTaps, kComplexTaps, kPaired };

// taps: J for the tap kernels, the half length a for the paired one;
// count: output doubles (real taps, paired) or points (complex taps);
// option: accumulate (tap kernels) or odd length (paired).
struct Case {
    Kind kind;
    int taps, count, w;
    bool option;
    int step;
    bool anti;
};

const Case kCases[] = {
    {kRealTaps, 1, 1, 1, false, 1, false},   {kRealTaps, 7, 75, 1, true, 1, false},
    {kRealTaps, 5, 38, 2, false, 1, false},  {kRealTaps, 16, 131, 2, true, 1, false},
    {kComplexTaps, 1, 1, 1, false, 1, false}, {kComplexTaps, 6, 35, 1, true, 1, false},
    {kComplexTaps, 3, 19, 2, false, 1, false}, {kComplexTaps, 9, 50, 2, true, 1, false},
    {kPaired, 4, 70, 1, false, 1, false},    {kPaired, 5, 69, 1, true, 1, true},
    {kPaired, 3, 41, 1, true, 2, false},     {kPaired, 6, 66, 2, false, 2, true},
    {kPaired, 2, 74, 2, true, 1, false},     {kPaired, 1, 3, 1, true, 2, true},
};

std::vector<double> noise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> v(n);
    for (double &d : v) d = u(rng);
    return v;
}

// The output of one case through a kernel table, or through the entry
// points (set null), from the same inputs and starting output.
std::vector<double> run(const KernelSet *set, const Case &c) {
    const size_t span = size_t(4 * (c.count + 2 * c.taps) + 64);
    const std::vector<double> x = noise(span, 1);
    const std::vector<double> h = noise(size_t(2 * c.taps + 2), 2);
    std::vector<double> y = noise(size_t(2 * c.count), 3);
    // The tap kernels read their weights backwards from the last.
    const double *hLast = h.data() + (c.kind == kComplexTaps ? 2 * (c.taps - 1) : c.taps - 1);
    switch (c.kind) {
    case kRealTaps:
        if (set)
            set->realTaps(x.data(), hLast, c.taps, y.data(), c.count, c.w, c.option);
        else
            dsp::filt::realTapsKernel(x.data(), hLast, c.taps, y.data(), c.count, c.w, c.option);
        break;
    case kComplexTaps:
        if (set)
            (c.w == 1 ? set->complexTapsReal : set->complexTapsComplex)(x.data(), hLast, c.taps, y.data(), c.count,
                                                                        c.option);
        else
            dsp::filt::complexTapsKernel(x.data(), hLast, c.taps, y.data(), c.count, c.w, c.option);
        break;
    case kPaired:
        if (set)
            set->paired[c.anti][c.step - 1](x.data(), h.data(), c.taps, c.option, y.data(), c.count, c.w);
        else
            dsp::filt::pairedKernel(x.data(), h.data(), c.taps, c.option, c.anti, c.step, y.data(), c.count, c.w);
        break;
    }
    return y;
}

bool processorRunsAvx2() {
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

TEST(FiltersKernels, EveryLaneTypeGivesTheSameBits) {
    const KernelSet plain = dsp::filt::kernelSet<dsp::simd::PairScalar>();
    const KernelSet build = dsp::filt::kernelSet<dsp::simd::Pair>();
    const bool avx2 = processorRunsAvx2();
    for (const Case &c : kCases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " taps " << c.taps << " count " << c.count << " w "
                                        << c.w << " option " << c.option << " step " << c.step << " anti " << c.anti);
        const std::vector<double> want = run(&plain, c);
        const size_t bytes = want.size() * sizeof(double);
        EXPECT_EQ(std::memcmp(run(&build, c).data(), want.data(), bytes), 0) << "build's lanes";
        EXPECT_EQ(std::memcmp(run(nullptr, c).data(), want.data(), bytes), 0) << "entry points";
        if (avx2) {
            EXPECT_EQ(std::memcmp(run(&dsp::filt::avx2Kernels(), c).data(), want.data(), bytes), 0) << "AVX2";
        }
    }
}

} // namespace
