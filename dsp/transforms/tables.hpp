// Twiddle tables, permutation lists and work vectors of the transforms.
//
// Every table is built on first use and kept until dsp_free_internal.
// Tables live on the built-in heap; work vectors are dsp_object records
// grown through the library's growth routines (so heap hooks see them).
#pragma once

#include "internal.hpp"

#include <cstdint>

namespace dsp {
namespace fft {

// cos(2πk/n) and sin(2πk/n), reduced exactly to the first octant so that
// every value is within an ulp or so of the true one. n > 0.
void unitRoot(int64_t k, int64_t n, double *c, double *s);

// Radix-4 stage table for a block of L = 2^logL points (logL >= 2):
// for j = 0..L/4-1 the twiddles W^j, W^2j, W^3j, W = e^(-2πi/L), laid out
// as stageCc/stageNs (cx.hpp) read them. Null when the allocation fails.
const double *stageTable(int logL);

// Half-spectrum rotations of an even length n (the real transforms built
// on a half-length complex transform): for k = 0..n/4 the pair
// (cos 2πk/n, -sin 2πk/n), that is e^(-2πik/n). Null on failure.
const double *halfSpectrumTable(int32_t n);

// Bit-reversal data for 2^m points: for m < kBlockedBits2 the swap pairs
// (i, r(i)) with i < r(i) followed by the fixed points (r(i) = i), each
// list ended by -1; for larger m the pairs (c, r(c)) with c <= r(c) of
// the middle m - 2·kBlockBits bits. Null on failure.
constexpr int kBlockBits = 3;
constexpr int kBlockedBits2 = 2 * kBlockBits;
const int32_t *permutationList(int m);

// A process-wide complex work vector of at least `points` points (its
// contents are undefined): index 0 serves the mixed-radix engine, index 1
// the chirp-z convolution (which may run the former). Null on failure.
double *workBuffer(int index, int32_t points);

} // namespace fft
} // namespace dsp
