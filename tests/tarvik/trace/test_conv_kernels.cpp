// The detector kernels against direct computations from their definitions:
// for random bins and bucket geometries (fewer, as many and more bins than
// buckets, non-integer ratios), in one chunk and across a chunk boundary.
#include "trace/conv_chunk.hpp"
#include "trace/conv_kernels.hpp"

#include "tarvik_testing.hpp"

#include "trace_test_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using tarvik::BucketCarry;
using tarvik::DspVector;

namespace {

using tracetest::randomBins;
using tracetest::vectorOf;

using Real = long double;
// The reference values are computed in Real, so this absolute margin, in the unit of the values,
// mainly has to cover the rounding of the kernels themselves.
constexpr double kTol = 1e-9;



// Compares field by field with exact equality, because the test with empty vectors asks for an
// untouched carry, not a similar one. A field added to BucketCarry must be added here too, or a
// change to it goes unnoticed.
bool sameCarry(const BucketCarry &a, const BucketCarry &b) {
    return a.maxHeld == b.maxHeld && a.minHeld == b.minHeld && a.heldMax == b.heldMax && a.heldMin == b.heldMin &&
           a.rose == b.rose && a.fell == b.fell && a.partialHeld == b.partialHeld && a.partialMax == b.partialMax &&
           a.partialMin == b.partialMin && a.partialSum == b.partialSum && a.partialWeight == b.partialWeight &&
           a.interpHeld == b.interpHeld && a.interpMax == b.interpMax && a.interpMin == b.interpMin;
}

// Integer bins j with lo <= j <= hi that exist.
std::vector<int> binsIn(double lo, double hi, int n) {
    std::vector<int> j;
    // Both limits are inclusive, so a bin lying exactly on the border of two buckets counts in
    // both: with 4 bins per bucket, centres 4 and 8 cover [2, 6] and [6, 10] and share bin 6.
    // Positions outside 0..n-1 are dropped, and the result may be empty.
    for (int k = 0; k < n; ++k)
        if (k >= lo && k <= hi) j.push_back(k);
    return j;
}

// Vertex of the parabola through (j-1, a), (j, b), (j+1, c).
Real vertex(const std::vector<double> &v, int j) {
    // Needs a neighbour on either side of j. For the values 1, 3, 2 the curvature is -3, the
    // offset d is (1 - 2) / -6 = 1/6, and the result is 3 + 1/24.
    const Real a = v[j - 1], b = v[j], c = v[j + 1];
    const Real curvature = a - 2 * b + c;
    // Three values on a straight line have no vertex; the middle value stands and the division
    // below is avoided.
    if (curvature == 0) return b;
    const Real d = (a - c) / (2 * curvature);
    return b - (a - c) * d / 4;
}

// Extreme of the bins at the indices, refined when not at either end.
Real extremeOver(const std::vector<double> &v, const std::vector<int> &j, bool minimum) {
    // u indexes the list j, not the bins, and j must not be empty. The strict comparison keeps the
    // first of equal extremes. An extreme at either end of the list stays unrefined, since its
    // parabola would need a bin from outside the bucket.
    size_t u = 0;
    for (size_t k = 1; k < j.size(); ++k)
        if (minimum ? v[j[k]] < v[j[u]] : v[j[k]] > v[j[u]]) u = k;
    return (u > 0 && u + 1 < j.size()) ? vertex(v, j[u]) : Real(v[j[u]]);
}

// Textbook Catmull-Rom through the four bins around trunc(P), ends repeated.
Real catmullRom(const std::vector<double> &v, double P) {
    const int n = int(v.size());
    auto at = [&](long k) { return Real(v[std::min<long>(std::max<long>(k, 0), n - 1)]); };
    const long k0 = long(P);
    const long k = std::min<long>(std::max<long>(k0, 0), n - 1);
    // The fraction is taken from the unclamped index, while at() clamps each neighbour, so
    // positions near the ends repeat the end bin instead of reading outside the vector.
    const Real t = Real(P) - k0;
    const Real pm = at(k - 1), p0 = at(k), p1 = at(k + 1), p2 = at(k + 2);
    // At t = 0 this is p0 and at t = 1 it is p1, so the curve passes through the bins. Halfway,
    // the four weights are -1/16, 9/16, 9/16 and -1/16, which means the curve can overshoot the
    // two inner bins.
    return 0.5L * (2 * p0 + (p1 - pm) * t + (2 * pm - 5 * p0 + 4 * p1 - p2) * t * t +
                   (-pm + 3 * p0 - 3 * p1 + p2) * t * t * t);
}

// Type 1 treats the level as power and type 2 as amplitude: -20 dB becomes 0.01 or 0.1. Any other
// type averages the dB values as they are.
Real toLinear(Real db, int type) { return type == 1 ? std::pow(10.0L, db / 10) : type == 2 ? std::pow(10.0L, db / 20) : db; }
Real fromLinear(Real x, int type) {
    // The floor of 1e-100 keeps the logarithm finite for a zero or negative average.
    return type == 1 ? 10 * std::log10(std::max(x, Real(1e-100))) : type == 2 ? 20 * std::log10(std::max(x, Real(1e-100))) : x;
}

// Overlap-weighted sum and weight of the bins over [lo, hi].
void overlapSum(const std::vector<double> &v, Real lo, Real hi, int type, Real &sum, Real &weight) {
    // Bin j occupies [j - 0.5, j + 0.5]. Over [1.2, 3.0], bins 1, 2 and 3 weigh 0.3, 1 and 0.5,
    // together the width 1.8. The results are added to sum and weight, never reset here, so the
    // caller starts them at zero and can collect one bucket from two chunks.
    for (int j = 0; j < int(v.size()); ++j) {
        const Real w = std::min(hi, j + 0.5L) - std::max(lo, j - 0.5L);
        if (w > 0) {
            sum += w * toLinear(v[j], type);
            weight += w;
        }
    }
}

struct Geometry {
    // Bins per bucket, the bin position of the centre of bucket 0, and the usable bin range. The
    // order matters, because the geometries are initialised by position, also in the straddling
    // test.
    double x, P0, lower, upper;
};
// Bins per bucket below, at and above 1, non-integer ratios.
const Geometry kGeometries[] = {{0.45, 2.3, 2.2, 76.6}, {1.0, 2.0, 1.7, 77.4}, {2.5, 3.1, 2.2, 76.6},
                                {3.7, 4.05, 2.2, 75.9}, {8.0, 6.5, 2.6, 77.3}, {12.6, 9.0, 2.2, 76.6}};
// The largest upper limit is 77.4, so bins up to 79 leave every bucket centre its two upper
// neighbours for the cubic interpolation.
constexpr int kBins = 80;

// Truncation keeps the last centre at least one bucket width below the upper limit, so no bucket
// is cut off there. For x = 3.7 the quotient is 19.4: 19 buckets, the last centred on 70.65 and
// ending at 72.5.
int bucketCount(const Geometry &g) { return int((g.upper - g.P0) / g.x); }

} // namespace

