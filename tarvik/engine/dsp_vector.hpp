// DspVector: the sequencer's vector of doubles, real or complex, over a
// shared VectorStore, with a one-shot view selection and the element-wise
// operations of the processing chain.
//
// Every data operation works on the vector's view (the whole vector, or the
// selection) and consumes a pending one-shot selection of each vector it
// reads or writes. Operations said to work on the whole vector discard a
// pending one-shot selection. Every operation copes with empty vectors and
// never touches doubles beyond the store's allocation (a borrowed caller's
// array is its allocation).
//
// Nothing here throws. The store is made with a nothrow allocation; when
// that fails the vector works on a store of its own that cannot be shared.
#pragma once

#include "labelled_object.hpp"
#include "span_kernels.hpp"
#include "vector_store.hpp"

namespace tarvik {

struct ViewSelection {
    int layout = kLayoutNone;
    int offset = 0;
    int count = 0;
    bool oneShot = false;
};

class DspVector : public LabelledObject {
public:
    // points (x 2 when complex) zero-filled doubles; 0 points when the
    // allocation fails.
    explicit DspVector(int points = 0, bool complex = false);
    // share: the same store (one more reference); otherwise a copy of
    // other's data and metadata. other's pending one-shot selection is
    // cleared first, then its selection copied. A store that cannot be
    // shared (see above) gives an empty vector and counts a failure.
    DspVector(DspVector &other, bool share);
    // Wraps a caller's array: borrow shares it (never released, never
    // grown in place), otherwise the values are copied. Null: empty.
    DspVector(double *array, int points, bool complex, bool borrow);
    DspVector(const double *array, int points, bool complex);
    ~DspVector() override;

    // Forward DFT in place (complex: full spectrum; real: the real-input
    // DFT extended to the full spectrum). xOrigin 0, xStep the new spacing.
    virtual int transform();
    // Real vectors: the half spectrum; without keepNyquist one point less.
    virtual int realTransform(bool keepNyquist);
    virtual int inverseTransform();
    // Complex vectors, when enable is set: the real-output inverse.
    virtual int inverseRealTransform(bool enable);

    int points() const { return store_->object.points; }
    bool isComplex() const { return store_->object.complex != 0; }
    int allocatedDoubles() const { return store_->object.allocated; }
    // The doubles points and complex describe (64-bit).
    int64_t usedDoubles() const { return store_->usedDoubles(); }
    bool borrowed() const { return store_->borrowed(); }
    double *data() { return store_->object.data; }
    const double *data() const { return store_->object.data; }

    // Negative points count as 0. Reallocates (zero-filled, contents lost)
    // only when the allocation is too small, or for 0 doubles with force;
    // clears the selection. False when an allocation failed (0 points).
    bool resize(int points, bool complex, bool force = false);
    bool setPoints(int points);
    // Room for capacity points without changing points or complex; keep
    // copies the current contents. A failed reservation empties the vector.
    bool reserve(int capacity, bool complex, bool keep);

    // At most 12 characters into this store's registry entry; the entry
    // index, or -1 (unregistered store, null text).
    int setRegistryName(const char *text);
    // The same with a printf format, cut to 12 characters.
    int setRegistryNameFormatted(const char *format, ...) __attribute__((format(printf, 2, 3)));
    int registryIndex() const { return store_->registryIndex; }

    // layout 0: the natural layout (reals or pairs). A negative offset or
    // count makes both 0. The selection is one-shot.
    void select(int offset, int count, int layout = kLayoutNone);
    void clearSelection() { selection_ = ViewSelection{}; }
    const ViewSelection &selection() const { return selection_; }
    bool hasSelection() const { return selection_.layout != kLayoutNone; }
    // Selected count, or points without a selection.
    int viewLength() const;
    // Double i + selection offset, or null outside the allocation.
    double *elementAt(int i);

    VectorMeta &meta() { return store_->meta; }
    const VectorMeta &meta() const { return store_->meta; }
    double xAt(int i) const { return store_->meta.xOrigin + double(i) * store_->meta.xStep; }
    double xStep() const { return store_->meta.xStep; }
    void setAxis(int domainCode, double xOrigin, double xStep);
    void setUnit(int unitCode, double level0, double scale);
    bool sharesStoreWith(const DspVector &other) const { return store_ == other.store_; }
    int storeRefs() const { return store_->refs; }

    // Without a selection here: resized to the source's view (real for a
    // selection of reals or of one part of pairs), metadata copied with
    // xOrigin moved to the first selected element; then the source view is
    // copied into this view. Assigning a vector to itself does nothing.
    void assign(DspVector &source);
    void fill(double value);
    void addScalar(double value);
    void subtractScalar(double value);
    void scale(double factor);
    // scale(1 / d); nothing for d 0 or 1.
    void divideByScalar(double d);
    void add(DspVector &other);
    void subtract(DspVector &other);
    // A real unselected vector times a complex one is first made complex.
    void multiply(DspVector &other);
    // Whole vectors through the library (zero divisors as it defines them).
    int divide(DspVector &other);
    int realToComplex();
    // Whole vector: the real parts packed to the front, real.
    void complexToReal();
    void conjugate();
    // Whole vector: complex magnitudes, real.
    void magnitude();
    // Whole vector: |x|^2, real; scale squared.
    void power();
    // Whole real vector: square roots; scale square-rooted.
    void squareRoot();
    // Whole vector, every double: factor / ln(base) x ln(max(x, floor)) +
    // offset (a NaN gives the floor). Returns the largest result
    // (-DBL_MAX when empty).
    double toDb(double factor, double base, double offset, double floor);
    // Whole vector: base^(x / divisor), divisor 0 counting as 1.
    void fromDb(double divisor, double base);
    // Made complex if needed; element i times e^(j 2 pi c i).
    void shiftFrequency(double cyclesPerSample);
    // Rotates left by ceil(N/2) points; xOrigin -floor(N/2) x xStep when it
    // was 0.0, else 0.0.
    void swapHalves();
    // Only when length > points. Mode 0: data centred (floor((length -
    // points) / 2) zeros before it); mode 2: zeros after it; others nothing.
    void zeroPad(int length, int mode);
    void minMax(double &minimum, double &maximum);
    // Index of the largest / smallest value (-1 when empty), value stored
    // when asked for.
    int indexOfMax(double *value = nullptr);
    int indexOfMin(double *value = nullptr);
    // Largest absolute value (magnitude for pairs); its index when asked.
    double absMax(int *index = nullptr);
    double mean();
    // Consecutive doubles of a caller's array into the view (null ignored).
    void copyFrom(const double *array);

    // The view as a span (cut to the allocation); consumes a one-shot
    // selection. For kernels of other units.
    SpanRef takeSpan();
    // The whole vector as a span; discards a one-shot selection.
    SpanRef wholeSpan();
    // The same for a real vector; an empty span for a complex one.
    SpanRef realSpan();
    // Clears the selection when it is one-shot.
    void consumeOneShot();

protected:
    VectorStore &store() { return *store_; }

private:
    // Spans of this vector and other (built once when they are the same).
    void takeSpans(DspVector &other, SpanRef &mine, SpanRef &theirs);

    // A new shared store, or the spare when none can be allocated.
    VectorStore *newStore();
    bool shareable() const { return store_ != &spare_; }

    VectorStore *store_;
    VectorStore spare_; // the store when no shared one could be allocated
    ViewSelection selection_;
};

} // namespace tarvik
