// FFTDirective: the measurement plan made from the host's settings (record
// length, window, FFT length, kept bins and, through the stepper, the
// frequency steps), the window it applies and the transform step that uses
// it. Settings that cannot be met are adjusted in the directive's own copy
// and reported: settingsAdjusted for the plan's own adjustments (RBW, step
// count, kept bins), inputAdjusted for settings outside any sensible range
// (both feed the host's changed flag, with correctionMissing).
//
// Process-wide (used from the host's thread only): the reference to the one
// directive, the record-length bound and the usable width of one step.
#pragma once

#include "engine/dsp_vector.hpp"
#include "engine/labelled_object.hpp"
#include "engine/settings.hpp"
#include "signals/window_vec.hpp"

#include <memory>

namespace tarvik {

// The record-length bound: 0 or less means 1000000; stored clamped to
// [kMinRecordBound, kMaxRecordBound], so that every size derived from a
// record (chunks, FFT length with all extra padding) stays within 2^31
// bytes on the device.
constexpr int kDefaultRecordBound = 1000000;
constexpr int kMinRecordBound = 32;
constexpr int kMaxRecordBound = 1 << 21;
void setRecordLengthBound(int requested);
int recordLengthBound(); // 0 until one was stored
// The width one step may cover: sampleRate x usable fraction of the last
// configuration (1020000.0 before any).
double processUsableWidth();

// Largest frame counts a plan accepts (framesAveraged, framesPerStep).
constexpr int kMaxFrames = 10000;

struct WindowRequest {
    int length = 0;
    int kind = 12;
    double param = 3.5;
    bool reusable = false;
    std::unique_ptr<WindowVec> window;
    int builtKind = -1;
    int builtLength = -1;
    double builtParam = 0.0;
};

class FFTDirective : public LabelledObject {
public:
    static constexpr int kMiscCount = 17;

    explicit FFTDirective(int maxRecordLength);
    ~FFTDirective() override;

    // The directive constructed last and not yet destroyed, or null.
    static FFTDirective *current();

    // Makes the plan from the settings.
    void configure(const SequencerSettings &settings);
    // Indexes 0 .. 16 only; effective from the next configure.
    void setMiscDiagParm(int index, double value);
    double miscDiagParm(int index) const;
    bool miscSet(int index) const; // value >= 0

    // Multiplies v by the plan's window (built when needed); scale x the
    // window's coherent gain.
    void applyWindow(DspVector &v);
    // The plan's window (built when needed), for callers that apply it
    // themselves; null when none could be built.
    const WindowVec *planWindow();
    // Zero-pads v centred to the FFT length (scale x n / L), swaps halves,
    // halves the scale of a real v, and transforms it.
    void padAndTransform(DspVector &v);

    // The directive's copy of the settings, after the range rules.
    const SequencerSettings &settings() const { return settings_; }
    double span() const { return settings_.span; }
    double rbw() const { return settings_.rbw; }
    int tracePoints() const { return settings_.tracePoints; }
    int detector() const { return settings_.detector; }
    int averageType() const { return settings_.averageType; }
    int framesAveraged() const { return settings_.framesAveraged; }
    int framesPerStep() const { return settings_.framesPerStep; }
    bool centreSingleStep() const { return settings_.centreSingleStep != 0; }

    // The plan.
    double bucketSpacing() const { return bucketSpacing_; }
    double totalWidth() const { return totalWidth_; }
    double stepWidth() const { return stepWidth_; }
    double binWidth() const { return binWidth_; }
    double firstOffset() const { return firstOffset_; }
    int stepCount() const { return stepCount_; }
    bool complexSamples() const { return complexSamples_; }
    double rbwFactor() const { return rbwFactor_; }
    int recordLength() const { return recordLength_; }
    double recordTime() const { return recordTime_; }
    int windowKind() const { return windowKind_; }
    double windowParam() const { return windowParam_; }
    int fftLength() const { return fftLength_; }
    int fftLength2() const { return fftLength_; } // the blocks' transform length
    int keptBins() const { return keptBins_; }
    double keptWidth() const { return keptWidth_; }
    // Largest odd kept-bin count the FFT length allows.
    int maxKeptBins() const;
    double usableWidth() const { return usableWidth_; }
    double sampleRate() const { return sampleRate_; }
    // In force: requested and not switched off by an adjusted plan.
    bool ifCorrection() const { return ifCorrection_ && !settingsAdjusted_; }
    bool pairedSteps() const { return pairedSteps_; }
    bool signalSearch() const { return signalSearch_; }
    bool signalRender() const { return signalRender_; }
    bool skirts() const { return skirts_; }
    DspVector &shapeVector() { return shapeVector_; }
    const DspVector &shapeVector() const { return shapeVector_; }
    double shapeParam() const { return shapeParam_; }
    const WindowRequest &windowRequest() const { return request_; }
    int maxRecordLength() const { return maxRecordLength_; }
    bool configured() const { return configured_; }

    // What was adjusted or missing.
    bool settingsAdjusted() const { return settingsAdjusted_; }
    bool inputAdjusted() const { return inputAdjusted_; }
    bool correctionMissing() const { return correctionMissing_; }
    // What the host sees as the changed flag.
    bool changed() const { return settingsAdjusted_ || inputAdjusted_ || correctionMissing_; }
    void setCorrectionMissing() { correctionMissing_ = true; }
    void clearCorrectionMissing() { correctionMissing_ = false; }

private:
    friend class FreqStepper; // writes the step plan

    void sanitiseSettings();
    void planRecordLength(double bw3);
    void updateShapeVector();
    void planFftLength();
    void planKeptBins();
    void ensureWindow();

    double misc_[kMiscCount];
    int maxRecordLength_;
    bool configured_ = false;
    bool planValid_ = false;
    SequencerSettings settings_;
    double bucketSpacing_ = 0.0;
    double totalWidth_ = 0.0;
    double stepWidth_ = 0.0;
    double binWidth_ = 0.0;
    double firstOffset_ = 0.0;
    int stepCount_ = 0;
    bool complexSamples_ = true;
    double rbwFactor_ = 0.0;
    int recordLength_ = 0;
    double recordTime_ = 0.0;
    int windowKind_ = 12;
    double windowParam_ = 3.5;
    int fftLength_ = 0;
    int keptBins_ = 0;
    double keptWidth_ = 0.0;
    double usableWidth_ = 0.0;
    double sampleRate_ = 0.0;
    bool ifCorrection_ = false;
    bool pairedSteps_ = false;
    bool signalSearch_ = false;
    bool signalRender_ = false;
    bool skirts_ = false;
    WindowRequest request_;
    DspVector shapeVector_;
    double shapeParam_ = 1.0;
    int shapeKind_ = -1; // kind the shape vector was built for
    bool settingsAdjusted_ = false;
    bool inputAdjusted_ = false;
    bool correctionMissing_ = false;
};

} // namespace tarvik