TEST(ConvKernels, PeakAndNegativePeakAreTheBucketExtremes) {
    for (const Geometry &g : kGeometries) {
        if (g.x <= 3.0) continue; // the peak kernel serves more than 3 bins per bucket
        for (bool minimum : {false, true}) {
            const std::vector<double> b = randomBins(kBins, 11);
            DspVector bins = vectorOf(b), buckets(bucketCount(g), false);
            BucketCarry carry;
            carry.reset();
            // The flag after P0 is false because no chunk follows. The straddling test passes true
            // for its first chunk and then finds a partial bucket in the carry.
            tarvik::peakBuckets(g.x, bins, buckets, g.P0, false, g.lower, g.upper, carry, minimum);
            const std::vector<double> out = tarviktest::values(buckets);
            for (int i = 0; i < int(out.size()); ++i) {
                const double P = g.P0 + i * g.x;
                // The bucket is clipped to the usable bins, which matters at the lower end: for x
                // = 8 the first bucket would begin at 2.5 but the usable range begins at 2.6.
                const std::vector<int> j = binsIn(std::max(P - g.x / 2, g.lower), std::min(P + g.x / 2, g.upper), kBins);
                const Real expected = j.empty() ? Real(b[kBins / 2]) : extremeOver(b, j, minimum);
                EXPECT_NEAR(out[i], double(expected), kTol) << "x " << g.x << " bucket " << i << " min " << minimum;
            }
        }
    }
}

