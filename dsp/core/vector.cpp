// The vector record: initialisation, release, copy, widening, padding,
// append and compare.
#include "aliasing.hpp"

#include <cstring>

using namespace dsp;

extern "C" {

// Keeps the vector record: data holds one double per real point, or an (re, im) pair per complex
// point. dsp_init fills the record without reading it, so it must run before any other routine and
// not on a record that still owns a buffer. Routines that change the size set the new shape first
// and then call growDiscarding or growKeeping, which work out the needed size from that shape. If
// this growth fails they return -1, with data null and the new shape still in place.
DSP_API int dsp_init(dsp_object *v) {
    v->delta = 1.0;
    v->data = nullptr;
    v->allocated = 0;
    v->points = 0;
    v->complex = 0;
    v->tag = 0;
    return 0;
}

DSP_API int dsp_destroy(dsp_object *v) {
    // Frees only a buffer with a positive allocated count; a lent one stays with its owner. After
    // the reset a second call finds nothing to release.
    releaseBuffer(v);
    return dsp_init(v);
}

DSP_API int dspu_subvec(const dsp_object *src, dsp_object *dst, int start, int count) {
    const int32_t available = pointCount(src);
    // A range outside the source is cut, not refused: of 10 points, start 8 and count 5 give 2
    // points. Start is limited before count, so available - start can't be negative.
    if (count < 0) count = 0;
    if (start < 0) start = 0;
    if (start > available) start = available;
    if (count > available - start) count = available - start;

    // Capture the source before dst (possibly the same record) changes.
    const double *from = src->data;
    const int32_t complexFlag = src->complex;
    const size_t perPoint = complexFlag ? 2 : 1;
    dst->points = count;
    dst->complex = complexFlag;
    dst->delta = src->delta;
    if (growDiscarding(dst) < 0) return -1;
    // The same buffer with start 0 needs no move; otherwise the runs may
    // overlap when both records use one buffer.
    if (count > 0 && !(dst->data == from && start == 0))
        std::memmove(dst->data, from + size_t(start) * perPoint, size_t(count) * perPoint * sizeof(double));
    return 0;
}

DSP_API int dsp_copy(dsp_object *dst, const dsp_object *src) { return dspu_subvec(src, dst, 0, src->points); }

// An n beyond the source copies all its points; a negative n leaves dst empty.
DSP_API int dsp_copy_at_most(dsp_object *dst, const dsp_object *src, int n) { return dspu_subvec(src, dst, 0, n); }

DSP_API int dspi_rtoc(dsp_object *v) {
    if (isComplex(v)) return 0;
    v->complex = 1;
    if (growKeeping(v, v->points, 0) < 0) return -1;
    double *d = v->data;
    // Widens in place from the last point down, since point i writes slots 2i and 2i + 1. For
    // three reals the writes go to slots 4 and 5, then 2 and 3, then 0 and 1; going upwards, the
    // first step would overwrite d[1] before it was read.
    for (int32_t i = pointCount(v); i-- > 0;) {
        d[2 * size_t(i)] = d[i];
        d[2 * size_t(i) + 1] = 0.0;
    }
    return 0;
}

DSP_API int dspi_zpad(dsp_object *v, int n) {
    const int32_t m = pointCount(v);
    // Padding never shortens a vector.
    if (m >= n) return 0;
    v->points = n;
    // points already holds n, so the old count m is passed to tell how much content to keep.
    if (growKeeping(v, m, v->complex) < 0) return -1;
    const int perPoint = isComplex(v) ? 2 : 1;
    // Padding 3 complex points to 5 clears 4 doubles, starting at double 6.
    std::memset(v->data + size_t(m) * perPoint, 0, size_t(n - m) * perPoint * sizeof(double));
    return 0;
}

DSP_API int dspi_zero(dsp_object *v) {
    const int32_t old = pointCount(v);
    // With no points left, dspi_zpad treats the whole old length as padding and clears it; delta
    // and the complex flag stay.
    v->points = 0;
    // A lent buffer moves into a new owned buffer of zeros (growth keeping
    // no contents); the caller's buffer keeps its values.
    return dspi_zpad(v, old);
}

DSP_API int dsp_append(dsp_object *dst, const dsp_object *src) {
    const int32_t added = pointCount(src);
    const int32_t old = pointCount(dst);
    // The sum is taken in 64 bits and checked before dst changes.
    if (int64_t(old) + added > INT32_MAX) return -1;

    // Appending a vector to itself appends a copy of its old points.
    const StableInput stable(src, {dst});
    const dsp_object *from = stable.get();
    if (from == nullptr) return -1;
    int rc = 0;
    // A complex source turns a real dst complex, so the only mixed case left below is a real
    // source going into a complex dst. dst keeps its own delta.
    if (isComplex(from) && !isComplex(dst)) rc = dspi_rtoc(dst);
    if (rc == 0) {
        dst->points = old + added;
        rc = growKeeping(dst, old, dst->complex);
    }
    if (rc == 0 && added > 0) {
        if (isComplex(dst) == isComplex(from)) {
            const int perPoint = isComplex(dst) ? 2 : 1;
            std::memcpy(dst->data + size_t(old) * perPoint, from->data, size_t(added) * perPoint * sizeof(double));
        } else {
            double *out = dst->data + size_t(old) * 2;
            for (int32_t i = 0; i < added; ++i) {
                out[2 * size_t(i)] = from->data[i];
                out[2 * size_t(i) + 1] = 0.0;
            }
        }
    }
    return rc < 0 ? -1 : 0;
}

} // extern "C"

namespace {
// One step of the comparison: +1, -1, or 0 to go on.
inline int decide(double d, double tol) {
    if (d > tol) return 1;
    // Written as a negation so that a NaN difference gives -1 instead of passing as equal. A
    // difference of exactly tol counts as equal.
    if (!(d >= -tol)) return -1;
    return 0;
}
} // namespace

extern "C" DSP_API int dsp_cmp(const dsp_object *a, const dsp_object *b, double tol, int *result) {
    // Unequal point counts return -1 and leave *result unset; this is separate from a *result of
    // -1, which says that a is smaller.
    if (a->points != b->points) return -1;
    // The spacing is compared first; the values matter only when it agrees within tol.
    int r = decide(a->delta - b->delta, tol);
    const int32_t n = pointCount(a);
    const double *x = a->data;
    const double *y = b->data;
    if (r == 0) {
        if (isComplex(a) == isComplex(b)) {
            const size_t count = size_t(n) * (isComplex(a) ? 2 : 1);
            for (size_t i = 0; i < count && r == 0; ++i) r = decide(x[i] - y[i], tol);
        } else if (isComplex(a)) {
            for (int32_t i = 0; i < n && r == 0; ++i) {
                r = decide(x[2 * size_t(i)] - y[i], tol);
                // A real b counts as having imaginary part 0, so a's imaginary part is itself the
                // difference.
                if (r == 0) r = decide(x[2 * size_t(i) + 1], tol);
            }
        } else {
            for (int32_t i = 0; i < n && r == 0; ++i) {
                r = decide(x[i] - y[2 * size_t(i)], tol);
                // Here a's imaginary part is 0 and the difference is 0 - im, hence the changed
                // sign: im 0.5 with tol 0.1 gives -1.
                if (r == 0) r = -decide(y[2 * size_t(i) + 1], tol);
            }
        }
    }
    *result = r;
    return 0;
}
