/*
 * tarvik: the swept-FFT spectrum sequencer, driven by the host application
 * through the C functions below.
 *
 * The host gives the measurement settings, then runs a request-and-
 * acknowledge cycle: the sequencer asks for a sweep start, a tuning step
 * and an acquisition; the host does the hardware work, hands over the I/Q
 * samples and acknowledges; new trace points come back as floats in dB.
 *
 * Conventions: int is 32 bits, double and float IEEE 754, char flags hold
 * 0 or 1. All state is process-wide and unguarded: call the functions from
 * one thread at a time. Nothing is printed and nothing is thrown; failures
 * are tolerated (a failed allocation leaves an empty buffer, settings that
 * cannot be met are adjusted and reported through the changed flag). Null
 * pointers from the host are refused without effect.
 *
 * This header compiles as C99 and as C++.
 */
#ifndef TARVIK_H
#define TARVIK_H

#if defined(TARVIK_BUILDING_LIBRARY)
#define TARVIK_API __attribute__((visibility("default")))
#else
#define TARVIK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ======================================================================
 * Diagnostics
 * ====================================================================== */

/* Sets the debug level in force and the level taken at start-up; returns
 * level. May be called at any time, also before start-up. The level
 * changes no output. */
TARVIK_API int setDebugLevelSA(int level);

#ifdef __cplusplus
}
#endif

#endif /* TARVIK_H */
