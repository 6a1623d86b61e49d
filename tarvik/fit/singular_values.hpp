// Singular value decomposition by the Golub-Reinsch method, in place and
// without allocation: Householder reduction to bidiagonal form, the
// accumulated right- and left-hand transformations, then implicit-shift QR
// sweeps on the bidiagonal form.
#pragma once

namespace tarvik {

constexpr int kMaxQrSweeps = 30; // per singular value; then the next one is taken

// Hypotenuse |a| sqrt(1 + (b/a)^2) with the larger magnitude outside the
// root (0 when both are 0).
double hypotenuse(double a, double b);

// A = U diag(w) V^T for an n x m matrix a (n >= m >= 1, row-major, row
// stride m), a overwritten by U (n x m). w gets the m singular values (not
// sorted, all >= 0), v the m x m matrix V (row-major), scratch holds m
// doubles. Always ends: a value that has not converged after kMaxQrSweeps
// sweeps keeps its current value. Non-finite input gives non-finite output.
void singularValueDecomposition(double *a, int n, int m, double *w, double *v, double *scratch);

} // namespace tarvik
