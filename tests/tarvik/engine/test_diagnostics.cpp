// The diagnostic exports that need no sequencer domain.
#include "engine/dsp_vector.hpp"
#include "engine/fft_directive.hpp"
#include "tarvik.h"
#include "tarvik_testing.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using tarviktest::CountingHeap;

namespace {

TEST(Diagnostics, MiscParametersReachTheLiveDirectiveOnly) {
    EXPECT_EQ(directiveMiscDiagParm(3, 1.0), 3); // no directive: nothing happens
    tarvik::FFTDirective d(0);
    EXPECT_EQ(directiveMiscDiagParm(7, 1.0), 7);
    EXPECT_EQ(d.miscDiagParm(7), 1.0);
    EXPECT_EQ(directiveMiscDiagParm(16, 2.5), 16);
    EXPECT_EQ(d.miscDiagParm(16), 2.5);
    EXPECT_EQ(directiveMiscDiagParm(17, 1.0), 17);
    EXPECT_EQ(directiveMiscDiagParm(-1, 1.0), -1);
    EXPECT_EQ(directiveMiscDiagParm(INT_MIN, 1.0), INT_MIN);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(d.miscDiagParm(i), i == 7 ? 1.0 : -1.0) << i;
    EXPECT_EQ(d.miscDiagParm(3), -1.0);
}

TEST(Diagnostics, AllocatedKilobytesFollowTheVectors) {
    const int before = dumpDspVectorAllocInfo();
    const double exact = tarvik::vectorRegistry().allocatedKilobytes();
    EXPECT_EQ(before, int(std::floor(exact + 0.5)));
    {
        tarvik::DspVector v(64 * 1024, true); // 1024 kilobytes
        EXPECT_EQ(dumpDspVectorAllocInfo(), int(std::floor(exact + 1024.0 + 0.5)));
        tarvik::DspVector w(100, false); // 0.78 kilobytes
        EXPECT_EQ(dumpDspVectorAllocInfo(), int(std::floor(exact + 1024.78125 + 0.5)));
    }
    EXPECT_EQ(dumpDspVectorAllocInfo(), before);
}

TEST(Diagnostics, MemoryProbeWithPlentyOfMemory) {
    int k = -1;
    // Doubling to 65536 doubles, refinement in steps of 6553 to 131066
    // doubles: 1024 kilobytes; then all 2048 blocks of 4 kilobytes.
    EXPECT_EQ(testApproxKbytesAvailable(1024, &k), 1024 + 8192);
    EXPECT_EQ(k, 1024);
}

TEST(Diagnostics, MemoryProbeMeasuresFailuresAndReleasesEverything) {
    tarvik::vectorRegistry().takeFailureCount();
    tarvik::vectorRegistry().countFailure(3); // an earlier failure stays counted
    int k = -1;
    {
        // Five buffers: 1024 .. 16384 doubles; 32768 fails; the refinement's
        // first try fails; the largest buffer cannot be had again.
        CountingHeap heap(5);
        EXPECT_EQ(testApproxKbytesAvailable(INT_MAX, &k), 128);
        EXPECT_EQ(k, 128);
        EXPECT_EQ(heap.released(), heap.obtained());
    }
    {
        // 200 kilobytes = 25600 doubles: doubling to 16384, three refinement
        // steps of 921 (19147 doubles = 149.6 kilobytes), the fourth fails;
        // the largest buffer cannot be had again: no blocks.
        CountingHeap heap(8);
        EXPECT_EQ(testApproxKbytesAvailable(200, &k), 150);
        EXPECT_EQ(k, 150);
        EXPECT_EQ(heap.released(), heap.obtained());
    }
    {
        CountingHeap heap;
        EXPECT_EQ(testApproxKbytesAvailable(8, &k), 8 + 8192); // no doubling: refined between 0 and 1024
        EXPECT_EQ(k, 8);
        EXPECT_EQ(testApproxKbytesAvailable(0, &k), 0);
        EXPECT_EQ(k, 0);
        EXPECT_EQ(testApproxKbytesAvailable(-5, &k), 0);
        const int obtained = heap.obtained();
        EXPECT_EQ(testApproxKbytesAvailable(100, nullptr), 0);
        EXPECT_EQ(heap.obtained(), obtained); // refused: nothing probed
        EXPECT_EQ(heap.released(), heap.obtained());
    }
    EXPECT_EQ(tarvik::vectorRegistry().takeFailureCount(), 3);
}

} // namespace
