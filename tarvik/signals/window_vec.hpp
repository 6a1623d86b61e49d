// WindowVec: an analysis window (one of the dsp library's, or a Gaussian or
// Kaiser window generated here) with its figures of merit, and its power
// response on a fine frequency grid.
#pragma once

#include "engine/dsp_vector.hpp"

#include <memory>

namespace tarvik {

// Kinds generated here (dspKind kWindowOwnDspKind).
constexpr int kOwnGaussian = 9;
constexpr int kOwnKaiser = 10;
constexpr int kOwnNone = 15; // generates nothing
constexpr int kWindowOwnDspKind = 20;

class WindowVec : public DspVector {
public:
    // Room for n values, 0 points.
    explicit WindowVec(int n);
    // n values of the dsp window code (dspArg: its flags), centred.
    WindowVec(int n, int dspKind, double param, int dspArg);
    // n values of an own kind.
    WindowVec(int n, int ownKind, double param);
    ~WindowVec() override;

    // Regenerates in place: Gaussian exp(-((k - n/2) s)^2), s = param x
    // 1.4142136 / n; Kaiser I0(beta sqrt(1 - ((k - c)/c)^2)) / I0(beta),
    // beta = param x pi, c = n/2; normalised to a peak of 1 (left as it is
    // for a peak of 0). Other kinds leave the values as they are.
    void setOwnKind(int n, int ownKind, double param);

    // Two-sided width in natural bins where the power response falls below
    // thresholdDb (0 when it never does or at once); step = n / fftLength
    // natural bins per response sample. With a real table, its first
    // values receive the response relative to its zero-frequency value,
    // and its axis the step. The response of one fftLength is computed once
    // per generated window and serves every threshold; 0 (table untouched)
    // when there is no room for it.
    double powerResponse(double thresholdDb, int fftLength, double *step, DspVector *table);

    int dspKind() const { return dspKind_; }
    int ownKind() const { return ownKind_; }
    double param() const { return param_; }
    int dspArg() const { return dspArg_; }
    double windowMean() const { return mean_; } // coherent gain
    double enbw() const { return enbw_; }       // n x sum w^2 / (sum w)^2, bins
    double peak() const { return peak_; }
    // Response computations so far (for tests).
    int responseBuilds() const { return responseBuilds_; }

private:
    void computeFigures();
    void dropResponse();

    int dspKind_ = kWindowOwnDspKind;
    int ownKind_ = kOwnNone;
    double param_ = 1.0;
    double mean_ = 1.0;
    double enbw_ = 1.0;
    double peak_ = 0.0;
    int dspArg_ = 2;
    std::unique_ptr<DspVector> shapeWork_;
    int responseLength_ = 0; // fftLength the response in shapeWork_ is for
    int responseBuilds_ = 0;
};

// I0(x) as the series 1 + sum over m = 1..25 of ((x/2)^m / m!)^2.
double besselI0Series(double x);

} // namespace tarvik
