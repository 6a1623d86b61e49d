// Chunk processing end to end on records built here: tones in their
// buckets at the level the coherent gain gives, noise at the level the
// noise bandwidth gives with the variance averaging leaves, average types
// and multi-frame detectors against closed forms, the IF correction of
// planted responses on blocks A and B, and a per-chunk path that allocates
// nothing once sized.
#include "engine/acq_chunk.hpp"
#include "engine/chunk_proc.hpp"
#include "engine/fft_directive.hpp"
#include "engine/progress_vector.hpp"
#include "tarvik_testing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

using tarvik::AcqChunk;
using tarvik::ChunkProc;
using tarvik::ConvChunk;
using tarvik::DspVector;
using tarvik::FFTDirective;
using tarvik::ProgressVector;
using tarvik::SequencerSettings;
using tarviktest::CountingHeap;
using tarviktest::values;
using cd = std::complex<double>;
using Doubles = std::vector<double>;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kMaxRecord = 1 << 14;

struct Tone {
    double frequency; // Hz from the span centre
    double amplitude;
    int onlyStep = 0; // seen only in the record of this step (0: in every record)
};

// Level change of the IF stages at a bin offset from the step centre
// (digital) and at an IF frequency (analog), dB.
struct Response {
    std::function<double(double)> dif, aif;
};

SequencerSettings settingsFor(double rbw, int detector = 0) {
    SequencerSettings s;
    s.storeStartupValues();
    s.rbw = rbw;
    s.detector = detector;
    return s;
}

// The sequencer parts one sweep needs, driven step by step without the
// request protocol.
struct Rig {
    FFTDirective directive{kMaxRecord};
    ChunkProc proc{2048};
    AcqChunk chunk{"TestChunk", kMaxRecord};
    ProgressVector trace{2048, false};
    std::mt19937 rng{7};
    double noise = 0.0; // E|x|^2 per complex sample
    std::vector<Tone> tones;
    const Response *response = nullptr;

    explicit Rig(const SequencerSettings &s) {
        directive.configure(s);
        proc.attachDirective(&directive);
        trace.setLimits(-500.0, 500.0);
        trace.setPoints(directive.tracePoints() + 5);
        startSweep();
    }
    void startSweep() {
        proc.startSweep();
        trace.reset();
    }
    double fs() const { return directive.sampleRate(); }
    double stepCentre(int s) const { return directive.firstOffset() + (s - 1) * directive.stepWidth(); }

    // A record of the tones and white noise seen at a step centre, through
    // the IF response when one is set (IF frequency ifOffset + sign x the
    // offset from the centre).
    void record(DspVector &v, double centre, double ifOffset, bool inverted, int step = 0) {
        const int n = directive.recordLength();
        std::normal_distribution<double> g(0.0, std::sqrt(noise / 2));
        v.resize(n, true);
        for (int k = 0; k < 2 * n; ++k) v.data()[k] = noise > 0 ? g(rng) : 0.0;
        for (const Tone &t : tones) {
            const double offset = t.frequency - centre;
            if (std::fabs(offset) > 0.45 * fs()) continue; // outside the IF
            if (t.onlyStep != 0 && t.onlyStep != step) continue;
            double a = t.amplitude;
            if (response != nullptr) {
                const double s = inverted ? -1.0 : 1.0;
                a *= std::pow(10.0, (response->dif(offset) + response->aif(ifOffset + s * offset)) / 20);
            }
            const double c = offset / fs();
            for (int k = 0; k < n; ++k) {
                v.data()[2 * k] += a * std::cos(kTwoPi * c * k);
                v.data()[2 * k + 1] += a * std::sin(kTwoPi * c * k);
            }
        }
    }

    // The blocks as filled through the chunk's deposit, which keeps the
    // header and decides whether block B is present.
    void depositFilled(const int *header, bool paired) {
        const std::vector<double> a = tarviktest::values(chunk.blockA), b = tarviktest::values(chunk.blockB);
        chunk.deposit(a.data(), header, paired ? b.data() : nullptr, chunk.blockA.points(), true, paired);
    }

