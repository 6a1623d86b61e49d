// Polynomial root finding shared by the closed forms and the iterative
// solvers. Coefficients c[0..n-1], c[0] the constant term. Internal.
#pragma once

#include "internal.hpp"

#include <complex>
#include <cstdint>
#include <vector>

namespace dsp {
namespace poly {

using cplx = std::complex<double>;

// Convergence and residual levels of the solvers: one rounding unit, and
// four for a root that did not meet the step test.
constexpr double kEps = kEpsilon;
constexpr double kEps4 = 4.0 * kEpsilon;

// Coefficient spread: largest |c| over the smallest |c| that is at least
// the largest times eps (1 for an all-zero polynomial).
double spread(const double *c, int32_t n);

// One real root near x0 (0 on success, -1 when every attempt fails).
int realRoot(const double *c, int32_t n, double x0, double &root);

// One complex root near re0 + i·im0. isComplexRoot tells the
// classification (a complex root or a real one with a rounding-level
// imaginary part).
int complexRoot(const double *c, int32_t n, double re0, double im0, cplx &root, bool &isComplexRoot);

// All roots of the polynomial by iteration and deflation, in the order
// found (conjugate pairs adjacent). Leading zero coefficients are dropped;
// fewer than two coefficients left gives no roots.
int allRoots(const double *c, int32_t n, std::vector<cplx> &roots);

// A few Newton steps on the polynomial from z, kept while |p| decreases:
// removes the error a root picked up from deflated coefficients.
void polishRoot(const double *c, int32_t n, cplx &z);

// p(z) by Horner's rule, and the sum of |c_k|·|z|^k (the scale of p's
// rounding error at z).
cplx evaluate(const double *c, int32_t n, cplx z);
double evaluationScale(const double *c, int32_t n, double absZ);

} // namespace poly
} // namespace dsp
