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

/* ======================================================================
 * Bins to trace points
 * ====================================================================== */

/* Converts nBins FFT bins (dB, binSpacing Hz apart) into nBuckets trace
 * points (bucketSpacing Hz apart, bucket 0 centred on bin 0) by the
 * detector: 0 peak, 2 negative peak (the extreme of each bucket's bins,
 * refined to its parabolic vertex, when more than 3 bins fall into a
 * bucket), 3 average (overlap-weighted, when more than 1 bin falls into a
 * bucket; averageType 0 averages the dB values, 1 power, 2 voltage),
 * 4 normal (more than 3 bins per bucket: odd buckets whose bins both rise
 * and fall by more than 0.38 dB show their minimum); every other detector,
 * and the cases above with fewer bins per bucket, interpolates the bins
 * cubically at each bucket. Buckets beyond those the bins cover get noise,
 * uniform between -80 and -70 dB; with no bins or a spacing that is not
 * finite and positive every bucket does. With averageType 1 or 2 and
 * averaging in force, bins is left holding linear values. Nothing is read
 * or written outside the nBins and nBuckets elements; a null array with a
 * positive count, or a count above 2^28 (2^31 bytes), refuses the call. */
TARVIK_API void processBinsToBuckets(unsigned int nBins, double *bins, unsigned int nBuckets, double *buckets,
                                     double binSpacing, double bucketSpacing, int detector, int averageType);

#ifdef __cplusplus
}
#endif

#endif /* TARVIK_H */
