// Process-wide state: the debug level, the dsp cache keeping and the
// release of the registered state in slot order.
#include "engine/library_state.hpp"
#include "tarvik.h"

#include <gtest/gtest.h>

#include "libdsp.h"

#include <cstdlib>
#include <vector>

namespace {

class LibraryState : public ::testing::Test {
protected:
    void SetUp() override { tarvik::resetLibraryStateForTests(); }
    void TearDown() override { tarvik::resetLibraryStateForTests(); }
};

TEST_F(LibraryState, DebugLevelRequestedBeforeStartIsTakenOnce) {
    EXPECT_EQ(setDebugLevelSA(3), 3);
    EXPECT_EQ(tarvik::requestedDebugLevel(), 3);
    tarvik::initDebugOnce();
    EXPECT_EQ(tarvik::debugLevel(), 3);
    EXPECT_TRUE(tarvik::debugInitialised());
    // Later requests set both levels at once; initialisation does not run again.
    setDebugLevelSA(5);
    EXPECT_EQ(tarvik::debugLevel(), 5);
    tarvik::resetLibraryStateForTests();
    tarvik::initDebugOnce();
    tarvik::setDebugLevel(7);
    tarvik::initDebugOnce();
    EXPECT_EQ(tarvik::debugLevel(), 7);
}

// Counts the vectors the dsp library releases through its free hook.
int gDspFrees = 0;
int countingFree(dsp_object *v) {
    ++gDspFrees;
    std::free(v->data);
    return 0;
}

// The dsp window cache holds a vector after a window was built; it is freed
// only when no holder keeps the caches.
TEST_F(LibraryState, DspCachesAreFreedOnlyWhenNoHolderRemains) {
    dsp_free_hook previous = nullptr;
    dsp_lib_free(countingFree, &previous);
    auto buildWindow = [] {
        dsp_object w;
        dsp_init(&w);
        w.points = 64;
        dsp_alloc(&w);
        for (int i = 0; i < 64; ++i) w.data[i] = 1.0;
        dspi_window(&w, DSP_WINDOW_HANN, 0);
        dsp_destroy(&w);
    };
    buildWindow();
    tarvik::keepCaches();
    tarvik::keepCaches();
    tarvik::releaseCaches(); // a figure build ends; the domain still holds
    gDspFrees = 0;
    tarvik::freeCachesIfReleased();
    EXPECT_EQ(gDspFrees, 0);
    tarvik::releaseCaches();
    tarvik::releaseCaches(); // never below 0
    EXPECT_EQ(tarvik::cacheKeepCount(), 0);
    tarvik::freeCachesIfReleased();
    EXPECT_GT(gDspFrees, 0);
    tarvik::keepCaches();
    EXPECT_EQ(tarvik::cacheKeepCount(), 1);
    dsp_lib_free(previous, nullptr);
}

std::vector<int> gOrder;
void releaseDomain() { gOrder.push_back(1); }
void releaseSettings() { gOrder.push_back(0); }
void releaseFigures() { gOrder.push_back(5); }

TEST_F(LibraryState, ProcessStateIsReleasedInSlotOrder) {
    tarvik::registerProcessRelease(tarvik::ProcessSlot::WindowFigures, releaseFigures);
    tarvik::registerProcessRelease(tarvik::ProcessSlot::Domain, releaseDomain);
    tarvik::registerProcessRelease(tarvik::ProcessSlot::Settings, releaseSettings);
    tarvik::registerProcessRelease(tarvik::ProcessSlot::Domain, releaseDomain); // once only
    tarvik::releaseProcessState();
    EXPECT_EQ(gOrder, (std::vector<int>{0, 1, 5}));
}

} // namespace