TEST(ConvKernels, SampleInterpolatesCubicallyThroughTheBins) {
    for (const Geometry &g : kGeometries) {
        const std::vector<double> b = randomBins(kBins, 12);
        DspVector bins = vectorOf(b), buckets(bucketCount(g), false);
        BucketCarry carry;
        carry.reset();
        tarvik::interpolateBuckets(g.x, bins, buckets, g.P0, false, g.lower, g.upper, carry);
        const std::vector<double> out = tarviktest::values(buckets);
        for (int i = 0; i < int(out.size()); ++i)
            EXPECT_NEAR(out[i], double(catmullRom(b, g.P0 + i * g.x)), kTol) << "x " << g.x << " bucket " << i;
    }
    // At integer positions the interpolation is the bin itself.
    const std::vector<double> b = randomBins(101, 13);
    DspVector bins = vectorOf(b), buckets(101, false);
    BucketCarry carry;
    tarvik::interpolateBuckets(1.0, bins, buckets, 0.0, false, 0.0, 100.0, carry);
    // Exact equality is asked for here, since at a whole position every term but p0 drops out of
    // the polynomial.
    EXPECT_EQ(tarviktest::values(buckets), b);
}

TEST(ConvKernels, AverageWeighsEachBinByItsOverlap) {
    for (int type : {0, 1, 2}) {
        for (const Geometry &g : kGeometries) {
            const std::vector<double> b = randomBins(kBins, 14);
            // The bins are built afresh for each run, because types 1 and 2 overwrite them with
            // linear values and a second run would start from those.
            DspVector bins = vectorOf(b), buckets(bucketCount(g), false);
            BucketCarry carry;
            carry.reset();
            tarvik::averageBuckets(g.x, bins, buckets, g.P0, false, g.lower, g.upper, carry, type);
            const std::vector<double> out = tarviktest::values(buckets);
            for (int i = 0; i < int(out.size()); ++i) {
                // The position is formed in Real because the weights come straight from the bucket
                // edges, and a rounding error there would enter every partial overlap.
                const Real P = g.P0 + i * Real(g.x);
                Real sum = 0, weight = 0;
                overlapSum(b, std::max<Real>(g.lower, P - g.x / 2), std::min<Real>(g.upper, P + g.x / 2), type, sum, weight);
                EXPECT_NEAR(out[i], double(fromLinear(sum / weight, type)), kTol) << "type " << type << " x " << g.x;
            }
            if (type != 0) { // the bins are left linear
                const std::vector<double> linear = tarviktest::values(bins);
                // The tolerance is relative, since linear values can be many orders of magnitude
                // below 1 and a fixed margin could accept a wrong one.
                EXPECT_NEAR(linear[7], double(toLinear(b[7], type)), 1e-12 * double(toLinear(b[7], type)));
            }
        }
    }
    // Two bins at -10 and -20 dB with equal weights.
    DspVector bins = vectorOf({-10.0, -20.0}), buckets(1, false);
    BucketCarry carry;
    tarvik::averageBuckets(2.0, bins, buckets, 0.5, false, -0.5, 1.5, carry, 1);
    // The bucket spans -0.5 to 1.5, so each bin weighs 1. The power mean is 0.055, about -12.6 dB,
    // whereas averaging the dB values below gives -15.
    EXPECT_NEAR(tarviktest::values(buckets)[0], 10 * std::log10((0.1 + 0.01) / 2), 1e-12);
    // A second vector is needed because the type 1 call has left the first one linear.
    DspVector dbBins = vectorOf({-10.0, -20.0});
    tarvik::averageBuckets(2.0, dbBins, buckets, 0.5, false, -0.5, 1.5, carry, 0);
    EXPECT_DOUBLE_EQ(tarviktest::values(buckets)[0], -15.0);
}

