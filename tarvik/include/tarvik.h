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
 * Sequencer
 * ====================================================================== */
/* One sequencer per process, from startupSA to terminateSA. Every function
 * of this section but startupSA and terminateSA needs it: called without
 * one they return at once (0, or 1 for updateSeqMo) and write nothing
 * (diagCheckConfig writes its 0).
 *
 * The host's loop: clickSeqMo(-1, &changed); when it returns 2 a request is
 * pending: todoSeqMo tells which, the host does the work and acknowledges
 * with clickSeqMo(sequence, &changed). Requests (todoSeqMo's result):
 *   1  a sweep has started
 *   2  tune: *value1 (and *value2 when *flag is 1, for block B) are the
 *      step frequencies, Hz from the span centre
 *   3  acquire: *value1 the sample rate in Hz, *count the samples per block
 *      (an integer in the pointer-sized slot: (int)(intptr_t)*count),
 *      *flag 1 (complex samples); call depositAcquisition, then acknowledge
 *   5  a chunk was processed
 *   6  new trace points: call getNewTraceData
 * The acknowledgement returns 3 when it completes the trace, 0 otherwise,
 * and 1 when its sequence number is not the pending one (or nothing is
 * pending and it is not -1). Sequence numbers run 1 .. 2147483647 and wrap
 * to 1. The changed flag is 1 when the plan had to adjust a setting, an IF
 * correction was missing in this sweep, or the sweep ended without all its
 * trace points. Null output pointers are not written. */

/* Creates the settings (start-up values: span 5 MHz, RBW 50 kHz, 137
 * points, peak detector, power averaging, 2.5 MHz sample rate) and the
 * sequencer, which plans them at once. maxRecordLength bounds the samples
 * per block (0 or less: 1000000; kept within 32 .. 2097152). A second call
 * replaces the first sequencer. Returns the sequencer, or null when it
 * could not be allocated (then nothing is left). */
TARVIK_API void *startupSA(int maxRecordLength);

/* Stores the settings and plans them when no request is pending and no
 * sweep has started since start-up or the last stopSeqMo (0); otherwise 1,
 * and the stored values wait for the next accepted call.
 *   span, rbw        Hz: the measured span about the centre, the
 *                    resolution bandwidth
 *   tracePoints      trace points over the span, at least 10 planned
 *                    (getNewTraceData writes at most tracePoints)
 *   detector         0 peak, 1 sample, 2 negative peak, 3 average, 4 normal
 *                    (any other code measures nothing: its points carry no
 *                    measured values)
 *   averageType      0 dB values, 1 power, 2 voltage
 *   sampleRate       Hz (not finite and positive: 2500000)
 *   framesAveraged   acquisitions in each average of a step (averageType)
 *   framesPerStep    acquisitions per step for the peak, negative-peak and
 *                    normal detectors, which keep the extreme of the
 *                    averages
 *   usablePercent    of the sample rate one step covers; outside (0, 100)
 *                    (or not a number) 40.8
 *   ifCorrection     1: the planted IF responses are corrected
 *   centreSingleStep 1: an odd step count, the unpaired step in the middle
 *   pairedSteps      1: two steps per acquisition (blocks A and B)
 * Settings that cannot be met become the nearest sensible plan; *changed
 * as described above. */
TARVIK_API int updateSeqMo(double span, double rbw, int tracePoints, int detector, int averageType,
                           double sampleRate, int framesPerStep, int framesAveraged, double usablePercent,
                           char ifCorrection, char centreSingleStep, char pairedSteps, char *changed);

/* Runs the machine (acknowledge -1) or acknowledges the pending request;
 * results as described above. Always returns. */
TARVIK_API int clickSeqMo(int acknowledge, char *changed);

/* The pending request (0 none) as the result; *sequence gets the current
 * sequence number, *value1, *value2, *count and *flag the parameters of a
 * tune or acquire request (as listed above) and are left alone otherwise. */
TARVIK_API int todoSeqMo(int *sequence, double *value1, double *value2, void **count, char *flag);

/* Hands over one acquisition while an acquire request is pending: blockA
 * holds count (I, Q) pairs, header ten words (0 IF band, 2 spectral
 * inversion, 3 mirrored spectrum, 4 block B present, 6-7 and 8-9 the IF
 * offsets of blocks A and B as doubles, low word first). blockB is read
 * only when the tune request was a step pair, word 4 is nonzero and blockB
 * is not null. Returns nonzero when the samples were taken; 0 when no
 * acquisition is asked for or blockA or header is null. An acquire request
 * acknowledged without samples is asked again at the same step. */
TARVIK_API int depositAcquisition(const double *blockA, const int *header, const double *blockB);

/* Writes the trace points produced since the last call, as dB floats at
 * their trace indices, and returns their number. trace holds the host's
 * trace point count of the applied settings; nothing is written past it. */
TARVIK_API int getNewTraceData(float *trace);

/* Abandons the sweep at once; a late acknowledgement of its request is
 * refused, the next clickSeqMo(-1) starts a new sweep. Returns 0. */