    // One acquisition: block A at step s (and block B at step s + 1 when
    // paired), processed at step index k.
    void acquire(int s, int k, bool paired = false, bool inverted = false, double offsetA = 0.0,
                 double offsetB = 0.0) {
        int header[10] = {1, 0, inverted ? 1 : 0, 0, paired ? 1 : 0, 0, 0, 0, 0, 0};
        std::memcpy(&header[6], &offsetA, sizeof offsetA);
        std::memcpy(&header[8], &offsetB, sizeof offsetB);
        chunk.header.copyFrom(header);
        record(chunk.blockA, stepCentre(s), offsetA, inverted, s);
        if (paired) record(chunk.blockB, stepCentre(s + 1), offsetB, inverted, s + 1);
        depositFilled(header, paired);
        chunk.prepare(fs());
        chunk.stepIndex = k;
        proc.processChunk(chunk, trace);
    }

    // A whole sweep, each step acquired as often as it needs.
    void sweep() {
        startSweep();
        for (int s = 1; s <= directive.stepCount(); ++s) {
            const int frames = proc.framesNeeded(s);
            for (int f = 0; f < frames; ++f) acquire(s, s);
        }
    }

    // The chunk converted last.
    ConvChunk &lastChunk() { return proc.interp().slot((proc.stepsConverted() + 2) % 3); }
    int bucketOf(double frequency) const {
        return int(std::lround((frequency + directive.span() / 2) / directive.bucketSpacing()));
    }
    Doubles traceValues() const { return Doubles(trace.data(), trace.data() + trace.filledCount()); }
};

// Usable bins of a chunk, as linear power.
Doubles usablePower(ConvChunk &c) {
    Doubles p;
    const int lo = int(std::ceil(c.usableLowerBin())), hi = int(std::floor(c.usableUpperBin()));
    for (int j = std::max(lo, 0); j <= std::min(hi, c.BinVec.points() - 1); ++j)
        p.push_back(std::pow(10.0, c.BinVec.data()[j] / 10));
    return p;
}

double meanOf(const Doubles &x) {
    double s = 0;
    for (double v : x) s += v;
    return s / double(x.size());
}

double relativeVariance(const Doubles &x) {
    const double m = meanOf(x);
    double s = 0;
    for (double v : x) s += (v - m) * (v - m);
    return s / double(x.size()) / (m * m);
}

TEST(ChunkProc, ToneLandsInItsBucketAtItsAmplitude) {
    struct Case {
        double rbw;
        double frequency; // Hz from the span centre
    } cases[] = {{1000.0, 370000.0}, {1000.0, -1234567.0}, {1000.0, 2018000.0}, {50000.0, 811111.0},
                 {50000.0, -2100000.0}};
    for (const Case &c : cases) {
        Rig rig(settingsFor(c.rbw));
        ASSERT_TRUE(rig.directive.signalSearch());
        rig.noise = 1e-8;
        rig.tones = {{c.frequency, 0.1}};
        rig.sweep();
        const Doubles t = rig.traceValues();
        ASSERT_EQ(int(t.size()), rig.directive.tracePoints());
        const int peak = int(std::max_element(t.begin(), t.end()) - t.begin());
        EXPECT_EQ(peak, rig.bucketOf(c.frequency)) << c.rbw << " " << c.frequency;
        EXPECT_NEAR(t[size_t(peak)], 20 * std::log10(0.1), 0.01) << c.rbw << " " << c.frequency;
    }
}