namespace {

// The normal detector from its definition: per bucket the bins it covers;
// odd global buckets whose bins (scanned in order against the running
// extremes, starting from the first bin or the carried maximum) rose and
// fell by more than 0.38 dB show the minimum and carry the maximum on.
struct NormalState {
    // heldMax has a meaning only while held is true.
    bool held = false;
    Real heldMax = 0;
};

// Walks the buckets in order, since each one may inherit a maximum from the one before. Every
// bucket must cover at least one bin, because the scan starts from the first; the callers ensure
// this by using more than 3 bins per bucket. An empty spread means that the minimum is taken from
// the bins themselves.
std::vector<double> normalOracle(const std::vector<double> &b, const std::vector<double> &spread, const Geometry &g,
                                 int count, bool oddStart, NormalState *end = nullptr) {
    std::vector<double> out(count);
    bool held = false;
    Real heldMax = 0;
    for (int i = 0; i < count; ++i) {
        // oddStart says that bucket 0 of this chunk has an odd global number, so the parity
        // continues across chunks instead of restarting.
        const bool odd = ((i + (oddStart ? 1 : 0)) % 2) == 1;
        const double P = g.P0 + i * g.x;
        const std::vector<int> j = binsIn(std::max(P - g.x / 2, g.lower), std::min(P + g.x / 2, g.upper), int(b.size()));
        const auto low = [&](int k) { return Real(b[k]) - (spread.empty() ? 0 : spread[k]); };
        Real mx = held ? heldMax : Real(b[j.front()]);
        Real mn = low(j.front());
        bool rose = false, fell = false;
        if (odd) {
            for (int k : j) {
                // A bin whose own spread exceeds the threshold counts as a rise and a fall at
                // once, even if it is the only one in the bucket.
                if (!spread.empty() && spread[k] > 0.38) rose = fell = true;
                // The tests compare with the extremes of the bins before, so they run ahead of the
                // updates. For -50, -49.5, -50 the second bin sets rose and the third sets fell. A
                // steady climb without a carried maximum sets only rose, and the bucket then shows
                // its maximum.
                if (b[k] > mn + 0.38L) rose = true;
                if (b[k] < mx - 0.38L) fell = true;
                mx = std::max(mx, Real(b[k]));
                mn = std::min(mn, low(k));
            }
        }
        const Real pk = extremeOver(b, j, false);
        // The refined peak replaces the scanned maximum, and a carried maximum survives only if it
        // is larger. This applies to even buckets too, so a peak hidden by a minimum appears in
        // the next bucket.
        mx = held ? std::max(mx, pk) : pk;
        if (odd && rose && fell) {
            // The minimum is shown unrefined, while the maximum that is not shown is passed on,
            // including what was inherited from earlier buckets.
            out[i] = double(mn);
            held = true;
            heldMax = mx;
        } else {
            out[i] = double(mx);
            held = false;
        }
    }
    if (end != nullptr) *end = NormalState{held, heldMax};
    return out;
}

} // namespace

TEST(ConvKernels, NormalShowsMinimaOnNoiseLikeOddBuckets) {
    const std::vector<double> b = randomBins(kBins, 15);
    std::vector<double> spread(kBins);
    std::mt19937 gen(16);
    // The range reaches beyond 0.38, so a bin can trigger the minimum by its spread alone or leave
    // the decision to the scan.
    for (double &s : spread) s = std::uniform_real_distribution<double>(0.0, 0.45)(gen);
    for (const Geometry &g : kGeometries) {
        if (g.x <= 3.0) continue;
        for (bool withSpread : {false, true}) {
            for (bool oddStart : {false, true}) {
                DspVector bins = vectorOf(b), buckets(bucketCount(g), false);
                DspVector spreadVec = withSpread ? vectorOf(spread) : DspVector();
                BucketCarry carry;
                carry.reset();
                tarvik::normalBuckets(g.x, bins, buckets, spreadVec, oddStart, g.P0, false, g.lower, g.upper, carry);
                const std::vector<double> expected =
                    normalOracle(b, withSpread ? spread : std::vector<double>(), g, bucketCount(g), oddStart);
                const std::vector<double> out = tarviktest::values(buckets);
                for (int i = 0; i < int(out.size()); ++i)
                    EXPECT_NEAR(out[i], expected[i], kTol) << "x " << g.x << " bucket " << i << " spread " << withSpread;
            }
        }
    }
}

