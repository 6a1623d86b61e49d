/*
 * Does arithmetic, copying and summaries on views into vector data, in place and without
 * allocating. Most kernels first turn a view into a run of doubles with a stride, so one loop
 * serves reals, pairs and single parts of pairs; the product works on the view directly because it
 * needs whole pairs. A null or empty view becomes a run of no values, which leaves data untouched
 * and gives the summaries their empty results. No state is kept between calls.
 */
#include "span_kernels.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace tarvik {

// Three pairs give 6 doubles at stride 1, while the real parts of the same pairs give 3 at stride
// 2. For imaginary parts, first must already point at the first imaginary value, as no offset is
// added here.
ValueRun valuesOf(const SpanRef &span) {
    const int64_t n = span.first != nullptr && span.count > 0 ? span.count : 0;
    switch (span.layout) {
    case kLayoutPairs: return {span.first, 2 * n, 1};
    case kLayoutRealParts:
    case kLayoutImagParts: return {span.first, n, 2};
    default: return {span.first, n, 1};
    }
}

namespace {
bool isParts(int layout) { return layout == kLayoutRealParts || layout == kLayoutImagParts; }

template <class F> void forEachValue(const ValueRun &r, F f) {
    for (int64_t i = 0; i < r.n; ++i) f(r.p[i * r.stride]);
}

// Two runs walked together over the smaller count, in the direction that is
// safe when they overlap in one buffer.
template <class F> void forEachValuePair(const ValueRun &d, const ValueRun &s, F f) {
    const int64_t n = std::min(d.n, s.n);
    // With equal strides, copying 4 values from p to p + 1 has to start at the last one: going
    // forward, the first write would destroy the second source value before it is read.
    if (d.p > s.p) {
        for (int64_t i = n - 1; i >= 0; --i) f(d.p[i * d.stride], s.p[i * s.stride]);
    } else {
        for (int64_t i = 0; i < n; ++i) f(d.p[i * d.stride], s.p[i * s.stride]);
    }
}
} // namespace

void fillSpan(const SpanRef &span, double value) {
    forEachValue(valuesOf(span), [value](double &x) { x = value; });
}

void addToSpan(const SpanRef &span, double value) {
    forEachValue(valuesOf(span), [value](double &x) { x += value; });
}

void scaleSpan(const SpanRef &span, double factor) {
    forEachValue(valuesOf(span), [factor](double &x) { x *= factor; });
}

void addSpans(const SpanRef &dst, const SpanRef &src, double sign) {
    if (dst.layout != src.layout) return;
    forEachValuePair(valuesOf(dst), valuesOf(src), [sign](double &d, double s) { d += sign * s; });
}

void multiplySpans(const SpanRef &dst, const SpanRef &src) {
    if (dst.first == nullptr || src.first == nullptr) return;
    const int64_t n = std::max(0, std::min(dst.count, src.count));
    double *d = dst.first;
    const double *s = src.first;
    if (dst.layout == kLayoutPairs && src.layout == kLayoutPairs) {
        for (int64_t i = 0; i < n; ++i) {
            // All four parts are read before either is written, because dst and src may be the
            // same span when a vector is multiplied by itself: 1+2i then gives -3+4i.
            const double ar = d[2 * i], ai = d[2 * i + 1], br = s[2 * i], bi = s[2 * i + 1];
            d[2 * i] = ar * br - ai * bi;
            d[2 * i + 1] = ar * bi + ai * br;
        }
    } else if (dst.layout == kLayoutPairs && src.layout == kLayoutReals) {
        for (int64_t i = 0; i < n; ++i) {
            const double b = s[i];
            d[2 * i] *= b;
            d[2 * i + 1] *= b;
        }
    } else if (dst.layout == kLayoutReals && src.layout == kLayoutReals) {
        for (int64_t i = 0; i < n; ++i) d[i] *= s[i];
    }
}

void copySpan(const SpanRef &dst, const SpanRef &src) {
    // Whole pairs and reals do not mix here, and real parts are not copied onto imaginary parts;
    // such calls change nothing.
    const bool copies = dst.layout == src.layout || (isParts(dst.layout) && src.layout == kLayoutReals) ||
                        (dst.layout == kLayoutReals && isParts(src.layout));
    if (!copies) return;
    forEachValuePair(valuesOf(dst), valuesOf(src), [](double &d, double s) { d = s; });
}

void copyArrayIntoSpan(const SpanRef &dst, const double *array) {
    if (array == nullptr) return;
    const ValueRun r = valuesOf(dst);
    // The array must hold r.n doubles, which for pairs is twice the element count.
    if (r.stride == 1 && r.n > 0) { // consecutive doubles (reals or whole pairs): one block copy
        std::memmove(r.p, array, sizeof(double) * size_t(r.n));
        return;
    }
    for (int64_t i = 0; i < r.n; ++i) r.p[i * r.stride] = array[i];
}

Extremes spanExtremes(const SpanRef &span, bool absolute) {
    // The index -1 stays when nothing passes a comparison, as with an empty span or only NaN
    // values. Among equal values the first one keeps the index.
    Extremes e{DBL_MAX, -DBL_MAX, -1, -1};
    auto consider = [&e](double x, int index) {
        if (x < e.min) {
            e.min = x;
            e.minIndex = index;
        }
        if (x > e.max) {
            e.max = x;
            e.maxIndex = index;
        }
    };
    const ValueRun r = valuesOf(span);
    if (span.layout == kLayoutPairs && absolute) {
        for (int64_t i = 0; 2 * i < r.n; ++i) {
            const double re = r.p[2 * i], im = r.p[2 * i + 1];
            consider(re * re + im * im, int(i));
        }
        // The root is taken once at the end rather than per pair, and skipped when no pair
        // qualified, so the starting limits come back unchanged.
        if (e.minIndex >= 0) e.min = std::sqrt(e.min);
        if (e.maxIndex >= 0) e.max = std::sqrt(e.max);
        return e;
    }
    const int perElement = span.layout == kLayoutPairs ? 2 : 1;
    for (int64_t i = 0; i < r.n; ++i) {
        const double x = r.p[i * r.stride];
        // Indexes count elements, not doubles: in a pairs view, double 5 is the imaginary part of
        // pair 2.
        consider(absolute ? std::fabs(x) : x, int(i / perElement));
    }
    return e;
}

// For pairs both parts enter the sum and the divisor, so the single pair 1+3i has mean 2.
double spanMean(const SpanRef &span) {
    const ValueRun r = valuesOf(span);
    if (r.n <= 0) return 0.0;
    double sum = 0.0;
    forEachValue(r, [&sum](double &x) { sum += x; });
    return sum / double(r.n);
}

} // namespace tarvik
