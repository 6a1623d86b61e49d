// The host's bins-to-trace conversion: the kernel by detector on the host's
// arrays, the noise fill, and the refusal of sizes, spacings and arrays
// that would read or write outside the arrays.
#include "trace/bins_to_buckets.hpp"

#include "tarvik.h"

#include "trace_test_data.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using tracetest::randomBins;

// A fixed noise source: 0, 32767, 16384, 0, 32767, ...
int fixedValues[] = {0, 32767, 16384};
int fixedIndex = 0;
int fixedSource() { return fixedValues[fixedIndex++ % 3]; }
double fixedNoise(int i) { return (fixedValues[i % 3] * (1.0 / 32767) - 0.5) * 10.0 - 75.0; }


void convert(std::vector<double> &bins, std::vector<double> &buckets, double binSpacing, double bucketSpacing,
             int detector, int averageType = 0) {
    fixedIndex = 0;
    tarvik::binsToBuckets(unsigned(bins.size()), bins.empty() ? nullptr : bins.data(), unsigned(buckets.size()),
                          buckets.empty() ? nullptr : buckets.data(), binSpacing, bucketSpacing, detector,
                          averageType, fixedSource);
}

} // namespace

TEST(BinsToBuckets, EqualSpacingGivesTheBinsForEveryDetector) {
    for (int detector = 0; detector <= 5; ++detector) {
        std::vector<double> bins = randomBins(101, 1), buckets(101, 0.0);
        const std::vector<double> original = bins;
        convert(bins, buckets, 1.0, 1.0, detector, 1);
        EXPECT_EQ(buckets, original) << "detector " << detector;
    }
}

TEST(BinsToBuckets, BucketsBeyondTheBinsGetNoise) {
    std::vector<double> bins = randomBins(101, 2), buckets(60, 0.0);
    convert(bins, buckets, 1.0, 2.0, 1);
    for (int i = 0; i <= 50; ++i) EXPECT_EQ(buckets[i], bins[2 * i]) << i; // interpolation at even bins
    for (int i = 51; i < 60; ++i) EXPECT_DOUBLE_EQ(buckets[i], fixedNoise(i - 51)) << i;
    EXPECT_DOUBLE_EQ(fixedNoise(0), -80.0);
    EXPECT_DOUBLE_EQ(fixedNoise(1), -70.0);
    // The library's own source stays between -80 and -70 dB.
    std::vector<double> many(400, 0.0);
    processBinsToBuckets(101, bins.data(), 400, many.data(), 1.0, 2.0, 1, 0);
    double lo = 0, hi = -100;
    for (int i = 51; i < 400; ++i) {
        lo = std::fmin(lo, many[i]);
        hi = std::fmax(hi, many[i]);
    }
    EXPECT_GE(lo, -80.0);
    EXPECT_LE(hi, -70.0);
    EXPECT_LT(hi - lo, 10.0);
    EXPECT_GT(hi - lo, 8.0);
}

TEST(BinsToBuckets, AverageLeavesTheBinsLinear) {
    std::vector<double> bins = {-10.0, -20.0, -10.0, -20.0}, buckets(2, 0.0);
    convert(bins, buckets, 1.0, 2.0, 3, 1);
    EXPECT_NEAR(bins[0], 0.1, 1e-15);
    EXPECT_NEAR(bins[1], 0.01, 1e-16);
}

TEST(BinsToBuckets, NoBinsOrBadSpacingsGiveNoiseOnly) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        int bins;
        double binSpacing, bucketSpacing;
    };
    const Case cases[] = {{0, 1.0, 1.0}, {10, 0.0, 1.0}, {10, 1.0, 0.0}, {10, -1.0, 1.0}, {10, 1.0, nan},
                          {10, nan, 1.0}, {10, inf, 1.0}, {10, 1.0, inf}};
    for (const Case &c : cases) {
        for (int detector : {0, 1, 2, 3, 4}) {
            std::vector<double> bins = randomBins(c.bins, 3), buckets(7, 1.0);
            const std::vector<double> original = bins;
            convert(bins, buckets, c.binSpacing, c.bucketSpacing, detector, 1);
            for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(buckets[i], fixedNoise(i)) << c.bins << " " << c.binSpacing;
            EXPECT_EQ(bins, original);
        }
    }
}

TEST(BinsToBuckets, NullArraysWithACountAreRefused) {
    std::vector<double> bins = randomBins(10, 4), buckets(5, 1.0);
    tarvik::binsToBuckets(10, nullptr, 5, buckets.data(), 1.0, 1.0, 0, 0, fixedSource);
    EXPECT_EQ(buckets, std::vector<double>(5, 1.0));
    tarvik::binsToBuckets(10, bins.data(), 5, nullptr, 1.0, 1.0, 0, 0, fixedSource);
    processBinsToBuckets(10, bins.data(), 5, nullptr, 1.0, 1.0, 0, 0);
    tarvik::binsToBuckets(0, nullptr, 0, nullptr, 1.0, 1.0, 0, 0, fixedSource); // nothing to do
    // A count past 2^31 bytes is refused before anything is touched.
    tarvik::binsToBuckets(1u << 29, bins.data(), 5, buckets.data(), 1.0, 1.0, 0, 0, fixedSource);
    EXPECT_EQ(buckets, std::vector<double>(5, 1.0));
}

TEST(BinsToBuckets, SmallCountsStayInsideTheArrays) {
    for (int detector : {0, 1, 2, 3, 4}) {
        for (double bucketSpacing : {0.5, 1.0, 5.0}) {
            for (int nBuckets : {0, 1, 3}) {
                std::vector<double> bins = {-33.0}, buckets(nBuckets, 1.0);
                convert(bins, buckets, 1.0, bucketSpacing, detector, 0);
                if (nBuckets > 0) {
                    EXPECT_EQ(buckets[0], -33.0);
                }
                for (int i = 1; i < nBuckets; ++i) EXPECT_DOUBLE_EQ(buckets[i], fixedNoise(i - 1));
            }
        }
    }
}

TEST(BinsToBuckets, LastBucketOfAMillionBinsReadsOnlyTheBins) {
    // With 2^20 + 1 bins, nBins - 1e-10 rounds back to nBins, and the last
    // bucket (centred on the last bin) reaches past it: it must still read
    // bin nBins - 1 at most. The array is exact-size, and the last bin is
    // the largest, so a read past it would show.
    const unsigned n = (1u << 20) + 1;
    std::vector<double> bins(n);
    for (unsigned j = 0; j < n; ++j) bins[j] = -50.0 - (j % 7);
    bins[n - 1] = -1.0;
    const unsigned nBuckets = (n - 1) / 4 + 1;
    for (int detector : {0, 4}) {
        std::vector<double> buckets(nBuckets, 0.0);
        convert(bins, buckets, 1.0, 4.0, detector);
        EXPECT_EQ(buckets[nBuckets - 1], -1.0) << detector;
    }
}
