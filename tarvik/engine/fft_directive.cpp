/*
 * Turns the sequencer settings into an acquisition plan (record length, window, FFT length,
 * frequency steps, kept bins) and applies its window and transform to data. configure runs the
 * planners in a fixed order, each building on the results of the earlier ones and free to adjust
 * settings_. The planners only describe the window; it is built when applyWindow or planWindow
 * first needs it. The record bound, the usable width and the current directive are shared by the
 * whole process.
 */
#include "engine/fft_directive.hpp"

#include "engine/freq_stepper.hpp"
#include "engine/window_figures.hpp"

#include <support/rounding.hpp>

#include <algorithm>
#include <cmath>
#include <new>

namespace tarvik {

namespace {
// The directive constructed last, not owned here; null once that one is destroyed.
FFTDirective *gCurrent = nullptr;
int gRecordBound = 0;
double gUsableWidth = 1020000.0;

constexpr double kDefaultUsableFraction = 0.408;
constexpr int kMinTracePoints = 10;
constexpr int kMinRecordLength = 5;
constexpr int kMinFftLength = 32;
constexpr int kMaxExtraDoublings = 4;
// windowParam change per natural bin of 3.01 dB width (Kaiser, kind 12).
constexpr double kParamPerBin = 4.11522633744856;
// 3.01 dB width assumed when a kind's figures cannot be built.
constexpr double kFallbackBw3 = 1.0;
// Each halving or doubling of the RBW moves N by a factor of 2; this many
// passes cross the whole double range.
constexpr int kMaxRbwPasses = 2200;

// Indices into misc_. Entries start at -1 and count as set from 0 upwards, so storing 0 switches
// an option on; kMiscIfCorrectionOff is the exception and needs at least 2.
enum Misc : int {
    kMiscIfCorrectionOff = 2,
    kMiscLongerRecord = 3,
    kMiscNoParamFit = 4,
    kMiscNoSignalSearch = 7,
    kMiscNoSignalRender = 8,
    kMiscNoSkirts = 9,
    kMiscNoFftMargin = 12,
    kMiscExtraPadding = 13,
};
} // namespace

void setRecordLengthBound(int requested) {
    const int bound = requested > 0 ? requested : kDefaultRecordBound;
    gRecordBound = std::clamp(bound, kMinRecordBound, kMaxRecordBound);
}

int recordLengthBound() { return gRecordBound; }
double processUsableWidth() { return gUsableWidth; }

FFTDirective::FFTDirective(int maxRecordLength)
    : LabelledObject("FFTDirective"), maxRecordLength_(maxRecordLength), shapeVector_(kShapeTablePoints, false) {
    std::fill(misc_, misc_ + kMiscCount, -1.0);
    shapeVector_.setRegistryName("DirWinFdSha");
    gCurrent = this;
    if (maxRecordLength > 0) {
        setRecordLengthBound(maxRecordLength);
        request_.window.reset(new (std::nothrow) WindowVec(recordLengthBound()));
        if (request_.window) request_.window->setRegistryNameFormatted("Window %4d", recordLengthBound());
        request_.reusable = true;
    }
}

FFTDirective::~FFTDirective() {
    // A newer directive may have taken over gCurrent, and the end of an older one must not clear
    // it.
    if (gCurrent == this) gCurrent = nullptr;
}

FFTDirective *FFTDirective::current() { return gCurrent; }

void FFTDirective::setMiscDiagParm(int index, double value) {
    if (index >= 0 && index < kMiscCount) misc_[index] = value;
}

double FFTDirective::miscDiagParm(int index) const {
    return index >= 0 && index < kMiscCount ? misc_[index] : -1.0;
}

bool FFTDirective::miscSet(int index) const { return miscDiagParm(index) >= 0.0; }

// An odd count has a centre bin with equally many bins on each side: an FFT of 1024 gives 1023 for
// complex samples and 511 for real ones.
int FFTDirective::maxKeptBins() const {
    const int k = complexSamples_ ? fftLength_ : fftLength_ / 2;
    return k % 2 == 0 ? k - 1 : k;
}

// Settings outside any sensible range become the nearest sensible ones.
void FFTDirective::sanitiseSettings() {
    SequencerSettings &s = settings_;
    auto adjust = [this](auto &field, auto value) {
        field = value;
        inputAdjusted_ = true;
    };
    // Comes before the span, whose zero-span value is derived from tracePoints. The minimum also
    // keeps the division by tracePoints - 1 in configure away from zero.
    if (s.tracePoints < kMinTracePoints) adjust(s.tracePoints, kMinTracePoints);
    if (s.span < 0.0) adjust(s.span, -s.span);
    // Zero span is a normal instrument mode: the points one hertz apart.
    if (!(s.span > 0.0) || !std::isfinite(s.span)) adjust(s.span, double(s.tracePoints - 1));
    if (std::isinf(s.sampleRate)) adjust(s.sampleRate, kDefaultSampleRate);
    if (s.usablePercent > 100.0) adjust(s.usablePercent, 100.0);
    if (s.framesAveraged < 1) adjust(s.framesAveraged, 1);
    if (s.framesAveraged > kMaxFrames) adjust(s.framesAveraged, kMaxFrames);
    if (s.framesPerStep > kMaxFrames) adjust(s.framesPerStep, kMaxFrames);
    if (s.averageType < 0 || s.averageType > 2) adjust(s.averageType, 1);
    if (s.windowKind < 0 || s.windowKind >= kWindowKindCount) adjust(s.windowKind, kDefaultWindowKind);
    if (s.rbw < 0.0) adjust(s.rbw, -s.rbw);
}

void FFTDirective::configure(const SequencerSettings &settings) {
    const SequencerSettings previous = settings_;
    configured_ = false;
    settingsAdjusted_ = false;
    inputAdjusted_ = false;
    settings_ = settings;
    sanitiseSettings();
    const SequencerSettings &s = settings_;

    // The window's figures first: without them there is no plan to make.
    const bool figures = ensureWindowFigures(s.windowKind);
    if (!figures && planValid_) {
        settings_ = previous; // the previous plan stays in force
        inputAdjusted_ = true;
        configured_ = true;
        return;
    }
    if (!figures) inputAdjusted_ = true;
    const double bw3 = figures ? windowFigures(s.windowKind)->bw3 : kFallbackBw3;

    // Rates.
    sampleRate_ = s.sampleRate > 0.0 ? s.sampleRate : kDefaultSampleRate;
    // Zero, negative and not-a-number percentages all fail the comparison and take the default
    // fraction.
    usableWidth_ = sampleRate_ * (s.usablePercent > 0.0 ? s.usablePercent * 0.01 : kDefaultUsableFraction);
    gUsableWidth = usableWidth_;
    complexSamples_ = true;
    ifCorrection_ = s.ifCorrection != 0 && !(miscDiagParm(kMiscIfCorrectionOff) >= 2.0);
    bucketSpacing_ = s.span / double(s.tracePoints - 1);

    // The order matters: planFftLength reads recordLength_ and settingsAdjusted_ as
    // planRecordLength leaves them, and planKeptBins needs fftLength_ and the step plan.
    planRecordLength(bw3);
    planFftLength();
    FreqStepper::plan(*this);
    gUsableWidth = usableWidth_; // raised to one bin by the step plan when narrower
    planKeptBins();
    configured_ = true;
    planValid_ = true;
}

void FFTDirective::planRecordLength(double bw3) {
    SequencerSettings &s = settings_;
    windowKind_ = s.windowKind;
    windowParam_ = kDefaultWindowParam;
    const int extra = miscSet(kMiscLongerRecord) ? 1 : 0;
    const int nmax = complexSamples_ && recordLengthBound() > 0 ? recordLengthBound() : kDefaultRecordBound;
    // An RBW of zero or not a number asks for the finest plan, an infinite
    // one for the coarsest: RBW = the sample rate, halved below.
    if (!(s.rbw > 0.0)) {
        s.rbw = sampleRate_ * bw3 / double(nmax);
        inputAdjusted_ = true;
    } else if (std::isinf(s.rbw)) {
        s.rbw = sampleRate_;
        inputAdjusted_ = true;
    }
    // Nearest whole number of samples for an RBW: 1000 Hz, bw3 2 and an RBW of 10 Hz give 200.
    // Each call also leaves rbwFactor_ matching the RBW last tried, which the parameter fit below
    // reads.
    auto lengthFor = [&](double rbw) {
        rbwFactor_ = bw3 / rbw;
        // The extra sample added before the conversion: a saturated length stays INT_MAX.
        return support::saturatingInt(std::floor(sampleRate_ * rbwFactor_ + 0.5) + double(extra));
    };
    int n = lengthFor(s.rbw);
    if (n < kMinRecordLength) {
        for (int pass = 0; n < kMinRecordLength && pass < kMaxRbwPasses; ++pass) {
            s.rbw *= 0.5;
            n = lengthFor(s.rbw);
        }
        settingsAdjusted_ = true;
    } else if (n > nmax) {
        // Doubling the RBW roughly halves the length: with nmax 1000, a length of 3000 goes to
        // 1500 and then 750. Averaging and repeated frames are then given up too.
        for (int pass = 0; n > nmax && pass < kMaxRbwPasses; ++pass) {
            s.rbw *= 2.0;
            n = lengthFor(s.rbw);
        }
        if (s.framesAveraged > 1) s.framesAveraged = 1;
        if (s.framesPerStep > 1) s.framesPerStep = 1;
        settingsAdjusted_ = true;
    } else if (!miscSet(kMiscNoParamFit) && windowKind_ == kDefaultWindowKind) {
        // r is the rounded length over the exact one. A window r x bw3 bins wide restores the
        // requested RBW, so the parameter moves by the difference in bins. An exact length of 10.4
        // rounds to 10, r is 0.9615, and with bw3 2 the parameter drops by about 0.317. Long
        // records round too little to leave the 0.2 % band.
        const double r = (double(n) / sampleRate_) / rbwFactor_;
        if (r > 1.002 || r < 0.998) windowParam_ += (r * bw3 - bw3) * kParamPerBin;
    }
    recordLength_ = std::clamp(n, kMinRecordLength, nmax);
    // Paired steps need room for two records within the bound: with nmax 1000 a record of 500
    // qualifies, 501 does not.
    pairedSteps_ = s.pairedSteps != 0 && double(recordLength_) <= double(nmax) / 2.0;
    updateShapeVector();
    recordTime_ = double(recordLength_) / sampleRate_;
    request_.length = recordLength_;
    request_.kind = windowKind_;
    request_.param = windowParam_;
    request_.reusable = true;
}

void FFTDirective::updateShapeVector() {
    if (windowParam_ == shapeParam_ && windowKind_ == shapeKind_) return;
    const WindowFigures *f = windowFigures(windowKind_);
    bool made = true;
    if (windowParam_ == kDefaultWindowParam && f != nullptr && f->table) {
        shapeVector_.assign(*f->table);
    } else {
        shapeVector_.resize(kShapeTablePoints, false);
        WindowVec window(kFigureWindowLength, kOwnKaiser, windowParam_);
        double step = 0.0;
        made = window.powerResponse(3.01, kFigureFftLength, &step, &shapeVector_) > 0.0;
    }
    shapeParam_ = windowParam_;
    shapeKind_ = windowKind_;
    // A table that could not be made is left empty (no tone search on it)
    // and made again at the next configuration.
    if (!made || shapeVector_.points() != kShapeTablePoints) {
        shapeVector_.resize(0, false);
        // No sanitised window kind is negative, so the next call cannot take the early return.
        shapeKind_ = -1;
    }
}

void FFTDirective::planFftLength() {
    // A margin of a fifth is added before rounding up to a power of two: a record of 1000 asks for
    // 1200 and gets 2048. Without the margin it gets 1024.
    const int64_t wanted = settingsAdjusted_ || miscSet(kMiscNoFftMargin)
                               ? int64_t(recordLength_)
                               : int64_t(support::saturatingInt(1.2 * double(recordLength_)));
    int64_t length = kMinFftLength;
    while (length < wanted) length *= 2;
    if (miscSet(kMiscExtraPadding)) {
        const int doublings =
            std::clamp(support::saturatingInt(std::floor(miscDiagParm(kMiscExtraPadding) + 0.5)), 0, kMaxExtraDoublings);
        length <<= doublings;
    }
    fftLength_ = int(length);
}

void FFTDirective::planKeptBins() {
    signalSearch_ = !miscSet(kMiscNoSignalSearch);
    signalRender_ = signalSearch_ && !miscSet(kMiscNoSignalRender);
    skirts_ = signalSearch_ && !miscSet(kMiscNoSkirts) && settings_.rbw >= 0.5 * bucketSpacing_;
    double width = 4.0 * binWidth_ + stepWidth_;
    // The extra width is four bins of the unpadded record, expressed in FFT bins: with fftLength_
    // twice recordLength_ it adds 8.
    if (signalSearch_) width += (double(fftLength_) / double(recordLength_)) * 2.0 * binWidth_ * 2.0;
    const double limit = complexSamples_ ? sampleRate_ : sampleRate_ / 2.0;
    if (width > limit) {
        width = limit;
        settingsAdjusted_ = true;
    }
    // k bins span only k - 1 intervals, hence the added one. A width of 10.3 bins gives 11 + 1 =
    // 12, made odd as 13, which spans 12 intervals.
    int k = support::saturatingInt(std::ceil(width / binWidth_)) + 1;
    if (k % 2 == 0) ++k;
    if (k > maxKeptBins()) {
        k = maxKeptBins();
        settingsAdjusted_ = true;
    }
    keptBins_ = k;
    keptWidth_ = double(k - 1) * binWidth_;
}

void FFTDirective::ensureWindow() {
    WindowRequest &r = request_;
    // A null window fails this test even when the built values match, so a build that left no
    // window is tried again on the next call.
    if (r.window && r.builtLength == r.length && r.builtKind == r.kind && r.builtParam == r.param) return;
    r.builtKind = r.kind;
    r.builtLength = r.length;
    r.builtParam = r.param;
    buildKindWindow(r.window, r.kind, r.length, r.param, r.reusable);
}

void FFTDirective::applyWindow(DspVector &v) {
    ensureWindow();
    WindowVec *window = request_.window.get();
    if (window == nullptr) return; // none could be made: unwindowed, coherent gain 1
    v.multiply(*window);
    // Records the window's coherent gain in the metadata; the samples themselves are not rescaled.
    v.meta().scale *= window->windowMean();
}

const WindowVec *FFTDirective::planWindow() {
    ensureWindow();
    return request_.window.get();
}

void FFTDirective::padAndTransform(DspVector &v) {
    const int length = fftLength2();
    const int n = v.viewLength();
    if (n < length) {
        // Added zeros dilute the mean by the share of real samples: 1000 points padded to 2048
        // give a factor of about 0.488. n must be read before the padding.
        v.meta().scale *= double(n) / double(length);
        v.zeroPad(length, 0);
    }
    // Moves the middle of the centred data to index 0, so that the transform's phase refers to the
    // middle of the record. Four points padded to 8 get two zeros in front, and the third point
    // lands at index 0.
    v.swapHalves();
    // A real tone splits its amplitude between positive and negative frequencies, so each half
    // carries 0.5. The test has to precede transform, which turns a real vector into a full
    // spectrum.
    if (!v.isComplex()) v.meta().scale *= 0.5;
    v.transform();
}

} // namespace tarvik
