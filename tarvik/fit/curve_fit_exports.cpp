// C exports of the curve fit.
#include "tarvik.h"

#include "engine/export_guard.hpp"
#include "fit/curve_fit.hpp"

using tarvik::guardExport;

extern "C" TARVIK_API void performCurveFit(unsigned int count, const double *x, const double *y, int order) {
    guardExport([&] { tarvik::performCurveFitRequest(int64_t(count), x, y, order); });
}

extern "C" TARVIK_API double responseOfCurveFit(double x) {
    return guardExport(0.0, [&] {
        const tarvik::CurveFit *fit = tarvik::curveFitObject();
        return fit != nullptr ? fit->response(x) : 0.0;
    });
}

// The caller's array must hold order() + 1 doubles, where order() comes from the latest request
// passed to the object, even one whose fit failed: order 5 writes 6 values. Without an object
// neither output is touched.
extern "C" TARVIK_API void coefficientsOfCurveFit(double *centre, double *coefficients) {
    guardExport([&] {
        const tarvik::CurveFit *fit = tarvik::curveFitObject();
        if (fit == nullptr || centre == nullptr || coefficients == nullptr) return;
        *centre = fit->centre();
        for (int64_t j = 0; j <= fit->order(); ++j) coefficients[j] = fit->coefficient(j);
    });
}

// Afterwards responseOfCurveFit returns 0.0 until a new request creates an object.
extern "C" TARVIK_API void purgeCurveFitResources(void) {
    guardExport([] { tarvik::purgeCurveFit(); });
}