TARVIK_API int stopSeqMo(void);

/* The digital IF frequency response in dB (count values, spacing Hz apart,
 * centred on 0 Hz; an even count gets a last value of 0 dB), copied: it
 * replaces the planted one when id > 0, count > 0, values is not null, the
 * spacing and count x spacing are finite and positive, and id differs from
 * the planted id. While ifCorrection is set and the plan did not have to
 * change the RBW, the step count or the kept bins, each bin loses this
 * response at its offset from the FFT centre and the analog one at its IF
 * offset. */
TARVIK_API void plantDifFRV(int id, const double *values, int count, double spacing);

/* The response of analog IF band band (0 .. 11, others ignored), as
 * plantDifFRV; the responses of bands band + 1 .. lastBand (lastBand kept
 * within -1 .. 11) are released, and band lastBand + 1 gets an empty one.
 * A block of IF band b (header word 0) is corrected with the response of
 * the highest band from min(b, 11) down to 1 that holds one; a block that
 * finds none, or an empty one, counts as a missing correction. */
TARVIK_API void plantAifFRV(int id, int band, int lastBand, const double *values, int count, double spacing);

/* Releases the settings, the sequencer (with its correction responses),
 * the simulated signal, the window figures and the curve fit, in that
 * order. startupSA may follow. */
TARVIK_API void terminateSA(void);

/* The step count of the current plan, in *steps and as the result (0 without
 * a sequencer). */
TARVIK_API int diagCheckConfig(int *steps);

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

/* Memory probe: the largest single buffer of at most maxKbytes (and at
 * most 2^31 bytes) that can be allocated (in *kbytes, kilobytes), plus 4
 * for every 4-kilobyte block that can still be had after it (at most 2048
 * blocks); returns that sum. Everything probed is released again.
 * maxKbytes <= 0 probes nothing (0); a null kbytes gives 0. */
TARVIK_API int testApproxKbytesAvailable(int maxKbytes, int *kbytes);

/* ======================================================================
 * Polynomial curve fit
 * ====================================================================== */
/* One process-wide fit object keeps the last fit, p(x) = sum over
 * j = 0..K of c[j] (x - centre)^j, from the first performCurveFit until
 * purgeCurveFitResources (or terminateSA). The fit is a least-squares fit
 * in the monomial basis on x mapped onto [-1, 1] (centre the middle of the
 * x range), solved by a singular value decomposition that discards
 * singular values below 1e-5 of the largest. None of these returns a
 * status. */

/* Fits order K = order to the count points (x[i], y[i]); the arrays are
 * only read during the call. The object grows to the larger of its old
 * and the new capacities when the request exceeds them; repeated fits of
 * the same or smaller size allocate nothing. count < order + 1: no fit is
 * made, the previous fit stays in force (p(x) unchanged, its coefficients
 * above its own order reading 0) and K becomes order. All x equal: the
 * constant fit at the mean of y, centre that x. A negative order, or a
 * null x or y, changes nothing. When the object cannot be created (memory,
 * or a work array past 2^31 bytes) no object exists afterwards. */
TARVIK_API void performCurveFit(unsigned int count, const double *x, const double *y, int order);
/* p(x) of the last successful fit; 0.0 when no fit object exists. */
TARVIK_API double responseOfCurveFit(double x);
/* Writes the centre and c[0..K] (K + 1 values, K the order of the last
 * request that was not refused). Writes nothing when no fit object exists or either pointer is
 * null. */
TARVIK_API void coefficientsOfCurveFit(double *centre, double *coefficients);
/* Destroys the fit object; the next fit creates a new one. */
TARVIK_API void purgeCurveFitResources(void);

/* ======================================================================
 * Simulated signal
 * ====================================================================== */
/* Synthetic IF samples for running without hardware, from two process-wide
 * vectors that keep the last signal until terminateSA. Values come from the
 * library's 15-bit pseudo-random source, seeded once per process. */

/* Fills out with count values (complexOut 0) or count (re, im) pairs: a tone
 * of amplitude 0.3 x scale at frequency, truncated toward zero to a
 * multiple of sampleRate / 1000, with a per-sample frequency jitter and uniform noise
 * (+-0.0003 x scale, or more with bursts); at or beyond half the sample
 * rate noise only. burstLength > 0 (complex only): the tone is on and off
 * in runs of burstLength samples, the first run starting at a random
 * point. spectrallyInverted: the complex signal is conjugated. offset != 0:
 * the signal is shifted up by offset (down when inverted) into out, and a
 * copy shifted the other way goes to out2 (may be null); a real out then
 * receives the first count doubles of the interleaved shifted pairs.
 * out (and out2 when used) must have room for count (real) or 2 x count
 * (complex) doubles; values the vector could not hold (memory) are 0.
 * Nothing is written unless out is not null, sampleRate is finite and
 * positive and count > 0. Returns 0 (no information). */
TARVIK_API int genSimSignal(double *out, double frequency, double sampleRate, unsigned char complexOut, int count,
                            double scale, unsigned char spectrallyInverted, double offset, double *out2,
                            int burstLength);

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
