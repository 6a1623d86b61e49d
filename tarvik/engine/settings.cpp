/*
 * Brings a settings record to its start-up state by overwriting each field, so no in-class default
 * stays in force: the span, for example, goes from 50 MHz to 5 MHz.
 */
#include "settings.hpp"

namespace tarvik {

SequencerSettings &SequencerSettings::storeStartupValues() {
    return setSpan(5000000.0)
        .setRbw(50000.0)
        .setTracePoints(137)
        .setSampleRate(kDefaultSampleRate)
        .setUsablePercent(kDefaultUsablePercent)
        .setIfCorrection(0)
        .setCentreSingleStep(0)
        .setFramesAveraged(1)
        .setFramesPerStep(1)
        .setPairedSteps(0)
        .setDetector(kDetectorPeak)
        .setAverageType(kAveragePower)
        .setWindowKind(12);
}

} // namespace tarvik
