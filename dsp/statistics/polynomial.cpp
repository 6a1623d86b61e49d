// Polynomial evaluation, construction from zeros, and polar to rectangular
// conversion.
#include "statistics.hpp"

#include <cmath>
#include <cstring>
#include <vector>

using namespace dsp;

// Evaluates a real polynomial by Horner's rule, and rewrites vectors in place: zeros into
// coefficients, or magnitude and angle pairs into rectangular parts. Coefficients run from the
// constant term up in both polynomial routines. An empty polynomial evaluates to 0, and complex
// coefficients are refused with -1.
extern "C" DSP_API int dsps_peval(const dsp_object *poly, dsp_object *out, double x) {
    if (isComplex(poly)) return -1;
    const int32_t n = pointCount(poly);
    double p = 0.0;
    if (n > 0) {
        const double *c = poly->data;
        p = c[n - 1];
        for (int32_t k = n - 2; k >= 0; --k) p = p * x + c[k];
    }
    return stats::storeReal(out, p);
}

namespace {

int polynomialFromZeros(dsp_object *v) {
    const int32_t n = pointCount(v);
    // The result holds one point more than the input, and n + 1 would overflow here.
    if (n == INT32_MAX) return -1;
    const bool cplx = isComplex(v);
    const int per = cplx ? 2 : 1;
    // The zeros are read from a copy while the coefficients are built in v.
    std::vector<double> zeros;
    if (n > 0) zeros.assign(v->data, v->data + size_t(n) * per);
    const int32_t oldPoints = v->points, oldComplex = v->complex;
    v->points = n + 1;
    v->complex = cplx ? 1 : 0;
    if (growKeeping(v, oldPoints, oldComplex) != 0) return -1;
    double *c = v->data;
    // The pass for zero j reads c[j + 1] before anything has written it, so it must start at 0.
    std::memset(c, 0, sizeof(double) * size_t(n + 1) * per);
    c[0] = 1.0;
    for (int32_t j = 0; j < n; ++j) {
        // Multiply by (x - z): c[k] = c[k]·(-z) + c[k-1], from the top.
        if (!cplx) {
            const double mz = -zeros[size_t(j)];
            // Going down keeps c[k - 1] at its value from the previous pass. Zeros 2 and 3 turn
            // {1} into {-2, 1}, then {6, -5, 1}.
            for (int32_t k = j + 1; k >= 1; --k) c[k] = c[k] * mz + c[k - 1];
            c[0] *= mz;
        } else {
            const double zr = -zeros[2 * size_t(j)], zi = -zeros[2 * size_t(j) + 1];
            for (int32_t k = j + 1; k >= 0; --k) {
                const double cr = c[2 * k], ci = c[2 * k + 1];
                double nr = cr * zr - ci * zi, ni = cr * zi + ci * zr;
                if (k >= 1) {
                    nr += c[2 * k - 2];
                    ni += c[2 * k - 1];
                }
                c[2 * k] = nr;
                c[2 * k + 1] = ni;
            }
        }
    }
    return 0;
}

} // namespace

extern "C" DSP_API int dspi_pztoc(dsp_object *v) { return guardAllocations(-1, [v] { return polynomialFromZeros(v); }); }

extern "C" DSP_API int dspi_ptor(dsp_object *v) {
    // A real vector has no angles and stays as it is, which counts as success.
    if (!isComplex(v)) return 0;
    const int32_t n = pointCount(v);
    double *x = v->data;
    for (int32_t i = 0; i < n; ++i) {
        // Both parts are read first because the second result still needs r after x[2 * i] is
        // overwritten.
        const double r = x[2 * i], theta = x[2 * i + 1];
        x[2 * i] = r * std::cos(theta);
        x[2 * i + 1] = r * std::sin(theta);
    }
    return 0;
}
