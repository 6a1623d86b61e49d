// simhost: plans the measurement through the host loop, runs the sweeps
// on the simulated receiver or a recording, writes the trace files and
// plots, and prints the summary.
#include "run.hpp"

#include "host_loop.h"
#include "libdsp.h"
#include "options.hpp"
#include "outputs.hpp"
#include "plan.hpp"
#include "replay.hpp"
#include "tarvik.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>

#ifndef SIMHOST_VERSION
#define SIMHOST_VERSION "0.0.0"
#endif

namespace simhost {

namespace {

// Samples per block the host can hand over (the sequencer's bound on the
// record length): 4 blocks of it, 16 MB, held by the sequencer's chunks.
constexpr int kRecordBound = 1 << 18;
// The waterfall keeps at most this many rows; more sweeps are combined.
constexpr int kWaterfallRows = 1000;
// The trace buffer: every point the sequencer can deliver.
constexpr int kTraceCapacity = 2048;
constexpr int kIfResponseId = 1;
constexpr uint64_t kReceiverSeed = 20240501u; // the same noise and tone phases in every run
constexpr double kTwoPi = 6.283185307179586476925;

// Lets the unique_ptr in Session end the loop through hostLoopDestroy on early returns too;
// unique_ptr does not call it for a null pointer.
struct LoopDeleter {
    void operator()(HostLoop *loop) const { hostLoopDestroy(loop); }
};

// The recording as the receiver: block after block as the acquisitions
// ask, shifted by the tuned frequency (a single step off the centre, as
// the normal detector places it).
struct Replay {
    IqRecording recording;
    long long position = 0; // samples handed out
    bool exhausted = false;
};

// Fills one block for the host loop from the context that configure set. It returns 1 when no full
// block could be read; the exhausted flag then lets sweepAll tell a recording that ran out from
// other reasons for an incomplete sweep.
int fillFromRecording(void *context, const HostBlock *block, double *iq, int * /*header*/) {
    Replay &r = *static_cast<Replay *>(context);
    if (!r.recording.read(block->samples, iq)) {
        r.exhausted = true;
        return 1;
    }
    if (block->stepFrequency != 0.0) {
        // Multiplying by exp(-j 2 pi f t) moves the step frequency to 0 Hz. At a sample rate of 1
        // MHz a step of 250 kHz turns each sample back a quarter turn more than the one before.
        const double w = -kTwoPi * block->stepFrequency / r.recording.sampleRate();
        for (int k = 0; k < block->samples; ++k) {
            // The phase counts from the first sample of the recording, so it runs on without a
            // jump from block to block. fmod keeps the argument of cos and sin within one turn.
            const double phase = std::fmod(w * double(r.position + k), kTwoPi);
            const double c = std::cos(phase), s = std::sin(phase);
            const double i = iq[2 * k], q = iq[2 * k + 1];
            iq[2 * k] = i * c - q * s;
            iq[2 * k + 1] = i * s + q * c;
        }
    }
    // Advanced for blocks that were not shifted too, so that a later shift finds its phase at the
    // right sample.
    r.position += block->samples;
    return 0;
}

std::string hz(double f) {
    // A setting as typed: up to nine significant digits in its unit.
    char text[48];
    // The magnitude picks the unit, so a negative frequency gets the same one as a positive:
    // -2400000 gives "-2.4 MHz".
    const double big = std::fabs(f);
    const char *unit = big >= 1e9 ? "GHz" : big >= 1e6 ? "MHz" : big >= 1e3 ? "kHz" : "Hz";
    const double scale = big >= 1e9 ? 1e9 : big >= 1e6 ? 1e6 : big >= 1e3 ? 1e3 : 1;
    std::snprintf(text, sizeof text, "%.9g %s", f / scale, unit);
    return text;
}

// The size picks the unit: 0.0125 gives 12.50 ms, 0.00025 gives 250.0 µs, and 0 falls into the
// last case.
std::string seconds(double s) {
    char text[32];
    if (s >= 1)
        std::snprintf(text, sizeof text, "%.2f s", s);
    else if (s >= 1e-3)
        std::snprintf(text, sizeof text, "%.2f ms", s * 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f \u00b5s", s * 1e6);
    return text;
}

// The widest span one step covers: the width of the trace points (their
// count over a span one point shorter) within the usable part of the
// sample rate.
double widestSingleStepSpan(const HostSettings &s) {
    // Solves span x points / (points - 1) = usable width for the span: at 2.4 MHz, 80 percent and
    // 1001 points, 1.92 MHz x 1000 / 1001 is about 1.918 MHz.
    return s.sampleRate * s.usablePercent / 100 * (s.tracePoints - 1) / s.tracePoints;
}

std::string plural(long long n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// One run of the program, from its options to its exit status. openRecording may change
// o_.settings before configure hands them to the host loop. sweepAll sets plan_ from the first
// sweep and, through keepSweep, the traces and time sums that writeFiles and printSummary read. In
// a replay source_ holds the address of replay_, so a session must stay where it was built; its
// members rule out copying it.
class Session {
public:
    Session(Options options, std::FILE *out, std::FILE *err) : o_(std::move(options)), out_(out), err_(err) {}
    int run();

private:
    // Returns false so that a failing bool method can report and leave in one statement.
    bool complain(const std::string &what) {
        std::fprintf(err_, "simhost: %s\n", what.c_str());
        return false;
    }
    bool openRecording();
    int configure();
    bool sweepAll();
    void keepSweep(const std::vector<float> &trace, const HostSweepResult &r);
    void reportAdjustment();
    std::string rbwText() const;
    void progress(int done, bool last);
    bool writeFiles();
    std::string path(const char *name) const { return (std::filesystem::path(o_.outDir) / name).string(); }
    std::vector<std::string> caption() const;
    void printSummary() const;

    Options o_;
    std::FILE *out_;
    std::FILE *err_;
    std::unique_ptr<HostLoop, LoopDeleter> loop_;
    Replay replay_;
    bool replaying_ = false;
    HostReceiver receiver_{};
    HostSource source_{};
    // Set through hostLoopConfigure; sweepAll joins it with the flag in the first sweep's result
    // to decide whether an adjustment is reported.
    char changed_ = 0;

    // Filled once the first sweep is complete; run returns before any use of it when there was
    // none.
    PlanView plan_;
    std::vector<double> frequency_; // absolute, of the trace points
    std::vector<float> last_;       // the last complete sweep
    std::vector<std::vector<float>> rows_;
    int sweepsPerRow_ = 1;
    int rowFill_ = 0; // sweeps in the last row
    int sweeps_ = 0;  // complete sweeps
    // Sums over the complete sweeps: the time they took, the part of it spent in the source, and
    // the time their samples span at the sample rate.
    double wallSeconds_ = 0, sourceSeconds_ = 0, sampleSeconds_ = 0;
    long long samplesPerSweep_ = 0;
    std::FILE *rtl_ = nullptr;
    bool rtlOk_ = true;
    std::vector<std::string> written_;
    std::chrono::steady_clock::time_point lastProgress_{};
};

bool Session::openRecording() {
    std::string error;
    if (!replay_.recording.open(o_.iqFile, o_.iqFormat, o_.iqRate, &error)) return complain(error);
    replaying_ = true;
    // The recording decides the sample rate, whatever the settings held, and the widest span below
    // depends on it.
    o_.settings.sampleRate = replay_.recording.sampleRate();
    // Rounded down to three significant digits: a span that reads well on
    // the axis and cannot become two steps by rounding.
    if (!o_.spanGiven) {
        const double widest = widestSingleStepSpan(o_.settings);
        // One unit of the third significant digit. For 1918082 Hz the floor of the logarithm is 6,
        // the unit 10^4 and the span 191 x 10^4, or 1.91 MHz. The factor just under 1 moves a
        // width that is already round to the next unit down: 2 MHz becomes 1.99 MHz.
        const double unit = std::pow(10.0, std::floor(std::log10(widest)) - 2);
        o_.settings.span = std::floor(widest / unit * (1 - 1e-12)) * unit;
    }
    return true;
}

// 0 ready, 1 failure, 2 settings a replay cannot take.
int Session::configure() {
    loop_.reset(hostLoopCreate(kRecordBound));
    if (!loop_) {
        complain("the sequencer could not be started (out of memory)");
        return 1;
    }
    // The sequencer starts with its tone search off; an instrument shows
    // tones at their level, so the host turns it on (unless asked not to).
    directiveMiscDiagParm(7, o_.toneSearch ? -1.0 : 1.0);
    // Only the simulation plants a response; the simulated receiver gets the same tilt further
    // down, so the two agree.
    if (!replaying_ && o_.ifTilt != 0.0) hostPlantIfTilt(kIfResponseId, o_.ifTilt, o_.settings.sampleRate);
    if (hostLoopConfigure(loop_.get(), &o_.settings, &changed_) != 0) {
        complain("the sequencer did not take the settings");
        return 1;
    }
    // The step count is asked for before any sweep, since a recording holds a single tuning and
    // cannot be stepped.
    int steps = 0;
    diagCheckConfig(&steps);
    if (replaying_ && steps != 1) {
        const HostSettings &s = o_.settings;
        std::fprintf(err_,
                     "simhost: --iq: a span of %s needs %d frequency steps; a recording is one step: "
                     "at %s a span of at most %s\n",
                     hz(s.span).c_str(), steps, hz(s.sampleRate).c_str(),
                     hz(std::floor(widestSingleStepSpan(s))).c_str());
        // The same status as for bad options, because another span on the command line cures it.
        return 2;
    }
    if (replaying_) {
        source_.context = &replay_;
        source_.fill = fillFromRecording;
    } else {
        hostReceiverInit(&receiver_, o_.tones.data(), int(o_.tones.size()), o_.noiseDensity, o_.ifTilt, kReceiverSeed);
        source_ = hostReceiverSource(&receiver_);
    }
    frequency_ = pointFrequencies(o_.centre, o_.settings.span, o_.settings.tracePoints);
    // Rounds up: 1000 sweeps give one per row, while 2500 give (2500 + 999) / 1000 = 3 and so 834
    // rows.
    sweepsPerRow_ = std::max(1, (o_.sweeps + kWaterfallRows - 1) / kWaterfallRows);
    return 0;
}

void Session::reportAdjustment() {
    const HostSettings &s = o_.settings;
    // A wider RBW needs a shorter record, so the bound on the record length is named as the reason
    // only when the RBW went up.
    const bool raised = plan_.rbw > s.rbw;
    const std::string bound = " (records of at most " + std::to_string(kRecordBound) + " samples)";
    std::fprintf(err_,
                 "simhost: the sequencer adjusted the settings (asked: span %s, RBW %s, %d points, %s, "
                 "%s, sample rate %s); it measures with RBW %s%s, record length %d and %s\n",
                 hz(s.span).c_str(), hz(s.rbw).c_str(), s.tracePoints,
                 plural(s.framesPerStep, "frame per step", "frames per step").c_str(),
                 plural(s.framesAveraged, "frame averaged", "frames averaged").c_str(), hz(s.sampleRate).c_str(),
                 hz(plan_.rbw).c_str(), raised ? bound.c_str() : "", plan_.recordLength,
                 plural(plan_.steps, "step", "steps").c_str());
}

std::string Session::rbwText() const {
    return hz(plan_.rbw) + (plan_.rbwChanged ? " (asked " + hz(o_.settings.rbw) + ")" : "");
}

void Session::progress(int done, bool last) {
    if (o_.sweeps < 2) return;
    // Carriage returns would pile up in a log, so output that is not a terminal gets a plain line
    // at the last sweep asked for and nothing before it.
    if (!isatty(fileno(err_))) {
        if (last) std::fprintf(err_, "simhost: %d of %d sweeps done\n", done, o_.sweeps);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // At most about ten updates a second; the last sweep passes regardless, so the count can end
    // at the full number.
    if (!last && now - lastProgress_ < std::chrono::milliseconds(100)) return;
    lastProgress_ = now;
    std::fprintf(err_, "\rsimhost: sweep %d of %d", done, o_.sweeps);
    if (last) std::fprintf(err_, "\n");
    std::fflush(err_);
}

void Session::keepSweep(const std::vector<float> &trace, const HostSweepResult &r) {
    ++sweeps_;
    // Takes just the points that have a frequency. sweepAll has checked that the sweep delivered
    // at least that many; the rest of the trace buffer is left out.
    last_.assign(trace.begin(), trace.begin() + std::ptrdiff_t(frequency_.size()));
    wallSeconds_ += r.seconds;
    sourceSeconds_ += r.sourceSeconds;
    // Widened before the multiplication, whose result could overflow an int with many long blocks.
    samplesPerSweep_ = (long long)r.blocks * r.recordLength;
    sampleSeconds_ += r.sampleRate > 0 ? double(samplesPerSweep_) / r.sampleRate : 0;
    // The call stands before the old flag, so later sweeps are still written after a failed line
    // while rtlOk_ stays false.
    if (rtl_ != nullptr)
        rtlOk_ = writeRtlPowerLine(rtl_, std::time(nullptr), frequency_, last_, samplesPerSweep_) && rtlOk_;
    // A single sweep gets no waterfall; writeFiles tests the same count before it uses rows_.
    if (o_.sweeps < 2) return;
    // With 3 sweeps per row, sweeps 1, 4 and 7 start a row and those between raise its points to
    // the highest level seen, so a short signal survives the combining. With 1 per row the limit
    // is met each time, and every sweep starts a row.
    if (rowFill_ == 0 || rowFill_ == sweepsPerRow_) {
        rows_.push_back(last_);
        rowFill_ = 1;
    } else {
        std::vector<float> &row = rows_.back();
        for (size_t j = 0; j < row.size(); ++j) row[j] = std::max(row[j], last_[j]);
        ++rowFill_;
    }
}

bool Session::sweepAll() {
    std::vector<float> trace(kTraceCapacity, NAN);
    std::vector<double> tunes(4096);
    for (int k = 0; k < o_.sweeps; ++k) {
        // Only the first sweep records its tune requests, from which viewPlan takes the step
        // width; later sweeps pass no buffer.
        hostLoopRecordTunes(loop_.get(), k == 0 ? tunes.data() : nullptr, k == 0 ? int(tunes.size()) : 0);
        HostSweepResult r;
        const bool complete = hostLoopSweep(loop_.get(), &source_, trace.data(), &r) != 0;
        // Too few points count as an incomplete sweep, because keepSweep copies one level for each
        // entry of frequency_.
        if (!complete || r.points < int(frequency_.size())) {
            if (replaying_ && replay_.exhausted) {
                if (!replay_.recording.error().empty()) complain(replay_.recording.error());
                // A recording that ends after at least one complete sweep still gives a result:
                // the loop stops, the unfinished sweep is dropped and the kept ones go to the
                // files.
                if (sweeps_ > 0) {
                    std::fprintf(err_, "simhost: the recording ended after %s\n",
                                 plural(sweeps_, "sweep", "sweeps").c_str());
                    break;
                }
                return complain(
                    "the recording is too short for one sweep: " + std::to_string(replay_.recording.samplesRead()) +
                    " samples, a block needs " + std::to_string(r.recordLength));
            }
            return complain("sweep " + std::to_string(k + 1) + " did not complete (" + std::to_string(r.requests) +
                            " requests)");
        }
        if (k == 0) {
            // Cut to the entries recorded; the smaller of the two sizes keeps resize from adding
            // zeros when the count exceeds the buffer.
            tunes.resize(size_t(std::min(r.tuneCount, int(tunes.size()))));
            plan_ = viewPlan(r, tunes, o_.settings, changed_ || r.changed);
            if (changed_ || r.changed) reportAdjustment();
        }
        keepSweep(trace, r);
        progress(k + 1, k + 1 == o_.sweeps);
    }
    return true;
}

// Three lines under the plots: the settings, the plan, the source.
std::vector<std::string> Session::caption() const {
    const HostSettings &s = o_.settings;
    const char *const dot = "  \u00b7  ";
    std::vector<std::string> lines;
    lines.push_back("Centre " + hz(o_.centre) + dot + "Span " + hz(s.span) + dot + "RBW " + rbwText() + dot +
                    std::to_string(s.tracePoints) + " points" + dot + detectorName(s.detector) + " detector" + dot +
                    averageName(s.averageType) + " averaging");
    lines.push_back(plural(s.framesPerStep, "frame", "frames") + " per step, " + std::to_string(s.framesAveraged) +
                    " averaged" + dot + "sample rate " + hz(plan_.sampleRate) + dot + "record " +
                    std::to_string(plan_.recordLength) + " samples, FFT " + std::to_string(plan_.fftLength) + ", " +
                    plural(plan_.steps, "step", "steps"));
    if (replaying_) {
        lines.push_back("Recording " + o_.iqFile + " (" + formatName(replay_.recording.format()) + ")");
    } else {
        std::string source = "Simulated receiver: " + plural(long(o_.tones.size()), "tone", "tones") + ", noise " +
                             levelText(o_.noiseDensity) + "/Hz";
        if (o_.ifTilt != 0.0)
            source +=
                ", IF tilt " + levelText(o_.ifTilt) + "/MHz" + (s.ifCorrection ? " (corrected)" : " (uncorrected)");
        lines.push_back(source);
    }
    return lines;
}

bool Session::writeFiles() {
    // A tenth of the point spacing; a single point has no spacing and takes 1 Hz.
    const double resolution = frequency_.size() > 1 ? (frequency_[1] - frequency_[0]) / 10 : 1;
    // Starts from the line writes made during the sweeps, so a failure there reaches the exit
    // status.
    bool ok = rtlOk_;
    if (rtl_ != nullptr) {
        // fclose stands first so that the file is closed whatever happened before. It also writes
        // out what is still buffered, so a full disk may show only here.
        ok = std::fclose(rtl_) == 0 && ok;
        rtl_ = nullptr;
        if (!ok) complain(path("trace.csv") + ": write failed");
        written_.push_back(path("trace.csv"));
    }
    // Creates one file, lets body fill it, and lists it in written_ only when both body and fclose
    // succeeded. On failure the false from complain becomes the result.
    auto write = [&](const char *name, auto &&body) {
        const std::string p = path(name);
        std::FILE *f = std::fopen(p.c_str(), "w");
        if (f == nullptr) return complain(p + ": cannot create: " + std::strerror(errno));
        bool good = body(f);
        good = std::fclose(f) == 0 && good;
        if (!good) return complain(p + ": write failed");
        written_.push_back(p);
        return true;
    };
    // The write stands before the old ok, here and below, so one failed file does not keep the
    // next from being tried.
    if (o_.csv == CsvForm::Trace)
        ok = write("trace.csv", [&](std::FILE *f) { return writeTraceCsv(f, frequency_, last_); }) && ok;
    TracePlot t;
    t.title = replaying_ ? "Spectrum of a recording" : "Spectrum of the simulated receiver";
    if (sweeps_ > 1) t.title += ", sweep " + std::to_string(sweeps_);
    t.caption = caption();
    t.frequency = frequency_;
    t.level = last_;
    t.resolution = resolution;
    ok = write("trace.svg", [&](std::FILE *f) { return writeTraceSvg(f, t); }) && ok;
    if (o_.sweeps > 1) {
        WaterfallPlot w;
        w.title = "Waterfall of " + plural(sweeps_, "sweep", "sweeps");
        w.caption = caption();
        w.frequency = frequency_;
        w.rows = rows_;
        w.sweepsPerRow = sweepsPerRow_;
        ok = write("waterfall.svg", [&](std::FILE *f) { return writeWaterfallSvg(f, w); }) && ok;
    }
    return ok;
}

void Session::printSummary() const {
    const HostSettings &s = o_.settings;
    const double resolution = frequency_.size() > 1 ? (frequency_[1] - frequency_[0]) / 10 : 1;
    std::FILE *f = out_;
    if (replaying_) {
        std::fprintf(f, "simhost: replay of %s (%s, %s, %lld samples used)\n", o_.iqFile.c_str(),
                     formatName(replay_.recording.format()), hz(replay_.recording.sampleRate()).c_str(),
                     (long long)replay_.recording.samplesRead());
    } else {
        std::string tones;
        // Tone frequencies are offsets from the centre: an offset of 100 kHz at a centre of 100
        // MHz is printed as 100.1 MHz.
        for (const HostTone &t : o_.tones)
            tones += (tones.empty() ? "" : ", ") + hz(o_.centre + t.frequency) + " at " + levelText(t.level);
        std::fprintf(f, "simhost: simulated receiver, %s: %s; noise %s/Hz\n",
                     plural(long(o_.tones.size()), "tone", "tones").c_str(), tones.c_str(),
                     levelText(o_.noiseDensity).c_str());
    }
    std::fprintf(f, "settings  centre %s, span %s, RBW %s, %d points, %s detector, %s averaging\n",
                 hz(o_.centre).c_str(), hz(s.span).c_str(), rbwText().c_str(), s.tracePoints, detectorName(s.detector),
                 averageName(s.averageType));
    std::fprintf(f, "          sample rate %s, %s, %s%s%s\n", hz(plan_.sampleRate).c_str(),
                 plural(s.framesPerStep, "frame per step", "frames per step").c_str(),
                 plural(s.framesAveraged, "frame averaged", "frames averaged").c_str(),
                 s.pairedSteps ? ", paired steps" : "", s.centreSingleStep ? ", centre single step" : "");
    std::fprintf(f, "plan      record length %d samples (%s), FFT length %d, %s of %s\n", plan_.recordLength,
                 seconds(plan_.recordTime).c_str(), plan_.fftLength, plural(plan_.steps, "step", "steps").c_str(),
                 frequencyText(plan_.stepWidth, 1).c_str());
    if (!last_.empty()) {
        const size_t j = highestPoint(last_);
        std::fprintf(f, "peak      %s at %s (the highest of the %zu trace points)\n",
                     frequencyText(frequency_[j], resolution).c_str(), levelText(last_[j]).c_str(), last_.size());
    }
    // The source's time is taken out so that the factor rates the processing alone: 0.5 s of
    // samples processed in 0.1 s give 5.00. The lower limit keeps the divisor above zero.
    const double processing = std::max(wallSeconds_ - sourceSeconds_, 1e-9);
    const double perSweep = sweeps_ > 0 ? wallSeconds_ / sweeps_ : 0;
    const std::string timing = sweeps_ == 1 ? "1 sweep in " + seconds(perSweep)
                                            : std::to_string(sweeps_) + " sweeps, " + seconds(perSweep) + " each";
    std::fprintf(f, "sweep     %s (%s of it %s); real-time factor %.2f\n", timing.c_str(),
                 seconds(sweeps_ > 0 ? sourceSeconds_ / sweeps_ : 0).c_str(),
                 replaying_ ? "reading the recording" : "simulating the receiver", sampleSeconds_ / processing);
    std::fprintf(f, "          (%s of samples measured in %s; above 1 is faster than they arrive)\n",
                 seconds(sampleSeconds_).c_str(), seconds(processing).c_str());
    std::string files;
    for (const std::string &w : written_) files += (files.empty() ? "" : "  ") + w;
    std::fprintf(f, "files     %s\n", files.c_str());
}

int Session::run() {
    // Must come before configure, which needs the recording's sample rate and the span that may
    // follow from it.
    if (!o_.iqFile.empty() && !openRecording()) return 1;
    std::error_code ec;
    std::filesystem::create_directories(o_.outDir, ec);
    if (ec) {
        complain(o_.outDir + ": cannot create the folder: " + ec.message());
        return 1;
    }
    // Done before trace.csv is opened, so that refused settings do not empty a file left there by
    // an earlier run.
    const int configured = configure();
    if (configured != 0) return configured;
    // This form gets a line from each complete sweep, so its file must be open before sweepAll;
    // the plain trace form is written once, from the last sweep, in writeFiles.
    if (o_.csv == CsvForm::RtlPower) {
        rtl_ = std::fopen(path("trace.csv").c_str(), "w");
        if (rtl_ == nullptr) {
            complain(path("trace.csv") + ": cannot create: " + std::strerror(errno));
            return 1;
        }
    }
    const bool swept = sweepAll();
    // Without a complete sweep there is nothing to plot or sum up. When a later sweep fails, the
    // kept ones are still written and summed up, but swept makes the status 1.
    if (sweeps_ == 0) {
        if (rtl_ != nullptr) std::fclose(rtl_);
        return 1;
    }
    const bool written = writeFiles();
    printSummary();
    // The flush is part of the test, so a summary that cannot be written out also gives status 1.
    return std::fflush(out_) == 0 && swept && written ? 0 : 1;
}

} // namespace

int run(const std::vector<std::string> &args, std::FILE *out, std::FILE *err) {
    Options options;
    std::string error;
    if (!parseOptions(args, &options, &error)) {
        std::fprintf(err, "simhost: %s (simhost --help lists the options)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(usageText(), out);
        // Buffered text may fail only when it is flushed, so the status waits for that.
        return std::fflush(out) == 0 ? 0 : 1;
    }
    if (options.version) {
        std::fprintf(out, "simhost %s (libtarvik %s, libdsp %d)\n", SIMHOST_VERSION, SIMHOST_VERSION, dsp_version());
        return std::fflush(out) == 0 ? 0 : 1;
    }
    Session session(std::move(options), out, err);
    return session.run();
}

} // namespace simhost