// White noise of E|x|^2 = s2 per sample: the mean bin power is s2 x enbw /
// N; a bin's power is exponentially distributed (relative variance 1), and
// an average of F frames of power divides that variance by F. Averaging
// dB values keeps the log bias of the exponential (-2.507 dB) and divides
// the variance of the dB values (31.0 dB^2) by F.
TEST(ChunkProc, NoiseShowsTheNoiseBandwidthAndAveragingReducesItsVariance) {
    constexpr double kNoise = 1e-6, kLogBias = -2.5068, kDbVariance = 31.0;
    constexpr int kFrames = 8;
    struct Result {
        double mean, relVar, meanDb, varDb;
    };
    auto measure = [&](int frames, int averageType) {
        SequencerSettings s = settingsFor(1000.0, 1);
        s.framesAveraged = s.framesPerStep = frames;
        s.averageType = averageType;
        Rig rig(s);
        rig.directive.setMiscDiagParm(7, 1.0); // no tone search on noise
        rig.directive.configure(s);
        rig.proc.attachDirective(&rig.directive);
        rig.noise = kNoise;
        const int needed = rig.proc.framesNeeded(1);
        for (int f = 0; f < needed; ++f) rig.acquire(1, 1);
        const Doubles p = usablePower(rig.lastChunk());
        Doubles db;
        for (double v : p) db.push_back(10 * std::log10(v));
        Result r{meanOf(p), relativeVariance(p), meanOf(db), 0.0};
        for (double v : db) r.varDb += (v - r.meanDb) * (v - r.meanDb) / double(db.size());
        const tarvik::WindowVec *w = rig.directive.planWindow();
        r.mean /= kNoise * w->enbw() / rig.directive.recordLength();
        r.meanDb -= 10 * std::log10(kNoise * w->enbw() / rig.directive.recordLength());
        EXPECT_GT(p.size(), 2000u);
        return r;
    };
    const Result one = measure(1, 1), power = measure(kFrames, 1), db = measure(kFrames, 0);
    EXPECT_NEAR(one.mean, 1.0, 0.05);
    EXPECT_NEAR(power.mean, 1.0, 0.04);
    EXPECT_NEAR(one.relVar, 1.0, 0.15);
    EXPECT_NEAR(power.relVar, 1.0 / kFrames, 0.2 / kFrames);
    EXPECT_NEAR(one.meanDb, kLogBias, 0.4);
    EXPECT_NEAR(db.meanDb, kLogBias, 0.15);
    EXPECT_NEAR(one.varDb, kDbVariance, 6.0);
    EXPECT_NEAR(db.varDb, kDbVariance / kFrames, 6.0 / kFrames);
}

