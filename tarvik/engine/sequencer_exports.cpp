// C exports of the sequencer interface, on the one live domain. Without a
// domain each returns at once without effect.
#include "tarvik.h"

#include "engine/export_guard.hpp"
#include "engine/library_state.hpp"
#include "engine/sequencer.hpp"

#include <algorithm>
#include <memory>
#include <new>

namespace tarvik {

namespace {
// File-level objects are destroyed in reverse order of definition, so a domain still alive at
// process exit goes before the settings record it was built from.
std::unique_ptr<SequencerSettings> gSettings;
std::unique_ptr<FFTSeqDomain> gDomain;

void releaseSettings() { gSettings.reset(); }
void releaseDomain() { gDomain.reset(); }

// These hand the two release functions to the process-state slots, which is how terminateSA
// reaches pointers that are private to this file.
const ProcessStateRegistration settingsRegistration(ProcessSlot::Settings, releaseSettings);
const ProcessStateRegistration domainRegistration(ProcessSlot::Domain, releaseDomain);

// Reads gDomain unchecked, so callers test it first. The host may pass null when it does not want
// the flag.
void writeChanged(char *changed) {
    if (changed != nullptr) *changed = char(gDomain->changed() ? 1 : 0);
}
} // namespace

FFTSeqDomain *liveDomain() { return gDomain.get(); }
SequencerSettings *liveSettings() { return gSettings.get(); }

// 0 and 100 are both refused, and NaN fails both comparisons, so it gives the default too.
double acceptedUsablePercent(double p) { return p > 0.0 && p < 100.0 ? p : kDefaultUsablePercent; }

FFTSeqDomain *startSequencer(int maxRecordLength) {
    initDebugOnce();
    releaseSettings();
    releaseDomain();
    // The bound has to be set before the domain is constructed, because recordLengthBound() is
    // read back as a constructor argument.
    setRecordLengthBound(maxRecordLength);
    gSettings.reset(new (std::nothrow) SequencerSettings);
    if (gSettings != nullptr) {
        gSettings->storeStartupValues();
        // The nothrow form covers only the allocation. An exception from the constructor itself
        // leaves through startupSA's guard, which runs releaseSequencer.
        gDomain.reset(new (std::nothrow) FFTSeqDomain(*gSettings, recordLengthBound()));
    }
    // Keeps the rule that settings and domain exist together or not at all. It also covers a
    // failed settings allocation, where the domain was never tried.
    if (gDomain == nullptr) releaseSettings();
    return gDomain.get();
}

namespace {
// A start-up that failed inside leaves nothing.
void releaseSequencer() noexcept {
    releaseDomain();
    releaseSettings();
}
// An export of the sweep machine that failed inside abandons the sweep, as
// stopSeqMo does (the next clickSeqMo(-1) starts a new one).
void abandonSweep() noexcept {
    if (gDomain != nullptr) gDomain->stop();
}
// neutral is what the host gets when body fails: 1 from updateSeqMo, 0 from clickSeqMo and
// depositAcquisition. Exports that call guardExport directly without a recovery function leave the
// sweep as it stands.
template <class Body> int guardSweep(int neutral, Body &&body) noexcept {
    return guardExport(neutral, body, abandonSweep);
}
} // namespace

} // namespace tarvik

using tarvik::gDomain;
using tarvik::gSettings;
using tarvik::guardExport;

extern "C" TARVIK_API void *startupSA(int maxRecordLength) {
    auto start = [&] { return static_cast<void *>(tarvik::startSequencer(maxRecordLength)); };
    return guardExport<void *>(nullptr, start, tarvik::releaseSequencer);
}

extern "C" TARVIK_API int updateSeqMo(double span, double rbw, int tracePoints, int detector, int averageType,
                                      double sampleRate, int framesPerStep, int framesAveraged, double usablePercent,
                                      char ifCorrection, char centreSingleStep, char pairedSteps, char *changed) {
    return tarvik::guardSweep(1, [&] {
        // The value without a domain is 1 here, unlike the 0 of the other int exports, and changed
        // is left unwritten.
        if (gDomain == nullptr || gSettings == nullptr) return 1;
        // Values are stored as given except usablePercent: 0 or 100 from the host becomes 40.8.
        // The window kind is not a parameter, so it keeps its start-up value.
        gSettings->setSpan(span)
            .setRbw(rbw)
            .setTracePoints(tracePoints)
            .setDetector(detector)
            .setAverageType(averageType)
            .setSampleRate(sampleRate)
            .setFramesPerStep(framesPerStep)
            .setFramesAveraged(framesAveraged)
            .setUsablePercent(tarvik::acceptedUsablePercent(usablePercent))
            .setIfCorrection(ifCorrection)
            .setCentreSingleStep(centreSingleStep)
            .setPairedSteps(pairedSteps);
        const int result = gDomain->applySettings(*gSettings);
        // Read after applySettings, so the flag describes the domain as this update left it.
        tarvik::writeChanged(changed);
        return result;
    });
}

extern "C" TARVIK_API int clickSeqMo(int acknowledge, char *changed) {
    return tarvik::guardSweep(0, [&] {
        if (gDomain == nullptr) return 0;
        const int result = gDomain->click(acknowledge);
        tarvik::writeChanged(changed);
        return result;
    });
}

extern "C" TARVIK_API int todoSeqMo(int *sequence, double *value1, double *value2, void **count, char *flag) {
    return guardExport(0, [&] {
        if (gDomain == nullptr) return 0;
        return gDomain->todo(sequence, value1, value2, count, flag);
    });
}

extern "C" TARVIK_API int depositAcquisition(const double *blockA, const int *header, const double *blockB) {
    return tarvik::guardSweep(0, [&] { return gDomain != nullptr ? gDomain->deposit(blockA, header, blockB) : 0; });
}

extern "C" TARVIK_API int getNewTraceData(float *trace) {
    return guardExport(0, [&] {
        if (gDomain == nullptr) return 0;
        // The host's array holds the count it asked for (also when the plan
        // raised it), and the count it gave last if that is smaller.
        int limit = gDomain->hostTracePoints();
        // With 601 points asked for and a plan raised to 801, at most 601 are written. With 1001
        // now asked for but 601 given last, the limit is again 601, so neither array size is
        // overrun.
        if (gSettings != nullptr) limit = std::min(limit, gSettings->tracePoints);
        return gDomain->getNewTraceData(trace, limit);
    });
}

extern "C" TARVIK_API int stopSeqMo(void) {
    return guardExport(0, [] {
        if (gDomain != nullptr) gDomain->stop();
        return 0;
    });
}

extern "C" TARVIK_API void plantDifFRV(int id, const double *values, int count, double spacing) {
    guardExport([&] {
        if (gDomain != nullptr) gDomain->chunkProc().plantDif(id, values, count, spacing);
    });
}

extern "C" TARVIK_API void plantAifFRV(int id, int band, int lastBand, const double *values, int count,
                                       double spacing) {
    guardExport([&] {
        if (gDomain != nullptr) gDomain->chunkProc().plantAif(id, band, lastBand, values, count, spacing);
    });
}

extern "C" TARVIK_API void terminateSA(void) {
    guardExport([] { tarvik::releaseProcessState(); });
}

extern "C" TARVIK_API int diagCheckConfig(int *steps) {
    return guardExport(0, [&] {
        // Without a domain the count is 0, and it is still written to steps.
        const int n = gDomain != nullptr ? gDomain->directive().stepCount() : 0;
        if (steps != nullptr) *steps = n;
        return n;
    });
}
