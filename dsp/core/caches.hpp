// Internal caches and their release by dsp_free_internal.
//
// A module that keeps a cache registers its release routine under its slot
// (at load time, with a static CacheRegistration). dsp_free_internal calls
// the routines in slot order and stops at the first one that fails.
#pragma once

namespace dsp {

enum class CacheSlot : int {
    FirScratch = 0,        // FIR filtering scratch vectors
    SingleStageScratch,    // single-stage filter scratch vector
    FftPermutations,       // bit-reversal and fixed-point lists, directories
    Dct,                   // DCT work vector and twiddle table
    Chirp,                 // chirp vector and chirp filter of the DFT
    FilterAlias,           // output-alias scratch vectors of the filters
    FftTwiddles,           // FFT twiddle tables and their directory
    Window,                // window cache
    Count
};

using CacheRelease = int (*)();

void registerCacheRelease(CacheSlot slot, CacheRelease release);

struct CacheRegistration {
    CacheRegistration(CacheSlot slot, CacheRelease release) { registerCacheRelease(slot, release); }
};

} // namespace dsp
