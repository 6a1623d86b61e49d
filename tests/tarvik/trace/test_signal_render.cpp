// Tones in a chunk: the search over the usable bins, the edge flags, the
// drawing into the buckets and the skirts, on a plan given by its values
// with the window-shape table computed in the test.
#include "trace/buck_interp.hpp"
#include "trace/conv_kernels.hpp"
#include "trace/signal_render.hpp"

#include "../signals/window_oracle.hpp"
#include "tarvik_testing.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using tarvik::ConvChunk;
using tarvik::TracePlan;

namespace {

// Two steps of 50 buckets, 221 bins per chunk: z = 1, 4 bins per bucket.
class RenderTest : public ::testing::Test {
protected:
    RenderTest() : interp(128) {
        windoworacle::shapeTable(table, 3.5);
        p.tracePoints = 100;
        p.stepCount = 2;
        p.bucketSpacing = 4000.0;
        p.binWidth = 1000.0;
        p.totalWidth = 100 * 4000.0;
        p.stepWidth = p.totalWidth / 2;
        p.detector = 0;
        p.rbw = 4000.0;
        p.fftLength = 512;
        p.recordLength = 512;
        p.keptBins = 221;
        p.shape = &table;
        apply();
    }
    void apply() {
        interp.setPlan(p);
        interp.resetSweep();
        factory.configure(table, double(p.fftLength) / p.recordLength);
    }
    // The first chunk, filled with a floor and converted.
    ConvChunk &convertedChunk(double floorDb = -100.0) {
        ConvChunk &c = interp.chunkFor(true);
        c.resetChunk();
        c.BinVec.resize(p.keptBins, false);
        c.BinVec.fill(floorDb);
        c.BinVec.setUnit(tarvik::kUnitDb, 0.0, 1.0);
        interp.convertChunk(c);
        return c;
    }
    void addRecord(ConvChunk &c, int peakBin, double offset, double level) {
        tarvik::Siglock &s = c.siglocks[c.siglockCount++];
        s.found = true;
        s.peakBin = peakBin;
        s.offset = offset;
        s.level = level;
        s.correction = 0.0;
        s.firstBin = peakBin - 2;
        s.lastBin = peakBin + 2;
    }
    double bucketOf(const ConvChunk &c, double bin) const {
        return (bin - c.centreBin()) * p.binWidth / p.bucketSpacing + c.stepCentre() - c.firstBucket;
    }

    tarvik::DspVector table;
    TracePlan p;
    tarvik::BuckInterp interp;
    tarvik::SiglockFactory factory;
};

} // namespace

TEST(Parabola, ThroughSymmetricAndAnyPoints) {
    // Points symmetric about 0 (u^2 = s^2) are an ordinary parabola.
    const double x1 = -0.5, y1 = 1.0, x2 = 0.5, y2 = 2.0, x3 = 2.0, y3 = 0.0;
    for (double x : {-1.0, 0.0, 0.25, 1.7}) {
        const double lagrange = y1 * (x - x2) * (x - x3) / ((x1 - x2) * (x1 - x3)) +
                                y2 * (x - x1) * (x - x3) / ((x2 - x1) * (x2 - x3)) +
                                y3 * (x - x1) * (x - x2) / ((x3 - x1) * (x3 - x2));
        EXPECT_NEAR(tarvik::parabolaThrough(x, x1, y1, x3, y3, x2, y2), lagrange, 1e-12) << x;
    }
    EXPECT_DOUBLE_EQ(tarvik::parabolaThrough(0.0, -1.0, 0.0, 1.0, 0.0, 0.5, 0.75), 1.0);
}

TEST_F(RenderTest, ToneBetweenBinsTakesItsBucketAndTheFlanksFollowTheParabola) {
    ConvChunk &c = convertedChunk();
    const int peak = c.centreBin() + 10;
    c.BinVec.data()[peak] = -21.0;
    c.BinVec.data()[peak + 1] = -21.0;
    addRecord(c, peak, 0.5, -20.0);
    tarvik::renderSiglocks(c, interp.toneMarks());
    const double xP = bucketOf(c, peak + 0.5);
    const int g = int(xP + 0.5);
    EXPECT_EQ(c.BuckVec.data()[g], -20.0);
    EXPECT_TRUE(interp.toneMarks().marked(c.firstBucket + g));
    // Below the tone each bucket shows the parabola at its upper edge.
    const double xL = bucketOf(c, std::floor(peak + 0.5 - 0.1)), xR = bucketOf(c, std::floor(peak + 0.5 + 1.1));
    for (int i = int(std::ceil(xL)); i <= int(std::floor(xP - 0.5)); ++i)
        EXPECT_NEAR(c.BuckVec.data()[i], tarvik::parabolaThrough(i + 0.5, xL, -21.0, xR, -21.0, xP, -20.0), 1e-12);
}

