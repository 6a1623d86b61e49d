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

// The plan of a power-of-two transform of 2^m points (m >= 4) for one
// twiddle layout (cx.hpp): decimation-in-frequency stages of radix 4 or 8
// over blocks of 2^l points, depth first, down to leaves of 2^leafBits
// points, which one last pass transforms in registers while it applies
// the bit-reversal permutation (and the scaling) group by group: the
// index a·2^(m-b) + c·2^b + d (b = leafBits, a and d of b bits) moves to
// r(d)·2^(m-b) + r(c)·2^b + r(a), so the 2^b rows of group c trade places
// with those of group r(c). radixBits[l] is 2 or 3 for every block size
// the stages visit (0 for the others); table[l] holds its twiddles: for
// each group of layout points j and each output position k = 1..R-1 the
// entry of W^(j·r(k)), W = e^(-2πi/2^l), R = 2^radixBits[l], r reversing
// radixBits[l] bits (in the layout's compact form where compact[l] is
// set). pairs lists the group pairs (c, r(c)), c <= r(c), ended by -1.
// Where m is two more than the layout's leaf bits b (one-point layouts),
// apart holds the radix-4 table of the form from one buffer into another:
// one radix-4 stage, then four leaves of 2^b points whose point d of leaf
// j goes to r(d)·4 + r(j) (null elsewhere).
struct Pow2Plan {
    int m;
    int leafBits;
    bool shifted; // the layout's pairs start at position 1
    int radixBits[32];
    const double *table[32];
    bool compact[32]; // table[l] in the layout's compact form
    const int32_t *pairs;
    const double *apart;
};

// The plan for 2^m points and the layout, with leaves of at most
// 2^kLayoutInfo[layout].leafBits points (built on first use). Null on failure.
const Pow2Plan *pow2Plan(int m, int layout);

// Half-spectrum rotations of an even length n (the real transforms built
// on a half-length complex transform): for k = 0..n/4 the pair
// (cos 2πk/n, -sin 2πk/n), that is e^(-2πik/n), then the same n/4 + 1
// pairs multiplied by 1/(2n) (the forward transform's scaling). Null on
// failure.
const double *halfSpectrumTable(int32_t n);

// Bit-reversal data for 2^m points: for m < kBlockedBits2 the swap pairs
// (i, r(i)) with i < r(i) followed by the fixed points (r(i) = i), each
// list ended by -1; for larger m the pairs (c, r(c)) with c <= r(c) of
// the middle m - 2·kBlockBits bits. Null on failure.
constexpr int kBlockBits = 3;
constexpr int kBlockedBits2 = 2 * kBlockBits;
const int32_t *permutationList(int m);

// The pairs (c, r(c)) with c <= r(c) of all numbers of `bits` bits, r
// reversing them, ended by -1. Null on failure.
const int32_t *reversalPairs(int bits);

// Process-wide complex work vectors: the stages of a mixed-radix
// transform, the stages of the transforms inside a convolution, the
// convolution itself (mixed_plan.hpp), and the half-length transform of
// the real transforms.
enum WorkSlot : int { kWorkStages = 0, kWorkInner = 1, kWorkConvolution = 2, kWorkReal = 3, kWorkSlots = 4 };
// The work vector of a slot with at least `points` points (its contents
// are undefined). Null on failure.
double *workBuffer(int index, int32_t points);

} // namespace fft
} // namespace dsp
