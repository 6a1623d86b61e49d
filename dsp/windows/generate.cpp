// Window generation: every family is written by distance from the window
// centre, each distance evaluated once and mirrored to both sides.
//
// Layouts of an n-point window (x = distance from the centre):
//  periodic  - centre element n/2 (integer division); for even n element 0
//              is the unpaired end at x = n/2;
//  symmetric - for even n the centre lies between n/2 - 1 and n/2, the
//              elements carry x = 0.5, 1.5, ...; for odd n as periodic.
#include "windows.hpp"

#include "elementwise/elementwise.hpp"

#include <cmath>

namespace dsp {

namespace {

// Kaiser's beta is limited so that I0(beta) stays below 1e200 (and its
// square below that for the rms normalisation).
constexpr double kKaiserBetaLimit = 2.0 * kExpLimit;
constexpr double kKaiserBetaLimitRms = kExpLimit;

template <class F> void fillByDistance(double *w, int32_t n, bool symmetric, F f) {
    if (symmetric && n % 2 == 0) {
        const int32_t half = n / 2;
        for (int32_t j = 0; j < half; ++j) {
            const double value = f(j + 0.5);
            w[half - 1 - j] = value;
            w[half + j] = value;
        }
        return;
    }
    // Odd n: centre (n - 1)/2 = n/2; even periodic n: centre n/2, whose
    // left side is one element longer (element 0).
    const int32_t centre = n / 2;
    for (int32_t j = 0; j <= centre; ++j) {
        const double value = f(double(j));
        if (centre + j < n) w[centre + j] = value;
        w[centre - j] = value;
    }
}

int shapeWindow(dsp_object *w, int32_t n) {
    w->complex = 0;
    w->points = n > 0 ? n : 0;
    return growDiscarding(w);
}

double windowMean(const double *w, int32_t n) {
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) sum += w[i];
    return sum / double(n);
}

double windowRms(const double *w, int32_t n) {
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) sum += w[i] * w[i];
    return std::sqrt(sum / double(n));
}

void divideBy(double *w, int32_t n, double d) {
    for (int32_t i = 0; i < n; ++i) w[i] /= d;
}

void multiplyBy(double *w, int32_t n, double f) {
    for (int32_t i = 0; i < n; ++i) w[i] *= f;
}

// Mean or rms normalisation of the numerically normalised families; a
// mean or rms of 0 leaves the window as it is.
void normaliseNumerically(double *w, int32_t n, int flags) {
    const int norm = flags & wflags::norm_mask;
    double d = 0.0;
    if (norm == wflags::norm_mean)
        d = windowMean(w, n);
    else if (norm == wflags::norm_rms)
        d = windowRms(w, n);
    if (d != 0.0) divideBy(w, n, d);
}

// Sum of c[k] cos(2 pi k x / period); period 0 (and the centre, x = 0)
// makes every cosine 1. The argument is reduced exactly (k x mod period)
// before scaling by 2 pi.
double cosineSumAt(const double *c, int count, double x, double period) {
    double s = count > 0 ? c[0] : 0.0;
    for (int k = 1; k < count; ++k) {
        if (period == 0.0 || x == 0.0) {
            s += c[k];
        } else {
            const double r = std::fmod(double(k) * x, period);
            s += c[k] * std::cos(kTwoPi * r / period);
        }
    }
    return s;
}

// Factor that corrects the mean of a set-0 window shorter than its
// coefficient count.
double aliasedMeanFactor(const double *c, int count, int32_t n) {
    const double sum = aliasedCoefficientSum(c, count, n);
    return sum != 0.0 ? c[0] / sum : 1.0;
}

