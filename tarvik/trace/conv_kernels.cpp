/*
 * Reduces a chunk's bins to trace buckets, with one loop per detector over a shared frame. Each
 * bucket kernel walks its buckets upward and writes finished values to the output, while the extra
 * partial bucket at the end leaves its state in BucketCarry. The next call takes that state up in
 * its first bucket, so chunks must come in order and pass the same carry. averageBuckets may
 * convert the bins in place, so a kernel run on them afterwards no longer reads dB. preservePeaks
 * and sampleFirstBin instead adjust buckets straight from a ConvChunk.
 */
#include "trace/conv_kernels.hpp"

#include "engine/conversions.hpp"
#include "engine/dsp_vector.hpp"
#include "engine/levels.hpp"
#include "engine/settings.hpp"
#include "trace/conv_chunk.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tarvik {

namespace {

// The noise-like threshold of the normal detector, dB.
constexpr double kNormalThreshold = 0.38;

// A borrowed view of a vector's real values: it owns nothing, and a default one is empty.
struct RealRun {
    double *p = nullptr;
    int n = 0;
};

RealRun realRun(DspVector &v) {
    const SpanRef s = v.realSpan();
    return {s.first, s.count};
}

// The common frame of the bucket kernels: count buckets, the last one the
// partial bucket when asked for; nothing to do without buckets or bins.
struct KernelFrame {
    RealRun in, out;
    int count;
    bool partial;
    KernelFrame(DspVector &bins, DspVector &buckets, bool partialFlag)
        : in(realRun(bins)), out(realRun(buckets)), count(out.n + (partialFlag ? 1 : 0)), partial(partialFlag) {}
    // With no full bucket but partial set, count is 1 and bucket 0 is the partial one, so a chunk
    // that finishes no bucket still feeds the carry. Without bins the kernels return before
    // touching the carry.
    bool empty() const { return count == 0 || in.n == 0; }
    bool isPartial(int i) const { return partial && i == count - 1; }
};

// Catmull-Rom cubic through four bins around bin k (indices clamped), of
// bins or of bins - spread. Refitted only when k changes.
class Cubic {
public:
    // spread may be null, which selects the plain bins; n must be above 0 because the clamping
    // needs a last index.
    Cubic(const double *bins, const double *spread, int n) : bins_(bins), spread_(spread), n_(n) {}

    double at(double P) {
        const int32_t k0 = truncIndex(P);
        const int32_t k = clampIndex(k0, n_);
        if (k != k_) fit(k);
        // tau is measured from the unclamped index, so it stays a fraction beyond the ends as
        // well: P = 120.25 over 100 bins fits at k = 99 with tau 0.25, not 21.25.
        const double tau = P - k0;
        return ((a3_ * tau + a2_) * tau + a1_) * tau + p0_;
    }

private:
    double value(int j) const { return spread_ != nullptr ? bins_[j] - spread_[j] : bins_[j]; }
    void fit(int k) {
        k_ = k;
        const double pm1 = value(std::max(k - 1, 0));
        p0_ = value(k);
        const double p1 = value(std::min(k + 1, n_ - 1));
        const double p2 = value(std::min(k + 2, n_ - 1));
        // The slope is half the difference of the neighbours, at bin k and at bin k + 1 alike. a2
        // is solved last so that tau = 1 gives p1, which makes adjacent pieces join without a
        // step.
        a1_ = (p1 - pm1) * 0.5;
        a3_ = (p2 - p0_) * 0.5 + 2.0 * p0_ + a1_ - 2.0 * p1;
        a2_ = p1 - a3_ - a1_ - p0_;
    }