// Frames that are the same record scaled by g: every bin moves by the same
// amount, which the averaging rule gives in closed form per average type;
// the multi-frame detectors keep the extremes of the averages.
TEST(ChunkProc, AverageTypesAndDetectorsCombineFrames) {
    const double gains[] = {1.0, 0.5, 2.0, 0.25};
    for (int detector = 0; detector <= 4; ++detector) {
        for (int type = 0; type <= 2; ++type) {
            SequencerSettings s = settingsFor(50000.0, detector);
            s.framesAveraged = 2;
            s.framesPerStep = 3;
            s.averageType = type;
            Rig rig(s);
            rig.noise = 1e-4;
            rig.tones = {{300000.0, 0.05}};
            DspVector base;
            rig.record(base, rig.stepCentre(1), 0.0, false);
            // Scalar model of the averager on the gains, then the extremes.
            auto quantity = [&](double g) { return type == 0 ? 20 * std::log10(g) : type == 1 ? g * g : g; };
            auto toDb = [&](double q) { return type == 0 ? q : type == 1 ? 10 * std::log10(q) : 20 * std::log10(q); };
            double sum = 0, avg = 0, hi = -1e300, lo = 1e300;
            const int frames = rig.proc.framesNeeded(1);
            const int m = rig.proc.dwell(1).framesForDetector();
            ASSERT_EQ(frames, m + 1);
            for (int f = 0; f < frames; ++f) {
                const double q = quantity(gains[f]);
                if (f == 0) sum = q;
                else if (f == 1) sum += q;
                else sum = sum - avg + q;
                avg = f == 0 ? q : sum / 2;
                if (f >= 1) {
                    hi = std::max(hi, toDb(avg));
                    lo = std::min(lo, toDb(avg));
                }
                rig.chunk.blockA.assign(base);
                rig.chunk.blockA.scale(gains[f]);
                int header[10] = {1};
                rig.chunk.header.copyFrom(header);
                rig.chunk.prepare(rig.fs());
                rig.chunk.stepIndex = 1;
                rig.proc.processChunk(rig.chunk, rig.trace);
            }
            ASSERT_EQ(rig.proc.stepsConverted(), 1) << detector << " " << type;
            const double expect = detector == 2 ? lo : (detector == 0 || detector == 4) ? hi : toDb(avg);
            // The base record's own bins, by the same spectrum.
            tarvik::BlockSpectrum spectrum;
            DspVector bins;
            rig.chunk.blockA.assign(base);
            spectrum.compute(rig.directive, rig.chunk.blockA, false, false, 0.0, 1e-17, bins);
            ConvChunk &c = rig.lastChunk();
            ASSERT_EQ(c.BinVec.points(), bins.points());
            // The average detector's kernel leaves power and voltage
            // averages linear in the bins.
            const bool linear = detector == 3 && type != 0;
            double worst = 0.0;
            for (int j = 0; j < bins.points(); ++j) {
                const double v = c.BinVec.data()[j];
                const double got = !linear ? v : type == 1 ? 10 * std::log10(v) : 20 * std::log10(v);
                worst = std::max(worst, std::fabs(got - (bins.data()[j] + expect)));
            }
            EXPECT_LT(worst, 1e-9) << "detector " << detector << " type " << type;
            if (detector == 4) {
                ASSERT_EQ(c.ExBinVec.points(), bins.points());
                for (double v : values(c.ExBinVec)) EXPECT_NEAR(v, hi - lo, 1e-9);
            } else {
                EXPECT_EQ(c.ExBinVec.points(), 0);
            }
        }
    }
}

TEST(ChunkProc, DwellsTakeTheFrameCountsThePlanKept) {
    FFTDirective directive(2048);
    SequencerSettings s = settingsFor(10.0, 4); // N far beyond 2048: the plan widens the RBW
    s.framesAveraged = 4;
    s.framesPerStep = 9;
    directive.configure(s);
    ASSERT_TRUE(directive.settingsAdjusted());
    ASSERT_EQ(directive.framesAveraged(), 1);
    ChunkProc proc(2048);
    proc.attachDirective(&directive);
    for (int block : {1, 2}) {
        EXPECT_EQ(proc.dwell(block).averager().target(), 1);
        EXPECT_EQ(proc.dwell(block).framesForDetector(), 1);
    }
    EXPECT_FALSE(proc.averageLinear());
    EXPECT_EQ(proc.framesNeeded(1), 1);
}

// Kept as the plan defines it: while the plan had to adjust a setting the
// IF correction is not applied (and not reported missing).
TEST(ChunkProc, CorrectionIsOffWhileThePlanIsAdjusted) {
    SequencerSettings s = settingsFor(10.0); // the plan widens the RBW
    s.ifCorrection = 1;
    Rig rig(s);
    ASSERT_TRUE(rig.directive.settingsAdjusted());
    ASSERT_FALSE(rig.directive.ifCorrection());
    const Doubles table(11, 6.0);
    rig.proc.plantDif(1, table.data(), 11, 1.0e6);
    rig.proc.plantAif(1, 1, 1, table.data(), 11, 1.0e7);
    rig.tones = {{rig.stepCentre(1), 0.1}};
    rig.acquire(1, 1);
    EXPECT_FALSE(rig.directive.correctionMissing());
    ConvChunk &c = rig.lastChunk();
    ASSERT_GE(c.siglockCount, 1);
    EXPECT_EQ(c.siglocks[0].correction, 0.0);
    EXPECT_NEAR(c.siglocks[0].level, -20.0, 0.05);
}

