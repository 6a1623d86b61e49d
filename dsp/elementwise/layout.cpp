// Layout operations: placed and scaled zero padding and its cut, zero
// interleaving, half swaps, shift, reversal, shuffle and sort. A complex
// point (two doubles) always moves as a unit.
#include "internal.hpp"
#include "random.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace dsp;

namespace {

// Placement values of the padding flags (bits 8-10).
enum Placement : unsigned { kFront = 0, kCentre = 1, kEnd = 2, kSplit = 3 };

// Decodes the flag word; false for an invalid scaling or placement value.
bool decodeFlags(unsigned flags, unsigned &scaling, unsigned &placement) {
    scaling = flags & 3u;
    placement = (flags >> 8) & 7u;
    return scaling != 3u && placement <= kSplit;
}

// Scale factor for a length change from `from` to `to` points (1 when
// there is nothing to scale by).
double scaleFactor(unsigned scaling, int32_t from, int32_t to) {
    if (scaling == 2u || from <= 0 || to <= 0) return 1.0;
    const double r = double(to) / double(from);
    return scaling == 0u ? r : std::sqrt(r);
}

void scaleRun(double *d, size_t count, double s) {
    if (s == 1.0) return;
    for (size_t i = 0; i < count; ++i) d[i] *= s;
}

// Overlap-safe move of `count` points from point `from` to point `to`.
void movePoints(double *d, size_t per, size_t from, size_t to, size_t count) {
    if (count == 0 || from == to) return;
    std::memmove(d + to * per, d + from * per, count * per * sizeof(double));
}

void zeroPoints(double *d, size_t per, size_t from, size_t count) {
    if (count > 0) std::memset(d + from * per, 0, count * per * sizeof(double));
}

void swapPoints(double *d, size_t per, size_t a, size_t b) {
    for (size_t k = 0; k < per; ++k) {
        const double t = d[a * per + k];
        d[a * per + k] = d[b * per + k];
        d[b * per + k] = t;
    }
}

// Reverses points [first, last).
void reversePoints(double *d, size_t per, size_t first, size_t last) {
    while (first + 1 < last) swapPoints(d, per, first++, --last);
}

// new[k] = old[(k + shift) mod n], by three reversals.
void rotateLeft(dsp_object *v, int32_t shift) {
    const size_t n = size_t(pointCount(v));
    if (n < 2 || shift % int32_t(n) == 0) return;
    const size_t per = isComplex(v) ? 2 : 1;
    const size_t k = size_t(shift) % n;
    reversePoints(v->data, per, 0, k);
    reversePoints(v->data, per, k, n);
    reversePoints(v->data, per, 0, n);
}

// Orders not-a-number after every number and equal to itself, so that the
// comparisons below stay a total order.
int compareValues(double a, double b) {
    if (a < b) return -1;
    if (a > b) return 1;
    if (a == b) return 0;
    const bool aNaN = std::isnan(a), bNaN = std::isnan(b);
    return int(aNaN) - int(bNaN);
}

int compareReal(const void *pa, const void *pb) {
    return compareValues(*static_cast<const double *>(pa), *static_cast<const double *>(pb));
}

// Sort key of a complex point: re² + im², each part outside [-1e100,
// 1e100] (or not a number) counted as 1e100 before squaring.
double sortKey(const double *p) {
    const double re = partInRange(p[0]) ? p[0] : kHuge;
    const double im = partInRange(p[1]) ? p[1] : kHuge;
    return re * re + im * im;
}

// By the key, then by the real and the imaginary part as they are.
int compareComplex(const void *pa, const void *pb) {
    const double *a = static_cast<const double *>(pa);
    const double *b = static_cast<const double *>(pb);
    int r = compareValues(sortKey(a), sortKey(b));
    if (r == 0) r = compareValues(a[0], b[0]);
    if (r == 0) r = compareValues(a[1], b[1]);
    return r;
}

} // namespace