    const double *bins_;
    const double *spread_;
    int n_;
    // No clamped index can equal INT_MIN, so the first at() is sure to fit.
    int k_ = INT_MIN;
    double p0_ = 0.0, a1_ = 0.0, a2_ = 0.0, a3_ = 0.0;
};

// Integer bin range of a bucket at P, width x, cut to [lower, upper] as the
// detectors do, and whether it holds usable bins.
struct BinRange {
    int64_t first, last;
    bool usable;
};

BinRange bucketBins(double P, double x, double lower, double upper) {
    BinRange r;
    // Both edges are inclusive, so a bin exactly on an edge counts in two buckets: with x = 4, P =
    // 10 takes bins 8 to 12 and P = 14 takes 12 to 16. A narrow bucket may hold none: P = 10.5
    // with x = 0.4 gives first 11 and last 10, hence not usable.
    r.first = ceilIndex(P - x / 2);
    r.last = floorIndex(P + x / 2);
    if (r.first < lower) r.first = ceilIndex(lower);
    if (r.last > upper) r.last = floorIndex(upper);
    r.usable = r.last > lower && r.first < upper && r.first <= r.last;
    return r;
}

// The largest (Less: smallest) of v[first..last] as a scan that keeps a
// value only when the next one is strictly beyond it, so a NaN is never
// taken unless it comes first. Four independent chains of selects (one
// max/min instruction each) instead of one chain of compare-and-branch.
template <bool Less> double extremeValue(const double *v, int first, int last) {
    auto beyond = [](double x, double m) { return Less ? x < m : x > m; };
    double m0 = v[first], m1 = m0, m2 = m0, m3 = m0;
    int j = first + 1;
    for (; j + 3 <= last; j += 4) {
        m0 = beyond(v[j], m0) ? v[j] : m0;
        m1 = beyond(v[j + 1], m1) ? v[j + 1] : m1;
        m2 = beyond(v[j + 2], m2) ? v[j + 2] : m2;
        m3 = beyond(v[j + 3], m3) ? v[j + 3] : m3;
    }
    // The bins left after the blocks of four go to the first chain: for 0..9 the blocks cover 1 to
    // 4 and 5 to 8, and this loop takes 9. The chains are then merged by the same strict
    // comparison.
    for (; j <= last; ++j) m0 = beyond(v[j], m0) ? v[j] : m0;
    m0 = beyond(m1, m0) ? m1 : m0;
    m0 = beyond(m2, m0) ? m2 : m0;
    return beyond(m3, m0) ? m3 : m0;
}

// Largest (smallest) of v[first..last] (indices clamped, lowest index wins
// ties), raised to the parabolic vertex when strictly inside the range.
// The extreme's value first, then its lowest index: the index a scan that
// keeps the first of equal values finds (none when v[first] is a NaN:
// then first, as that scan gives).
double extremeOf(const double *v, int n, int64_t first64, int64_t last64, bool minimum) {
    const int first = clampIndex(first64, n), last = clampIndex(last64, n);
    const double e = minimum ? extremeValue<true>(v, first, last) : extremeValue<false>(v, first, last);
    int u = first;
    for (int j = first; j <= last; ++j) {
        if (v[j] == e) {
            u = j;
            break;
        }
    }
    // An extreme on the border of the range may only be the slope of a peak outside it, so it
    // keeps its bin value; just an inner one has both neighbours in the range and is refined.
    if (u > first && u < last) return parabolicPeak(v, n, u).value;
    return v[u];
}

} // namespace

bool spreadUsable(DspVector &bins, DspVector &spread) {
    const RealRun s = realRun(spread);
    return s.n > 0 && s.n == realRun(bins).n;
}

PeakVertex parabolicPeak(const double *v, int n, int i) {
    if (n <= 0) return {0.0, 0.0};
    if (i <= 0) return {v[0], 0.0};
    if (i >= n - 1) return {v[n - 1], 0.0};
    // d is the left neighbour minus the right, q the negated-curvature term of the fit. For 1, 3,
    // 2 they are -1 and -6, so the vertex lies 1/6 bin to the right at 3 + 1/24, about 3.04. Three
    // points on a line give q = 0 and keep the centre value.
    const double a = v[i], d = v[i - 1] - v[i + 1], q = 2.0 * (v[i - 1] + v[i + 1]) - 4.0 * a;
    const double delta = q != 0.0 ? d / q : 0.0;
    return {a - d * delta / 4.0, delta};
}

PeakVertex parabolicPeak(DspVector &v, int i) {
    const RealRun r = realRun(v);
    return parabolicPeak(r.p, r.n, i);
}

