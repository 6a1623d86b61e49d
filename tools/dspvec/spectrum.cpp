// The spectrum comes from the library in one call (dsph_dft, or dsph_fft
// for a chosen power-of-two length): mean-normalised window, one-sided and
// doubled for a real record, centred two-sided for a complex one, so a
// sinusoid (or complex exponential) of amplitude A at a bin centre reads A. Levels are
// 20 log10(amplitude / reference) in dB.
#include "spectrum.hpp"

#include "inputs.hpp"
#include "plot.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dspvec {

const char *const kSpectrumUsage = "       dspvec spectrum [--window NAME] [--fft N] [--ref A] [--range DB]\n"
                                   "                       [--peaks K] [--vector K] [--csv OUT] [--svg OUT] FILE\n";
const char *const kSpectrumOptions = "spectrum options:\n"
                                     "  --window NAME  analysis window (default Hann; also Uniform, Hamming,\n"
                                     "                 Blackman, Flattop, Kaiser90, Gauss70, ...)\n"
                                     "  --fft N        zero-padded power-of-two transform of at least N points\n"
                                     "                 (a longer record is cut); default: the record's length\n"
                                     "  --ref A        amplitude that reads 0 dB (default 1)\n"
                                     "  --range DB     how far below the strongest bin to list and plot (120)\n"
                                     "  --peaks K      how many of the strongest bins to list (default 5)\n"
                                     "  --vector K     which vector of FILE (default 1)\n"
                                     "  --csv, --svg   the whole spectrum as CSV (bin,frequency,level_db) or as\n"
                                     "                 an SVG plot\n";

namespace {

// The defaults apply to options that are not given. Empty csv and svg names mean that no such file
// is written.
struct Options {
    std::string file;
    std::string window = "Hann";
    long fftLength = 0; // 0: the record's own length, any length
    double reference = 1.0;
    double range = 120.0;
    long peaks = 5;
    long vector = 1;
    std::string csv, svg;
};

// Accepts text only if strtod uses all of it. errno is cleared first because strtod sets it on a
// range error but does not reset it, and isfinite turns away "inf" and "nan", which strtod would
// accept.
bool number(const std::string &text, double *value) {
    char *end = nullptr;
    errno = 0;
    *value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && errno == 0 && std::isfinite(*value);
}

// Goes through number, so "1e3" is accepted as 1000 while "2.5" is refused. The limit of 1e9 keeps
// the conversion to long, and later to int, within range. *value is left alone on failure.
bool count(const std::string &text, long *value, long least) {
    double d;
    if (!number(text, &d) || d != std::floor(d) || d < double(least) || d > 1e9) return false;
    *value = long(d);
    return true;
}

// Returns 2 so that callers can pass it straight on as the exit status, apart from the 1 used for
// files that cannot be read, computed or written.
int usageError(const std::string &what) {
    std::fprintf(stderr, "dspvec spectrum: %s\nusage:\n%s%s", what.c_str(), kSpectrumUsage, kSpectrumOptions);
    return 2;
}

// Parses the options; returns 0 to go on, else the exit status.
int parse(const std::vector<std::string> &args, Options *o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // Anything not beginning with two dashes is the input, so a single "-" gets through as the
        // name for standard input.
        if (a.size() < 2 || a.compare(0, 2, "--") != 0) {
            if (!o->file.empty()) return usageError("one FILE only");
            o->file = a;
            continue;
        }
        // Each option consumes the next argument whatever it looks like, even one that starts with
        // dashes. A repeated option overrides the earlier value, while a second FILE is an error.
        if (i + 1 >= args.size()) return usageError(a + " needs a value");
        const std::string &value = args[++i];
        bool ok = true;
        // The name is only stored here; spectrum() has the library look it up after parsing.
        if (a == "--window")
            o->window = value;
        else if (a == "--fft")
            ok = count(value, &o->fftLength, 1) && o->fftLength <= (1L << 26);
        else if (a == "--ref")
            ok = number(value, &o->reference) && o->reference > 0;
        else if (a == "--range")
            ok = number(value, &o->range) && o->range > 0;
        else if (a == "--peaks")
            ok = count(value, &o->peaks, 0);
        else if (a == "--vector")
            ok = count(value, &o->vector, 1);
        else if (a == "--csv")
            o->csv = value;
        else if (a == "--svg")
            o->svg = value;
        else
            return usageError("unknown option " + a);
        if (!ok) return usageError("bad value '" + value + "' for " + a);
    }
    if (o->file.empty()) return usageError("no FILE");
    return 0;
}

