// DspVector lifetime, shape, selection, views and transforms.
#include "dsp_vector.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace tarvik {

// Falls back to the spare store inside this object when memory is short, so store_ is never null
// after construction and the other methods need no check.
VectorStore *DspVector::newStore() {
    VectorStore *store = new (std::nothrow) VectorStore;
    return store != nullptr ? store : &spare_;
}

DspVector::DspVector(int points, bool complex) : LabelledObject("DspVector"), store_(newStore()) {
    if (points < 0) points = 0;
    store_->object.complex = complex ? 1 : 0;
    store_->object.points = store_->allocate(points, complex, 0) ? points : 0;
}

// Shares the store, or copies data and meta data. A one-shot selection of other is used up first,
// so only a lasting one is carried over. When sharing is asked for but not possible, the result is
// an empty vector and a counted failure, not a silent copy.
DspVector::DspVector(DspVector &other, bool share) : LabelledObject("DspVector"), store_(nullptr) {
    other.consumeOneShot();
    if (share && other.shareable()) {
        store_ = other.store_;
        ++store_->refs;
    } else if (share) {
        store_ = newStore();
        vectorRegistry().countFailure();
    } else {
        store_ = newStore();
        const dsp_object &src = other.store_->object;
        const int n = src.points > 0 ? src.points : 0;
        store_->object.complex = src.complex ? 1 : 0;
        store_->meta = other.store_->meta;
        if (store_->allocate(n, src.complex != 0, 0)) {
            store_->object.points = n;
            // Bounded by what the source really holds, as its point count may claim more than its
            // allocation.
            const int64_t copy = std::min<int64_t>(doublesFor(n, src.complex != 0), src.allocated);
            if (copy > 0) std::memcpy(store_->object.data, src.data, size_t(copy) * sizeof(double));
        }
    }
    selection_ = other.selection_;
}

// Borrowing hands the caller's array to the store; otherwise the samples are copied, and a null
// array or a count below 1 gives an empty vector. For complex data points counts pairs.
DspVector::DspVector(double *array, int points, bool complex, bool borrow)
    : LabelledObject("DspVector"), store_(newStore()) {
    if (borrow) {
        store_->borrow(array, points, complex);
        return;
    }
    const int n = array != nullptr && points > 0 ? points : 0;
    store_->object.complex = complex ? 1 : 0;
    if (store_->allocate(n, complex, 0)) {
        store_->object.points = n;
        if (n > 0) std::memcpy(store_->object.data, array, size_t(doublesFor(n, complex)) * sizeof(double));
    }
}

// The cast is harmless because borrow is false, and that path only reads the array.
DspVector::DspVector(const double *array, int points, bool complex)
    : DspVector(const_cast<double *>(array), points, complex, false) {}

DspVector::~DspVector() {
    // The count drops only for a shareable store, and the last holder deletes it.
    if (shareable() && --store_->refs <= 0) delete store_;
}

// Transforms in place. Real samples need two library calls, and the second is skipped when the
// first returns a negative code.
int DspVector::transform() {
    clearSelection();
    int rc;
    {
        LibraryCall call(*store_);
        if (isComplex()) {
            rc = dspi_dft(call.record(), 0);
        } else {
            rc = dspi_rdft(call.record());
            if (rc >= 0) rc = dspi_orecon(call.record(), 0);
        }
    }
    VectorMeta &m = store_->meta;
    m.xOrigin = 0.0;
    // A vector in domain 0 goes to 1, and a further transform takes it to 10.
    m.domainCode = m.domainCode == 0 ? 1 : 10;
    return rc;
}

// Does nothing to complex data and returns 0. Unlike transform, it leaves the axis and domain code
// as they were.
int DspVector::realTransform(bool keepNyquist) {
    clearSelection();
    if (isComplex()) return 0;
    LibraryCall call(*store_);
    const int rc = dspi_rdft(call.record());
    // Only the count shrinks, for example from 5 points to 4; the dropped value is not erased.
    if (rc >= 0 && !keepNyquist && call.record()->points > 0) --call.record()->points;
    return rc;
}

int DspVector::inverseTransform() {
    clearSelection();
    LibraryCall call(*store_);
    return dspi_dft(call.record(), 1);
}

// A real vector or a false enable returns 0 without a library call, but the selection is cleared
// even then.
int DspVector::inverseRealTransform(bool enable) {
    clearSelection();
    if (!isComplex() || !enable) return 0;
    LibraryCall call(*store_);
    return dspi_irdft(call.record(), 0);
}