void interpolateBuckets(double x, DspVector &bins, DspVector &buckets, double P0, bool partial, double lower,
                        double upper, BucketCarry &carry) {
    const KernelFrame frame(bins, buckets, partial);
    if (frame.empty()) return;
    const RealRun &in = frame.in, &out = frame.out;
    Cubic curve(in.p, nullptr, in.n);
    for (int i = 0; i < frame.count; ++i) {
        const double P = P0 + i * x;
        const bool partialBucket = frame.isPartial(i);
        double value;
        // Bucket 0 below the usable bins was already evaluated by the previous chunk, which had
        // the bins around it; its held value is used instead of a cubic at this chunk's edge.
        if (i == 0 && P0 < lower && carry.interpHeld) {
            if (partialBucket) continue; // still pending: the next chunk finishes it
            value = carry.interpMax;
            carry.interpHeld = false;
        } else {
            // A partial bucket centred past the usable bins is not evaluated here; the next chunk
            // computes it from its own bins.
            if (partialBucket && P > upper) continue;
            value = curve.at(P);
            if (partialBucket) {
                carry.interpHeld = true;
                carry.interpMax = value;
                continue;
            }
        }
        out.p[i] = value;
    }
}

void interpolateNormal(double x, DspVector &bins, DspVector &buckets, DspVector &spread, bool oddStart, double P0,
                       bool partial, double lower, double upper, BucketCarry &carry) {
    const KernelFrame frame(bins, buckets, partial);
    if (frame.empty()) return;
    const RealRun &in = frame.in, &out = frame.out;
    const double *spreadValues = spreadUsable(bins, spread) ? realRun(spread).p : nullptr;
    // Two curves are kept because each caches its own fit; without a usable spread the second is
    // never evaluated.
    Cubic maxCurve(in.p, nullptr, in.n), minCurve(in.p, spreadValues, in.n);
    bool odd = oddStart;
    for (int i = 0; i < frame.count; ++i, odd = !odd) {
        const double P = P0 + i * x;
        const bool partialBucket = frame.isPartial(i);
        double f, g;
        if (i == 0 && P0 < lower && carry.interpHeld) {
            if (partialBucket) continue; // still pending
            f = carry.interpMax;
            g = carry.interpMin;
            carry.interpHeld = false;
        } else if (partialBucket && P > upper) {
            carry.maxHeld = false;
            continue;
        } else {
            f = maxCurve.at(P);
            // Without a spread both curves are equal. g is taken before f is raised to the held
            // maximum, so it describes this position alone.
            g = spreadValues != nullptr ? minCurve.at(P) : f;
            if (carry.maxHeld) f = std::max(carry.heldMax, f);
            if (partialBucket) {
                carry.interpHeld = true;
                carry.interpMax = f;
                carry.interpMin = g;
            }
        }
        if (partialBucket) {
            // f already includes the held maximum and now waits in interpMax, so the flag is
            // cleared to keep it from being applied a second time.
            carry.maxHeld = false;
        } else if (odd && f - g > kNormalThreshold) {
            out.p[i] = g;
            carry.maxHeld = true;
            carry.heldMax = f;
        } else {
            out.p[i] = f;
            carry.maxHeld = false;
        }
    }
}

