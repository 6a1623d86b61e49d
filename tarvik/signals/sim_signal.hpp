// The simulated IF signal handed to the host application: a tone (or
// noise) from the process-wide "SimSigVec", optionally spectrally inverted
// and shifted up and down by an offset, the downward copy in "SimSigVec2".
#pragma once

#include "engine/dsp_vector.hpp"
#include "signals/signal_vec.hpp"

namespace tarvik {

// Amplitude of the generated signal before the caller's scale.
constexpr double kSimulatedAmplitude = 0.3;

// The definition for a tone at frequency (Hz) sampled at sampleRate (Hz):
// the tone quantised to 1/1000 of the rate, noise only at or beyond half
// the rate (then 2 x count values, saturated to the int range).
SignalDefinition simulatedSignalDefinition(double frequency, double sampleRate, bool complexOut, int count,
                                           int burstLength);

// Fills out (count values, or count pairs when complexOut) and, for a
// nonzero offset, out2 (may be null) with the downward-shifted copy, all
// times scale. Copies stop at the vector's real length; the rest of count
// is zeroed. Nothing happens unless out is given, sampleRate is finite and
// positive and count > 0.
void generateSimulatedSignal(double *out, double frequency, double sampleRate, bool complexOut, int count,
                             double scale, bool spectrallyInverted, double offset, double *out2, int burstLength);

// The two process-wide vectors (null until the first use).
SignalVec *simulatedSignalVector();
DspVector *simulatedSignalCopy();
// Destroys both (released by terminateSA too).
void releaseSimulatedSignal();

} // namespace tarvik