TEST(ChunkProc, FramesNeededFollowsTheStepsProcessed) {
    Rig rig(settingsFor(50000.0));
    EXPECT_EQ(rig.proc.framesNeeded(1), 1);
    rig.acquire(1, 1);
    EXPECT_EQ(rig.proc.framesNeeded(1), 0);
    EXPECT_EQ(rig.proc.framesNeeded(2), 1);
    EXPECT_EQ(rig.proc.stepsConverted(), 1);
}

// A digital response tilted by 3 dB across the IF with a ripple, and an
// analog response over +-25 MHz: tones anywhere in the steps of blocks A
// and B come out at their amplitude after correction, with and without
// spectral inversion.
TEST(ChunkProc, IfCorrectionRestoresTonesOfBothBlocks) {
    const Response response{[](double f) { return 3.0 * f / 2.5e6 + 0.4 * std::sin(kTwoPi * f / 6.0e5); },
                            [](double f) { return -1.0 + 2.0 * f / 2.5e7 + 0.5 * std::cos(kTwoPi * f / 1.5e6); }};
    Doubles dif, aif;
    for (int k = -250; k <= 250; ++k) dif.push_back(response.dif(k * 1.0e4));
    for (int k = -500; k <= 500; ++k) aif.push_back(response.aif(k * 5.0e4));
    for (const bool corrected : {true, false}) {
        for (const bool inverted : {false, true}) {
            SequencerSettings s = settingsFor(1000.0);
            s.ifCorrection = corrected ? 1 : 0;
            s.pairedSteps = 1;
            Rig rig(s);
            ASSERT_EQ(rig.directive.ifCorrection(), corrected);
            ASSERT_NE(rig.proc.plantDif(4, dif.data(), int(dif.size()), 1.0e4), nullptr);
            ASSERT_NE(rig.proc.plantAif(9, 1, 3, aif.data(), int(aif.size()), 5.0e4), nullptr);
            rig.noise = 1e-8;
            rig.response = &response;
            const int steps = rig.directive.stepCount();
            for (int st = 1; st <= steps; ++st) {
                const double spread = ((st * 0.37) - std::floor(st * 0.37) - 0.5) * 0.8;
                rig.tones.push_back({rig.stepCentre(st) + spread * rig.directive.stepWidth(), 0.1});
            }
            for (int st = 1; st <= steps; st += 2)
                rig.acquire(st, st + 1, st < steps, inverted, 3.1e6 + 1.0e5 * st, -4.7e6 - 2.0e5 * st);
            const Doubles t = rig.traceValues();
            ASSERT_EQ(int(t.size()), rig.directive.tracePoints());
            double worst = 0.0;
            for (const Tone &tone : rig.tones) worst = std::max(worst, std::fabs(t[size_t(rig.bucketOf(tone.frequency))] + 20.0));
            if (corrected) {
                EXPECT_LT(worst, 0.01) << "inverted " << inverted;
                EXPECT_FALSE(rig.directive.correctionMissing());
            } else {
                EXPECT_GT(worst, 1.0);
            }
        }
    }
}

// Spread in dB of the mean levels of eight bands across a chunk's usable bins.
double bandSpread(ConvChunk &c) {
    const int lo = int(std::ceil(c.usableLowerBin())), hi = int(std::floor(c.usableUpperBin()));
    double bands[8] = {}, counts[8] = {};
    for (int j = lo; j <= hi; ++j) {
        const int b = std::min(7, (j - lo) * 8 / (hi - lo + 1));
        bands[b] += c.BinVec.data()[j];
        counts[b] += 1;
    }
    double top = -1e300, bottom = 1e300;
    for (int b = 0; b < 8; ++b) {
        top = std::max(top, bands[b] / counts[b]);
        bottom = std::min(bottom, bands[b] / counts[b]);
    }
    return top - bottom;
}