void averageBuckets(double x, DspVector &bins, DspVector &buckets, double P0, bool partial, double lower,
                    double upper, BucketCarry &carry, int averageType) {
    const KernelFrame frame(bins, buckets, partial);
    if (frame.empty()) return;
    const bool linear = averageType == kAveragePower || averageType == kAverageVoltage;
    const double dbFactor = dbPerDecade(averageType);
    // Power and voltage are averaged as linear values, so the carried sums are linear too, and
    // averageType must stay the same from one chunk to the next while a partial bucket is held.
    if (linear) bins.fromDb(dbFactor, 10.0);
    const RealRun &in = frame.in, &out = frame.out; // fromDb works in place
    for (int i = 0; i < frame.count; ++i) {
        const double P = P0 + i * x;
        const double lo = std::max(lower, P - x / 2), hi = std::min(upper, P + x / 2);
        double sum = 0.0, weight = 0.0;
        // Only the first bucket can find this set, since the flag is cleared here and set again
        // only by the last one. Sum and weight are carried apart, so the split bucket gets the
        // same average as an undivided one.
        if (carry.partialHeld) {
            sum = carry.partialSum;
            weight = carry.partialWeight;
            carry.partialHeld = false;
        }
        // Bin j covers j - 0.5 to j + 0.5 and counts by its overlap with the bucket. For P = 10
        // and x = 2.5 the bucket spans 8.75 to 11.25: bins 9, 10 and 11 weigh 0.75, 1 and 0.75,
        // together 2.5.
        const int first = std::max(floorIndex(lo + 0.5), 0);
        const int last = std::min(floorIndex(hi + 0.5), in.n - 1);
        for (int j = first; j <= last; ++j) {
            const double w = std::min(hi, j + 0.5) - std::max(lo, j - 0.5);
            sum += w * in.p[j];
            weight += w;
        }
        if (frame.isPartial(i)) {
            carry.partialSum = sum;
            carry.partialWeight = weight;
            carry.partialHeld = true;
        } else {
            out.p[i] = weight > 0.0 ? sum / weight : sum;
        }
    }
    // Only finished buckets are converted back; the held partial sum stays linear for the next
    // call.
    if (linear && out.n > 0) buckets.toDb(dbFactor, 10.0, 0.0, kLinearFloor);
}

void peakBuckets(double x, DspVector &bins, DspVector &buckets, double P0, bool partial, double lower,
                 double upper, BucketCarry &carry, bool minimum) {
    const KernelFrame frame(bins, buckets, partial);
    if (frame.empty()) return;
    const RealRun &in = frame.in, &out = frame.out;
    for (int i = 0; i < frame.count; ++i) {
        const double P = P0 + i * x;
        const bool partialBucket = frame.isPartial(i);
        const BinRange range = bucketBins(P, x, lower, upper);
        double value;
        // A bucket without usable bins falls through the cases below: a full one with nothing
        // pending takes the centre bin, while the others must supply a value that does not disturb
        // the merge with the carry.
        if (range.usable) {
            value = extremeOf(in.p, in.n, range.first, range.last, minimum);
        } else if (!partialBucket && !carry.partialHeld) {
            value = in.p[in.n / 2]; // the chunk's centre bin
        } else if (!minimum) {
            // Low enough to lose against any ordinary level in the maximum below. The minimum
            // detector cannot use it, as it would win there, hence its separate cases.
            value = -99999.9;
        } else if (carry.partialHeld) {
            value = carry.partialMin; // the pending value alone
        } else {
            continue; // a partial bucket with nothing pending stores nothing
        }
        // Clearing the flag before the partial branch sets it again lets one bucket span more than
        // two chunks: the merged extreme is simply held once more.
        if (carry.partialHeld) {
            carry.partialHeld = false;
            value = minimum ? std::min(value, carry.partialMin) : std::max(value, carry.partialMax);
        }
        if (partialBucket) {
            (minimum ? carry.partialMin : carry.partialMax) = value;
            carry.partialHeld = true;
        } else {
            out.p[i] = value;
        }
    }
}

