// Window catalogue and generators shared inside the library: the name
// table, the cosine-sum coefficient sets, and generation of a window into a
// real vector (used by the window routines and the window figures).
#pragma once

#include "internal.hpp"

namespace dsp {

// Window flag bits (the low two bits select the normalisation).
namespace wflags {
constexpr int norm_mean = DSP_WINDOW_NORM_MEAN;
constexpr int norm_rms = DSP_WINDOW_NORM_RMS;
constexpr int norm_peak = DSP_WINDOW_NORM_PEAK;
constexpr int norm_mask = 3;
constexpr int symmetric = DSP_WINDOW_SYMMETRIC;
constexpr int length_param = DSP_WINDOW_LENGTH_PARAM;
constexpr int rotate_uniform = DSP_WINDOW_ROTATE_UNIFORM;
constexpr int no_rotate = DSP_WINDOW_NO_ROTATE;
// The part of the flags that shapes the generated window (the cache key).
constexpr int shape_mask = 0x0F;
} // namespace wflags

constexpr int kWindowCodeCount = 25;
constexpr int kWindowNameCount = 80;

struct WindowName {
    const char *name;
    int code;
};
extern const WindowName kWindowNames[kWindowNameCount];

// Coefficient set `set` (0 mean, 1 rms, 2 peak) of code 0 or a cosine-sum
// code 2..13: returns the coefficients and stores their count, or returns
// null for any other code or set.
const double *windowCoefficients(int code, int set, int *count);
inline bool isCosineSum(int code) { return code >= 2 && code <= 13; }

// Family parameters of the fixed codes.
double kaiserBeta(int code);  // codes 14..19
double gaussSigma(int code);  // codes 20..22

// Short cosine windows (n below the coefficient count): the cosine terms
// whose index is a multiple of n alias onto the mean. The sum of the set-0
// coefficients that do, and the mean square of an n-point window of the
// set-1 coefficients (1 for a long window, plus the aliasing products).
double aliasedCoefficientSum(const double *c, int count, int32_t n);
double aliasedMeanSquare(const double *c, int count, int32_t n);

// Modified Bessel function of the first kind, order 0 (no range limit:
// callers keep the argument where the result fits a double).
double besselI0(double x);

// Checks a code and flag combination as the window routines do: -1 for a
// normalisation of 3, a code outside 0..24, `symmetric` for the cosine
// sums, the generated rectangle and the triangle, and `length_param` for
// the families that do not take it.
int checkWindowRequest(int code, int flags);

// Generates window `code` of n points into w (real, n points, spacing
// untouched) by the shape bits of flags; param is the length or period
// with `length_param`. Code 0 without `length_param` gives all ones.
// Returns -1 on an invalid request or a failed growth.
int generateWindow(dsp_object *w, int32_t n, int code, int flags, double param);

// The parametric families with the caller's parameter (shape bits of flags).
int generateKaiser(dsp_object *w, int32_t n, double beta, int flags);
int generateGauss(dsp_object *w, int32_t n, double sigma, int flags);
int generateSinc(dsp_object *w, int32_t n, double a, double p, int flags);
int generateTukey(dsp_object *w, int32_t n, double alpha, int flags);
// Cosine sum with caller coefficients over the periodic layout of period n,
// not normalised; count <= 0 gives zeros.
int generateCosine(dsp_object *w, int32_t n, const double *c, int count);

// The window cache as the tests see it: the number of entries and the
// window of entry i (null when the entry does not exist or is not valid).
int windowCacheCount();
const dsp_object *windowCacheEntry(int i);

} // namespace dsp
