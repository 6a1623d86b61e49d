// The signal definition built from the export's arguments, and SignalVec's
// generation of each kind, its sizes and bursts at the extremes.
#include "engine/vector_store.hpp"
#include "signals/signal_vec.hpp"
#include "signals/sim_signal.hpp"
#include "tarvik_testing.hpp"

#include <support/random15.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

using tarvik::SignalDefinition;
using tarvik::SignalVec;

namespace {

// Frequencies are held in thousandths of the sample rate, so every row expects a rate of 1000 and
// 7.3 MHz at 20 MHz would become 365. Rows at or beyond half the rate turn into noise, whose count
// is twice the requested one whether or not the output is complex, and whose burst is dropped to
// 0.
TEST(SignalDefinition, FromTheExportArguments) {
    struct Case {
        double frequency, sampleRate;
        bool complex;
        int count, burst;
        SignalDefinition want; // kind, count, rate, frequency, noise, jitter, reserved, symbolRate, burst
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The noise figure follows both rate and burst: 10 at 1 MHz without a burst, 35 with one, 40
    // at 2.5 MHz. In the fourth row 1 kHz at 2.5 MHz is 0.4 thousandths and truncates to 0, and
    // the NaN row stays a tone, at frequency 0.
    const Case cases[] = {
        {250e3, 1e6, false, 8, 0, {1, 8, 1000, 250, 10, 10, 0, 0.0, 0}},
        {1.0005e3, 1e6, true, 9, 0, {4, 9, 1000, 1, 10, 10, 0, 0.0, 0}},
        {-123.45e3, 1e6, false, 5, 0, {1, 5, 1000, -123, 10, 10, 0, 0.0, 0}}, // toward zero
        {1e3, 2.5e6, true, 100, 100, {4, 100, 1000, 0, 40, 40, 0, 0.0, 100}},
        {1e3, 1e6, false, 100, 1, {1, 100, 1000, 1, 35, 35, 0, 0.0, 1}},
        {500e3, 1e6, false, 5, 7, {0, 10, 1000, 0, 35, 1, 0, 0.0, 0}},      // half the rate: noise
        {-3e6, 1e6, true, 6, 0, {0, 12, 1000, 0, 10, 1, 0, 0.0, 0}},
        {1e3, 1e6, true, INT_MAX, 0, {4, INT_MAX, 1000, 1, 10, 10, 0, 0.0, 0}},
        {900e3, 1e6, true, INT_MAX / 2 + 1, 0, {0, INT_MAX, 1000, 0, 10, 1, 0, 0.0, 0}}, // 2 x count saturated
        {nan, 1e6, false, 4, 0, {1, 4, 1000, 0, 10, 10, 0, 0.0, 0}},
    };
    for (const Case &c : cases) {
        const SignalDefinition d = tarvik::simulatedSignalDefinition(c.frequency, c.sampleRate, c.complex, c.count, c.burst);
        EXPECT_EQ(d.kind, c.want.kind) << c.frequency << " " << c.count;
        EXPECT_EQ(d.count, c.want.count) << c.frequency << " " << c.count;
        EXPECT_EQ(d.rate, 1000);
        EXPECT_EQ(d.frequency, c.want.frequency) << c.frequency;
        EXPECT_EQ(d.noise, c.want.noise) << c.sampleRate << " " << c.burst;
        EXPECT_EQ(d.jitter, c.want.jitter) << c.frequency;
        EXPECT_EQ(d.burst, c.want.burst);
        EXPECT_EQ(d.symbolRate, 0.0);
        EXPECT_STREQ(d.name, "defSignalDat");
    }
}

// The constructor argument does not set the length: 10 goes in, yet 64 points come out of the
// default definition. Seeding has to come first because the samples are already drawn during
// construction.
TEST(SignalVecGeneration, DefaultDefinitionAtConstruction) {
    support::seedRand15(3u);
    SignalVec v(10);
    EXPECT_EQ(v.points(), 64);
    EXPECT_FALSE(v.isComplex());
    EXPECT_DOUBLE_EQ(v.xStep(), 1e-3);
    EXPECT_EQ(v.definition().frequency, 250);
    // A quarter-rate sine of amplitude 1 with noise of +-1e-4.
    const double *x = v.data();
    // At 250 of 1000 two samples are half a period apart, so the sign flips. The two noise terms
    // can add up to 2e-4, and the rest of the 3e-4 is left for jitter.
    for (int i = 0; i + 2 < 64; ++i) EXPECT_NEAR(x[i + 2], -x[i], 3e-4) << i;
    for (int i = 0; i < 64; ++i) EXPECT_LE(std::fabs(x[i]), 1.0 + 1.1e-4);
}

TEST(SignalVecGeneration, KindsAndSizes) {
    SignalVec v;
    SignalDefinition d;
    d.kind = tarvik::kSignalNoise;
    d.count = 30;
    d.noise = 50; // +-50e-4
    v.setDefinition(d, 1);
    EXPECT_EQ(v.points(), 30);
    EXPECT_FALSE(v.isComplex());
    // Noise is counted in steps of 1e-4 to either side of zero, so 50 allows values up to 0.005.
    for (int i = 0; i < 30; ++i) EXPECT_LE(std::fabs(v.data()[i]), 50e-4);
    d.kind = 7; // unknown kinds give noise too
    v.setDefinition(d, 0);
    EXPECT_EQ(v.points(), 30);
    for (int i = 0; i < 30; ++i) EXPECT_LE(std::fabs(v.data()[i]), 50e-4);
    d.kind = tarvik::kSignalComplexTone;
    d.count = 12;
    d.rate = 400;
    d.frequency = 100; // a quarter of the rate: z[i+1] = j z[i]
    v.setDefinition(d, 0);
    EXPECT_EQ(v.points(), 12);
    EXPECT_TRUE(v.isComplex());
    EXPECT_DOUBLE_EQ(v.xStep(), 1.0 / 400);
    const std::vector<std::complex<double>> z = tarviktest::pairs(v);
    // The definition still carries noise 50 from above. With up to 0.005 in each component, two
    // samples can differ by about 0.014 from noise alone, so the 0.03 leaves the remainder for
    // jitter.
    for (int i = 0; i + 1 < 12; ++i) EXPECT_NEAR(std::abs(z[i + 1] - std::complex<double>(0, 1) * z[i]), 0.0, 0.03) << i;
    // A negative count must end as an empty vector, also when the vector held samples before.
    d.count = -5;
    v.setDefinition(d, 0);
    EXPECT_EQ(v.points(), 0);
}

TEST(SignalVecGeneration, BurstExtremes) {
    SignalVec v;
    SignalDefinition d;
    d.kind = tarvik::kSignalComplexTone;
    d.count = 40;
    // Noise of 1e-4 keeps the off samples far below the 0.5 threshold and the on samples close to
    // 1, so the threshold separates them reliably.
    d.noise = 1;
    // b = 1: the first run is 1 or 2 samples on, then on and off alternate.
    d.burst = 1;
    // The length of the first run depends on the random sequence, hence several seeds.
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        support::seedRand15(seed);
        v.setDefinition(d, 0);
        const std::vector<std::complex<double>> z = tarviktest::pairs(v);
        int first = 0;
        while (first < 40 && std::abs(z[first]) > 0.5) ++first;
        EXPECT_GE(first, 1);
        EXPECT_LE(first, 2);
        // Sample first is the first one off, so odd distances from it are on again. With first =
        // 2, samples 2 and 4 are off, 3 and 5 on.
        for (int i = first; i < 40; ++i) EXPECT_EQ(std::abs(z[i]) > 0.5, (i - first) % 2 == 1) << seed << " " << i;
    }
    // The longest burst: on for the whole vector, no overflow of the run ends.
    d.burst = INT_MAX;
    // A first run may be one longer than the burst, and INT_MAX + 1 does not fit an int.
    v.setDefinition(d, 0);
    for (const std::complex<double> &s : tarviktest::pairs(v)) EXPECT_GT(std::abs(s), 0.5);
}

TEST(SignalVecGeneration, FailedGrowthLeavesAnEmptyVector) {
    SignalVec v;
    SignalDefinition d;
    d.count = 1000;
    // The heap limit starts after v is constructed, so the refused request is the one made by
    // setDefinition.
    tarviktest::CountingHeap heap(0);
    v.setDefinition(d, 0);
    EXPECT_EQ(v.points(), 0);
    EXPECT_EQ(v.data(), nullptr);
    // Lifting the limit shows that the failure is not sticky: the same vector can grow again.
    heap.allow(-1);
    d.count = 20;
    v.setDefinition(d, 0);
    EXPECT_EQ(v.points(), 20);
}

} // namespace
