// Siglock: one discrete signal (tone) locked onto in a vector of FFT bins,
// in bin coordinates of that vector. Records are made with their owner and
// reused; a search overwrites them.
#pragma once

namespace tarvik {

class DspVector;

class Siglock {
public:
    Siglock() = default;
    virtual ~Siglock() = default;

    int peakBin = 0;       // bin of the tone's largest value
    double offset = 0.0;   // true peak relative to peakBin, bins (negative: below)
    int firstBin = 0;      // extent of the tone's shape in the bins
    int lastBin = 0;
    double level = 0.0;    // level with the scalloping loss removed (dB, or linear)
    double interpolatedCorrection = 0.0; // last result of correctionAt
    bool found = false;
    double correction = 0.0; // subtracted from the level for display

    double position() const { return peakBin + offset; }
    double displayedLevel() const { return level - correction; }
    void setCorrection(double c) { correction = c; }
    // v[peakBin] moved linearly by |offset| towards the neighbour on the
    // offset's side (v[peakBin] when that neighbour is outside v); stored
    // in interpolatedCorrection. peakBin is clamped into v; 0 for empty v.
    double correctionAt(DspVector &v);
};

} // namespace tarvik
