/*
 * Generates analysis windows, measures them and finds the width of their power response. Each way
 * of filling the window ends in computeFigures, which also marks the cached response as stale.
 * powerResponse rebuilds that response only when it is stale or the FFT length changes, then
 * searches it for the given threshold.
 */
#include "signals/window_vec.hpp"

#include <support/constants.hpp>

#include <cmath>
#include <new>

namespace tarvik {

namespace {
// sqrt(2) to the precision the Gaussian width is defined with.
constexpr double kGaussScale = 1.4142136;
} // namespace

// Each term is made from the previous one, so no factorial is computed. For x = 2 the terms are 1,
// 1/2 and 1/6, and the sum after m = 3 is 2.2778. Terms shrink only once m exceeds x/2, so the
// fixed 25 steps suit an x/2 well below 25.
double besselI0Series(double x) {
    const double half = x / 2.0;
    double term = 1.0; // (x/2)^m / m!
    double sum = 1.0;
    for (int m = 1; m <= 25; ++m) {
        term *= half / m;
        sum += term * term;
    }
    return sum;
}

WindowVec::WindowVec(int n) : DspVector(0, false) {
    setLabel("WindowVec");
    reserve(n, false, false);
}

WindowVec::WindowVec(int n, int dspKind, double param, int dspArg)
    : DspVector(n, false), dspKind_(dspKind), param_(param), dspArg_(dspArg) {
    setLabel("WindowVec");
    fill(1.0);
    {
        LibraryCall call(store());
        dspi_window(call.record(), dspKind, dspArg);
        if (dspKind != 0) dspi_swap_halves(call.record());
    }
    computeFigures();
}

WindowVec::WindowVec(int n, int ownKind, double param) : DspVector(0, false) {
    setLabel("WindowVec");
    setOwnKind(n, ownKind, param);
}

WindowVec::~WindowVec() = default;

// With n = 8 and param = 2.5 the Gaussian is exp(-3.125) = 0.0439 at k = 0 and 1 at k = 4. The
// window is periodic: its first value has no twin at the end.
void WindowVec::setOwnKind(int n, int ownKind, double param) {
    resize(n, false);
    ownKind_ = ownKind;
    param_ = param;
    dspKind_ = kWindowOwnDspKind;
    dspArg_ = 2;
    // Room in the work vector is reserved only when powerResponse creates it, so it is discarded
    // here and created afresh for the next FFT length asked for.
    shapeWork_.reset();
    dropResponse();
    const SpanRef w = wholeSpan();
    const double c = double(w.count) / 2.0; // periodic centre
    if (ownKind == kOwnGaussian) {
        const double s = param * kGaussScale / double(w.count);
        for (int k = 0; k < w.count; ++k) {
            const double x = (double(k) - c) * s;
            w.first[k] = std::exp(-(x * x));
        }
    } else if (ownKind == kOwnKaiser) {
        const double beta = param * support::kPi;
        const double norm = besselI0Series(beta);
        for (int k = 0; k < w.count; ++k) {
            const double r = (double(k) - c) / c;
            // At k = 0 r is -1 and the root is 0, which gives 1 / I0(beta). fmax keeps the root's
            // argument from going negative.
            w.first[k] = besselI0Series(beta * std::sqrt(std::fmax(0.0, 1.0 - r * r))) / norm;
        }
    }
    // An odd n has no value at the centre (n = 5: c = 2.5), so without this division its peak
    // would stay below 1 for a nonzero param.
    divideByScalar(absMax());
    computeFigures();
}

void WindowVec::computeFigures() {
    dropResponse();
    const SpanRef w = wholeSpan();
    double sum = 0.0, squares = 0.0;
    for (int k = 0; k < w.count; ++k) {
        sum += w.first[k];
        squares += w.first[k] * w.first[k];
    }
    peak_ = w.count > 0 ? absMax() : 0.0;
    mean_ = mean();
    // Values 0, 0.5, 1, 0.5 have sum 2 and squares 1.5, so the result is 4 x 1.5 / 4 = 1.5 bins. A
    // zero sum gives 0 instead of a division by zero.
    enbw_ = sum != 0.0 ? double(w.count) * squares / (sum * sum) : 0.0;
}

void WindowVec::dropResponse() { responseLength_ = 0; }

double WindowVec::powerResponse(double thresholdDb, int fftLength, double *step, DspVector *table) {
    const int n = points();
    const double stepBins = fftLength > 0 ? double(n) / double(fftLength) : 0.0;
    if (step != nullptr) *step = stepBins;
    if (!shapeWork_) {
        shapeWork_.reset(new (std::nothrow) DspVector(0, true));
        if (!shapeWork_) return 0.0; // no response: no width, the table untouched
        shapeWork_->reserve(fftLength, true, false);
    }
    DspVector &response = *shapeWork_;
    // A new threshold alone reuses the stored response; generating the window anew sets
    // responseLength_ to 0 and forces a rebuild.
    if (responseLength_ != fftLength || response.points() == 0) {
        clearSelection();
        response.assign(*this);
        response.realToComplex();
        response.zeroPad(fftLength, 0);
        response.transform();
        response.power();
        response.divideByScalar(response.absMax());
        responseLength_ = fftLength;
        ++responseBuilds_;
    }
    const SpanRef p = response.wholeSpan();
    const double t = std::pow(10.0, -0.1 * thresholdDb);
    int r = 0;
    while (r < p.count && !(p.first[r] < t)) ++r;
    double bandwidth = 0.0;
    // Interpolates linearly between the last sample not below t and the first one below it. With
    // samples 1, 0.8, 0.4, t = 0.5 and a step of 0.5, r is 2, the crossing lies at 1.75 and the
    // two-sided width is 1.75 bins. r = 0 has no sample before it to interpolate from.
    if (r > 0 && r < p.count) {
        const double above = p.first[r - 1], below = p.first[r];
        bandwidth = 2.0 * stepBins * (double(r - 1) + (above - t) / (above - below));
    }
    if (table != nullptr && !table->isComplex() && fftLength >= table->points()) {
        const double first = p.count > 0 ? p.first[0] : 0.0;
        // The response was divided by its maximum, which need not be at zero frequency, hence this
        // second normalisation. An unusable first value leaves the scale alone.
        const double norm = first > 0.0 && std::isfinite(first) ? first : 1.0;
        const SpanRef out = table->wholeSpan();
        for (int i = 0; i < out.count; ++i) out.first[i] = i < p.count ? p.first[i] / norm : 0.0;
        table->setAxis(10, 0.0, stepBins);
    }
    return bandwidth;
}

} // namespace tarvik
