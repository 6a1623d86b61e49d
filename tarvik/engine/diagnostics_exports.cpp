// C exports of the diagnostics that need no sequencer domain.
#include "tarvik.h"

#include "engine/diagnostics.hpp"
#include "engine/export_guard.hpp"
#include "engine/fft_directive.hpp"
#include "engine/library_state.hpp"

using tarvik::guardExport;

extern "C" TARVIK_API int setDebugLevelSA(int level) {
    return guardExport(level, [&] {
        tarvik::setDebugLevel(level);
        return level;
    });
}

// Without a current directive the value is dropped, and the index is returned all the same.
extern "C" TARVIK_API int directiveMiscDiagParm(int index, double value) {
    return guardExport(index, [&] {
        if (tarvik::FFTDirective *d = tarvik::FFTDirective::current()) d->setMiscDiagParm(index, value);
        return index;
    });
}

// Prints nothing: the allocated total in kilobytes is the return value.
extern "C" TARVIK_API int dumpDspVectorAllocInfo(void) {
    return guardExport(0, [] { return tarvik::allocatedKilobytesRounded(); });
}

// Really allocates memory while it runs. A null kbytes gives 0 without probing, since the probe
// checks it first.
extern "C" TARVIK_API int testApproxKbytesAvailable(int maxKbytes, int *kbytes) {
    return guardExport(0, [&] { return tarvik::probeKbytesAvailable(maxKbytes, kbytes); });
}
