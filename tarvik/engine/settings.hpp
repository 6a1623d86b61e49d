// The measurement settings as the host application gives them. Plain data:
// no setter checks its value; the plan applies the range rules to its own
// copy.
#pragma once

namespace tarvik {

// Detector codes and average types of the settings.
constexpr int kDetectorPeak = 0;
constexpr int kDetectorSample = 1;
constexpr int kDetectorNegativePeak = 2;
constexpr int kDetectorAverage = 3;
constexpr int kDetectorNormal = 4;
constexpr int kAverageDb = 0;
constexpr int kAveragePower = 1;
constexpr int kAverageVoltage = 2;

// Percent of the sample rate one step covers, at start-up and in place of
// a value updateSeqMo does not take.
constexpr double kDefaultUsablePercent = 40.8;
// Sample rate (Hz) at start-up and in place of one the plan cannot use.
constexpr double kDefaultSampleRate = 2500000.0;

// dB per decade of the linear values an average type averages: 20 for
// voltage, 10 (power) for every other type.
inline double dbPerDecade(int averageType) { return averageType == kAverageVoltage ? 20.0 : 10.0; }

struct SequencerSettings {
    double span = 50000000.0;   // Hz
    double rbw = 1000000.0;     // resolution bandwidth, Hz
    int tracePoints = 601;
    double sampleRate = 0.0;    // Hz; 0 or less means kDefaultSampleRate
    double usablePercent = kDefaultUsablePercent; // of the sample rate; 0 or less means the default
    char ifCorrection = 0;
    char centreSingleStep = 0;  // odd step count, unpaired step in the middle
    int framesAveraged = 1;
    int framesPerStep = 1;
    char pairedSteps = 0;       // two steps per acquisition
    int detector = kDetectorNormal;
    int averageType = kAverageDb;
    int windowKind = 12;        // index into the plan's window table

    // The values the sequencer starts with.
    SequencerSettings &storeStartupValues();

    SequencerSettings &setSpan(double v) { span = v; return *this; }
    SequencerSettings &setRbw(double v) { rbw = v; return *this; }
    SequencerSettings &setTracePoints(int v) { tracePoints = v; return *this; }
    SequencerSettings &setSampleRate(double v) { sampleRate = v; return *this; }
    SequencerSettings &setUsablePercent(double v) { usablePercent = v; return *this; }
    SequencerSettings &setIfCorrection(char v) { ifCorrection = v; return *this; }
    SequencerSettings &setCentreSingleStep(char v) { centreSingleStep = v; return *this; }
    SequencerSettings &setFramesAveraged(int v) { framesAveraged = v; return *this; }
    SequencerSettings &setFramesPerStep(int v) { framesPerStep = v; return *this; }
    SequencerSettings &setPairedSteps(char v) { pairedSteps = v; return *this; }
    SequencerSettings &setDetector(int v) { detector = v; return *this; }
    SequencerSettings &setAverageType(int v) { averageType = v; return *this; }
    SequencerSettings &setWindowKind(int v) { windowKind = v; return *this; }
};

} // namespace tarvik
