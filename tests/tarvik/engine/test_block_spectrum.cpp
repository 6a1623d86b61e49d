// The block spectrum in one pass against the step-by-step path through the
// plan's window, padding, half swaps, selection, power and dB.
#include "engine/block_spectrum.hpp"
#include "engine/fft_directive.hpp"
#include "tarvik_testing.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using tarvik::BlockSpectrum;
using tarvik::DspVector;
using tarvik::FFTDirective;
using tarvik::SequencerSettings;
using tarviktest::CountingHeap;
using tarviktest::values;

namespace {

constexpr double kTwoPi = 6.283185307179586;

SequencerSettings plan(double rbw) {
    SequencerSettings s;
    s.storeStartupValues();
    s.rbw = rbw;
    return s;
}

// n samples of noise plus a tone at cyclesPerSample, as a chunk holds them.
void makeBlock(DspVector &v, int n, bool complex, double cyclesPerSample, double sampleRate, unsigned seed,
               double noise = 0.01) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> g(0.0, noise);
    v.resize(n, complex);
    for (int k = 0; k < n; ++k) {
        const double ph = kTwoPi * cyclesPerSample * k;
        if (complex) {
            v.data()[2 * k] = std::cos(ph) + g(rng);
            v.data()[2 * k + 1] = std::sin(ph) + g(rng);
        } else {
            v.data()[k] = 0.3 + std::cos(ph) + g(rng);
        }
    }
    v.setAxis(0, 0.0, 1.0 / sampleRate);
    v.setUnit(tarvik::kUnitNotSet, 0.0, 1.0);
}

// The block processed operation by operation on a copy.
void stepByStep(FFTDirective &d, DspVector &samples, bool mirrored, bool linear, DspVector &out) {
    DspVector s(samples, false);
    const bool complex = s.isComplex();
    if (complex && mirrored) s.conjugate();
    if (!complex && s.points() < 100) s.subtractScalar(s.mean());
    d.applyWindow(s);
    d.padAndTransform(s);
    if (complex) s.swapHalves();
    const int b = d.keptBins(), length = d.fftLength();
    const int centre = complex ? length / 2 : (mirrored ? 3 * length / 4 : length / 4);
    s.select(-(b / 2) + centre, b);
    out.assign(s);
    out.power();
    out.divideByScalar(out.meta().scale);
    if (!linear) out.toDb(10.0, 10.0, 0.0, 1e-17);
    out.meta().xOrigin = -double(b / 2) * out.xStep();
}

TEST(BlockSpectrum, OnePassMatchesTheStepByStepPath) {
    struct Case {
        double rbw;
        bool complex, mirrored, linear;
    } cases[] = {{50000.0, true, false, false}, {50000.0, true, true, false}, {50000.0, true, false, true},
                 {1000.0, true, true, false},   {1000.0, false, false, false}, {1000.0, false, true, true},
                 {0.0, false, false, false} /* 64 samples: the mean goes */, {0.0, false, true, false}};
    for (const Case &c : cases) {
        FFTDirective d(1 << 16);
        d.configure(plan(50000.0));
        // rbw 0: the RBW that gives a record of 64 samples.
        const double bw3 = d.rbwFactor() * d.rbw();
        d.configure(plan(c.rbw > 0.0 ? c.rbw : 2500000.0 * bw3 / 64.0));
        const int n = d.recordLength();
        if (c.rbw == 0.0) {
            ASSERT_EQ(n, 64);
        }
        DspVector samples, expect, got;
        makeBlock(samples, n, c.complex, 0.0123, d.sampleRate(), 5);
        stepByStep(d, samples, c.mirrored, c.linear, expect);
        BlockSpectrum spectrum;
        spectrum.size(d);
        spectrum.compute(d, samples, c.mirrored, c.linear, 0.0, 1e-17, got);
        ASSERT_EQ(got.points(), d.keptBins());
        ASSERT_EQ(got.points(), expect.points());
        EXPECT_EQ(got.meta().unitCode, c.linear ? tarvik::kUnitLinearPower : tarvik::kUnitDb);
        EXPECT_EQ(got.meta().scale, 1.0);
        EXPECT_DOUBLE_EQ(got.xStep(), d.sampleRate() / d.fftLength());
        EXPECT_DOUBLE_EQ(got.xAt(got.points() / 2), 0.0);
        // Linear power: rounding relative to the tone's power (the real
        // block goes through another transform form than the one pass).
        double peak = 0.0;
        for (double e : values(expect)) peak = std::max(peak, e);
        for (int j = 0; j < got.points(); ++j) {
            const double e = expect.data()[j], v = got.data()[j];
            EXPECT_NEAR(v, e, c.linear ? 1e-12 * peak : 1e-9) << j;
        }
    }
}