TEST_F(RenderTest, SecondToneInOneBucketComparesWithTheFirst) {
    ConvChunk &c = convertedChunk(-30.0);
    const int bin = c.centreBin() + 20;
    // The first tone wins over the detector value even when 0.5 dB lower.
    addRecord(c, bin, 0.0, -30.5);
    // The second, lower than the first, does not.
    addRecord(c, bin + 1, 0.0, -30.8);
    tarvik::renderSiglocks(c, interp.toneMarks());
    const int g = int(bucketOf(c, bin) + 0.5);
    ASSERT_EQ(int(bucketOf(c, bin + 1) + 0.5), g);
    EXPECT_EQ(c.BuckVec.data()[g], -30.5);
}

TEST_F(RenderTest, ToneBeyondTheChunkWaitsForTheNext) {
    p.detector = 4;
    p.rbw = 1000.0; // below 0.355 of the bucket spacing: even trace points
    apply();
    ConvChunk &c = convertedChunk();
    const int M = c.BuckVec.points();
    // A tone on the odd point 23 goes to 24.
    addRecord(c, int(c.centreBin() + (23 - c.stepCentre()) * 4), 0.0, -25.0);
    // A tone past the last bucket becomes pending.
    addRecord(c, int(c.centreBin() + (M + 1.2 - c.stepCentre()) * 4), 0.0, -26.0);
    tarvik::renderSiglocks(c, interp.toneMarks());
    EXPECT_EQ(c.BuckVec.data()[24], -25.0);
    EXPECT_NE(c.BuckVec.data()[23], -25.0);
    EXPECT_TRUE(interp.toneMarks().tonePending);
    EXPECT_EQ(interp.toneMarks().pendingToneLevel, -26.0);
    ConvChunk &next = convertedChunk();
    tarvik::renderSiglocks(next, interp.toneMarks());
    EXPECT_EQ(next.BuckVec.data()[0], -26.0);
    EXPECT_FALSE(interp.toneMarks().tonePending);
}

TEST_F(RenderTest, DrawingLoopsAreBoundedByTheBuckets) {
    for (int detector : {0, 1, 4}) {
        p.detector = detector;
        apply();
        ConvChunk &c = convertedChunk();
        addRecord(c, c.centreBin(), 1e12, -20.0);
        addRecord(c, c.centreBin(), -1e12, -20.0);
        const auto start = std::chrono::steady_clock::now();
        tarvik::renderSiglocks(c, interp.toneMarks());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        for (int i = 0; i < c.BuckVec.points(); ++i) EXPECT_TRUE(std::isfinite(c.BuckVec.data()[i]));
    }
}

TEST_F(RenderTest, SearchSkipsAToneBelowTheUsableBinsAndKeepsLaterOnes) {
    ConvChunk &c = convertedChunk();
    const windoworacle::PowerResponse response(windoworacle::kaiser(512, 3.5));
    const double lower = c.usableLowerBin();
    // Peak bin floor(lower), position just below lower, then a tone inside.
    const double first = std::floor(lower) - 0.3, second = lower + 30.2;
    tarvik::DspVector a, b;
    windoworacle::toneBins(a, p.keptBins, response, 1.0, first, -20.0, -100.0);
    windoworacle::toneBins(b, p.keptBins, response, 1.0, second, -30.0, -100.0);
    for (int j = 0; j < p.keptBins; ++j)
        c.BinVec.data()[j] = 10 * std::log10(std::pow(10.0, a.data()[j] / 10) + std::pow(10.0, b.data()[j] / 10));
    ASSERT_TRUE(tarvik::findSiglocks(c, factory));
    EXPECT_EQ(c.siglockCount, 1);
    EXPECT_NEAR(c.siglocks[0].position(), second, 0.02);
    EXPECT_FALSE(c.siglocks[1].found);
    // An incomplete shape table: no search.
    c.resetChunk();
    table.setPoints(200);
    apply();
    EXPECT_FALSE(tarvik::findSiglocks(c, factory));
    EXPECT_EQ(c.siglockCount, 0);
}

