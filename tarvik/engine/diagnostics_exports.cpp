// C exports of the diagnostics that need no sequencer domain.
#include "tarvik.h"

#include "engine/diagnostics.hpp"
#include "engine/fft_directive.hpp"
#include "engine/library_state.hpp"

extern "C" TARVIK_API int setDebugLevelSA(int level) {
    tarvik::setDebugLevel(level);
    return level;
}

extern "C" TARVIK_API int directiveMiscDiagParm(int index, double value) {
    if (tarvik::FFTDirective *d = tarvik::FFTDirective::current()) d->setMiscDiagParm(index, value);
    return index;
}

extern "C" TARVIK_API int dumpDspVectorAllocInfo(void) { return tarvik::allocatedKilobytesRounded(); }

extern "C" TARVIK_API int testApproxKbytesAvailable(int maxKbytes, int *kbytes) {
    return tarvik::probeKbytesAvailable(maxKbytes, kbytes);
}
