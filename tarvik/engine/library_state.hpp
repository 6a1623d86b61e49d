// Process-wide state of the sequencer library, listed in one place.
//
// Kept here: the debug level and the counter that keeps the dsp library's
// internal caches alive.
//
// Elsewhere, each with its owner, never released: the vector registry
// (vector_store.hpp), the buffer heap (buffer_heap.hpp), the record-length
// bound and usable width of the last plan (fft_directive.hpp, with the
// reference to the live directive, cleared by its destructor) and the
// 15-bit random source (support).
//
// Released by terminateSA, in slot order below: each owner registers its
// release routine under its slot (at load time, with a static
// ProcessStateRegistration), and releaseProcessState() calls them in order.
#pragma once

namespace tarvik {

// The debug level (it changes no output).
int requestedDebugLevel();
int debugLevel();
bool debugInitialised();
// debugLevel = requestedDebugLevel, once per process (start-up and the
// first bins-to-buckets conversion, whichever comes first).
void initDebugOnce();
// Both levels at once (the setDebugLevelSA export).
void setDebugLevel(int level);

// Keeping dsp's caches: while the count is above 0 the dsp library's
// caches are kept.
int cacheKeepCount();
void keepCaches();
// Never below 0.
void releaseCaches();
// dsp_free_internal when no holder remains.
void freeCachesIfReleased();

// The state released by terminateSA.
enum class ProcessSlot : int {
    Settings = 0,     // the settings record
    Domain,           // the sequencer domain
    SimulatedSignal,  // the two simulated-signal vectors
    References,       // the singleton references cleared
    FreqCorrection,   // the frequency-correction singletons
    WindowFigures,    // window figure table and table vectors
    CurveFit,         // the curve-fit singletons
    Count
};

using ProcessRelease = void (*)();

void registerProcessRelease(ProcessSlot slot, ProcessRelease release);
// Calls every registered release routine in slot order.
void releaseProcessState();

struct ProcessStateRegistration {
    ProcessStateRegistration(ProcessSlot slot, ProcessRelease release) { registerProcessRelease(slot, release); }
};

// For tests: back to the state of a fresh process (debug state and cache
// count; registered routines stay).
void resetLibraryStateForTests();

} // namespace tarvik
