// SignalVec: a vector that generates its contents from a signal
// definition: uniform noise, or a tone with phase jitter and noise, real or
// complex, the complex tone optionally switched on and off in bursts.
#pragma once

#include "engine/dsp_vector.hpp"

namespace tarvik {

// Kinds of signal.
constexpr int kSignalNoise = 0;
constexpr int kSignalRealTone = 1;
constexpr int kSignalComplexTone = 4;

struct SignalDefinition {
    int kind = kSignalRealTone; // any kind but the two tones gives noise only
    int count = 64;             // values to generate (pairs for the complex tone)
    int rate = 1000;            // sample rate in definition units
    int frequency = 250;        // tone frequency, cycles per rate samples
    int noise = 1;              // uniform noise of peak-to-peak noise x 2e-4
    int jitter = 1;             // per-sample frequency varies by +-jitter x 1e-6 cycles
    int reserved0 = 0;
    double symbolRate = 0.0;    // 0: no symbol modulation
    int burst = 0;              // complex tone: on/off run length in samples; 0 continuous
    int reserved1 = 0;
    const char *name = "defSignalDat";
};

class SignalVec : public DspVector {
public:
    // initial points, then the default definition generated once.
    explicit SignalVec(int points = 0);

    // Resizes to the definition's count (complex for the complex tone) and
    // fills it from the 15-bit random source; x step 1 / rate.
    virtual void generate();
    // Stores the definition and generates. flag is carried for callers and
    // changes nothing.
    virtual void setDefinition(const SignalDefinition &definition, int flag);

    const SignalDefinition &definition() const { return definition_; }

private:
    SignalDefinition definition_;
};

} // namespace tarvik