extern "C" {

DSP_API int dspi_zpad2(dsp_object *v, int n, unsigned flags) {
    const int32_t m = pointCount(v);
    if (m >= n) return 0;
    v->points = n;
    if (growKeeping(v, m, v->complex) < 0) return -1;
    unsigned scaling, placement;
    if (!decodeFlags(flags, scaling, placement)) return -1;
    const double s = scaleFactor(scaling, m, n);
    const size_t per = isComplex(v) ? 2 : 1;
    double *d = v->data;
    const size_t um = size_t(m), un = size_t(n);
    size_t offset = 0; // where the m old points (or their tail, for split) go
    switch (placement) {
    case kFront:
        break;
    case kCentre:
        offset = (un - um) / 2 + ((n % 2 == 0 && m % 2 == 1) ? 1 : 0);
        break;
    case kEnd:
        offset = un - um;
        break;
    default: { // split: the head stays, the tail moves to the end
        const size_t head = (um + 1) / 2, tail = um / 2;
        movePoints(d, per, head, un - tail, tail);
        zeroPoints(d, per, head, un - tail - head);
        scaleRun(d, head * per, s);
        scaleRun(d + (un - tail) * per, tail * per, s);
        return 0;
    }
    }
    movePoints(d, per, 0, offset, um);
    zeroPoints(d, per, 0, offset);
    zeroPoints(d, per, offset + um, un - offset - um);
    scaleRun(d + offset * per, um * per, s);
    return 0;
}

DSP_API int dspi_unzpad(dsp_object *v, int n, unsigned flags) {
    const int32_t m = pointCount(v);
    if (m <= n) return 0;
    unsigned scaling, placement;
    if (!decodeFlags(flags, scaling, placement)) return -1;
    const size_t kept = n > 0 ? size_t(n) : 0;
    const double s = scaleFactor(scaling, m, n);
    const size_t per = isComplex(v) ? 2 : 1;
    double *d = v->data;
    const size_t um = size_t(m);
    switch (placement) {
    case kFront:
        break;
    case kCentre:
        movePoints(d, per, (um - kept) / 2 + ((kept % 2 == 1 && um % 2 == 0) ? 1 : 0), 0, kept);
        break;
    case kEnd:
        movePoints(d, per, um - kept, 0, kept);
        break;
    default: { // split: the first ceil(n/2) stay, the last floor(n/2) follow them
        const size_t head = (kept + 1) / 2, tail = kept / 2;
        movePoints(d, per, um - tail, head, tail);
        break;
    }
    }
    scaleRun(d, kept * per, s);
    v->points = n;
    return 0;
}

DSP_API int dspi_zinter(dsp_object *v) {
    const int32_t m = pointCount(v);
    if (int64_t(m) * 2 > INT32_MAX) return -1;
    v->points = m * 2;
    if (growKeeping(v, m, v->complex) < 0) return -1;
    const size_t per = isComplex(v) ? 2 : 1;
    double *d = v->data;
    // Back to front, so that no value is overwritten before it moves.
    for (size_t i = size_t(m); i-- > 0;) {
        for (size_t k = per; k-- > 0;) d[2 * i * per + k] = d[i * per + k];
        for (size_t k = 0; k < per; ++k) d[(2 * i + 1) * per + k] = 0.0;
    }
    v->delta *= 0.5;
    return 0;
}

DSP_API int dspi_swap_halves(dsp_object *v) {
    const int32_t n = pointCount(v);
    rotateLeft(v, n - n / 2);
    return 0;
}

DSP_API int dspi_swap_halves2(dsp_object *v) {
    rotateLeft(v, pointCount(v) / 2);
    return 0;
}

DSP_API int dspi_shift(dsp_object *v, int n) {
    if (n <= 0) return 0;
    return dspu_subvec(v, v, n, pointCount(v) - n);
}

DSP_API int dspi_rev(dsp_object *v) {
    reversePoints(v->data, isComplex(v) ? 2 : 1, 0, size_t(pointCount(v)));
    return 0;
}

DSP_API int dspi_shuffle(dsp_object *v) {
    const int32_t n = pointCount(v);
    const size_t per = isComplex(v) ? 2 : 1;
    for (int32_t p = 0; n - p >= 2; ++p) {
        const uint32_t j = rand31() % uint32_t(n - p);
        if (j != 0) swapPoints(v->data, per, size_t(p), size_t(p) + j);
    }
    return 0;
}

DSP_API int dspi_sort(dsp_object *v) {
    const int32_t n = pointCount(v);
    if (n < 2) return 0;
    if (isComplex(v))
        std::qsort(v->data, size_t(n), 2 * sizeof(double), compareComplex);
    else
        std::qsort(v->data, size_t(n), sizeof(double), compareReal);
    return 0;
}

} // extern "C"