// The spectrum as bins (signed for a two-sided spectrum), frequencies and
// levels.
struct Spectrum {
    // Parallel arrays with one entry per bin, lowest frequency first. The indexes that strongest
    // returns refer to all three.
    std::vector<double> bin, frequency, level;
    double binWidth = 0;
    bool twoSided = false;
    int transformLength = 0;
    // A padded transform draws each feature over more bins: 1000 points padded to 4096 give 4096 /
    // 1000 = 4 in whole numbers, and strongest widens its gap by that factor.
    size_t binsPerResolution = 1; // transform length / record points used
};

// The power-of-two transform: dsph_fft windows through the window length
// parameter, which only the cosine sums take, so the record (cut to the
// length) is windowed here and handed over unwindowed; dsph_fft pads it and
// scales for the padding.
int paddedSpectrum(const dsp_object &record, long requested, int code, unsigned flags, dsp_object *out) {
    // Rounds up to a power of two: 1000 becomes 1024 and 1024 stays. The option is limited to
    // 2^26, itself a power of two, so the result cannot exceed that and fits an int.
    long length = 1;
    while (length < requested) length *= 2;
    dsp_object x;
    dsp_init(&x);
    // Works on a copy, so the windowing in place leaves the caller's record as it was read. Each
    // later step runs only if the ones before it returned 0, and the copy is released either way.
    int rc = dsp_copy_at_most(&x, &record, int(length));
    if (rc == 0) rc = dspi_window(&x, code, DSP_WINDOW_NO_ROTATE);
    // The window is already applied, so the uniform one is named here; passing the code again
    // would window the record twice.
    if (rc == 0) rc = dsph_fft(&x, out, int(length), 1.0, DSP_WINDOW_UNIFORM, flags);
    dsp_destroy(&x);
    return rc;
}

// Fills *s only when every library call succeeded. The temporary result is released in both cases.
bool compute(const dsp_object &record, const Options &o, int code, Spectrum *s) {
    dsp_object out;
    dsp_init(&out);
    // A complex record is transformed two-sided without the doubling, so a
    // complex exponential of amplitude A reads A as well.
    const unsigned flags = record.complex ? 2u : 0u;
    const int rc =
        o.fftLength > 0 ? paddedSpectrum(record, o.fftLength, code, flags, &out) : dsph_dft(&record, &out, code, flags);
    // The order is fixed: the magnitudes turn complex bins into one real value each, then the
    // decibels are taken of those. The loop below relies on one value per bin in out.data.
    bool ok = rc == 0 && dspi_mag(&out) == 0 && dspi_db(&out, 20.0) == 0;
    if (ok) {
        s->twoSided = record.complex != 0;
        s->binWidth = out.delta;
        // A one-sided spectrum holds both bin 0 and the highest bin, so 513 bins stand for a
        // transform of 2 * 512 = 1024 points.
        s->transformLength = s->twoSided ? out.points : 2 * (out.points - 1);
        // The formula above yields an even number, which is wrong for a record of odd length.
        // Without --fft the transform is exactly as long as the record, so its length is used
        // instead.
        if (o.fftLength == 0 && !s->twoSided) s->transformLength = record.points;
        s->binsPerResolution = std::max(1, s->transformLength / std::min(s->transformLength, int(record.points)));
        // Puts frequency 0 at bin 0 of a centred spectrum: 512 bins run from -256 to 255, and 5
        // bins from -2 to 2.
        const double offset = s->twoSided ? std::floor(out.points / 2.0) : 0.0;
        // Subtracting the reference's own level moves it to 0 dB: with --ref 0.5 this is about
        // -6.02, so an amplitude of 0.5 reads 0. The options parser has made sure that the
        // reference is above zero.
        const double refDb = 20.0 * std::log10(o.reference);
        for (int k = 0; k < out.points; ++k) {
            s->bin.push_back(k - offset);
            s->frequency.push_back((k - offset) * out.delta);
            s->level.push_back(out.data[k] - refDb);
        }
    }
    dsp_destroy(&out);
    return ok;
}

// Local maxima within range of the strongest, strongest first. A maximum
// closer than kPeakGap bins of the record's resolution (more bins of a
// padded transform), or 2% of the bins, to a stronger one is left out: it
// is the skirt of that tone rather than a tone of its own.
constexpr size_t kPeakGap = 4;