void normalBuckets(double x, DspVector &bins, DspVector &buckets, DspVector &spread, bool oddStart, double P0,
                   bool partial, double lower, double upper, BucketCarry &carry) {
    const KernelFrame frame(bins, buckets, partial);
    if (frame.empty()) return;
    const RealRun &in = frame.in, &out = frame.out;
    const double *sp = spreadUsable(bins, spread) ? realRun(spread).p : nullptr;
    bool odd = oddStart;
    for (int i = 0; i < frame.count; ++i, odd = !odd) {
        const double P = P0 + i * x;
        const bool partialBucket = frame.isPartial(i);
        const BinRange range = bucketBins(P, x, lower, upper);
        const int first = clampIndex(range.first, in.n), last = clampIndex(range.last, in.n);
        // A held maximum comes either from an odd bucket that showed its minimum or from a bucket
        // split between chunks. The minimum and the rise and fall flags are held only in the
        // second case.
        double mx = carry.maxHeld ? carry.heldMax : in.p[first];
        double mn;
        bool rose, fell;
        if (carry.minHeld) {
            mn = carry.heldMin;
            rose = carry.rose;
            fell = carry.fell;
        } else {
            mn = sp != nullptr ? in.p[first] - sp[first] : in.p[first];
            rose = fell = false;
        }
        if (range.usable) {
            // Only odd buckets can show a minimum, so even ones skip this scan and need just the
            // peak.
            if (odd) {
                for (int j = first; j <= last; ++j) {
                    const double v = in.p[j];
                    if (!(rose && fell)) {
                        if (sp != nullptr && sp[j] > kNormalThreshold) rose = fell = true;
                        // A rise is measured from the running minimum and a fall from the running
                        // maximum, both before this bin is added. Without a spread, -50, -49.5,
                        // -50 rises by 0.5 and then falls by 0.5, so both flags are set.
                        if (v > mn + kNormalThreshold) rose = true;
                        if (v < mx - kNormalThreshold) fell = true;
                    }
                    mx = std::max(mx, v);
                    mn = std::min(mn, sp != nullptr ? v - sp[j] : v);
                }
            }
            const double pk = extremeOf(in.p, in.n, first, last, false);
            // The peak raised to its vertex replaces the plain bin maximum of the scan; only a
            // held maximum may exceed it.
            mx = carry.maxHeld ? std::max(mx, pk) : pk;
        }
        if (partialBucket) {
            carry.maxHeld = true;
            carry.heldMax = mx;
            // The next chunk meets this bucket as its bucket 0, so its oddStart must give it the
            // same parity for the held minimum and flags to be used properly.
            carry.minHeld = odd;
            if (odd) {
                carry.heldMin = mn;
                carry.rose = rose;
                carry.fell = fell;
            }
        } else if (odd && rose && fell) {
            out.p[i] = mn;
            carry.maxHeld = true;
            carry.heldMax = mx;
            carry.minHeld = false;
        } else {
            out.p[i] = mx;
            carry.maxHeld = carry.minHeld = false;
        }
    }
}

void preservePeaks(ConvChunk &chunk, int firstBucket, bool minimum) {
    const RealRun in = realRun(chunk.BinVec), out = realRun(chunk.BuckVec);
    if (in.n < 3 || out.n == 0) return;
    const double R = chunk.geometry().binsPerBucket(), c = chunk.stepCentre();
    const int h = chunk.centreBin();
    // Keeping to 1..n - 2 gives each tested bin both neighbours.
    const int from = std::max(ceilIndex(chunk.usableLowerBin()), 1);
    const int to = std::min(floorIndex(chunk.usableUpperBin()), in.n - 2);
    for (int i = from; i <= to; ++i) {
        const double v = in.p[i];
        // Equal neighbours pass, so each bin of a plateau counts; the negated form also skips a
        // NaN.
        if (minimum ? !(v <= in.p[i - 1] && v <= in.p[i + 1]) : !(v >= in.p[i - 1] && v >= in.p[i + 1])) continue;
        const PeakVertex vertex = parabolicPeak(in.p, in.n, i);
        // Nearest bucket to the vertex, then made local. With R = 4, h = 100, c = 20 and
        // firstBucket = 15, a vertex at bin 110.2 gives 2.55 + 20.5 = 23.05, so global bucket 23
        // and local bucket 8.
        const int64_t bucket = int64_t(floorIndex((i + vertex.offset - h) / R + c + 0.5)) - firstBucket;
        if (bucket < 0 || bucket >= out.n) continue;
        double &b = out.p[bucket];
        if (minimum ? vertex.value < b : vertex.value > b) b = vertex.value;
    }
}

void sampleFirstBin(ConvChunk &chunk) {
    const RealRun in = realRun(chunk.BinVec), out = realRun(chunk.BuckVec);
    if (in.n == 0 || out.n == 0) return;
    // The usable limit may be fractional: 7.3 selects bin 8, the first one inside it.
    out.p[0] = in.p[clampIndex(ceilIndex(chunk.usableLowerBin()), in.n)];
}

} // namespace tarvik
