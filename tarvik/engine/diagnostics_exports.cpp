// C exports of the diagnostics.
#include "tarvik.h"

#include "library_state.hpp"

extern "C" TARVIK_API int setDebugLevelSA(int level) {
    tarvik::setDebugLevel(level);
    return level;
}
