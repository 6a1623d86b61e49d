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

/* These need no running sequencer: they may be called at any time, also
 * before start-up and after termination. */

/* Sets the debug level in force and the level taken at start-up; returns
 * level. The level changes no output. */
TARVIK_API int setDebugLevelSA(int level);

/* Sets miscellaneous plan parameter index (0 .. 16) of the live plan to
 * value, effective from the next configuration; a negative value means
 * "not set". Other indexes, or no live plan, change nothing. Returns index.
 * Parameters read by the plan:
 *    2  value >= 2 switches the IF correction off
 *    3  the record is one sample longer than the RBW rule gives
 *    4  no fine adjustment of the window parameter
 *    7  signal search, rendering and skirts off (set to 1 at start-up)
 *    8  signal rendering off
 *    9  skirts off
 *   12  no 20 % zero-padding margin in the FFT length
 *   13  the FFT length doubled floor(value + 0.5) times, at most 4
 *   15  no step fitting in the step plan
 * The others are stored only. */
TARVIK_API int directiveMiscDiagParm(int index, double value);

/* Kilobytes held by all registered sequencer buffers, rounded. */
TARVIK_API int dumpDspVectorAllocInfo(void);

/* Memory probe: the largest single buffer of at most maxKbytes that can be
 * allocated (in *kbytes, kilobytes), plus 4 for every 4-kilobyte block that
 * can still be had after it (at most 2048 blocks); returns that sum.
 * Everything probed is released again. maxKbytes <= 0 probes nothing
 * (0); a null kbytes gives 0. */
TARVIK_API int testApproxKbytesAvailable(int maxKbytes, int *kbytes);

#ifdef __cplusplus
}
#endif

#endif /* TARVIK_H */
