// Shared by the plan tests: the start-up settings, a fixture with the
// default record-length bound, and the contract every plan keeps whatever
// the settings (a bounded record, a valid FFT length, odd kept bins, no
// NaN, and steps that cover every trace point inside their kept bins).
#pragma once

#include "engine/fft_directive.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace plantest {

inline tarvik::SequencerSettings startup() {
    tarvik::SequencerSettings s;
    s.storeStartupValues();
    return s;
}

class PlanFixture : public ::testing::Test {
protected:
    void SetUp() override { tarvik::setRecordLengthBound(0); }
    void TearDown() override { tarvik::setRecordLengthBound(0); }
};

inline void expectSanePlan(const tarvik::FFTDirective &d, const std::string &what) {
    SCOPED_TRACE(what);
    const double doubles[] = {d.span(), d.rbw(), d.bucketSpacing(), d.totalWidth(), d.stepWidth(),
                              d.binWidth(), d.firstOffset(), d.rbwFactor(), d.recordTime(), d.windowParam(),
                              d.keptWidth(), d.usableWidth(), d.sampleRate()};
    for (double x : doubles) ASSERT_TRUE(std::isfinite(x));
    const int bound = tarvik::recordLengthBound() > 0 ? tarvik::recordLengthBound() : tarvik::kDefaultRecordBound;
    EXPECT_GE(d.recordLength(), 5);
    EXPECT_LE(d.recordLength(), bound);
    const int64_t fft = d.fftLength();
    EXPECT_GE(fft, 32);
    EXPECT_EQ(fft & (fft - 1), 0);
    EXPECT_GE(fft, d.recordLength());
    EXPECT_LE(fft * 16, int64_t(1) << 31); // a complex FFT buffer within 2^31 bytes
    EXPECT_EQ(d.keptBins() % 2, 1);
    EXPECT_LE(d.keptBins(), d.maxKeptBins());
    EXPECT_LE(d.maxKeptBins(), fft - 1);
    EXPECT_GE(d.tracePoints(), 10);
    EXPECT_GE(d.framesAveraged(), 1);
    EXPECT_LE(d.framesAveraged(), tarvik::kMaxFrames);
    EXPECT_LE(d.framesPerStep(), tarvik::kMaxFrames);
    EXPECT_GE(d.averageType(), 0);
    EXPECT_LE(d.averageType(), 2);
    ASSERT_GE(d.stepCount(), 1);
    ASSERT_GT(d.stepWidth(), 0.0);
    // The usable part of a step lies inside its kept bins.
    EXPECT_LE(d.stepWidth(), d.keptWidth() * (1 + 1e-12));
    // Every trace point lies in some step (steps are contiguous, so the
    // nearest step centre decides).
    const int n = d.stepCount();
    const double half = d.stepWidth() / 2;
    for (int j = 0; j < d.tracePoints(); ++j) {
        const double x = -d.span() / 2 + j * d.bucketSpacing();
        double i = std::round((x - d.firstOffset()) / d.stepWidth());
        i = std::fmin(std::fmax(i, 0.0), double(n - 1));
        const double centre = d.firstOffset() + i * d.stepWidth();
        ASSERT_LE(std::fabs(x - centre), half + 1e-9 * (std::fabs(x) + d.stepWidth())) << "trace point " << j;
    }
}

} // namespace plantest
