// The plan of the mixed-radix engine (plain data, shared by the portable
// and the AVX2 units).
//
// A transform of n points runs self-sorting (Stockham) stages: stage t of
// radix P, with s the product of the radices before it and m = n/(s·P),
// reads x[k + s(q + m·r)] and writes y[k + s(P·q + r)] = W^(q·r) ·
// DFT_P(x[k + s(q + m·r')], r')[r] for k < s, q < m, r < P, W =
// e^(-2πi/(m·P)). The stages alternate between the data and a work
// vector; the last one (m = 1, no twiddles) runs in place where that
// leaves the result in the data.
#pragma once

#include <cstdint>

namespace dsp {
namespace fft {

constexpr int kMaxStages = 40;
// Odd radices up to this run as one butterfly (radices 3, 5, 7, 11 and 13
// with their constants, the others by the generic symmetric form); larger
// prime factors run as a cyclic convolution (ConvFactor).
constexpr int kMaxButterfly = 31;

struct MixedPlan;

// A prime radix p computed as a cyclic convolution through transforms of
// length len: Rader's (p - 1 points, when p - 1 has only small factors)
// or the chirp-z method (len >= 2p - 2).
struct ConvFactor {
    int32_t p;
    int32_t len;
    bool rader;
    const int32_t *gather;  // Rader: point g^i of the input goes to position i
    const int32_t *scatter; // Rader: position j holds output g^-j
    const double *chirp;    // chirp-z: e^(-iπ n²/p), n < p
    const double *filter;   // transformed kernel, scaled by 1/len
    const MixedPlan *child; // transform of len points (null: a power of two)
};

struct MixedStage {
    enum Kind : int { kFixed, kGeneric, kConvolution };
    int radix;
    Kind kind;
    int32_t s, m;
    // W^(q·r) as (cos, sin) for q < m, r = 1..P-1, entry q·(P-1) + r - 1.
    const double *twiddles;
    // The same for the pairs (q, q + 1), q even, as (c_q, s_q, c_q+1, s_q+1):
    // the first stage (s = 1) of the two-point kernels.
    const double *pairTwiddles;
    // Generic radices: cos(2πk/P), k = 1..(P-1)/2, then the sines.
    const double *roots;
    const ConvFactor *conv;
};

struct MixedPlan {
    int32_t n;
    int stages;
    MixedStage stage[kMaxStages];
};

// The unscaled transform of a factor's convolution (len points in place),
// and its work vector (both sized before a transform starts).
void innerTransform(const ConvFactor &f, double *data, bool inverse);
double *convolutionBuffer(const ConvFactor &f);

} // namespace fft
} // namespace dsp