// Allocates only to grow, or to let go of the memory when force is set with 0 points. With 200
// doubles allocated, 100 complex points fit without a new allocation. Changing complex only
// relabels the data, and growing asks allocate to keep none of it. A failure leaves 0 points.
bool DspVector::resize(int points, bool complex, bool force) {
    if (points < 0) points = 0;
    dsp_object &v = store_->object;
    v.complex = complex ? 1 : 0;
    const int64_t need = doublesFor(points, complex);
    bool ok = true;
    if (int64_t(v.allocated) < need || (need == 0 && force)) {
        ok = store_->allocate(points, complex, 0);
        v.points = ok ? points : 0;
    } else {
        v.points = points;
    }
    clearSelection();
    return ok;
}

bool DspVector::setPoints(int points) { return resize(points, isComplex(), false); }

// Makes room without setting a new point count, so a later resize within capacity need not
// allocate. Old contents survive growth only when keep is set.
bool DspVector::reserve(int capacity, bool complex, bool keep) {
    dsp_object &v = store_->object;
    if (int64_t(v.allocated) >= doublesFor(capacity, complex)) return true;
    const bool ok = store_->allocate(capacity, complex, keep ? store_->usedDoubles() : 0);
    if (!ok) v.points = 0;
    return ok;
}

int DspVector::setRegistryName(const char *text) { return vectorRegistry().setName(store_, text); }

int DspVector::setRegistryNameFormatted(const char *format, ...) {
    if (format == nullptr) return -1;
    // One extra char for the terminator; longer text is cut.
    char name[VectorRegistry::kNameLength + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(name, sizeof name, format, args);
    va_end(args);
    return setRegistryName(name);
}

void DspVector::select(int offset, int count, int layout) {
    // One negative argument empties the whole selection: offset 5 with count -1 becomes 0 and 0.
    // The upper end is checked in takeSpan, against the allocation at that time.
    if (offset < 0 || count < 0) offset = count = 0;
    if (layout < kLayoutReals || layout > kLayoutImagParts) layout = isComplex() ? kLayoutPairs : kLayoutReals;
    selection_ = ViewSelection{layout, offset, count, true};
}

int DspVector::viewLength() const { return hasSelection() ? selection_.count : points(); }

double *DspVector::elementAt(int i) {
    // The sum is taken in 64 bits so that a large i plus offset cannot wrap past the range check.
    const int64_t k = int64_t(i) + selection_.offset;
    const dsp_object &v = store_->object;
    if (v.data == nullptr || k < 0 || k >= int64_t(v.allocated)) return nullptr;
    return v.data + k;
}

// Meta data belongs to the store, so vectors sharing it see the new axis too.
void DspVector::setAxis(int domainCode, double xOrigin, double xStep) {
    VectorMeta &m = store_->meta;
    m.domainCode = domainCode;
    m.xOrigin = xOrigin;
    m.xStep = xStep;
}

void DspVector::setUnit(int unitCode, double level0, double scale) {
    VectorMeta &m = store_->meta;
    m.unitCode = unitCode;
    m.level0 = level0;
    m.scale = scale;
}

void DspVector::consumeOneShot() {
    if (selection_.oneShot) clearSelection();
}

SpanRef DspVector::wholeSpan() {
    consumeOneShot();
    const dsp_object &v = store_->object;
    SpanRef s;
    s.layout = v.complex ? kLayoutPairs : kLayoutReals;
    const int64_t perElement = v.complex ? 2 : 1;
    if (v.data == nullptr || v.allocated <= 0 || v.points <= 0) return s;
    s.first = v.data;
    // A complex vector claiming 100 points over 150 allocated doubles yields 75 pairs.
    s.count = int(std::min<int64_t>(v.points, v.allocated / perElement));
    return s;
}

SpanRef DspVector::realSpan() {
    const SpanRef all = wholeSpan();
    return all.layout == kLayoutReals ? all : SpanRef{};
}

SpanRef DspVector::takeSpan() {
    if (!hasSelection()) return wholeSpan();
    // Copied first, because consuming a one-shot selection clears it.
    const ViewSelection sel = selection_;
    consumeOneShot();
    const dsp_object &v = store_->object;
    SpanRef s;
    s.layout = sel.layout;
    // Doubles left from the first selected element (a pair for the parts).
    const int64_t stride = sel.layout == kLayoutReals ? 1 : 2;
    // With 20 doubles allocated, imaginary parts from offset 3 and count 10: start is 6, left is
    // 14, first points at double 7 and count becomes 7.
    const int64_t start = int64_t(sel.offset) * stride;
    const int64_t left = int64_t(v.allocated) - start;
    if (v.data == nullptr || left <= 0) return s;
    s.first = v.data + start + (sel.layout == kLayoutImagParts ? 1 : 0);
    s.count = int(std::min<int64_t>(sel.count, left / stride));
    return s;
}

void DspVector::takeSpans(DspVector &other, SpanRef &mine, SpanRef &theirs) {
    // Taking twice from one vector would use up a one-shot selection and give the whole vector the
    // second time.
    if (&other == this) {
        mine = theirs = takeSpan();
        return;
    }
    theirs = other.takeSpan();
    mine = takeSpan();
}

} // namespace tarvik
