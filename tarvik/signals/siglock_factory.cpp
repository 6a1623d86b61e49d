#include "signals/siglock_factory.hpp"

#include "engine/conversions.hpp"
#include "engine/dsp_vector.hpp"
#include "engine/levels.hpp"

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

constexpr int kLastEntry = kShapeTablePoints - 1;
// Width of a tone's far test, natural bins.
constexpr double kToneWidth = 1.9;

int clampEntry(int i) { return clampIndex(i, kShapeTablePoints); }

void extremesOver(const double *shape, int from, int to, double &lo, double &hi) {
    from = clampEntry(from);
    to = clampEntry(to);
    lo = hi = shape[from];
    for (int i = from + 1; i <= to; ++i) {
        lo = std::min(lo, shape[i]);
        hi = std::max(hi, shape[i]);
    }
}

} // namespace

void ShapeTest::build(int atOffset, const double *shape, double entriesPerBin) {
    offset = atOffset;
    const double h = 0.55 * entriesPerBin; // half a bin plus 10 %
    const double o = atOffset * entriesPerBin;
    double min0, max0, minA, maxA;
    extremesOver(shape, 0, ceilIndex(h), min0, max0);
    extremesOver(shape, floorIndex(o - h), ceilIndex(o + h), minA, maxA);
    low = minA / max0 * 0.9900990099009901; // / 1.01
    high = maxA / min0 * 1.01;
    lowDb = powerToDb(low);
    highDb = high >= HUGE_VAL ? HUGE_VAL : powerToDb(high);
}

SiglockFactory::SiglockFactory() : LabelledObject("SiglockFactory") {}

void SiglockFactory::configure(DspVector &shape, double z) {
    const double *table = shapeTableEntries(shape);
    const double step = shape.xStep();
    if (table == nullptr || !finitePositive(step) || !finitePositive(z)) {
        configured_ = false;
        shape_ = nullptr;
        shapeChecksum_ = -987.654;
        return;
    }
    const double checksum = table[5] + table[14] + table[23];
    if (configured_ && shape_ == &shape && checksum == shapeChecksum_ && z == z_) return;
    configured_ = true;
    shape_ = &shape;
    shapeChecksum_ = checksum;
    z_ = z;
    inverseZ_ = 1.0 / z;
    shapeStep_ = step;
    const int far = std::max(ceilIndex(kToneWidth * z), 2);
    entriesPerBin_ = inverseZ_ / shapeStep_;
    near_.build(1, table, entriesPerBin_);
    mid_.build(far / 2, table, entriesPerBin_);
    far_.build(far, table, entriesPerBin_);
}

void SiglockFactory::estimateOffset(double ratioBelow, double ratioAbove, const double *shape, double &offset,
                                    double &attenuation) const {
    const double H = ratioBelow / ratioAbove;
    const double w = mid_.offset * entriesPerBin_;
    // The shape between its entries, linearly: at an integer w these are
    // the entries themselves.
    auto shapeAt = [shape](double x) {
        const int i = clampEntry(truncIndex(x));
        const double f = x - i;
        return i < kLastEntry ? shape[i] + (shape[i + 1] - shape[i]) * f : shape[kLastEntry];
    };
    // m stays inside the table on both sides of w.
    const int mLimit = truncIndex(std::fmin(kLastEntry - w, w));
    const bool above = H < 1.0; // the tone lies above the peak bin
    // above: r(m) = shape(w + m) / shape(w - m), falling with m; the first m
    // with r(m) <= H brackets the offset. Below: the inverse ratio, rising,
    // until r(m) >= H.
    auto r = [&](int m) {
        const double outer = shapeAt(w + m), inner = shapeAt(w - m);
        return above ? outer / inner : inner / outer;
    };
    auto reached = [&](double v) { return above ? v <= H : v >= H; };
    double delta = 0.0; // table entries
    int mPrime = 0;
    double J = 0.0;
    if (mLimit >= 1 && !reached(r(0))) {
        int m = 1;
        while (m < mLimit && !reached(r(m))) ++m;
        const double previous = r(m - 1), current = r(m);
        const double den = std::fabs(previous - current);
        J = den > 0.0 ? std::fabs(previous - H) / den : 0.0;
        if (!(J >= 0.0)) J = 0.0;
        if (J > 1.0) J = 1.0; // the table's end reached without bracketing H
        mPrime = m - 1;
        delta = mPrime + J;
    }
    offset = (above ? delta : -delta) / entriesPerBin_;
    attenuation = shape[mPrime] + (shape[mPrime + 1] - shape[mPrime]) * J;
}

void SiglockFactory::search(Siglock &record, int start, int end, DspVector &data, bool edgeMode) {
    record.found = false;
    if (!configured_ || shape_ == nullptr) return;
    const double *shape = shapeTableEntries(*shape_);
    const SpanRef all = data.realSpan();
    if (shape == nullptr || all.first == nullptr) return;
    const double *v = all.first;
    const int n = all.count;
    dbData_ = data.meta().unitCode == kUnitDb;
    const int F = far_.offset, M = mid_.offset;
    start = std::max(start, 0);
    end = std::min(end, n - 1);
    for (int k = start; k <= end; ++k) {
        // Most bins fail the first test: in dB data, from bin F on, the
        // bins are skipped eight at a time by that test alone, written
        // without branches; the first bin that passes it is tested in full.
        if (dbData_ && k >= F && F > 0) {
            const double lo = far_.lowDb, hi = far_.highDb;
            const double *left = v - F;
            while (k + 7 <= end) {
                int passing = 0;
                for (int i = k; i < k + 8; ++i) {
                    const double d = left[i] - v[i];
                    passing |= int(d >= lo) & int(d <= hi);
                }
                if (passing != 0) break;
                k += 8;
            }
            while (k <= end) { // the first bin that passes, if any
                const double d = v[k - F] - v[k];
                if (d >= lo && d <= hi) break;
                ++k;
            }
            if (k > end) break;
        }
        const double P = v[k];
        if (k - F >= 0) {
            if (!passes(far_, v[k - F], P)) continue;
        } else if (!edgeMode) {
            continue;
        }
        if (k - M < 0 || !passes(mid_, v[k - M], P)) continue;
        if (k + F < n) {
            if (!passes(far_, v[k + F], P)) continue;
        } else if (!edgeMode) {
            continue;
        }
        if (k + M >= n || !passes(mid_, v[k + M], P)) continue;
        if (M != 1) {
            if (k - 1 < 0 || k + 1 >= n) continue;
            if (!passes(near_, v[k - 1], P) || !passes(near_, v[k + 1], P)) continue;
        }

        const double below = dbData_ ? dbToPower(v[k - M] - P) : v[k - M] / P;
        const double above = dbData_ ? dbToPower(v[k + M] - P) : v[k + M] / P;
        double offset, attenuation;
        estimateOffset(below, above, shape, offset, attenuation);

        int first = std::max(k - F, 0);
        while (first > 0 && v[first - 1] < v[first]) --first;
        int last = std::min(k + F, n - 1);
        while (last < n - 1 && v[last + 1] < v[last]) ++last;

        record.found = true;
        record.peakBin = k;
        record.offset = offset;
        record.firstBin = first;
        record.lastBin = last;
        record.correction = 0.0;
        record.level = dbData_ ? P - powerToDb(attenuation) : P / attenuation;
        return;
    }
}

} // namespace tarvik