TEST_F(RenderTest, SkirtOfAToneNearTheUpperEdgeReachesTheNextChunk) {
    ConvChunk &source = convertedChunk();
    const double p0 = source.usableUpperBin() - 1.5;
    addRecord(source, int(std::floor(p0)), p0 - std::floor(p0), -10.0);
    tarvik::flagEdgeSiglocks(source);
    ASSERT_TRUE(source.upperEdgeTone);
    ConvChunk &target = convertedChunk();
    tarvik::spreadSkirt(target, true, source);
    // Each bucket from the boundary: L + the window's attenuation at the
    // distance of its lower edge from the tone (z = 1: bins are natural
    // bins), while above -60 dB.
    const windoworacle::PowerResponse shape(windoworacle::kaiser(256, 3.5));
    int drawn = 0;
    for (int i = 0; i < target.BuckVec.points(); ++i) {
        const double o = target.bucketLowerEdgeToBin(target.firstBucket + i);
        const double r = 1.5 + (o - target.usableLowerBin());
        const double entry = std::ceil((r + 1.0) * 64.0);
        const double v = 10 * std::log10(double(shape(entry / 64.0)));
        if (v <= -60.0 || entry > 256) break;
        EXPECT_NEAR(target.BuckVec.data()[i], -10.0 + v, 1e-9) << i;
        ++drawn;
    }
    EXPECT_GE(drawn, 1);
    EXPECT_EQ(target.BuckVec.data()[drawn], -100.0);
    // Downward from a lower-edge tone into the chunk before.
    ConvChunk &before = interp.slot(0);
    const double lastBefore = before.BuckVec.data()[before.BuckVec.points() - 1];
    addRecord(target, int(std::floor(target.usableLowerBin() + 1.0)), 0.2, -10.0);
    target.lowerEdgeTone = true;
    tarvik::spreadSkirt(before, false, target);
    EXPECT_GT(before.BuckVec.data()[before.BuckVec.points() - 1], lastBefore);
}

TEST_F(RenderTest, SkirtsNeedAnEdgeToneARecordAndTwoBucketsPerStep) {
    ConvChunk &source = convertedChunk();
    ConvChunk &target = convertedChunk();
    // The flag without a record: nothing, and no record is read.
    source.upperEdgeTone = true;
    tarvik::spreadSkirt(target, true, source);
    EXPECT_EQ(target.BuckVec.data()[0], -100.0);
    // A record without the flag: nothing.
    source.upperEdgeTone = false;
    addRecord(source, int(source.usableUpperBin()) - 1, 0.0, -10.0);
    tarvik::spreadSkirt(target, true, source);
    EXPECT_EQ(target.BuckVec.data()[0], -100.0);
    // Fewer than two buckets per step: nothing.
    source.upperEdgeTone = true;
    p.stepCount = 60;
    p.stepWidth = p.totalWidth / 60;
    interp.setPlan(p);
    ASSERT_LT(interp.bucketsPerStep(), 2.0);
    tarvik::spreadSkirt(target, true, source);
    EXPECT_EQ(target.BuckVec.data()[0], -100.0);
}

TEST_F(RenderTest, UsableRangeWiderThanTheBinsReadsOnlyTheBins) {
    p.keptBins = 41; // the step covers 200 bins: usable bins from -80 to 120
    apply();
    ConvChunk &c = interp.chunkFor(true);
    c.resetChunk();
    c.BinVec.resize(p.keptBins, false);
    for (int j = 0; j < p.keptBins; ++j) c.BinVec.data()[j] = -50.0 - j % 5;
    c.BinVec.setUnit(tarvik::kUnitDb, 0.0, 1.0);
    ASSERT_LT(c.usableLowerBin(), 0.0);
    for (int detector : {0, 1, 2, 3, 4}) {
        p.detector = detector;
        interp.setPlan(p);
        interp.resetSweep();
        ConvChunk &chunk = interp.chunkFor(true);
        interp.convertChunk(chunk);
        ASSERT_TRUE(chunk.hasBuckets());
        tarvik::sampleFirstBin(chunk);
        EXPECT_EQ(chunk.BuckVec.data()[0], -50.0); // bin 0, the first that exists
        tarvik::preservePeaks(chunk, chunk.firstBucket, false);
        tarvik::findSiglocks(chunk, factory);
        tarvik::renderSiglocks(chunk, interp.toneMarks());
        for (int i = 0; i < chunk.BuckVec.points(); ++i) EXPECT_TRUE(std::isfinite(chunk.BuckVec.data()[i])) << i;
    }
}

TEST_F(RenderTest, IncompleteShapeTableFlagsAndSpreadsNothing) {
    ConvChunk &source = convertedChunk();
    addRecord(source, int(source.usableUpperBin()) - 1, 0.3, -10.0);
    addRecord(source, int(source.usableLowerBin()) + 1, 0.3, -10.0);
    table.setPoints(100);
    apply();
    tarvik::flagEdgeSiglocks(source);
    EXPECT_FALSE(source.upperEdgeTone);
    EXPECT_FALSE(source.lowerEdgeTone);
    source.upperEdgeTone = true;
    ConvChunk &target = convertedChunk();
    tarvik::spreadSkirt(target, true, source);
    EXPECT_EQ(target.BuckVec.data()[0], -100.0);
}
