// Shared pieces of the filtering and resampling routines: output
// preparation with its alias scratch vector and default state, history
// handling and the direct convolution kernels.
#pragma once

#include "aliasing.hpp"
#include "internal.hpp"

#include <cstddef>
#include <cstdint>

namespace dsp {
namespace filt {

// Flags of prepareFilterOutput.
constexpr int kMayAlias = 1;     // the output may share the input's buffer
constexpr int kDefaultState = 2; // a null history selects the default state
constexpr int kKeepCount = 4;    // keep out's point count (the wanted count)

// dspd_fir convolves through the FFT when the taps are real, the block
// holds at least T - 1 samples and T exceeds these counts (real and
// complex input); below them the direct sums are faster.
constexpr int64_t kDirectMaxTapsRealInput = 45;
constexpr int64_t kDirectMaxTapsComplexInput = 35;
// Longest real linear-phase filter (in taps) that dspd_sfir and the
// halving step of the resampler evaluate by pairing the mirrored taps;
// longer ones go through dspd_fir with the full response.
constexpr int64_t kPairedMaxTaps = 60;

// Output preparation of every filtering and resampling routine.
// *out may be replaced by the alias scratch vector (kMayAlias and out shares
// in's buffer); *history may be replaced by the default state
// (kDefaultState). A present history gets in's spacing and kind and is
// zero-extended to historyLength. out gets in's spacing, the complex flag
// of in or taps (taps may be null) and N points (unless kKeepCount), and is
// grown discarding contents.
int prepareFilterOutput(const dsp_object *in, dsp_object **out, const dsp_object *taps, dsp_object **history,
                        int32_t historyLength, int flags);
// Completes a prepared call: copies the alias scratch vector into the real
// destination when a copy is pending.
int finishFilterOutput();
// Drops a pending alias copy (on a failing path).
void abandonFilterOutput();

// Process-wide work areas of the filtering routines (kept from first use
// to dsp_free_internal, grown through the library's growth routines, so
// that a stream of calls allocates nothing once they are large enough):
// the samples before a block ([history | block head]) of the direct and
// paired evaluations, the repair area of the fast convolution, and the
// samples before a block of the table resampler.
enum ScratchSlot : int { kEdgeScratch, kRepairScratch, kResampleScratch, kScratchSlots };
// At least `doubles` doubles of the slot, all 0; null on failure.
double *filterScratch(ScratchSlot slot, int64_t doubles);

// Gives a history or state vector the kind `complexFlag` (widening with
// zero imaginary parts or dropping them) and at least `length` points
// (zero-extended); the spacing is left alone.
int conformHistory(dsp_object *h, bool complexFlag, int32_t length);

// The default state of the four-section filter (for the tests).
dsp_object *defaultState();

// History update of an FIR stream with `keep` = T - 1 saved samples of
// width w doubles: the last `keep` samples of [history | block].
void updateHistory(double *hist, const double *x, int64_t n, int64_t keep, int w);

// The direct kernels of one build (filters/kernels.hpp), called through
// a table: the portable one, or the AVX2 one where this processor runs it
// (avx2Kernels is valid only when simd::processorHasAvx2(false) says yes).
struct KernelSet {
    using Index = std::ptrdiff_t;
    void (*realTaps)(const double *, const double *, Index, double *, Index, int, bool);
    void (*complexTapsReal)(const double *, const double *, Index, double *, Index, bool);
    void (*complexTapsComplex)(const double *, const double *, Index, double *, Index, bool);
    void (*paired[2][2])(const double *, const double *, Index, bool, double *, Index, int); // [anti][step - 1]
};
const KernelSet &avx2Kernels();

// Direct kernel with real weights: for q in [0, count) (in doubles),
// y[q] (+)= sum over j = 0..J-1 of h[T-1-j]·x[q + w·j], accumulated from j = 0
// upward starting at 0 (and then added to y when accumulate is set).
// hLast points at h[T-1]; the weights are read backwards.
void realTapsKernel(const double *x, const double *hLast, int64_t J, double *y, int64_t count, int w,
                    bool accumulate);
// Complex weights on real input (w = 1) or complex input (w = 2); y is
// complex; count in output points.
void complexTapsKernel(const double *x, const double *hLast, int64_t J, double *y, int64_t count, int w,
                       bool accumulate);

// Paired evaluation of a real linear-phase filter of half response h
// (a points, odd or even full length), symmetric or antisymmetric: output
// j (of count doubles) uses the full length of samples from
// x + step·j·w on, oldest first (step 2: every second output).
void pairedKernel(const double *x, const double *h, int64_t a, bool odd, bool anti, int step, double *y,
                  int64_t count, int w);

// dspd_sfir(in, dst, half, odd, symmetric, history) followed by
// dspd_deci(dst, dst, 2, phase), computing only the outputs the halving
// keeps (the same values, bit for bit). dst must not be in.
int sfirHalve(const dsp_object *in, dsp_object *dst, const dsp_object *half, int odd, dsp_object *history,
              dsp_object *phase);

} // namespace filt
} // namespace dsp
