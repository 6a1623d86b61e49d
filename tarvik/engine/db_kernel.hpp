// Levels in dB of linear values, in a loop the compiler can vectorise: the
// natural logarithm is computed inline (exponent split off through the bit
// pattern, the mantissa's logarithm by the classic odd series in s = f / (2
// + f)), within an ulp of the C library's log, so that the conversion of
// the kept bins of a chunk runs several values per instruction.
#pragma once

#include <cstdint>

namespace tarvik {

// ln x for x in [2.2250738585072014e-308, 1.7976931348623157e308] (a normal,
// finite, positive double); other inputs give unspecified values.
double lnNormal(double x);

// v[i] = factor x ln v[i] + offset for n values that are all normal, finite
// and positive (callers floor and clamp them first).
void levelsInDb(double *v, int64_t n, double factor, double offset);

} // namespace tarvik
