// DspVector data operations.
#include "dsp_vector.hpp"

#include <support/constants.hpp>
#include <support/floors.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <optional>

namespace tarvik {

// Without a selection here, this vector first takes on the length, kind and metadata of the source
// view. With one, its shape stays and only the selected values are overwritten, up to the smaller
// count.
void DspVector::assign(DspVector &source) {
    if (&source == this) return;
    if (!hasSelection()) {
        const ViewSelection &sel = source.selection_;
        const bool complex = source.hasSelection() ? sel.layout == kLayoutPairs : source.isComplex();
        VectorMeta meta = source.meta();
        // A selection that starts inside the source moves the origin with it: origin 100, step 10
        // and offset 5 give 150.
        meta.xOrigin += double(sel.offset) * meta.xStep;
        resize(source.viewLength(), complex, false);
        store_->meta = meta;
    }
    const SpanRef from = source.takeSpan();
    copySpan(takeSpan(), from);
}

void DspVector::fill(double value) { fillSpan(takeSpan(), value); }

void DspVector::addScalar(double value) { addToSpan(takeSpan(), value); }

void DspVector::subtractScalar(double value) { addToSpan(takeSpan(), -value); }

void DspVector::scale(double factor) { scaleSpan(takeSpan(), factor); }

void DspVector::divideByScalar(double d) {
    const SpanRef span = takeSpan();
    // Divisors 0 and 1 leave the values alone, yet the span is taken either way, so a selection is
    // handled the same in each case.
    if (d != 0.0 && d != 1.0) scaleSpan(span, 1.0 / d);
}

void DspVector::add(DspVector &other) {
    SpanRef mine, theirs;
    takeSpans(other, mine, theirs);
    addSpans(mine, theirs, 1.0);
}

void DspVector::subtract(DspVector &other) {
    SpanRef mine, theirs;
    takeSpans(other, mine, theirs);
    addSpans(mine, theirs, -1.0);
}

void DspVector::multiply(DspVector &other) {
    // One span serves as both operands, so the selection is taken once and not a second time for
    // the other side.
    if (&other == this) {
        const SpanRef span = takeSpan();
        multiplySpans(span, span);
        return;
    }
    const SpanRef theirs = other.takeSpan();
    // multiplySpans ignores reals times pairs, so a real vector is made complex first. A shared
    // store is left as it is, because theirs already points into its buffer and conversion may
    // move or re-lay the data.
    if (!isComplex() && !hasSelection() && other.isComplex() && !sharesStoreWith(other)) realToComplex();
    multiplySpans(takeSpan(), theirs);
}

int DspVector::divide(DspVector &other) {
    consumeOneShot();
    other.consumeOneShot();
    LibraryCall mine(*store_);
    std::optional<LibraryCall> theirs;
    // A store gets one LibraryCall at a time: a second one on a borrowed store would note the
    // allocation as 0, the value the first had put there. With a shared store the one record is
    // both operands; the result goes into this vector's record.
    if (!sharesStoreWith(other)) theirs.emplace(*other.store_);
    return dspb_div(mine.record(), theirs ? theirs->record() : mine.record(), mine.record());
}

int DspVector::realToComplex() {
    consumeOneShot();
    LibraryCall call(*store_);
    return dspi_rtoc(call.record());
}

void DspVector::complexToReal() {
    const SpanRef all = wholeSpan();
    if (!isComplex()) return;
    // Compacting in place works going upwards, since the write at i never passes the read at 2i.
    // The point count stays the same; only the doubles per point halve.
    for (int i = 0; i < all.count; ++i) all.first[i] = all.first[2 * i];
    store_->object.complex = 0;
}

void DspVector::conjugate() {
    const SpanRef all = wholeSpan();
    if (!isComplex()) return;
    for (int i = 0; i < all.count; ++i) all.first[2 * i + 1] = -all.first[2 * i + 1];
}

void DspVector::magnitude() {
    const SpanRef all = wholeSpan();
    if (!isComplex()) return;
    for (int i = 0; i < all.count; ++i) {
        // Both parts are read before the write, because for point 0 the result lands on its own
        // real part. 3+4i becomes 5.
        const double re = all.first[2 * i], im = all.first[2 * i + 1];
        all.first[i] = std::sqrt(re * re + im * im);
    }
    store_->object.complex = 0;
}

void DspVector::power() {
    const SpanRef all = wholeSpan();
    if (isComplex()) {
        for (int i = 0; i < all.count; ++i) {
            const double re = all.first[2 * i], im = all.first[2 * i + 1];
            all.first[i] = re * re + im * im;
        }
        store_->object.complex = 0;
    } else {
        for (int i = 0; i < all.count; ++i) all.first[i] *= all.first[i];
    }
    // The scale follows the values: a scale of 2 becomes 4 here, and squareRoot brings it back to
    // 2.
    store_->meta.scale *= store_->meta.scale;
}

void DspVector::squareRoot() {
    const SpanRef all = wholeSpan();
    // A complex vector keeps both its values and its scale.
    if (isComplex()) return;
    for (int i = 0; i < all.count; ++i) all.first[i] = std::sqrt(all.first[i]);
    store_->meta.scale = std::sqrt(store_->meta.scale);
}

// Computes factor x log_base(value) + offset: with factor 10, base 10 and offset 0, the value 1000
// becomes 30. Values below floor are raised to it first, and fmax also replaces NaN by floor. Both
// parts of a complex vector are converted separately. Returns the largest result, or -DBL_MAX for
// an empty vector.
double DspVector::toDb(double factor, double base, double offset, double floor) {
    const ValueRun all = valuesOf(wholeSpan());
    const double k = factor / std::log(base);
    double largest = -DBL_MAX;
    for (int64_t i = 0; i < all.n; ++i) {
        const double db = k * support::flooredLn(std::fmax(all.p[i], floor)) + offset;
        all.p[i] = db;
        if (db > largest) largest = db;
    }
    return largest;
}

void DspVector::fromDb(double divisor, double base) {
    const ValueRun all = valuesOf(wholeSpan());
    // A divisor of 0 counts as 1. With divisor 10 and base 10, 20 becomes 100; an offset added by
    // toDb is not removed.
    const double d = divisor != 0.0 ? divisor : 1.0;
    for (int64_t i = 0; i < all.n; ++i) all.p[i] = std::pow(base, all.p[i] / d);
}

void DspVector::shiftFrequency(double cyclesPerSample) {
    if (!isComplex()) realToComplex();
    // The span is taken after the conversion, which may have replaced the buffer. The conversion
    // can also fail, hence the second test of isComplex.
    const SpanRef all = wholeSpan();
    if (!isComplex()) return;
    // Each point is turned by a growing angle that starts at 0, so the first is unchanged. At 0.25
    // cycles per sample the second turns by 90 degrees, and 1+0i becomes 0+1i.
    const double step = support::kTwoPi * cyclesPerSample;
    double phase = 0.0;
    for (int i = 0; i < all.count; ++i) {
        const double c = std::cos(phase), s = std::sin(phase);
        const double re = all.first[2 * i], im = all.first[2 * i + 1];
        all.first[2 * i] = re * c - im * s;
        all.first[2 * i + 1] = re * s + im * c;
        phase += step;
    }
}

void DspVector::swapHalves() {
    const SpanRef all = wholeSpan();
    const int perPoint = isComplex() ? 2 : 1;
    const int64_t n = all.count;
    // Five points 0 1 2 3 4 become 3 4 0 1 2. Old point 0 lands at index n / 2 = 2, which matches
    // the new origin of -2 steps. Multiplying by perPoint keeps pairs whole.
    if (n > 1) std::rotate(all.first, all.first + (n + 1) / 2 * perPoint, all.first + n * perPoint);
    VectorMeta &m = store_->meta;
    m.xOrigin = m.xOrigin == 0.0 ? -double(n / 2) * m.xStep : 0.0;
}

// Lengthens only; a length not above the present one changes nothing. Mode 2 leaves the padding to
// the library, mode 0 centres the data between zeros, and other modes do nothing.
void DspVector::zeroPad(int length, int mode) {
    consumeOneShot();
    dsp_object &v = store_->object;
    const int old = v.points > 0 ? v.points : 0;
    if (length <= old) return;
    if (mode == 2) {
        LibraryCall call(*store_);
        dspi_zpad(call.record(), length);
        return;
    }
    if (mode != 0) return;
    const int64_t perPoint = v.complex ? 2 : 1;
    const int64_t oldDoubles = std::min<int64_t>(old * perPoint, std::max(v.allocated, 0));
    if (int64_t(v.allocated) < int64_t(length) * perPoint &&
        !store_->allocate(length, v.complex != 0, oldDoubles > 0 ? oldDoubles : 0)) {
        // A failed allocate has already dropped the old buffer, so the point count must go to 0
        // with it.
        v.points = 0;
        return;
    }
    // An odd surplus puts the extra zero at the end: from 4 to 7 points, 1 goes in front and 2
    // behind.
    const int64_t before = int64_t(length - old) / 2 * perPoint;
    const int64_t total = int64_t(length) * perPoint;
    // The data moves before the zeros are written, since the front fill would otherwise erase
    // values not yet moved. Old and new places can overlap, hence memmove.
    std::memmove(v.data + before, v.data, size_t(oldDoubles) * sizeof(double));
    std::fill(v.data, v.data + before, 0.0);
    std::fill(v.data + before + oldDoubles, v.data + total, 0.0);
    v.points = length;
}

// With no values the minimum is DBL_MAX and the maximum -DBL_MAX, so the minimum exceeds the
// maximum.
void DspVector::minMax(double &minimum, double &maximum) {
    const Extremes e = spanExtremes(takeSpan(), false);
    minimum = e.min;
    maximum = e.max;
}

int DspVector::indexOfMax(double *value) {
    const Extremes e = spanExtremes(takeSpan(), false);
    if (value != nullptr) *value = e.max;
    return e.maxIndex;
}

int DspVector::indexOfMin(double *value) {
    const Extremes e = spanExtremes(takeSpan(), false);
    if (value != nullptr) *value = e.min;
    return e.minIndex;
}

// For complex data this is the largest magnitude and the index of its pair; with no values it
// returns -DBL_MAX and index -1.
double DspVector::absMax(int *index) {
    const Extremes e = spanExtremes(takeSpan(), true);
    if (index != nullptr) *index = e.maxIndex;
    return e.max;
}

double DspVector::mean() { return spanMean(takeSpan()); }

void DspVector::copyFrom(const double *array) { copyArrayIntoSpan(takeSpan(), array); }

} // namespace tarvik