TEST(ConvKernels, InterpolatedNormalTakesTheMinimumCurveOnOddBuckets) {
    const std::vector<double> b = randomBins(kBins, 17);
    std::vector<double> spread(kBins);
    std::mt19937 gen(18);
    for (double &s : spread) s = std::uniform_real_distribution<double>(0.0, 1.0)(gen);
    std::vector<double> low(kBins);
    // The lower curve is interpolated from its own values instead of subtracting an interpolated
    // spread afterwards, so the oracle needs it as a separate vector.
    for (int j = 0; j < kBins; ++j) low[j] = b[j] - spread[j];
    for (const Geometry &g : kGeometries) {
        if (g.x > 1.0) continue;
        DspVector bins = vectorOf(b), buckets(bucketCount(g), false), spreadVec = vectorOf(spread);
        BucketCarry carry;
        carry.reset();
        tarvik::interpolateNormal(g.x, bins, buckets, spreadVec, true, g.P0, false, g.lower, g.upper, carry);
        const std::vector<double> out = tarviktest::values(buckets);
        bool held = false;
        Real heldMax = 0;
        for (int i = 0; i < int(out.size()); ++i) {
            const double P = g.P0 + i * g.x;
            Real f = catmullRom(b, P);
            const Real lowValue = catmullRom(low, P);
            // The carried maximum is applied before the threshold test, so it can itself make the
            // next odd bucket show its minimum, and it is then carried further.
            if (held) f = std::max(f, heldMax);
            const bool odd = i % 2 == 0; // odd start
            Real expected = f;
            held = false;
            if (odd && f - lowValue > 0.38L) {
                expected = lowValue;
                held = true;
                heldMax = f;
            }
            EXPECT_NEAR(out[i], double(expected), kTol) << "x " << g.x << " bucket " << i;
        }
    }
}

namespace {

// Two chunks over one global bin axis: chunk 1 holds global bins 0..119
// (usable up to 100.3), chunk 2 global bins 90..199 (usable from 100.3).
// Buckets at global positions 7.3 + i x; the bucket straddling 100.3 is
// partial in chunk 1 and finished in chunk 2.
struct TwoChunks {
    std::vector<double> global = randomBins(200, 19);
    std::vector<double> first{global.begin(), global.begin() + 120};
    // Local bin k here is global bin k + 90. The overlap of bins 90 to 119 gives both chunks real
    // neighbours around the edge at 100.3.
    std::vector<double> second{global.begin() + 90, global.end()};
    double x;
    double start = 7.3;
    double edge = 100.3;
    // lower1 is a position in chunk 1, which equals the global one; upper2 is global and needs the
    // 90 subtracted before it goes to a kernel.
    double lower1 = 2.2, upper2 = 196.1;
    int complete1, straddle, total;

    explicit TwoChunks(double step) : x(step) {
        // For x = 8 this is int(12.125) = 12. Bucket 11 ends at 99.3, and bucket 12, centred on
        // 103.3, spans 99.3 to 107.3 and so contains the edge.
        complete1 = int((edge - start) / x + 0.5); // buckets whose upper edge lies below the edge
        straddle = complete1;
        total = int((upper2 - start) / x);
    }
    double positionOf(int i) const { return start + i * x; }
};

} // namespace