int generateCosineCode(dsp_object *w, int32_t n, int code, int flags, double param) {
    int count = 0;
    const double *c = windowCoefficients(code, flags & wflags::norm_mask, &count);
    if (c == nullptr) return -1;
    if (shapeWindow(w, n) < 0) return -1;
    double *d = w->data;
    const bool lengthParam = (flags & wflags::length_param) != 0;
    const double period = lengthParam ? param : double(n);
    const int norm = flags & wflags::norm_mask;

    if (!lengthParam || period > double(n) || tolerantEqual(period, double(n))) {
        fillByDistance(d, n, false, [&](double x) { return cosineSumAt(c, count, x, period); });
    } else {
        // A window of `period` elements inside n: the rest is zero.
        for (int32_t i = 0; i < n; ++i) d[i] = 0.0;
        int32_t side = tolerantFloor(period) / 2;
        if (side > (n - 1) / 2) side = (n - 1) / 2;
        const int32_t centre = n / 2;
        for (int32_t j = 0; j <= side; ++j) {
            const double value = cosineSumAt(c, count, double(j), period);
            d[centre + j] = value;
            d[centre - j] = value;
        }
        // An even period spans centre - P/2 .. centre + P/2 - 1.
        const double even = 2.0 * std::round(period * 0.5);
        if (tolerantEqual(period, even)) {
            const double at = double(centre) + even * 0.5;
            if (at >= 0.0 && at < double(n)) d[int32_t(at)] = 0.0;
        }
    }

    if (!lengthParam) {
        if (norm == wflags::norm_mean && n < count) {
            multiplyBy(d, n, aliasedMeanFactor(c, count, n));
        } else if (norm == wflags::norm_rms && int64_t(n) < 2 * int64_t(count) - 1) {
            divideBy(d, n, std::sqrt(aliasedMeanSquare(c, count, n)));
        }
    } else if (norm == wflags::norm_mean) {
        const double mean = windowMean(d, n);
        if (mean != 0.0) multiplyBy(d, n, c[0] / mean);
    } else if (norm == wflags::norm_rms) {
        const double rms = windowRms(d, n);
        if (rms != 0.0) multiplyBy(d, n, 1.0 / rms);
    }
    return 0;
}

int generateRectangle(dsp_object *w, int32_t n, int flags, double param) {
    if (shapeWindow(w, n) < 0) return -1;
    int32_t ones = n;
    if (flags & wflags::length_param) {
        ones = tolerantCeil(param);
        if (ones < 1) ones = 1;
        if (ones > n) ones = n;
    }
    for (int32_t i = 0; i < n; ++i) w->data[i] = i < ones ? 1.0 : 0.0;
    return 0;
}

int generateTriangle(dsp_object *w, int32_t n, int flags) {
    if (shapeWindow(w, n) < 0) return -1;
    const double nn = double(n) * double(n);
    double peak = 1.0;
    switch (flags & wflags::norm_mask) {
    case wflags::norm_mean: peak = n % 2 == 0 ? 2.0 : 2.0 * nn / (nn + 1.0); break;
    case wflags::norm_rms: peak = std::sqrt(3.0 * nn / (nn + 2.0)); break;
    default: break;
    }
    const double slope = 2.0 * peak / double(n);
    fillByDistance(w->data, n, false, [&](double x) { return peak - x * slope; });
    if (n % 2 == 0) w->data[0] = 0.0;
    return 0;
}

} // namespace

double aliasedCoefficientSum(const double *c, int count, int32_t n) {
    double sum = 0.0;
    for (int k = 0; k < count; ++k)
        if (k % n == 0) sum += c[k];
    return sum;
}

double aliasedMeanSquare(const double *c, int count, int32_t n) {
    double ms = 1.0;
    for (int k = 1; k < count; ++k)
        if ((2 * k) % n == 0) ms += 0.5 * c[k] * c[k];
    for (int k = 1; k < count; ++k) {
        for (int i = 0; i < k; ++i) {
            if ((k - i) % n == 0) ms += c[i] * c[k];
            if ((k + i) % n == 0) ms += c[i] * c[k];
        }
    }
    return ms;
}

int checkWindowRequest(int code, int flags) {
    if ((flags & wflags::norm_mask) == 3) return -1;
    if (code < 0 || code >= kWindowCodeCount) return -1;
    const bool symmetric = (flags & wflags::symmetric) != 0;
    const bool lengthParam = (flags & wflags::length_param) != 0;
    if (code == wcodes::uniform) return lengthParam && symmetric ? -1 : 0;
    if (code == wcodes::bartlett) return symmetric || lengthParam ? -1 : 0;
    if (isCosineSum(code)) return symmetric ? -1 : 0;
    return lengthParam ? -1 : 0;
}

