/*
 * Fits a polynomial by mapping x onto [-1, 1], filling a matrix with its powers, decomposing that
 * matrix and solving from the factors. The constructor sizes the work arrays for the largest
 * problem, and fit uses only their leading part. The solution is finally scaled back to powers of
 * (x - centre).
 */
#include "poly_fit.hpp"

#include "engine/buffer_heap.hpp"
#include "fit/singular_values.hpp"

#include <cstddef>
#include <initializer_list>

namespace tarvik {

PolyFit::PolyFit(int64_t maxOrder, int64_t maxCount) : LabelledObject("PolyFit") {
    if (maxOrder < 0 || maxOrder >= INT32_MAX || maxCount < 0) return;
    const int64_t columns = maxOrder + 1;
    const int64_t designDoubles = maxCount * columns;
    const int64_t vDoubles = columns * columns;
    if (!bufferSizeAllowed(maxCount) || !bufferSizeAllowed(designDoubles) || !bufferSizeAllowed(vDoubles)) return;
    maxOrder_ = int(maxOrder);
    maxCount_ = maxCount;
    const int m = int(columns);
    const int n = int(maxCount);
    for (DoubleArray *a : {&solution_, &w_, &scratch_, &projection_}) a->resize(m);
    for (DoubleArray *a : {&x_, &y_, &weight_}) a->resize(n);
    design_.resize(int(designDoubles));
    v_.resize(int(vDoubles));
    // With maxCount 0 the per-point arrays are empty, so their null data does not count as a
    // failed allocation.
    ready_ = solution_.data() && w_.data() && scratch_.data() && projection_.data() && v_.data() &&
             (n == 0 || (x_.data() && y_.data() && weight_.data() && design_.data()));
    if (!ready_) {
        for (DoubleArray *a : {&solution_, &w_, &scratch_, &projection_, &x_, &y_, &weight_, &design_, &v_}) a->release();
        maxOrder_ = 0;
        maxCount_ = 0;
    }
}

bool PolyFit::fit(const double *x, const double *y, int64_t count, int order, double *coefficients, double &centre) {
    if (!ready_ || x == nullptr || y == nullptr || coefficients == nullptr) return false;
    // count >= order + 1 also guarantees at least one point, which the read of x[0] below relies
    // on. The sum is taken in 64 bits so that a large order cannot overflow.
    if (order < 0 || order > maxOrder_ || count > maxCount_ || count < int64_t(order) + 1) return false;
    const int n = int(count);
    const int m = order + 1;

    double xmin = x[0], xmax = x[0];
    for (int i = 1; i < n; ++i) {
        if (x[i] > xmax) xmax = x[i];
        if (x[i] < xmin) xmin = x[i];
    }
    // Must be caught before s is computed, which would divide by zero.
    if (xmax == xmin) {
        // One abscissa: only the level is determined.
        double sum = 0.0;
        for (int i = 0; i < n; ++i) sum += y[i];
        coefficients[0] = sum / double(n);
        for (int j = 1; j < m; ++j) coefficients[j] = 0.0;
        centre = xmin;
        return true;
    }
    // For x from 10 to 14, s is 0.5 and mid is 12, so x = 13 maps to 0.5.
    const double s = 2.0 / (xmax - xmin);
    const double mid = (xmax + xmin) / 2.0;

    double *xs = x_.data();
    double *b = y_.data();
    double *sigma = weight_.data();
    double *a = design_.data();
    for (int i = 0; i < n; ++i) {
        sigma[i] = 1.0;
        xs[i] = (x[i] - mid) * s;
        b[i] = y[i] / sigma[i];
        double power = 1.0;
        // Rows are packed at the stride m of this fit, not of the capacity, because the
        // decomposition assumes row stride m.
        double *row = a + std::ptrdiff_t(i) * m;
        for (int j = 0; j < m; ++j) {
            row[j] = power / sigma[i];
            power *= xs[i];
        }
    }

    double *w = w_.data();
    double *v = v_.data();
    singularValueDecomposition(a, n, m, w, v, scratch_.data());

    double wmax = 0.0;
    for (int j = 0; j < m; ++j) {
        if (w[j] > wmax) wmax = w[j];
    }
    // With a largest singular value of 4, those below 0.00004 are set to zero.
    const double threshold = kSingularValueCutoff * wmax;
    for (int j = 0; j < m; ++j) {
        if (w[j] < threshold) w[j] = 0.0;
    }

    // Back substitution: solution = V diag(1/w) U^T b over the kept values.
    double *t = projection_.data();
    for (int j = 0; j < m; ++j) {
        double dot = 0.0;
        // A discarded value contributes 0 here; dividing by it would blow up a direction the data
        // hardly determines.
        if (w[j] != 0.0) {
            for (int i = 0; i < n; ++i) dot += a[std::ptrdiff_t(i) * m + j] * b[i];
            dot /= w[j];
        }
        t[j] = dot;
    }
    double *solution = solution_.data();
    for (int j = 0; j < m; ++j) {
        double sum = 0.0;
        for (int k = 0; k < m; ++k) sum += v[std::ptrdiff_t(j) * m + k] * t[k];
        solution[j] = sum;
    }

    // Back from the normalised x: (x - centre) s, so a_j x'^j = a_j s^j (x - centre)^j.
    double sPower = 1.0;
    for (int j = 0; j < m; ++j) {
        // With s = 0.5, a solution of {1, 2, 4} becomes {1, 1, 1}, as the factors are 1, 0.5 and
        // 0.25.
        coefficients[j] = solution[j] * sPower;
        sPower *= s;
    }
    centre = mid;
    return true;
}

} // namespace tarvik