TEST(BlockSpectrum, SamplesStayAsTheyWere) {
    FFTDirective d(1 << 12);
    d.configure(plan(50000.0));
    DspVector samples, out;
    makeBlock(samples, d.recordLength(), true, 0.1, d.sampleRate(), 1);
    const std::vector<double> before = values(samples);
    BlockSpectrum spectrum;
    spectrum.compute(d, samples, true, false, 0.0, 1e-17, out);
    EXPECT_EQ(values(samples), before);
}

// A window that could not be built leaves the block unwindowed and the
// levels calibrated: a tone on an FFT bin shows its amplitude.
TEST(BlockSpectrum, EmptyWindowGivesCalibratedUnwindowedBins) {
    FFTDirective d(0); // no window room reserved: it is built on first use
    d.configure(plan(50000.0));
    const int length = d.fftLength(), n = d.recordLength();
    DspVector samples, out;
    makeBlock(samples, n, true, 5.0 / length, d.sampleRate(), 2, 0.0);
    samples.scale(0.5);
    BlockSpectrum spectrum;
    spectrum.size(d);
    out.reserve(d.keptBins(), false, false);
    {
        CountingHeap heap(0);
        spectrum.compute(d, samples, false, false, 0.0, 1e-17, out);
        ASSERT_GT(heap.failed(), 0);
    }
    ASSERT_EQ(d.windowRequest().window->points(), 0);
    ASSERT_EQ(out.points(), d.keptBins());
    const int toneBin = out.points() / 2 + 5;
    EXPECT_NEAR(out.data()[toneBin], 20 * std::log10(0.5), 1e-9);
    for (double v : values(out)) EXPECT_TRUE(std::isfinite(v));
}

// Power that overflows comes out as the largest finite level, a NaN
// sample as the floor: no infinity or NaN reaches the bins.
TEST(BlockSpectrum, NonFiniteLevelsAreBoundedByTheFloorAndTheLargestDouble) {
    FFTDirective d(1 << 12);
    d.configure(plan(50000.0));
    DspVector samples, out;
    makeBlock(samples, d.recordLength(), true, 0.1, d.sampleRate(), 3, 0.0);
    samples.scale(1e200);
    BlockSpectrum spectrum;
    spectrum.compute(d, samples, false, false, 0.0, 1e-17, out);
    const double top = 10 * std::log10(DBL_MAX);
    for (double v : values(out)) {
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_LE(v, top + 1e-9);
    }
    samples.fill(std::nan(""));
    spectrum.compute(d, samples, false, false, 0.0, 1e-17, out);
    for (double v : values(out)) EXPECT_NEAR(v, -170.0, 1e-9);
}

// A real block shorter than 100 samples loses its mean before the window:
// a constant block of 64 samples leaves nothing but the floor, one of 128
// keeps its DC leakage.
TEST(BlockSpectrum, ShortRealBlocksLoseTheirMean) {
    FFTDirective d(1 << 12);
    d.configure(plan(50000.0));
    const double bw3 = d.rbwFactor() * d.rbw();
    for (const int n : {64, 128}) {
        d.configure(plan(2500000.0 * bw3 / n));
        ASSERT_EQ(d.recordLength(), n);
        DspVector samples(n, false), out;
        samples.fill(1.0);
        samples.setAxis(0, 0.0, 1.0 / d.sampleRate());
        BlockSpectrum spectrum;
        spectrum.compute(d, samples, false, false, 0.0, 1e-17, out);
        double top = -1e300;
        for (double v : values(out)) top = std::max(top, v);
        if (n == 64) EXPECT_NEAR(top, -170.0, 1e-9);
        else EXPECT_GT(top, -160.0);
    }
}

} // namespace