// The same kind of responses on white noise shaped in the frequency domain
// (blocks A and B of paired acquisitions at their own IF offsets): after
// correction the floor averaged over 16 frames is flat across the usable
// bins of both.
TEST(ChunkProc, IfCorrectionFlattensTheNoiseFloor) {
    // 3 dB of tilt across the usable width.
    auto dif = [](double f) { return 3.0 * f / 1.02e6 + 0.4 * std::sin(kTwoPi * f / 6.0e5); };
    auto aif = [](double f) { return 1.5 * f / 2.5e7 + 0.3 * std::cos(kTwoPi * f / 1.5e6); };
    Doubles difTable, aifTable;
    for (int k = -250; k <= 250; ++k) difTable.push_back(dif(k * 1.0e4));
    for (int k = -500; k <= 500; ++k) aifTable.push_back(aif(k * 5.0e4));
    const double offsets[2] = {2.2e6, -6.1e6};
    for (const auto &[inverted, corrected] : {std::pair{false, true}, {true, true}, {false, false}}) {
        SequencerSettings s = settingsFor(1000.0, 1);
        s.ifCorrection = corrected ? 1 : 0;
        s.framesAveraged = s.framesPerStep = 16;
        Rig rig(s);
        rig.directive.setMiscDiagParm(7, 1.0); // no tone search on noise
        rig.directive.configure(s);
        rig.proc.attachDirective(&rig.directive);
        rig.proc.plantDif(1, difTable.data(), int(difTable.size()), 1.0e4);
        rig.proc.plantAif(1, 1, 1, aifTable.data(), int(aifTable.size()), 5.0e4);
        const double sign = inverted ? -1.0 : 1.0;
        const int n = rig.directive.recordLength();
        std::normal_distribution<double> g(0.0, 1.0);
        // Spectrum line m at m fs / n (wrapped), shaped, back to time.
        auto shapedNoise = [&](DspVector &v, double ifOffset) {
            v.resize(n, true);
            for (int m = 0; m < n; ++m) {
                const double freq = (m < n / 2 ? m : m - n) * rig.fs() / n;
                const double a = std::pow(10.0, (dif(freq) + aif(ifOffset + sign * freq)) / 20);
                v.data()[2 * m] = a * g(rig.rng);
                v.data()[2 * m + 1] = a * g(rig.rng);
            }
            v.inverseTransform();
        };
        const bool paired = corrected; // the uncorrected reference needs one block
        int header[10] = {1, 0, inverted ? 1 : 0, 0, paired ? 1 : 0};
        std::memcpy(&header[6], &offsets[0], sizeof offsets[0]);
        std::memcpy(&header[8], &offsets[1], sizeof offsets[1]);
        const int needed = rig.proc.framesNeeded(1);
        for (int f = 0; f < needed; ++f) {
            shapedNoise(rig.chunk.blockA, offsets[0]);
            if (paired) shapedNoise(rig.chunk.blockB, offsets[1]);
            rig.depositFilled(header, paired);
            rig.chunk.prepare(rig.fs());
            rig.chunk.stepIndex = 1;
            rig.proc.processChunk(rig.chunk, rig.trace);
        }
        ASSERT_EQ(rig.proc.stepsConverted(), paired ? 2 : 1);
        if (corrected) {
            EXPECT_LT(bandSpread(rig.proc.interp().slot(0)), 0.4) << "block A, inverted " << inverted;
            EXPECT_LT(bandSpread(rig.proc.interp().slot(1)), 0.4) << "block B, inverted " << inverted;
        } else {
            EXPECT_GT(bandSpread(rig.lastChunk()), 1.5);
        }
    }
}

TEST(ChunkProc, CorrectionMissingIsReported) {
    SequencerSettings s = settingsFor(50000.0);
    s.ifCorrection = 1;
    Rig rig(s);
    rig.tones = {{100000.0, 0.1}};
    rig.sweep();
    EXPECT_TRUE(rig.directive.correctionMissing());
    EXPECT_EQ(int(rig.traceValues().size()), rig.directive.tracePoints()); // converted uncorrected
}

