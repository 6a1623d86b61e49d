#include "engine/freq_stepper.hpp"

#include "engine/fft_directive.hpp"

#include <support/rounding.hpp>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tarvik {

namespace {
constexpr int kMiscNoStepFit = 15;

// A step count as a double, kept within the int range of stepCount.
double countOf(double n) { return std::min(n, double(INT_MAX)); }
} // namespace

FreqStepper::FreqStepper() : LabelledObject("FreqStepper") {}

void FreqStepper::plan(FFTDirective &d) {
    const double binWidth = d.sampleRate_ / double(d.fftLength_);
    const double total = double(d.settings_.tracePoints) * d.bucketSpacing_;
    d.binWidth_ = binWidth;
    d.totalWidth_ = total;
    // A step never covers less than one bin, nor more than the kept bins
    // can hold (else the usable bins would lie outside the kept ones).
    if (d.usableWidth_ < binWidth) {
        d.usableWidth_ = binWidth;
        d.inputAdjusted_ = true;
    }
    const double coverable = std::min(d.usableWidth_, double(d.maxKeptBins() - 1) * binWidth);

    double n = 1.0;
    bool fit = false;
    if (total > coverable) {
        fit = !d.miscSet(kMiscNoStepFit);
        double u = fit ? coverable - 2.0 * binWidth : coverable;
        if (fit && u < binWidth) { // the fit margin would leave less than a bin
            fit = false;
            u = coverable;
        }
        n = countOf(std::ceil(total / u));
        const bool centred = d.settings_.centreSingleStep != 0;
        if (centred && std::fmod(n, 2.0) == 0.0) n += 1.0;
        const double perKilohertz = std::max(1.0, std::floor(total * 0.001));
        if (n > perKilohertz) {
            n = perKilohertz;
            d.settingsAdjusted_ = true;
        }
        const double fewest = countOf(std::ceil(total / coverable));
        if (n < fewest) {
            n = fewest;
            if (centred && std::fmod(n, 2.0) == 0.0) n += 1.0;
            d.inputAdjusted_ = true;
        }
    }
    double stepSpan = total / n;
    double factor = 1.0;
    if (fit) {
        const double f = stepSpan / binWidth * 0.5; // half a step in bins
        if (f - std::floor(f) > 0.01) {
            const double w = (std::floor(f) + 1.0 + 0.01) * binWidth * 2.0;
            if (w <= coverable) {
                while (n >= 3.0 && (w - stepSpan) * n * 0.5 > w) {
                    n -= 2.0;
                    stepSpan = total / n;
                }
                factor = w / stepSpan;
            }
        }
    }
    d.stepCount_ = support::saturatingInt(n);
    d.stepWidth_ = factor * stepSpan;
    d.firstOffset_ = 0.5 * d.stepWidth_ - 0.5 * factor * total;
    if (d.settings_.detector == kDetectorNormal && d.settings_.rbw < 0.355 * d.bucketSpacing_)
        d.firstOffset_ += 0.5 * d.bucketSpacing_;
}

bool FreqStepper::singleStep(int k) const {
    const int s = directive_->stepCount();
    if (s % 2 == 0) return false;
    const int h = int((int64_t(s) + 1) / 2); // s may be INT_MAX (a saturated plan)
    const bool hEven = h % 2 == 0;
    if (directive_->centreSingleStep()) return k == h || (hEven && (k == h - 1 || k == h + 1));
    return hEven ? k == s : k == h;
}

int FreqStepper::next(int &issuedOut, double &frequency1, double &frequency2) {
    // The count cannot pass INT_MAX (a saturated plan of INT_MAX steps).
    if (directive_ == nullptr || issued_ > INT_MAX - 2) return 0;
    const int k = issued_ + 1;
    const bool pair = directive_->pairedSteps() && !singleStep(k);
    int code = 0;
    if (state_ != kHolding) {
        current_ = state_ == kStarting ? directive_->firstOffset() : current_ + directive_->stepWidth();
        frequency1 = current_;
        ++issued_;
        code = 1;
        if (pair) {
            current_ += directive_->stepWidth();
            frequency2 = current_;
            ++issued_;
            code = 2;
        }
        if (state_ == kStarting) code = -code;
    }
    issuedOut = issued_;
    state_ = kStepping;
    return code;
}

} // namespace tarvik
