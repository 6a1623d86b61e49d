// Internal pieces of the element-wise module that other modules and the
// white-box tests use: the modified Bessel function I0 (dspi_besi0 and the
// Kaiser windows) and the stored tables of the filter and kernel design.
#pragma once

#include "internal.hpp"

namespace dsp {

// Modified Bessel function of the first kind, order 0: power series for
// |x| <= 20, asymptotic series above. No range limit: callers keep |x|
// where the result fits a double (below about 713).
double besselI0(double x);

namespace design {
// The stored tables of the design routines (for the tests): the filter
// half of a dspc_fir2 code and the coefficient set of a dspc_rsmp type
// (value 0 the width T); null and count 0 outside the tables.
const double *storedHalf(int code, int *count);
const double *kernelSet(int type, int *count);
} // namespace design

} // namespace dsp