int generateKaiser(dsp_object *w, int32_t n, double beta, int flags) {
    if (shapeWindow(w, n) < 0) return -1;
    if (n <= 0) return 0;
    if (n == 1) {
        w->data[0] = 1.0;
        return 0;
    }
    const int norm = flags & wflags::norm_mask;
    const double limit = norm == wflags::norm_rms ? kKaiserBetaLimitRms : kKaiserBetaLimit;
    if (beta > limit) beta = limit;
    if (beta < -limit) beta = -limit;
    const bool symmetric = (flags & wflags::symmetric) != 0;
    const double span = symmetric ? double(n - 1) : double(n);
    fillByDistance(w->data, n, symmetric, [&](double x) {
        const double t = 2.0 * x / span;
        if (t >= 1.0) return 1.0; // the outermost elements: I0(0)
        return besselI0(beta * std::sqrt(1.0 - t * t));
    });
    if (norm == wflags::norm_peak)
        divideBy(w->data, n, besselI0(beta));
    else
        normaliseNumerically(w->data, n, flags);
    return 0;
}

int generateGauss(dsp_object *w, int32_t n, double sigma, int flags) {
    if (shapeWindow(w, n) < 0) return -1;
    if (n <= 0) return 0;
    const bool symmetric = (flags & wflags::symmetric) != 0;
    const double denominator = 2.0 * double(n) * double(n) * sigma * sigma;
    if (sigma == 0.0 || denominator == 0.0) {
        // Only the centre element (both centre elements of an even
        // symmetric window, at x = 0.5) stays. A sigma so small that the
        // denominator underflows is the same limit (0/0 would give NaN).
        fillByDistance(w->data, n, symmetric, [](double x) { return x < 1.0 ? 1.0 : 0.0; });
    } else {
        fillByDistance(w->data, n, symmetric, [&](double x) { return std::exp(-(x * x) / denominator); });
    }
    normaliseNumerically(w->data, n, flags);
    return 0;
}

int generateSinc(dsp_object *w, int32_t n, double a, double p, int flags) {
    if (shapeWindow(w, n) < 0) return -1;
    if (n <= 0) return 0;
    const bool symmetric = (flags & wflags::symmetric) != 0;
    const double scale = 2.0 * a / double(n);
    fillByDistance(w->data, n, symmetric, [&](double x) {
        const double u = x * scale;
        const double r = u == 0.0 ? 1.0 : std::sin(u) / u;
        if (r > 0.0) return std::pow(r, p);
        if (p == 1.0) return r;
        if (p == 0.0) return 1.0;
        if (p == 2.0) return r * r;
        return 0.0;
    });
    normaliseNumerically(w->data, n, flags);
    return 0;
}

int generateTukey(dsp_object *w, int32_t n, double alpha, int flags) {
    if (shapeWindow(w, n) < 0) return -1;
    if (n <= 0) return 0;
    const bool symmetric = (flags & wflags::symmetric) != 0;
    const double flat = (1.0 - alpha) * double(n) * 0.5;
    const double taper = alpha * double(n);
    fillByDistance(w->data, n, symmetric, [&](double x) {
        if (x <= flat) return 1.0;
        return 0.5 * (1.0 + std::cos(kTwoPi * (x - flat) / taper));
    });
    if (!symmetric && n % 2 == 0) w->data[0] = alpha > 0.0 ? 0.0 : 1.0;
    normaliseNumerically(w->data, n, flags);
    return 0;
}

int generateCosine(dsp_object *w, int32_t n, const double *c, int count) {
    if (shapeWindow(w, n) < 0) return -1;
    if (n <= 0) return 0;
    if (count <= 0) {
        for (int32_t i = 0; i < n; ++i) w->data[i] = 0.0;
        return 0;
    }
    fillByDistance(w->data, n, false, [&](double x) { return cosineSumAt(c, count, x, double(n)); });
    return 0;
}

int generateWindow(dsp_object *w, int32_t n, int code, int flags, double param) {
    if (checkWindowRequest(code, flags) < 0) return -1;
    if (n <= 0) return shapeWindow(w, 0);
    if (code == wcodes::uniform) return generateRectangle(w, n, flags, param);
    if (code == wcodes::bartlett) return generateTriangle(w, n, flags);
    if (isCosineSum(code)) return generateCosineCode(w, n, code, flags, param);
    if (code <= wcodes::last_kaiser) return generateKaiser(w, n, kaiserBeta(code), flags);
    if (code <= wcodes::last_gauss) return generateGauss(w, n, gaussSigma(code), flags);
    if (code == wcodes::riemann) return generateSinc(w, n, kPi, 1.0, flags);
    return generateTukey(w, n, 0.25, flags);
}

} // namespace dsp
