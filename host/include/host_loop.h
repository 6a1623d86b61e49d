/*
 * The host loop: drives libtarvik through its exports exactly as the
 * instrument firmware does (start-up, settings, then the click / todo /
 * acknowledge cycle), with the receiver behind a callback: tune requests
 * are recorded, acquire requests are answered by the sample source (block A
 * and, for a step pair, block B, with the ten-word header), new trace
 * points are collected; a sweep ends on the complete trace.
 *
 * One sequencer per process (the library's rule), so one HostLoop at a
 * time. After the first sweep of a plan the loop allocates nothing.
 *
 * This header compiles as C99 and as C++.
 */
#ifndef HOST_LOOP_H
#define HOST_LOOP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The measurement settings of updateSeqMo. */
typedef struct HostSettings {
    double span;          /* Hz */
    double rbw;           /* Hz */
    int tracePoints;
    int detector;         /* 0 peak, 1 sample, 2 negative peak, 3 average, 4 normal */
    int averageType;      /* 0 dB values, 1 power, 2 voltage */
    double sampleRate;    /* Hz */
    int framesPerStep;
    int framesAveraged;
    double usablePercent; /* of the sample rate */
    char ifCorrection;
    char centreSingleStep;
    char pairedSteps;
} HostSettings;

/* The start-up settings of the library (5 MHz span, 50 kHz RBW, 137 points,
 * peak detector, power averaging, 2.5 MHz, 40.8 %). */
HostSettings hostStartupSettings(void);

/* What the sample source is asked for: one block of one acquisition. */
typedef struct HostBlock {
    double stepFrequency; /* the tuned frequency, Hz from the span centre */
    double sampleRate;    /* Hz */
    int samples;          /* (I, Q) pairs to write */
    int block;            /* 0 block A, 1 block B */
    int sweep;            /* sweeps this loop has started before this one */
    int acquisition;      /* acquire requests of this sweep before this one */
} HostBlock;

/* The receiver. fill writes block->samples (I, Q) pairs into iq and may set
 * header words 0-3 and 5-9 (word 4 is the loop's: 1 for a step pair);
 * it returns 0, or nonzero when it has no samples (the acquisition is then
 * acknowledged without a deposit). */
typedef struct HostSource {
    void *context;
    int (*fill)(void *context, const HostBlock *block, double *iq, int header[10]);
} HostSource;

/* One tone of the simulated receiver: a complex exponential at frequency
 * (Hz from the span centre) whose level in the trace is level dB. */
typedef struct HostTone {
    double frequency;
    double level;
} HostTone;

/* The simulated receiver: each tone at its offset from the tuned
 * frequency (only tones less than half the sample rate away: the IF filter
 * removes the others), scaled by the IF tilt (tilt dB per MHz of that
 * offset, as an uncorrected IF stage would), plus complex Gaussian receiver
 * noise of noiseDensity dB per Hz (0 dB = unit power; below -300 no noise). The
 * tone phases and the noise come from a generator seeded with seed. Its
 * blocks come from analog IF band 1 (header word 0). */
typedef struct HostReceiver {
    const HostTone *tones;
    int toneCount;
    double noiseDensity;
    double ifTilt;
    uint64_t state;   /* generator state */
    double spare;     /* second value of the last normal pair */
    int haveSpare;
} HostReceiver;

void hostReceiverInit(HostReceiver *receiver, const HostTone *tones, int toneCount, double noiseDensity,
                      double ifTilt, uint64_t seed);
HostSource hostReceiverSource(HostReceiver *receiver);

/* Plants the receiver's IF tilt as the digital IF response (id, 1025
 * points over +-sampleRate/2) and a flat analog response for the
 * receiver's band 1, so
 * that a sweep with IF correction removes the tilt again. */
void hostPlantIfTilt(int id, double ifTilt, double sampleRate);

/* Figures of one sweep. */
typedef struct HostSweepResult {
    int complete;        /* 1: the acknowledgement returned 3 */
    int changed;         /* the changed flag after the last call */
    int points;          /* trace points written into the host's array */
    int steps;           /* diagCheckConfig */
    int recordLength;    /* samples per block (from the acquire request) */
    double sampleRate;   /* Hz (from the acquire request) */
    int requests;        /* requests of the sweep, all kinds */
    int tunes;           /* tune requests */
    int acquisitions;    /* acquire requests */
    int blocks;          /* blocks deposited (A and B) */
    int tuneCount;       /* step frequencies issued (written up to tuneCapacity) */
    double seconds;      /* wall time of the sweep */
    double sourceSeconds;/* of which in the sample source (simulation) */
} HostSweepResult;

typedef struct HostLoop HostLoop;

/* startupSA(maxRecordLength); null when it fails. Only one at a time. */
HostLoop *hostLoopCreate(int maxRecordLength);
/* stopSeqMo, then updateSeqMo with the settings: its result (0 applied).
 * *changed (may be null) gets the changed flag. */
int hostLoopConfigure(HostLoop *loop, const HostSettings *settings, char *changed);
/* Optional record of the step frequencies of each sweep (Hz from the span
 * centre, in the order issued); the array stays the caller's. */
void hostLoopRecordTunes(HostLoop *loop, double *frequencies, int capacity);
/* Runs the loop until the trace is complete (or, for a sequencer that
 * never completes, a request count proportional to the plan has passed).
 * trace holds the settings' tracePoints floats. Returns result->complete. */
int hostLoopSweep(HostLoop *loop, const HostSource *source, float *trace, HostSweepResult *result);
/* terminateSA and the loop's buffers. */
void hostLoopDestroy(HostLoop *loop);

#ifdef __cplusplus
}
#endif

#endif /* HOST_LOOP_H */