TEST(ConvKernels, StraddlingBucketIsFinishedByTheCarryRule) {
    for (double x : {3.7, 8.0, 12.6, 2.5, 0.45}) {
        TwoChunks t(x);
        // The straddling bucket is not among the outputs of chunk 1. It is bucket 0 of chunk 2 and
        // reaches it only through the carry, so one carry must serve both calls without a reset
        // between them.
        const int m2 = t.total - t.complete1;
        const double P2 = t.positionOf(t.straddle) - 90.0; // chunk-2 coordinates
        // Peak and negative peak: the extreme of each chunk's part, the larger (smaller) wins.
        for (bool minimum : {false, true}) {
            if (x <= 3.0) continue;
            DspVector b1 = vectorOf(t.first), b2 = vectorOf(t.second), o1(t.complete1, false), o2(m2, false);
            BucketCarry carry;
            carry.reset();
            tarvik::peakBuckets(x, b1, o1, t.start, true, t.lower1, t.edge, carry, minimum);
            EXPECT_TRUE(carry.partialHeld);
            tarvik::peakBuckets(x, b2, o2, P2, false, t.edge - 90.0, t.upper2 - 90.0, carry, minimum);
            const double P = t.positionOf(t.straddle);
            // Each part is refined on its own, so a bin next to the edge counts as an end and gets
            // no parabola across it. For x = 8 chunk 1 contributes bin 100 alone.
            const Real part1 = extremeOver(t.first, binsIn(P - x / 2, t.edge, 120), minimum);
            const Real part2 = extremeOver(t.second, binsIn(t.edge - 90.0, P + x / 2 - 90.0, 110), minimum);
            const Real expected = minimum ? std::min(part1, part2) : std::max(part1, part2);
            EXPECT_NEAR(tarviktest::values(o2)[0], double(expected), kTol) << "x " << x << " min " << minimum;
        }
        // Average: the weighted sums of both parts together.
        for (int type : {0, 1, 2}) {
            if (x <= 1.0) continue;
            DspVector b1 = vectorOf(t.first), b2 = vectorOf(t.second), o1(t.complete1, false), o2(m2, false);
            BucketCarry carry;
            carry.reset();
            tarvik::averageBuckets(x, b1, o1, t.start, true, t.lower1, t.edge, carry, type);
            tarvik::averageBuckets(x, b2, o2, P2, false, t.edge - 90.0, t.upper2 - 90.0, carry, type);
            const double P = t.positionOf(t.straddle);
            // Both parts add to the same sum and weight, and the conversion to dB comes last. For
            // x = 8 they weigh 1 and 7; combining two finished dB averages would lose these
            // weights.
            Real sum = 0, weight = 0;
            overlapSum(t.first, P - x / 2, t.edge, type, sum, weight);
            overlapSum(t.second, t.edge - 90.0, P + x / 2 - 90.0, type, sum, weight);
            EXPECT_NEAR(tarviktest::values(o2)[0], double(fromLinear(sum / weight, type)), kTol) << "type " << type;
        }
        // Normal: the straddling bucket starts from the state the bucket
        // before leaves (a carried maximum), scans chunk 1's part, carries
        // maximum, minimum, rise and fall over, and goes on in chunk 2.
        for (bool oddStraddle : {false, true}) {
            if (x <= 3.0) continue;
            DspVector b1 = vectorOf(t.first), b2 = vectorOf(t.second), o1(t.complete1, false), o2(m2, false), none;
            BucketCarry carry;
            carry.reset();
            // Chooses the parity of the first bucket so that the straddling one gets the wanted
            // parity. For x = 8 it has index 12, so an odd straddler needs an odd start.
            const bool oddStart1 = ((t.straddle % 2) == 1) != oddStraddle;
            tarvik::normalBuckets(x, b1, o1, none, oddStart1, t.start, true, t.lower1, t.edge, carry);
            tarvik::normalBuckets(x, b2, o2, none, oddStraddle, P2, false, t.edge - 90.0, t.upper2 - 90.0, carry);
            NormalState state;
            // Run only for the state that the last complete bucket leaves behind; the returned
            // values are not needed.
            normalOracle(t.first, {}, {x, t.start, t.lower1, t.edge}, t.complete1, oddStart1, &state);
            const double P = t.positionOf(t.straddle);
            const std::vector<int> j1 = binsIn(P - x / 2, t.edge, 120);
            const std::vector<int> j2 = binsIn(t.edge - 90.0, P + x / 2 - 90.0, 110);
            Real mx = state.held ? state.heldMax : Real(t.first[j1.front()]), mn = t.first[j1.front()];
            bool rose = false, fell = false;
            auto scan = [&](const std::vector<double> &v, const std::vector<int> &j) {
                for (int k : j) {
                    if (!(rose && fell)) {
                        if (v[k] > mn + 0.38L) rose = true;
                        if (v[k] < mx - 0.38L) fell = true;
                    }
                    mx = std::max(mx, Real(v[k]));
                    mn = std::min(mn, Real(v[k]));
                }
            };
            if (oddStraddle) scan(t.first, j1);
            // The refined maximum of chunk 1 is settled before chunk 2 is scanned, so a fall there
            // is measured from the vertex and not from the highest bin.
            mx = state.held ? std::max(mx, extremeOver(t.first, j1, false)) : extremeOver(t.first, j1, false);
            if (!oddStraddle) mn = t.second[j2.front()];
            if (oddStraddle) scan(t.second, j2);
            mx = std::max(mx, extremeOver(t.second, j2, false));
            const Real expected = oddStraddle && rose && fell ? mn : mx;
            EXPECT_NEAR(tarviktest::values(o2)[0], double(expected), kTol) << "x " << x << " odd " << oddStraddle;
        }
        // Interpolation: the value computed in chunk 1 stands when the
        // bucket's centre lies below chunk 2's usable bins.
        {
            DspVector b1 = vectorOf(t.first), b2 = vectorOf(t.second), o1(t.complete1, false), o2(m2, false);
            BucketCarry carry;
            carry.reset();
            tarvik::interpolateBuckets(x, b1, o1, t.start, true, t.lower1, t.edge, carry);
            tarvik::interpolateBuckets(x, b2, o2, P2, false, t.edge - 90.0, t.upper2 - 90.0, carry);
            const double P = t.positionOf(t.straddle);
            // Both cases occur: for x = 3.7 the centre is 99.8 and chunk 1 supplies the value, for
            // x = 8 it is 103.3 and chunk 2 computes it at its own position 13.3.
            const Real expected = P <= t.edge ? catmullRom(t.first, P) : catmullRom(t.second, P - 90.0);
            EXPECT_NEAR(tarviktest::values(o2)[0], double(expected), kTol) << "x " << x;
            // The held value must be used up by the first bucket, or it could reach a later chunk.
            EXPECT_FALSE(carry.interpHeld);
        }
    }
}

