// C export of the simulated signal.
#include "tarvik.h"

#include "engine/export_guard.hpp"
#include "signals/sim_signal.hpp"

// Any nonzero flag byte counts as true. The result is 0 even when the arguments are refused and
// the buffers stay as they were, so it tells the caller nothing about success.
extern "C" TARVIK_API int genSimSignal(double *out, double frequency, double sampleRate, unsigned char complexOut,
                                        int count, double scale, unsigned char spectrallyInverted, double offset,
                                        double *out2, int burstLength) {
    tarvik::guardExport([&] {
        tarvik::generateSimulatedSignal(out, frequency, sampleRate, complexOut != 0, count, scale,
                                        spectrallyInverted != 0, offset, out2, burstLength);
    });
    return 0;
}
