// PolyFit: least-squares polynomial fit in the monomial basis, on x values
// mapped onto [-1, 1], solved by a singular value decomposition with small
// singular values discarded. All work storage is obtained when the solver
// is created; a fit never allocates.
#pragma once

#include "engine/arrays.hpp"
#include "engine/labelled_object.hpp"

#include <cstdint>

namespace tarvik {

// Singular values below this fraction of the largest are discarded.
constexpr double kSingularValueCutoff = 1e-5;

class PolyFit : public LabelledObject {
public:
    // Storage for orders up to maxOrder and up to maxCount points. Sizes
    // are computed in 64 bits; a work array past the buffer caps, or a
    // failed allocation, leaves the solver not ready (nothing kept).
    PolyFit(int64_t maxOrder, int64_t maxCount);

    bool ready() const { return ready_; }
    int maxOrder() const { return maxOrder_; }
    int64_t maxCount() const { return maxCount_; }

    // Fits order K to count points (weights 1). On success writes K + 1
    // coefficients of powers of (x - centre), centre the middle of the x
    // range, and returns true. All x equal gives the constant fit at the
    // mean of y about that x. Fails, writing nothing, when the solver is not
    // ready, order or count exceed its capacities, count < order + 1, or an
    // array is null.
    bool fit(const double *x, const double *y, int64_t count, int order, double *coefficients, double &centre);

private:
    int maxOrder_ = 0;
    int64_t maxCount_ = 0;
    bool ready_ = false;
    DoubleArray solution_; // M + 1: coefficients in the normalised x
    DoubleArray x_;        // N: normalised x
    DoubleArray y_;        // N: right-hand side
    DoubleArray weight_;   // N
    DoubleArray design_;   // N x (M + 1), overwritten by U
    DoubleArray v_;        // (M + 1) x (M + 1)
    DoubleArray w_;        // M + 1 singular values
    DoubleArray scratch_;  // M + 1: superdiagonal of the decomposition
    DoubleArray projection_; // M + 1: U^T b / w
};

} // namespace tarvik