// Skirts are drawn only from a chunk that flagged a tone at its edge: a
// tone in the middle of a step leaves the trace as it is without skirts; a
// tone 3 bins above the lower usable edge of step 2 (seen in that record
// only) raises the last buckets of step 1.
TEST(ChunkProc, SkirtsComeOnlyFromEdgeTones) {
    for (const double where : {-0.1, -0.43}) {
        std::vector<Doubles> traces;
        int boundary = 0;
        for (const double skirtsOff : {-1.0, 1.0}) {
            Rig rig(settingsFor(50000.0));
            rig.directive.setMiscDiagParm(9, skirtsOff);
            rig.directive.configure(settingsFor(50000.0));
            rig.proc.attachDirective(&rig.directive);
            ASSERT_EQ(rig.directive.skirts(), skirtsOff < 0);
            rig.tones = {{rig.stepCentre(2) + where * rig.directive.stepWidth(), 0.1, 2}};
            rig.sweep();
            traces.push_back(rig.traceValues());
            boundary = rig.bucketOf(rig.stepCentre(2) - 0.5 * rig.directive.stepWidth());
        }
        if (where > -0.2) {
            EXPECT_EQ(traces[0], traces[1]);
        } else {
            double raised = 0.0;
            for (int j = boundary - 4; j < boundary; ++j) raised = std::max(raised, traces[0][size_t(j)] - traces[1][size_t(j)]);
            EXPECT_GT(raised, 10.0);
        }
    }
}

// Heap hooks of the dsp library that count and refuse every growth.
int gDspGrowths = 0;
int refuseAlloc(dsp_object *v) {
    ++gDspGrowths;
    v->data = nullptr;
    return -1;
}
int refuseRealloc(dsp_object *v, int, int) { return refuseAlloc(v); }

TEST(ChunkProc, NothingIsAllocatedPerChunkOnceSized) {
    struct Case {
        int detector, framesAveraged, framesPerStep, averageType;
        bool planted;
    } cases[] = {{0, 1, 1, 1, true}, {4, 2, 3, 1, true}, {3, 3, 3, 2, false}, {2, 1, 3, 0, true}};
    Doubles dif(101, 0.5), aif(201, -0.5);
    for (const Case &c : cases) {
        SequencerSettings s = settingsFor(50000.0, c.detector);
        s.framesAveraged = c.framesAveraged;
        s.framesPerStep = c.framesPerStep;
        s.averageType = c.averageType;
        s.ifCorrection = 1;
        Rig rig(s);
        if (c.planted) {
            rig.proc.plantDif(1, dif.data(), 101, 2.5e4);
            rig.proc.plantAif(1, 1, 1, aif.data(), 201, 1.0e5);
        }
        rig.noise = 1e-6;
        rig.tones = {{rig.stepCentre(1) + 0.49 * rig.directive.stepWidth(), 0.1}, {-300000.0, 0.02}};
        rig.sweep(); // sizes everything
        ASSERT_EQ(rig.directive.correctionMissing(), !c.planted);
        CountingHeap heap;
        dsp_alloc_hook oldAlloc = nullptr;
        dsp_realloc_hook oldRealloc = nullptr;
        gDspGrowths = 0;
        dsp_lib_alloc(refuseAlloc, &oldAlloc);
        dsp_lib_realloc(refuseRealloc, &oldRealloc);
        rig.sweep();
        dsp_lib_alloc(oldAlloc, nullptr);
        dsp_lib_realloc(oldRealloc, nullptr);
        EXPECT_EQ(heap.obtained() + heap.failed(), 0) << c.detector;
        EXPECT_EQ(heap.released(), 0);
        EXPECT_EQ(gDspGrowths, 0);
        EXPECT_EQ(int(rig.traceValues().size()), rig.directive.tracePoints());
    }
}

} // namespace
