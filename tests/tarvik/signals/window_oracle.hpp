// Direct computations of the plan's Kaiser window and its power response,
// independent of the library: the window by its defining series in long
// double, the response as a direct sum at any frequency.
#pragma once

#include "engine/dsp_vector.hpp"

#include <cmath>
#include <vector>

namespace windoworacle {

using Real = long double;

inline Real besselI0(Real x) {
    // sum of ((x/2)^m / m!)^2 until the terms no longer matter
    Real term = 1, sum = 1;
    for (int m = 1; m < 200; ++m) {
        term *= (x / 2) / m;
        const Real t2 = term * term;
        sum += t2;
        if (t2 < sum * 1e-21L) break;
    }
    return sum;
}

// Periodic Kaiser window of n points, beta = param x pi, centre n / 2.
inline std::vector<Real> kaiser(int n, double param) {
    const Real pi = 3.141592653589793238462643383279502884L;
    const Real beta = Real(param) * pi, c = Real(n) / 2;
    std::vector<Real> w(n);
    for (int k = 0; k < n; ++k) {
        const Real u = (k - c) / c;
        const Real arg = 1 - u * u;
        w[k] = besselI0(beta * std::sqrt(arg > 0 ? arg : 0)) / besselI0(beta);
    }
    return w;
}

// |sum w[k] e^(-j 2 pi x k / n)|^2 / (sum w)^2: the power response at x
// natural bins, 1 at x = 0.
class PowerResponse {
public:
    explicit PowerResponse(std::vector<Real> window) : w_(std::move(window)) {
        Real s = 0;
        for (Real v : w_) s += v;
        dc_ = s * s;
    }
    Real operator()(Real x) const {
        const Real pi = 3.141592653589793238462643383279502884L;
        const int n = int(w_.size());
        const Real c = Real(n) / 2; // about the centre: the sum stays real
        // cos(theta (k - c)) by rotation from k = 0, in long double
        const Real theta = 2 * pi * x / n;
        const Real stepC = std::cos(theta), stepS = std::sin(theta);
        Real cr = std::cos(theta * c), ci = -std::sin(theta * c);
        Real re = 0;
        for (int k = 0; k < n; ++k) {
            re += w_[k] * cr;
            const Real t = cr * stepC - ci * stepS;
            ci = ci * stepC + cr * stepS;
            cr = t;
        }
        return re * re / dc_;
    }

private:
    std::vector<Real> w_;
    Real dc_;
};

// The window-shape table: 257 entries, 1/64 natural bin apart, of a
// 256-point window with the given parameter; x step 1/64.
inline void shapeTable(tarvik::DspVector &table, double param) {
    const PowerResponse response(kaiser(256, param));
    table.resize(257, false);
    for (int i = 0; i < 257; ++i) table.data()[i] = double(response(Real(i) / 64));
    table.setAxis(10, 0.0, 1.0 / 64.0);
}

// dB bins of a tone of `level` dB at bin position `position`, seen through
// the response with z FFT bins per natural bin, over a floor of `floorDb`.
inline void toneBins(tarvik::DspVector &bins, int n, const PowerResponse &response, double z, double position,
                     double level, double floorDb = -200.0) {
    bins.resize(n, false);
    for (int j = 0; j < n; ++j) {
        const Real p = response((Real(j) - Real(position)) / Real(z));
        const double db = level + 10.0 * std::log10(double(p) + 1e-300);
        bins.data()[j] = db > floorDb ? db : floorDb;
    }
    bins.setUnit(tarvik::kUnitDb, 0.0, 1.0);
}

} // namespace windoworacle
