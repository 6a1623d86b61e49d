/*
 * Holds one polynomial fit for the process in gCurveFit. performCurveFitRequest creates or
 * enlarges the object when needed and passes the data to CurveFit::fit, where PolyFit writes the
 * coefficients that response and coefficient read later.
 */
#include "curve_fit.hpp"

#include "engine/library_state.hpp"

#include <algorithm>
#include <new>

namespace tarvik {

CurveFit::CurveFit(int64_t maxOrder, int64_t maxCount) : LabelledObject("CurveFit"), solver_(maxOrder, maxCount) {
    if (solver_.ready()) coefficients_.resize(solver_.maxOrder() + 1);
}

bool CurveFit::ready() const { return solver_.ready() && coefficients_.data() != nullptr; }

void CurveFit::fit(const double *x, const double *y, int64_t count, int order) {
    // Set even when the fit then fails. After an order 2 fit, a failed request of order 5 reports
    // order 5 while fittedOrder_ stays 2.
    order_ = order;
    // Within the capacity this never reallocates (kept values stay).
    coefficients_.resize(int(std::min<int64_t>(int64_t(order) + 1, coefficients_.capacity())));
    if (solver_.fit(x, y, count, order, coefficients_.data(), centre_)) {
        fittedOrder_ = order;
        return;
    }
    // Orders the last fit did not set read as 0, so p(x) stays that fit.
    for (int j = fittedOrder_ + 1; j < coefficients_.count(); ++j) coefficients_.data()[j] = 0.0;
}

double CurveFit::coefficient(int64_t j) const {
    if (j < 0 || j > order_ || j >= coefficients_.count()) return 0.0;
    return coefficients_.data()[j];
}

double CurveFit::response(double x) const {
    const double *c = coefficients_.data();
    if (c == nullptr) return 0.0;
    const double dx = x - centre_;
    // Starts from fittedOrder_, since order_ may belong to a failed request. With c = {1, 2, 3}
    // and dx = 2, p goes 3, 8, 17.
    double p = c[fittedOrder_];
    for (int j = fittedOrder_ - 1; j >= 0; --j) p = p * dx + c[j];
    return p;
}

namespace {

CurveFit *gCurveFit = nullptr;

CurveFit *createCurveFit(int64_t maxOrder, int64_t maxCount) {
    CurveFit *fit = new (std::nothrow) CurveFit(maxOrder, maxCount);
    if (fit != nullptr && !fit->ready()) {
        delete fit;
        fit = nullptr;
    }
    return fit;
}

const ProcessStateRegistration gRelease(ProcessSlot::CurveFit, purgeCurveFit);

} // namespace

void performCurveFitRequest(int64_t count, const double *x, const double *y, int order) {
    if (x == nullptr || y == nullptr || order < 0 || count < 0) return;
    const bool fittable = count >= int64_t(order) + 1;
    // Replacing the object loses the stored fit, so a request that cannot be fitted must not get
    // here. An object for order 2 and 100 points, asked for order 4 and 50 points, becomes one for
    // order 4 and 100 points.
    if (gCurveFit != nullptr && fittable && !gCurveFit->covers(order, count)) {
        const int64_t maxOrder = std::max<int64_t>(order, gCurveFit->maxOrder());
        const int64_t maxCount = std::max(count, gCurveFit->maxCount());
        purgeCurveFit();
        gCurveFit = createCurveFit(maxOrder, maxCount);
    } else if (gCurveFit == nullptr) {
        gCurveFit = createCurveFit(order, count);
    }
    if (gCurveFit != nullptr) gCurveFit->fit(x, y, count, order);
}

const CurveFit *curveFitObject() { return gCurveFit; }

void purgeCurveFit() {
    delete gCurveFit;
    gCurveFit = nullptr;
}

} // namespace tarvik
