/*
 * Finds tones in a chunk's bins and draws them over the values the detector left in its buckets.
 * findSiglocks must come first, since flagging and drawing read the records it counts;
 * flagEdgeSiglocks must then run before spreadSkirt, which paints into a neighbour only when the
 * source chunk has its edge flag set. The ToneMarkMap passes from chunk to chunk with its marks
 * and one pending level, so renderSiglocks has to see the chunks in order of rising bucket index.
 */
#include "trace/signal_render.hpp"

#include "engine/conversions.hpp"
#include "engine/settings.hpp"
#include "signals/siglock_factory.hpp"
#include "trace/conv_chunk.hpp"
#include "trace/tone_mark_map.hpp"

#include <algorithm>
#include <cstdlib>

namespace tarvik {

namespace {

// Distance from a usable edge, bins, within which a tone's skirt may reach
// the neighbouring chunk.
constexpr double kEdgeReach = 7.32;
// Skirts are drawn while they stay above this attenuation, dB.
constexpr double kSkirtFloorDb = -60.0;
// Below this RBW / bucket spacing the normal detector shows a tone on an
// even trace point (the frequency stepper shifts the steps to match).
constexpr double kNormalEvenRatio = 0.355;
// Shape-table entries per natural bin.
constexpr double kEntriesPerNaturalBin = 64.0;

// A tone level into the chunk's bucket g (tone mark at firstBucket + g):
// it wins over the detector value by up to 1 dB, over another tone only
// when higher. Beyond the last bucket it waits for the next chunk.
void placeTone(ConvChunk &chunk, ToneMarkMap &marks, int64_t g, double L) {
    // A bucket before the chunk is dropped without a mark.
    if (g < 0) return;
    const int M = chunk.BuckVec.points();
    const int64_t point = chunk.firstBucket + g;
    if (g < M) {
        double &b = chunk.BuckVec.data()[g];
        // Over a detector value of -30 a first tone at -30.6 is written although it is lower; a
        // second tone at -30.8 then meets the mark and must exceed -30.6, so it changes nothing.
        const double against = marks.marked(point) ? b : b - 1.0;
        if (L > against) b = L;
    } else {
        // Several tones may fall past the end; the highest waits. The first one is taken whatever
        // old level is still stored.
        if (!marks.tonePending || L > marks.pendingToneLevel) marks.pendingToneLevel = L;
        marks.tonePending = true;
    }
    // The mark is set even when the level lost, so the next tone here gets no 1 dB allowance.
    marks.mark(point);
}

} // namespace

Parabola::Parabola(double x1, double y1, double x2, double y2, double x3, double y3)
    : x1_(x1), y1_(y1), x2_(x2) {
    // Points with equal x give slope 0 instead of a division by zero.
    auto slope = [](double dy, double dx) { return dx != 0.0 ? dy / dx : 0.0; };
    d12_ = slope(y2 - y1, x2 - x1);
    const double d23 = slope(y3 - y2, x3 - x2);
    d123_ = slope(d23 - d12_, x3 - x1);
}

// The third point comes before the second in this argument list, unlike in the Parabola
// constructor.
double parabolaThrough(double x, double x1, double y1, double x3, double y3, double x2, double y2) {
    return Parabola(x1, y1, x2, y2, x3, y3).at(x);
}

bool findSiglocks(ConvChunk &chunk, SiglockFactory &factory) {
    const int n = chunk.BinVec.points();
    // siglockCount is not reset here: it must be 0 for a new chunk, or the records are appended to
    // the old ones.
    if (!chunk.geometry().shapeValid() || n == 0) return false;
    const double lower = chunk.usableLowerBin(), upper = chunk.usableUpperBin();
    const int end = std::min(ceilIndex(upper), n - 1);
    int from = std::max(floorIndex(lower), 0);
    while (from <= end) {
        // The record past the counted ones serves as scratch until its tone is accepted. It is
        // written even when kMaxSiglocks are counted, so the array needs one entry more than that.
        Siglock &record = chunk.siglocks[chunk.siglockCount];
        factory.search(record, from, end, chunk.BinVec, false);
        if (!record.found) break;
        const double p = record.position();
        if (p > upper || chunk.siglockCount >= ConvChunk::kMaxSiglocks) {
            record.found = false; // found means counted
            break;
        }
        // Resuming behind the tone's last bin keeps the search from finding it again.
        from = record.lastBin + 1;
        if (p < lower) { // below the usable bins: skipped, later tones still count
            record.found = false;
            continue;
        }
        ++chunk.siglockCount;
    }
    return chunk.siglockCount >= 1;
}

void flagEdgeSiglocks(ConvChunk &chunk) {
    const ConvGeometry &geo = chunk.geometry();
    if (!geo.shapeValid() || chunk.siglockCount < 1) return;
    const double z = geo.binsPerNaturalBin();
    const TracePlan &plan = geo.plan();
    auto reaches = [&](double entry) {
        // An entry outside the table counts as not reaching the neighbour.
        const int i = truncIndex(entry);
        return i >= 0 && i < kShapeTablePoints && geo.shapeDb(i) >= kSkirtFloorDb;
    };
    const Siglock &first = chunk.siglocks[0];
    const double dLower = first.position() - chunk.usableLowerBin();
    // The lower edge is tested one bin further out than the upper one. At a distance of 3 bins
    // with z = 2 the lower test reads entry (3 + 1) / 2 * 64 = 128, the upper one 3 / 2 * 64 = 96.
    if (dLower <= kEdgeReach && plan.rbw >= 0.5 * plan.bucketSpacing &&
        reaches((dLower + 1.0) / z * kEntriesPerNaturalBin))
        chunk.lowerEdgeTone = true;
    const Siglock &last = chunk.siglocks[chunk.siglockCount - 1];
    if (last.found) {
        const double dUpper = chunk.usableUpperBin() - last.position();
        if (dUpper <= kEdgeReach && reaches(dUpper / z * kEntriesPerNaturalBin)) chunk.upperEdgeTone = true;
    }
}

void renderSiglocks(ConvChunk &chunk, ToneMarkMap &marks) {
    const ConvGeometry &geo = chunk.geometry();
    const TracePlan &plan = geo.plan();
    const int mode = plan.detector;
    const double R = geo.binsPerBucket();
    if (!geo.valid() || mode < kDetectorPeak || mode == kDetectorNegativePeak || mode > kDetectorNormal ||
        (mode == kDetectorAverage && R >= 1.0))
        return;
    const int M = chunk.BuckVec.points();
    double *b = chunk.BuckVec.data();
    // With no bucket in this chunk the tone keeps waiting. Marking bucket 0 makes the chunk's own
    // tones compete with the full pending level.
    if (marks.tonePending && M > 0) {
        marks.tonePending = false;
        marks.mark(chunk.firstBucket);
        if (marks.pendingToneLevel > b[0]) b[0] = marks.pendingToneLevel;
    }
    const int n = chunk.BinVec.points();
    if (n == 0) return;
    const double *bins = chunk.BinVec.data();
    const int h = chunk.centreBin();
    const double binsToBuckets = plan.binWidth / plan.bucketSpacing;
    const double shift = chunk.stepCentre() - chunk.firstBucket;
    // Bin position to local bucket position: with 0.25 buckets per bin, h = 100 and shift = 5, bin
    // 110 lands at 7.5.
    auto q = [&](double x) { return (x - h) * binsToBuckets + shift; };
    const bool normalEven = plan.rbw < kNormalEvenRatio * plan.bucketSpacing;
    for (int r = 0; r < chunk.siglockCount; ++r) {
        const Siglock &s = chunk.siglocks[r];
        const double p = s.position();
        // The offsets keep both support bins at least about 0.1 bin away from the tone, so the
        // parabola never gets two nearly equal x: p = 50.05 uses bins 49 and 51, p = 50.3 uses 50
        // and 51.
        const int iL = floorIndex(p - 0.1), iR = floorIndex(p + 1.1);
        const double yL = bins[clampIndex(iL, n)], yR = bins[clampIndex(iR, n)];
        const double L = s.displayedLevel();
        const double xL = q(iL), xP = q(p), xR = q(iR);
        if (mode == kDetectorPeak || (mode == kDetectorNormal && !normalEven)) {
            const Parabola par(xL, yL, xP, L, xR, yR);
            // the flanks: each bucket at its edge nearer the tone
            for (int64_t i = std::max(ceilIndex(xL), 0), e = std::min(floorIndex(xP - 0.5), M - 1); i <= e; ++i)
                b[i] = par.at(i + 0.5);
            for (int64_t i = std::max(truncIndex(xP + 1.5), 0), e = std::min(truncIndex(xR), M - 1); i <= e; ++i)
                b[i] = par.at(i - 0.5);
            placeTone(chunk, marks, truncIndex(xP + 0.5), L);
        } else if (mode == kDetectorSample) {
            const Parabola par(xL, yL, xP, L, xR, yR);
            // Sample buckets take the curve at their centres, without tone marks or a pending
            // level.
            for (int64_t j = std::max(ceilIndex(xL), 0), e = std::min(floorIndex(xR), M - 1); j <= e; ++j)
                b[j] = par.at(double(j));
        } else if (mode == kDetectorNormal) {
            // onto an even trace point, which the alternation shows as a maximum
            const int64_t g = 2 * int64_t(truncIndex((chunk.firstBucket + xP + 1.5) * 0.5));
            placeTone(chunk, marks, g - chunk.firstBucket, L);
        }
    }
}

void spreadSkirt(ConvChunk &target, bool upward, ConvChunk &source) {
    const ConvGeometry &geo = target.geometry();
    if (!geo.shapeValid() || geo.bucketsPerStep() < 2.0 || !target.hasBuckets()) return;
    if (!(upward ? source.upperEdgeTone : source.lowerEdgeTone) || source.siglockCount < 1) return;
    const Siglock &s = source.siglocks[upward ? source.siglockCount - 1 : 0];
    if (!s.found) return;
    const double p = s.position(), L = s.displayedLevel();
    const double d = upward ? source.usableUpperBin() - p : p - source.usableLowerBin();
    const double h = double(geo.plan().recordLength) / geo.plan().fftLength; // natural bins per bin
    if (h * d > 256.0) return;
    const int M = target.BuckVec.points();
    double *b = target.BuckVec.data();
    const int mode = geo.plan().detector;
    const double lower = target.usableLowerBin(), upper = target.usableUpperBin();
    // Buckets are visited away from the shared edge, so the first one where the skirt loses ends
    // the drawing.
    for (int step = 0; step < M; ++step) {
        const int local = upward ? step : M - 1 - step;
        const double k = double(target.firstBucket) + local;
        double o = 0.0; // the bucket's bin position
        // Peak and normal read the skirt at the bucket edge nearer the tone, where it is normally
        // highest, negative peak at the far edge, sample and average at the centre.
        if (mode == kDetectorPeak || mode == kDetectorNormal)
            o = upward ? target.bucketLowerEdgeToBin(k) : target.bucketUpperEdgeToBin(k);
        else if (mode == kDetectorNegativePeak)
            o = upward ? target.bucketUpperEdgeToBin(k) : target.bucketLowerEdgeToBin(k);
        else if (mode == kDetectorSample || mode == kDetectorAverage)
            o = target.bucketToBin(k);
        // Distance from the tone: its gap to the source's edge plus the way into the target's
        // usable bins. A bucket before those bins keeps the gap alone.
        double r = d;
        if (upward && o >= lower) r = d + (o - lower);
        if (!upward && o <= upper) r = d + (upper - o);
        // Upward adds one bin: r = 5 with h = 0.5 reads entry 6 * 0.5 * 64 = 192, downward 160.
        int64_t index = upward ? int64_t(ceilIndex((r + 1.0) * h * kEntriesPerNaturalBin))
                               : std::llabs(int64_t(ceilIndex(r * h * kEntriesPerNaturalBin)));
        bool last = false;
        if (index < 0) index = 0;
        // Past the table's end its last entry serves one bucket, then the loop stops.
        if (index > kShapeTablePoints - 1) {
            index = kShapeTablePoints - 1;
            last = true;
        }
        const double v = geo.shapeDb(int(index));
        if (!(L + v >= b[local] && v > kSkirtFloorDb)) break;
        b[local] = L + v;
        if (last) break;
    }
}

} // namespace tarvik
