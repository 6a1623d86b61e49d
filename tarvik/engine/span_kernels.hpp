// Element kernels over a view of a vector: first element, element count
// and layout. Internal to the vector operations.
#pragma once

#include <cstdint>

namespace tarvik {

// Layout codes of a view.
constexpr int kLayoutNone = 0;      // no selection: the whole vector
constexpr int kLayoutReals = 1;     // consecutive reals
constexpr int kLayoutPairs = 2;     // complex pairs, both parts
constexpr int kLayoutRealParts = 3; // real parts of pairs (stride 2)
constexpr int kLayoutImagParts = 4; // imaginary parts (stride 2, one double in)

struct SpanRef {
    double *first = nullptr;
    int count = 0; // elements (pairs for kLayoutPairs)
    int layout = kLayoutReals;
};

// The doubles a span touches: n values, stride doubles apart.
struct ValueRun {
    double *p;
    int64_t n;
    int stride;
};
ValueRun valuesOf(const SpanRef &span);

void fillSpan(const SpanRef &span, double value);
void addToSpan(const SpanRef &span, double value);
void scaleSpan(const SpanRef &span, double factor);
// dst += sign x src, only for equal layouts, over the smaller count.
void addSpans(const SpanRef &dst, const SpanRef &src, double sign);
// dst x= src: pairs x pairs (complex product), pairs x reals (both parts
// scaled), reals x reals; other layout pairs change nothing.
void multiplySpans(const SpanRef &dst, const SpanRef &src);
// Copy over the smaller count: equal layouts, reals into the selected parts
// of pairs, and the selected parts of pairs into reals.
void copySpan(const SpanRef &dst, const SpanRef &src);
// Consecutive doubles of a caller's array into the span.
void copyArrayIntoSpan(const SpanRef &dst, const double *array);

struct Extremes {
    double min;
    double max;
    int minIndex; // -1 when no value qualified
    int maxIndex;
};
// Pairs without absolute: both parts are candidates. Pairs with absolute:
// squared magnitudes compared, results their square roots. Strict
// comparisons from +-DBL_MAX.
Extremes spanExtremes(const SpanRef &span, bool absolute);
// Sum over the span's values / their number (0.0 for none).
double spanMean(const SpanRef &span);

} // namespace tarvik