TEST(ConvKernels, EmptyVectorsWriteAndReadNothing) {
    DspVector none, bins = vectorOf({-1.0, -2.0, -3.0}), buckets(0, false);
    BucketCarry carry;
    carry.reset();
    const BucketCarry before = carry;
    tarvik::peakBuckets(4.0, bins, buckets, 0.0, false, 0.0, 2.0, carry, false);
    tarvik::normalBuckets(4.0, bins, buckets, none, false, 0.0, false, 0.0, 2.0, carry);
    tarvik::averageBuckets(4.0, bins, buckets, 0.0, false, 0.0, 2.0, carry, 1);
    tarvik::interpolateBuckets(0.5, bins, buckets, 0.0, false, 0.0, 2.0, carry);
    EXPECT_EQ(tarviktest::values(bins), (std::vector<double>{-1.0, -2.0, -3.0})); // not made linear
    EXPECT_TRUE(sameCarry(before, carry));
    DspVector one(1, false);
    // The other way round: a bucket but no bins. The bucket must keep its initial 0, even with the
    // flag that asks for a partial bucket.
    tarvik::peakBuckets(4.0, none, one, 0.0, true, 0.0, 2.0, carry, false);
    tarvik::interpolateBuckets(4.0, none, one, 0.0, true, 0.0, 2.0, carry);
    EXPECT_EQ(tarviktest::values(one)[0], 0.0);
}

TEST(ConvKernels, ParabolicPeakAtTheEndsAndInside) {
    DspVector v = vectorOf({1.0, 3.0, 2.0});
    EXPECT_EQ(tarvik::parabolicPeak(v, 0).value, 1.0);
    // An index past the end gives the last value, and index 0 has no left neighbour, so neither is
    // refined.
    EXPECT_EQ(tarvik::parabolicPeak(v, 5).value, 2.0);
    const tarvik::PeakVertex p = tarvik::parabolicPeak(v, 1);
    // y = 3 + 0.5 t - 1.5 t^2: vertex at t = 1/6, towards the higher neighbour
    EXPECT_NEAR(p.offset, 1.0 / 6.0, 1e-15);
    EXPECT_NEAR(p.value, 3.0 + 1.0 / 24.0, 1e-15);
    DspVector flat = vectorOf({2.0, 2.0, 2.0});
    // A flat top has zero curvature; the offset must be 0 and not the result of a division by
    // zero.
    EXPECT_EQ(tarvik::parabolicPeak(flat, 1).offset, 0.0);
}

