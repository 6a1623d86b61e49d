// Internal interface of the transform kernels shared by the transform
// routines.
#pragma once

#include "internal.hpp"
#include "simd_target.hpp"

#include <cstdint>

namespace dsp {
namespace fft {

// Complex FFT of 2^logN interleaved points in place, natural order in and
// out: forward kernel e^(-2πi nk/N), inverse e^(+2πi nk/N), every output
// multiplied by `scale` (applied once, during the final permutation).
// Returns -1 when a table cannot be built (data untouched then).
int fftPow2(double *data, int logN, bool inverse, double scale);
// The same with the result in out (a buffer of as many points, or data
// itself); data is left changed.
int fftPow2Into(double *data, double *out, int logN, bool inverse, double scale);
// Builds what fftPow2 on this buffer needs, so that it cannot fail later.
bool fftPow2Ready(const double *data, int logN);
// The same computed by the portable kernels only (for comparison on
// targets where fftPow2 runs SIMD kernels).
int fftPow2Portable(double *data, int logN, bool inverse, double scale);

// The same by one set of kernels: 0 portable, 1 SSE2, 2 AVX2; -1 when
// the variant is not available here.
int fftPow2Variant(int variant, double *data, int logN, bool inverse, double scale);
// The power-of-two transform (2^plan.m points, m >= 4, layout
// kLayoutPair) in place in the AVX2 build, and whether this processor
// runs it (a constant where no AVX2 unit is built, so that the choice
// costs nothing there).
struct Pow2Plan;
void pow2Avx2(double *x, const Pow2Plan &plan, bool inverse, double scale);
#if DSP_SIMD_HAVE_AVX2_UNITS
bool haveAvx2();
#else
constexpr bool haveAvx2() { return false; }
#endif
// A mixed-radix plan (mixed_plan.hpp) run on data with a work vector of
// as many points, by the best kernels here and by the AVX2 build.
struct MixedPlan;
void runMixedPlan(const MixedPlan &plan, double *data, double *work, bool inverse, double scale);
void mixedAvx2(const MixedPlan &plan, double *data, double *work, bool inverse, double scale);

// Bit-reversal permutation of 2^m elements of `width` doubles (1 or 2),
// every value multiplied by `scale` (skipped when scale is 1).
int bitReverse(double *data, int m, int width, double scale);

// Complex DFT of any length n >= 1 in place on interleaved points, natural
// order, outputs multiplied by `scale`: the power-of-two engine or the
// mixed-radix engine.
int dftAny(double *data, int32_t n, bool inverse, double scale);

// Mixed-radix engine for any n >= 2 (by the best kernels here, and by the
// portable ones); whether n = 2^a·3^b·5^c.
bool isSmooth(int64_t n);
int mixedRadix(double *data, int32_t n, bool inverse, double scale);
int mixedRadixPortable(double *data, int32_t n, bool inverse, double scale);

// Spacing after a transform of n points: 1/(n·delta), DSP_HUGE for 0.
inline double transformedDelta(double delta, int64_t n) {
    if (delta == 0.0) return kHuge;
    return 1.0 / (double(n) * delta);
}

// Real transforms through a half-length complex transform, on a buffer of
// at least n + 2 doubles (n even, n >= 4):
// forward: n real values in, X[0..n/2] out (interleaved, scaled by 1/n,
// imaginary parts of X[0] and X[n/2] exactly 0);
// inverse: X[0..n/2] in (imaginary parts of X[0], X[n/2] ignored), the n
// real values of the unscaled inverse out.
int realForward(double *data, int32_t n);
int realInverse(double *data, int32_t n);
// The pass between the two (real_kernels.hpp) from one buffer into
// another (or the same) in the AVX2 build.
void realPassAvx2(const double *from, double *to, int32_t n, const double *w, bool inverse);

} // namespace fft
} // namespace dsp
