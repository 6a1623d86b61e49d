// Per-block-position state of the chunk processing while the stepper dwells
// on one frequency: the average over several acquisitions of the same step
// and the multi-frame maximum / minimum of the peak, negative-peak and
// normal detectors.
#pragma once

#include "engine/dsp_vector.hpp"
#include "engine/labelled_object.hpp"
#include "engine/settings.hpp"

namespace tarvik {

// Linear mean of the frames as they come, a moving mean once target frames
// are in (the sum loses the average and gains the new frame).
class FrameAverager {
public:
    FrameAverager();

    void update(DspVector &frame);
    void restart() { count_ = 0; }

    void setTarget(int n) { target_ = n; }
    int target() const { return target_; }
    int count() const { return count_; }
    DspVector &average() { return average_; }
    const DspVector &sum() const { return sum_; }

private:
    int target_ = 1;
    DspVector average_;
    int count_ = 0;
    int previousTarget_ = 0;
    DspVector sum_;
};

class DwellProcess : public LabelledObject {
public:
    DwellProcess();

    // detector and averageType as the plan gives them; M = framesPerStep -
    // framesAveraged + 1 (at least 1) for the peak, negative-peak and
    // normal detectors, else 1.
    void configure(int detector, int averageType, int framesAveraged, int framesPerStep);
    void startSweep();
    // Counts restart when the step index k differs from the last one seen.
    void enterStep(int k);

    // Averages bins (converted in place to linear first when they are in dB
    // and the average type is not dB). When target frames are in: target =
    // the average (back in dB when it was converted), spread emptied, true.
    bool averageStep(DspVector &bins, DspVector &target, DspVector &spread);
    // Running maximum / minimum over the frames of the step; after M frames:
    // out = the minimum (negative peak) or the maximum, spread = maximum -
    // minimum for the normal detector (else emptied), true.
    bool multiFrameStep(DspVector &bins, DspVector &out, DspVector &spread);

    // One frame of step k. A single frame (target and M both below 2)
    // goes to out as it is. Otherwise the counts restart on a new step; with
    // a target of 2 or more the frame is averaged (into out, or into scratch
    // when the multi-frame detector follows); an average of linear power is
    // converted to dB (dbOffset, dbFloor); with M of 2 or more the result
    // feeds the multi-frame detector into out and spread. True when out
    // holds a finished frame.
    bool combine(int k, DspVector &bins, DspVector &scratch, DspVector &out, DspVector &spread, double dbOffset,
                 double dbFloor);

    // Acquisitions still needed at step k, lastStepIndex being the step of
    // the last chunk processed.
    int framesNeeded(int k, int lastStepIndex) const;

    int averageType() const { return averageType_; }
    int detector() const { return detector_; }
    int framesForDetector() const { return framesForDetector_; }
    int frameCount() const { return frameCount_; }
    int lastIndex() const { return lastIndex_; }
    bool resultReady() const { return resultReady_; }
    FrameAverager &averager() { return averager_; }
    const FrameAverager &averager() const { return averager_; }
    const DspVector &maxVec() const { return maxVec_; }
    const DspVector &minVec() const { return minVec_; }

private:
    int averageType_ = kAveragePower;
    FrameAverager averager_;
    int lastIndex_ = -1;
    bool resultReady_ = true;
    int framesForDetector_ = 1;
    int frameCount_ = 0;
    int detector_ = kDetectorSample;
    DspVector maxVec_;
    DspVector minVec_;
};

} // namespace tarvik