std::vector<size_t> strongest(const Spectrum &s, const Options &o) {
    std::vector<size_t> candidates, found;
    const size_t n = s.level.size();
    if (n == 0) return found;
    const double top = *std::max_element(s.level.begin(), s.level.end());
    for (size_t k = 0; k < n; ++k) {
        const double v = s.level[k];
        // Together with the strict test on the right, this picks just the last bin of a flat top:
        // in 3, 5, 5, 2 only the second 5 counts. The first and last bins need to beat only the
        // one neighbour they have.
        const bool left = k == 0 || v >= s.level[k - 1];
        const bool right = k + 1 == n || v > s.level[k + 1];
        if (left && right && v >= top - o.range) candidates.push_back(k);
    }
    // Strongest first, so that the loop below meets a tone before its skirts. The stable sort
    // keeps equal levels in order of frequency, which makes the list repeatable.
    std::stable_sort(candidates.begin(), candidates.end(), [&](size_t a, size_t b) { return s.level[a] > s.level[b]; });
    // For 513 unpadded bins this is the larger of 4 and 513 / 50 = 10, so peaks at bins 100 and
    // 320 are both kept while one at bin 106 gives way to a stronger one at 100.
    const size_t gap = std::max(kPeakGap * s.binsPerResolution, n / 50);
    for (size_t k : candidates) {
        // Tested before adding, so --peaks 0 gives an empty list.
        if (found.size() >= size_t(o.peaks)) break;
        bool apart = true;
        // The smaller index is subtracted from the larger, since a negative difference would wrap
        // in size_t. Only peaks already accepted count; a candidate that was left out does not
        // push others away.
        for (size_t f : found) apart = apart && (k > f ? k - f : f - k) >= gap;
        if (apart) found.push_back(k);
    }
    return found;
}

// The format must take exactly one double. Text beyond 63 characters is cut, not written past the
// buffer.
std::string formatted(const char *format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A frequency with the decimals that three significant digits of the bin
// width need, so a column of them lines up.
std::string frequencyText(double f, double binWidth) {
    // Very large values switch to six significant digits, as fixed notation would print long rows
    // of digits.
    if (std::fabs(f) >= 1e15) return formatted("%.6g", f);
    // A bin width of 7.8125 has a logarithm of about 0.89, floor 0, so 2 decimals are shown; 0.05
    // has floor -2 and gets 4. A width that is zero, negative or not finite has no usable
    // logarithm and gives none.
    int decimals = binWidth > 0 && std::isfinite(binWidth) ? 2 - int(std::floor(std::log10(binWidth))) : 0;
    // Widths of 1000 and more would ask for a negative number of decimals, so the count is held
    // between 0 and 12.
    decimals = std::max(0, std::min(decimals, 12));
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, f);
    return text;
}

// A level with two decimals, never "-0.00".
std::string levelText(double db) {
    char text[64];
    // Values that would round to zero are replaced by a plain 0.0, so -0.004 prints as "0.00"
    // without a sign.
    std::snprintf(text, sizeof text, "%.2f", std::fabs(db) < 0.005 ? 0.0 : db);
    return text;
}

// The callback gets `what` as an untyped pointer and casts it back, so the two must match: csv
// takes a Spectrum, svg a plot::LinePlot.
bool writeFile(const std::string &name, bool (*write)(std::FILE *, const void *), const void *what) {
    std::FILE *f = dspf_fopen(name.c_str(), "w");
    if (f == nullptr) {
        std::fprintf(stderr, "dspvec: %s: cannot create: %s\n", displayName(name, true).c_str(), std::strerror(errno));
        return false;
    }
    bool ok = write(f, what);
    // The calls stand to the left of && so that the flush and the close happen even after a failed
    // write. Errors in buffered output, such as a full disk, may show up only at these steps.
    ok = std::fflush(f) == 0 && ok;
    ok = dspf_fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "dspvec: %s: write failed\n", displayName(name, true).c_str());
    return ok;
}

// Writes every bin; neither --range nor --peaks limits the CSV.
bool csv(std::FILE *f, const void *what) {
    const Spectrum &s = *static_cast<const Spectrum *>(what);
    return plot::writeCsv(f, {"bin", "frequency", "level_db"}, {&s.bin, &s.frequency, &s.level});
}

bool svg(std::FILE *f, const void *what) { return plot::writeSvg(f, *static_cast<const plot::LinePlot *>(what)); }

} // namespace

