// Shared pieces of the statistics routines: blocked sums, the pivot and
// the one-point result. Internal to the statistics module.
#pragma once

#include "internal.hpp"

#include <algorithm>
#include <cstdint>

namespace dsp {
namespace stats {

// Samples are summed in blocks of this many points: each block from 0 in
// order, then the block sum is added to the running total.
constexpr int32_t kBlock = 2048;
constexpr double kThird = 0.3333333333333333;

// K running totals over points 0..n-1; term(i, part) adds the
// contributions of point i to the block's partial sums part[0..K-1].
template <int K, class Term>
void blockedSums(int32_t n, double (&total)[K], Term term) {
    for (int k = 0; k < K; ++k) total[k] = 0.0;
    for (int64_t start = 0; start < n; start += kBlock) {
        const int32_t end = int32_t(std::min<int64_t>(n, start + kBlock));
        double part[K];
        for (int k = 0; k < K; ++k) part[k] = 0.0;
        for (int32_t i = int32_t(start); i < end; ++i) term(i, part);
        for (int k = 0; k < K; ++k) total[k] += part[k];
    }
}

// Cheap location estimate: mean of the first, middle and last value of a
// run of n values read with the given stride (n > 0).
inline double pivotOf(const double *x, int32_t n, int stride) {
    return (x[int64_t(n / 2) * stride] + x[int64_t(n - 1) * stride] + x[0]) * kThird;
}

// Resize out for a result (spacing untouched, contents discarded).
inline int shapeResult(dsp_object *out, int32_t points, bool complexResult) {
    out->points = points;
    out->complex = complexResult ? 1 : 0;
    return growDiscarding(out);
}

// One real result value.
inline int storeReal(dsp_object *out, double value) {
    if (shapeResult(out, 1, false) != 0) return -1;
    out->data[0] = value;
    return 0;
}

// One result point of the given kind (im is dropped for a real result).
inline int storePoint(dsp_object *out, bool complexResult, double re, double im) {
    if (shapeResult(out, 1, complexResult) != 0) return -1;
    out->data[0] = re;
    if (complexResult) out->data[1] = im;
    return 0;
}

// Population variance about the pivot (real: of the values; complex: the
// sum of both parts' variances), 0 for an empty input.
double pivotVariance(const dsp_object *in);

} // namespace stats
} // namespace dsp
