/*
 * Builds a simulated tone or noise in one process-wide vector, then copies it, scaled, into the
 * caller's buffers. The request is first turned into a definition, the vector generates from it,
 * and inversion comes before the offset shift. The vectors live on between calls, so a new run
 * overwrites the signal seen through the accessor; the second one changes only for a nonzero
 * offset.
 */
#include "sim_signal.hpp"

#include "engine/conversions.hpp"
#include "engine/library_state.hpp"

#include <support/rounding.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace tarvik {

namespace {

SignalVec *gSignal = nullptr;
DspVector *gCopy = nullptr;

const ProcessStateRegistration gRelease(ProcessSlot::SimulatedSignal, releaseSimulatedSignal);

// Creates the vector on first use and stores it through the slot reference, so later calls reuse
// it. A failed allocation leaves the slot null: callers must cope with that, and the next call
// tries again.
template <class Vector> Vector *registeredVector(Vector *&slot, const char *name) {
    if (slot == nullptr) {
        slot = new (std::nothrow) Vector(0);
        if (slot != nullptr) slot->setRegistryName(name);
    }
    return slot;
}

// count values (pairs when complex) of v times scale into out; what the
// vector does not hold is zeroed.
void deliver(DspVector *v, double *out, bool complex, int count, double scale) {
    const int64_t wanted = doublesFor(count, complex);
    int64_t held = 0;
    // The smaller of the used and allocated lengths keeps the copy inside the buffer. A null
    // vector holds 0 doubles, so the output is all zeros.
    if (v != nullptr && v->data() != nullptr) held = std::min<int64_t>(v->usedDoubles(), v->allocatedDoubles());
    const int64_t copied = std::min(wanted, held);
    for (int64_t i = 0; i < copied; ++i) out[i] = v->data()[i] * scale;
    for (int64_t i = copied; i < wanted; ++i) out[i] = 0.0;
}

} // namespace

SignalDefinition simulatedSignalDefinition(double frequency, double sampleRate, bool complexOut, int count,
                                           int burstLength) {
    const double r = frequency / sampleRate;
    // More noise for bursts, growing with the rate (40 at 2.5 MHz).
    const int noise = burstLength >= 1 ? 1 - support::saturatingInt(-5.0 * std::log(sampleRate * 0.001)) : 10;
    SignalDefinition d;
    d.noise = noise;
    if (std::fabs(r) >= 0.5) {
        d.kind = kSignalNoise;
        // Doubled in 64 bits before clamping: a count of 1500000000 gives 3000000000, which
        // becomes 2147483647 instead of overflowing.
        d.count = clampToInt(2 * int64_t(count));
        d.frequency = 0;
        d.jitter = 1;
        d.burst = 0;
    } else {
        d.kind = complexOut ? kSignalComplexTone : kSignalRealTone;
        d.count = count;
        // For example, 100 kHz at 2.5 MHz has r = 0.04 and becomes 40.
        d.frequency = support::saturatingInt(r * 1000.0);
        d.jitter = noise;
        d.burst = burstLength;
    }
    return d;
}

void generateSimulatedSignal(double *out, double frequency, double sampleRate, bool complexOut, int count,
                             double scale, bool spectrallyInverted, double offset, double *out2, int burstLength) {
    if (out == nullptr || !finitePositive(sampleRate) || count <= 0) return;
    const SignalDefinition d = simulatedSignalDefinition(frequency, sampleRate, complexOut, count, burstLength);
    SignalVec *signal = registeredVector(gSignal, "SimSigVec");
    DspVector *copy = nullptr;
    if (signal != nullptr) {
        signal->setDefinition(d, 0);
        // 2 x count noise values become count pairs, in the same buffer.
        if (d.kind == kSignalNoise && signal->points() > 0) signal->resize(count, true);
        signal->scale(kSimulatedAmplitude);
        if (spectrallyInverted) signal->conjugate();
        if (offset != 0.0) {
            copy = registeredVector(gCopy, "SimSigVec2");
            // The copy has to be taken before the signal is shifted, since both shifts start from
            // the same tone.
            if (copy != nullptr) copy->assign(*signal);
            // Conjugation mirrors the spectrum, so the offset changes sign with it. An offset of
            // 100 kHz at 2.5 MHz gives 0.04, or -0.04 when inverted.
            const double shift = (spectrallyInverted ? -offset : offset) / sampleRate;
            signal->shiftFrequency(shift);
            if (copy != nullptr) copy->shiftFrequency(-shift);
        }
    }
    deliver(signal, out, complexOut, count, scale);
    // Without a copy vector out2 is zeroed; with an offset of 0 it is left untouched.
    if (offset != 0.0 && out2 != nullptr) deliver(copy, out2, complexOut, count, scale);
}

SignalVec *simulatedSignalVector() { return gSignal; }
DspVector *simulatedSignalCopy() { return gCopy; }

// Pointers obtained from the accessors dangle after this. Nulling the slots lets the next
// generation create new vectors and makes a second release do nothing.
void releaseSimulatedSignal() {
    delete gSignal;
    gSignal = nullptr;
    delete gCopy;
    gCopy = nullptr;
}

} // namespace tarvik