int spectrum(const std::vector<std::string> &args) {
    Options o;
    if (const int status = parse(args, &o)) return status;
    int code = 0;
    // Checked before the input is opened, so a mistyped window name is a usage error and does not
    // wait for a large file to be read.
    if (dsp_window_from_str(o.window.c_str(), &code) != 0)
        return usageError("unknown window '" + o.window +
                          "' (for example Uniform, Hann, Hamming, Blackman, Flattop, Kaiser90, Gauss70)");
    // The report shows the library's own spelling of the window; the name as typed is the fallback
    // if the library gives none.
    char windowName[64];
    if (dsp_window_to_str(code, windowName, sizeof windowName) != 0)
        std::snprintf(windowName, sizeof windowName, "%s", o.window.c_str());

    Input in;
    in.name = o.file;
    // A failure is not final yet: vectors before the bad one are kept, so the chosen one may still
    // be usable. The result is remembered for the exit status.
    const bool readOk = readAll(in);
    if (in.vectors.size() < size_t(o.vector)) {
        // After a failed read the reason is already on standard error, so a second message about
        // missing vectors is left out.
        if (readOk)
            complain(in.name, in.vectors.empty()       ? std::string("holds no vector")
                              : in.vectors.size() == 1 ? "holds one vector, no vector " + std::to_string(o.vector)
                                                       : "holds " + std::to_string(in.vectors.size()) +
                                                             " vectors, no vector " + std::to_string(o.vector));
        return 1;
    }
    // A reference into in.vectors, valid while in lives and its list does not change. The
    // subtraction is sound because --vector is at least 1.
    const dsp_object &record = in.vectors[size_t(o.vector) - 1].v;
    if (record.points < 1) {
        complain(in.name, "vector " + std::to_string(o.vector) + " has no points");
        return 1;
    }
    // Only a warning: the levels do not need the spacing, so the work goes on. NaN passes the
    // comparison with zero and is caught by isfinite.
    if (!(record.delta != 0) || !std::isfinite(record.delta))
        complain(in.name, "the spacing is " + formatted("%g", record.delta) +
                              ", so the frequencies below mean nothing (set it with a \"#DSP delta =\" line)");
    Spectrum s;
    if (!compute(record, o, code, &s)) {
        complain(in.name, "the spectrum could not be computed (out of memory?)");
        return 1;
    }

    const std::string name = displayName(in.name);
    std::printf("%s: vector %ld: %d %s points, spacing %.10g\n", name.c_str(), o.vector, int(record.points),
                record.complex ? "complex" : "real", record.delta);
    std::printf("spectrum: %s window, %d-point %s, %s, %zu bins of width %.10g\n", windowName, s.transformLength,
                o.fftLength > 0 ? "FFT" : "DFT", s.twoSided ? "two-sided (centred on 0)" : "one-sided", s.level.size(),
                s.binWidth);
    std::printf("level: dB relative to amplitude %g (a sinusoid of that amplitude at a bin centre reads 0 dB)\n",
                o.reference);
    const std::vector<size_t> peaks = strongest(s, o);
    if (!peaks.empty()) {
        std::printf("strongest bins (local maxima within %g dB of the top, 2%% of the bins apart):\n", o.range);
        std::printf("  %10s  %18s  %10s\n", "bin", "frequency", "level dB");
        for (size_t k : peaks)
            std::printf("  %10.0f  %18s  %10s\n", s.bin[k], frequencyText(s.frequency[k], s.binWidth).c_str(),
                        levelText(s.level[k]).c_str());
    }
    // The report is flushed before any file is written, and a failure to deliver it ends the
    // command with status 1.
    if (std::fflush(stdout) != 0) return 1;

    bool ok = true;
    // writeFile is the left operand here and for the SVG, so a failed CSV does not stop the plot
    // from being written.
    if (!o.csv.empty()) ok = writeFile(o.csv, csv, &s) && ok;
    if (!o.svg.empty()) {
        plot::LinePlot p;
        p.title = "Spectrum of " + name + (in.vectors.size() > 1 ? ", vector " + std::to_string(o.vector) : "");
        p.subtitle = std::string(windowName) + " window, " + std::to_string(s.transformLength) + "-point " +
                     (o.fftLength > 0 ? "FFT" : "DFT") + ", bin width " + formatted("%.6g", s.binWidth) +
                     " (1 / (points \u00d7 spacing " + formatted("%.6g", record.delta) + "))";
        p.xLabel = "frequency (cycles per unit of the spacing: Hz for a spacing in seconds)";
        p.yLabel = "level (dB re amplitude " + formatted("%g", o.reference) + ")";
        p.x = s.frequency;
        p.y = s.level;
        // The plot's vertical span is the same --range that limits the list of peaks.
        p.ySpan = o.range;
        p.markerTitle = "Strongest bins";
        p.markerXHeading = "frequency";
        p.markerYHeading = "level dB";
        // The markers reuse the peaks and the text formatting of the printed list, so plot and
        // report show the same figures.
        for (size_t k : peaks)
            p.markers.push_back(
                {s.frequency[k], s.level[k], frequencyText(s.frequency[k], s.binWidth), levelText(s.level[k])});
        ok = writeFile(o.svg, svg, &p) && ok;
    }
    // Status 0 needs both the output files and the whole input to be good: a damaged later vector
    // gives 1 even though the spectrum asked for was produced.
    return ok && readOk ? 0 : 1;
}

} // namespace dspvec