TEST(ConvKernels, PreservePeaksLiftsTheBucketOfEveryVertex) {
    // A chunk of 2.5 bins per bucket (and 0.8): the interpolated buckets,
    // then every local maximum (minimum) of the usable bins raises (lowers)
    // the bucket its parabolic vertex falls into.
    for (double binsPerBucket : {2.5, 0.8}) {
        tarvik::TracePlan plan;
        plan.tracePoints = 60;
        plan.stepCount = 1;
        plan.bucketSpacing = 1000.0 * binsPerBucket;
        plan.binWidth = 1000.0;
        plan.totalWidth = 60 * plan.bucketSpacing;
        plan.stepWidth = 0.8 * plan.totalWidth; // the usable bins end before the kept ones
        tarvik::ConvGeometry geometry;
        geometry.setPlan(plan);
        ASSERT_TRUE(geometry.valid());
        const int n = int(60 * binsPerBucket) + 9;
        for (bool minimum : {false, true}) {
            tarvik::ConvChunk chunk(60, geometry);
            const std::vector<double> b = randomBins(n, 21);
            tarviktest::setValues(chunk.BinVec, b);
            // Element 0 of the bucket vector is trace bucket 3, so every conversion between
            // positions and elements has to include this shift.
            const int first = 3;
            chunk.BuckVec.setPoints(40);
            BucketCarry carry;
            carry.reset();
            tarvik::interpolateBuckets(binsPerBucket, chunk.BinVec, chunk.BuckVec, chunk.bucketToBin(first), false,
                                       chunk.usableLowerBin(), chunk.usableUpperBin(), carry);
            std::vector<Real> expected(40);
            for (int i = 0; i < 40; ++i) expected[i] = catmullRom(b, chunk.bucketToBin(first + i));
            for (int i = 1; i + 1 < n; ++i) {
                // Bins outside the usable range still serve as neighbours but do not lift a bucket
                // themselves.
                if (i < chunk.usableLowerBin() || i > chunk.usableUpperBin()) continue;
                const bool extreme = minimum ? b[i] <= b[i - 1] && b[i] <= b[i + 1] : b[i] >= b[i - 1] && b[i] >= b[i + 1];
                if (!extreme) continue;
                const Real a = b[i - 1], m = b[i], c = b[i + 1];
                const Real d = (a - c) / (2 * (a - 2 * m + c)); // vertex offset
                const Real u = m - (a - c) * d / 4;
                // Inverts the chunk's mapping: distance from the centre bin n / 2, divided by the
                // bins per bucket, counted from the step centre and rounded to the nearest bucket.
                // With 2.5 bins per bucket and n = 159, a vertex at 84.2 lies 5.2 bins or 2.08
                // buckets above the step centre.
                const long k = long(std::floor((i + double(d) - n / 2) / binsPerBucket + chunk.stepCentre() + 0.5)) - first;
                // Several vertices can fall into one bucket, so the most extreme one wins, and the
                // interpolated value stands if it is already more extreme. Vertices outside the 40
                // buckets are dropped.
                if (k >= 0 && k < 40) expected[k] = minimum ? std::min(expected[k], u) : std::max(expected[k], u);
            }
            // Has to follow the interpolation, because it only adjusts the bucket values already
            // there.
            tarvik::preservePeaks(chunk, first, minimum);
            const std::vector<double> out = tarviktest::values(chunk.BuckVec);
            for (int i = 0; i < 40; ++i)
                EXPECT_NEAR(out[i], double(expected[i]), kTol) << "R " << binsPerBucket << " bucket " << i;
        }
    }
}
