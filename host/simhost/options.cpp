// The option table and the value readers of simhost's command line.
#include "options.hpp"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace simhost {

namespace {

// Turns simhost's argument list into one Options record by way of a table of named entries. For
// each argument parseOptions has find() resolve the name, exact or shortened, and calls that
// entry's apply function, which reads the value with the small readers here and writes it into the
// record. An empty string means success all the way through, and any other text is the error
// message that ends the parse. Checks that span several options, and defaults that depend on what
// was given, come after the loop. The position of a name in these lists is the code stored in the
// settings, so reordering a list changes its meaning.
const char *const kDetectors[] = {"peak", "sample", "negpeak", "average", "normal"};
const char *const kAverages[] = {"db", "power", "voltage"};
const char *const kCsvForms[] = {"trace", "rtl_power"};             // CsvForm order
const char *const kIqFormats[] = {"vector", "cf32", "cs16", "cu8"}; // IqFormat order after Auto

// A finite number, all of the text; false otherwise.
bool readNumber(const std::string &text, double *value, size_t *end) {
    // strtod skips leading white space by itself, so it has to be refused here. The cast matters
    // because isspace is undefined for negative char values.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    char *stop = nullptr;
    const double v = std::strtod(text.c_str(), &stop);
    // If stop has not moved, there was no number at all. The isfinite test is needed because
    // strtod also accepts "inf" and "nan". Text after the number is no error here; *end tells the
    // caller where it starts.
    if (stop == text.c_str() || errno == ERANGE || !std::isfinite(v)) return false;
    *value = v;
    *end = size_t(stop - text.c_str());
    return true;
}

// A frequency: a number with an optional k, M or G and an optional "Hz"
// ("2.5M", "50kHz", "1e6").
bool readHz(const std::string &text, double *value) {
    size_t end = 0;
    double v = 0;
    if (!readNumber(text, &v, &end)) return false;
    // For "50kHz" the number ends after "50"; the k multiplies by 1e3 and is erased, which leaves
    // "Hz". For "1e6" strtod consumes the exponent itself and nothing is left.
    std::string rest = text.substr(end);
    // A lower-case m is not a prefix here, so "5m" fails at the test of the rest below.
    if (!rest.empty() && (rest[0] == 'k' || rest[0] == 'K' || rest[0] == 'M' || rest[0] == 'G')) {
        v *= rest[0] == 'G' ? 1e9 : rest[0] == 'M' ? 1e6 : 1e3;
        rest.erase(0, 1);
    }
    if (!rest.empty() && rest != "Hz") return false;
    // The prefix can push a finite number out of range: "1e300G" becomes infinite only after the
    // multiplication.
    if (!std::isfinite(v)) return false;
    *value = v;
    return true;
}

// *value is written even when trailing text makes the result false: "3dB" stores 3 and returns
// false.
bool readPlain(const std::string &text, double *value) {
    size_t end = 0;
    return readNumber(text, value, &end) && end == text.size();
}

// Accepts lo to hi inclusive and leaves *value alone on failure. Both bounds must fit an int
// because of the final cast. Signs and leading space are refused up front since strtol would take
// them.
bool readCount(const std::string &text, long lo, long hi, int *value) {
    if (text.empty() || text[0] == '+' || text[0] == '-' || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    errno = 0;
    char *stop = nullptr;
    const long v = std::strtol(text.c_str(), &stop, 10);
    // Text without digits is caught by the first test too, because strtol then leaves stop at the
    // start of the text.
    if (*stop != '\0' || errno == ERANGE || v < lo || v > hi) return false;
    *value = int(v);
    return true;
}

// A value out of a list of names: its index in *index, or the message.
template <size_t N> std::string choose(const std::string &v, const char *const (&names)[N], int *index) {
    // The list is collected during the search and used only when nothing matches, as in "expected
    // db|power|voltage, got 'x'". Names must match in full here, unlike option names, and *index
    // stays as it was on failure.
    std::string list;
    for (size_t i = 0; i < N; ++i) {
        if (v == names[i]) {
            *index = int(i);
            return "";
        }
        list += std::string(i ? "|" : "") + names[i];
    }
    return "expected " + list + ", got '" + v + "'";
}

// One option: its name, whether it takes a value, and what it does with
// it (an error text, empty when the value is good).
struct Option {
    // Without the leading dashes.
    const char *name;
    // When true, the parser takes the text after '=' or the whole next argument; when false, an
    // '=' is an error.
    bool takesValue;
    // Writes straight into the record. Options without a value get an empty string.
    std::function<std::string(Options &, const std::string &)> apply;
};

// An option without a value.
Option flag(const char *name, void (*set)(Options &)) {
    // The function pointer is captured by value, so the closure stays valid in the table. It also
    // means that the lambdas passed as set cannot have captures.
    return {name, false, [set](Options &o, const std::string &) {
                set(o);
                return std::string();
            }};
}

// Reads into a local first, so *field changes only when the value is good and above zero.
std::string positiveHz(const std::string &v, double *field) {
    double f = 0;
    if (!readHz(v, &f)) return "expected a frequency in Hz (e.g. 2.5M or 50k), got '" + v + "'";
    if (!(f > 0)) return "must be above 0 Hz, got '" + v + "'";
    *field = f;
    return "";
}

// The message quotes the bounds: "5" for a range of 10 to 2043 gives "expected a whole number from
// 10 to 2043, got '5'".
std::string count(const std::string &v, long lo, long hi, int *field) {
    if (!readCount(v, lo, hi, field))
        return "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got '" + v + "'";
    return "";
}

// Negative values are fine, but a unit is not: "-30dB" is refused.
std::string decibels(const std::string &v, double *field) {
    if (!readPlain(v, field)) return "expected a number of dB, got '" + v + "'";
    return "";
}

// The highest trace point count the host takes: the sequencer builds at
// most 2048 trace points, five of them room past the trace.
constexpr long kMaxTracePoints = 2043;

// Built on the first call and kept until the program ends, so the pointers find() returns stay
// valid. The order of entries does not affect which one a name matches.
const std::vector<Option> &optionTable() {
    static const std::vector<Option> table = {
        {"centre", true,
         [](Options &o, const std::string &v) {
             // Zero and negative values pass here, unlike the options read with positiveHz.
             if (!readHz(v, &o.centre)) return "expected a frequency in Hz, got '" + v + "'";
             return std::string();
         }},
        {"span", true,
         [](Options &o, const std::string &v) {
             // Recorded separately because the number alone cannot tell a span that was asked for
             // from the default.
             o.spanGiven = true;
             return positiveHz(v, &o.settings.span);
         }},
        {"rbw", true, [](Options &o, const std::string &v) { return positiveHz(v, &o.settings.rbw); }},
        {"points", true,
         [](Options &o, const std::string &v) { return count(v, 10, kMaxTracePoints, &o.settings.tracePoints); }},
        {"detector", true,
         [](Options &o, const std::string &v) { return choose(v, kDetectors, &o.settings.detector); }},
        {"average", true,
         [](Options &o, const std::string &v) { return choose(v, kAverages, &o.settings.averageType); }},
        {"sample-rate", true, [](Options &o, const std::string &v) { return positiveHz(v, &o.settings.sampleRate); }},
        {"frames", true,
         [](Options &o, const std::string &v) { return count(v, 1, 10000, &o.settings.framesPerStep); }},
        {"averages", true,
         [](Options &o, const std::string &v) { return count(v, 1, 10000, &o.settings.framesAveraged); }},
        flag("paired", [](Options &o) { o.settings.pairedSteps = 1; }),
        flag("centre-single-step", [](Options &o) { o.settings.centreSingleStep = 1; }),
        {"tone", true,
         [](Options &o, const std::string &v) {
             const size_t colon = v.find(':', 1); // not the sign of a negative offset
             HostTone t = {0.0, kDefaultToneLevel};
             // With no colon, npos makes substr take the whole text and the level keeps its
             // default. "1.2M:-30" splits into "1.2M" and "-30".
             const std::string offset = v.substr(0, colon);
             if (!readHz(offset, &t.frequency)) return "expected OFFSET_HZ[:LEVEL_DB] (e.g. 1.2M:-30), got '" + v + "'";
             if (colon != std::string::npos && !readPlain(v.substr(colon + 1), &t.level))
                 return "expected a level in dB after the colon, got '" + v + "'";
             // Each --tone adds to the list instead of replacing an earlier one.
             o.tones.push_back(t);
             return std::string();
         }},
        {"noise", true, [](Options &o, const std::string &v) { return decibels(v, &o.noiseDensity); }},
        {"if-tilt", true, [](Options &o, const std::string &v) { return decibels(v, &o.ifTilt); }},
        flag("no-if-correction", [](Options &o) { o.ifCorrection = false; }),
        flag("no-tone-search", [](Options &o) { o.toneSearch = false; }),
        {"sweeps", true, [](Options &o, const std::string &v) { return count(v, 1, 1000000, &o.sweeps); }},
        {"out", true,
         [](Options &o, const std::string &v) {
             if (v.empty()) return std::string("expected a folder name");
             o.outDir = v;
             return std::string();
         }},
        {"csv", true,
         [](Options &o, const std::string &v) {
             int k = 0;
             const std::string why = choose(v, kCsvForms, &k);
             // On a bad name choose leaves k at 0, so the cast still gives a valid CsvForm, and
             // the message ends the parse.
             o.csv = CsvForm(k);
             return why;
         }},
        {"iq", true,
         [](Options &o, const std::string &v) {
             if (v.empty()) return std::string("expected a file name (or - for standard input)");
             o.iqFile = v;
             return std::string();
         }},
        {"iq-format", true,
         [](Options &o, const std::string &v) {
             int k = 0;
             const std::string why = choose(v, kIqFormats, &k);
             // The + 1 steps over Auto, which has no name on the command line: "cf32" has index 1
             // and becomes IqFormat 2, Cf32.
             o.iqFormat = IqFormat(k + 1);
             return why;
         }},
        {"iq-rate", true, [](Options &o, const std::string &v) { return positiveHz(v, &o.iqRate); }},
        flag("help", [](Options &o) { o.help = true; }),
        flag("version", [](Options &o) { o.version = true; }),
    };
    return table;
}

// The option a (possibly shortened) name means; null with a message when
// none or several do.
const Option *find(const std::string &name, std::string *error) {
    const Option *match = nullptr;
    int matches = 0;
    for (const Option &o : optionTable()) {
        // A full name wins at once, even when it begins others: "average" is also a prefix of
        // "averages", and "iq" of "iq-format".
        if (name == o.name) return &o;
        // "sp" fits span alone, while "s" also fits sample-rate and sweeps and is ambiguous. The
        // empty name from "--=x" is a prefix of every entry, so it is ambiguous too.
        if (std::string(o.name).compare(0, name.size(), name) == 0) {
            match = &o;
            ++matches;
        }
    }
    if (matches == 1) return match;
    *error = matches == 0 ? "unknown option '--" + name + "'" : "option '--" + name + "' is ambiguous";
    return nullptr;
}

// Combinations that make no sense: the replay takes its samples and its
// rate from the recording.
std::string conflicts(const Options &o, const std::vector<std::string> &given) {
    // The given list holds full table names, so shortened spellings are caught as well. Asking
    // what was given, not comparing values, also catches an option set to its own default, such as
    // --noise -130.
    auto was = [&](const char *name) {
        for (const std::string &g : given)
            if (g == name) return true;
        return false;
    };
    if (o.iqFile.empty()) {
        for (const char *name : {"iq-format", "iq-rate"})
            if (was(name)) return std::string("--") + name + ": only with --iq FILE";
        return "";
    }
    for (const char *name : {"tone", "noise", "if-tilt", "no-if-correction"})
        if (was(name)) return std::string("--") + name + ": not with --iq (the samples come from the recording)";
    if (was("sample-rate")) return "--sample-rate: not with --iq (the recording's rate is used; --iq-rate sets it)";
    // Relies on Auto having been resolved before the call; otherwise a vector file would be asked
    // for a rate too.
    if (o.iqFormat != IqFormat::Vector && !(o.iqRate > 0))
        return std::string("--iq: interleaved samples (") + formatName(o.iqFormat) + ") need --iq-rate HZ";
    return "";
}

} // namespace

// Options take effect as they are read, so after a false return *o holds those before the bad one.
// A repeated option overwrites its earlier value, except for tones, which accumulate.
bool parseOptions(const std::vector<std::string> &args, Options *o, std::string *error) {
    std::vector<std::string> given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // Parsing goes on after -h, so a bad argument later in the line still fails.
        if (arg == "-h") {
            o->help = true;
            continue;
        }
        // The length test catches "--" on its own, which has no special meaning here, as well as
        // short forms such as "-x".
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            *error = arg == "--" || arg.empty() || arg[0] != '-' ? "unexpected argument '" + arg + "'"
                                                                 : "unknown option '" + arg + "'";
            return false;
        }
        // Only the first '=' splits, so "--iq=a=b" names the file "a=b".
        const size_t eq = arg.find('=');
        const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const Option *option = find(name, error);
        if (option == nullptr) return false;
        // Messages show the full name even when the user shortened it.
        const std::string shown = std::string("--") + option->name;
        std::string value;
        if (option->takesValue) {
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
            } else if (i + 1 < args.size()) {
                // The next argument is taken whatever it looks like, which lets "--noise -130" and
                // "--iq -" work. The increment keeps it from being read as an option itself.
                value = args[++i];
            } else {
                *error = shown + ": needs a value";
                return false;
            }
        } else if (eq != std::string::npos) {
            *error = shown + ": takes no value";
            return false;
        }
        const std::string why = option->apply(*o, value);
        if (!why.empty()) {
            *error = shown + ": " + why;
            return false;
        }
        given.push_back(option->name);
    }
    // Returns before the checks and late defaults, so --help works beside conflicting options. The
    // record is then incomplete: the format may still be Auto and the tone list empty.
    if (o->help || o->version) return true;
    // Must come before conflicts(), which decides by the resolved format whether a rate is needed.
    if (o->iqFormat == IqFormat::Auto && !o->iqFile.empty()) o->iqFormat = formatOfName(o->iqFile);
    *error = conflicts(*o, given);
    if (!error->empty()) return false;
    // Added after the loop so that a --tone replaces the default tone instead of joining it.
    if (o->tones.empty() && o->iqFile.empty()) o->tones.push_back({kDefaultToneOffset, kDefaultToneLevel});
    // Correction is switched on only for a nonzero tilt. With --iq the tilt is still 0 here,
    // because conflicts() refuses --if-tilt.
    if (o->ifTilt != 0.0 && o->ifCorrection) o->settings.ifCorrection = 1;
    return true;
}

namespace {

// The size test comes first because the unsigned subtraction would wrap for a name shorter than
// the ending.
bool endsWith(const std::string &s, const char *tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

} // namespace

// The comparison is case-sensitive, so "a.CU8" counts as a vector file, and so does "-" for
// standard input.
IqFormat formatOfName(const std::string &name) {
    if (endsWith(name, ".cf32") || endsWith(name, ".cfile") || endsWith(name, ".fc32")) return IqFormat::Cf32;
    if (endsWith(name, ".cs16") || endsWith(name, ".sc16")) return IqFormat::Cs16;
    if (endsWith(name, ".cu8")) return IqFormat::Cu8;
    return IqFormat::Vector;
}

const char *formatName(IqFormat format) {
    switch (format) {
    case IqFormat::Cf32: return "cf32";
    case IqFormat::Cs16: return "cs16";
    case IqFormat::Cu8: return "cu8";
    default: return "vector file";
    }
}

// The bound is written out by hand and has to follow the length of kDetectors; a code outside it
// gives "?".
const char *detectorName(int detector) { return detector >= 0 && detector < 5 ? kDetectors[detector] : "?"; }

const char *averageName(int averageType) { return averageType >= 0 && averageType < 3 ? kAverages[averageType] : "?"; }

const char *usageText() {
    // The defaults and limits in this text are typed in, not derived, so a change to Options, the
    // default tone or kMaxTracePoints has to be repeated here.
    return "usage: simhost [OPTION]...\n"
           "A spectrum measurement with the swept-FFT sequencer, on a simulated receiver\n"
           "or a recording. Writes DIR/trace.csv and DIR/trace.svg (and DIR/waterfall.svg\n"
           "for several sweeps) and prints a summary.\n"
           "\n"
           "Measurement (defaults: the sequencer's start-up settings):\n"
           "  --centre HZ           centre frequency for the labels (100M)\n"
           "  --span HZ             frequency span (5M; with --iq: the widest of one step)\n"
           "  --rbw HZ              resolution bandwidth (50k)\n"
           "  --points N            trace points, 10 to 2043 (137)\n"
           "  --detector NAME       peak|sample|negpeak|average|normal (peak)\n"
           "  --average NAME        frame averaging of db|power|voltage values (power)\n"
           "  --sample-rate HZ      receiver sample rate (2.5M)\n"
           "  --frames N            acquisitions per frequency step (1)\n"
           "  --averages N          frames averaged (1)\n"
           "  --paired              two steps per acquisition (blocks A and B)\n"
           "  --centre-single-step  an odd step count, one step on the centre\n"
           "  --no-tone-search      bins only, without the sequencer's tone search\n"
           "\n"
           "Simulated receiver:\n"
           "  --tone OFFSET[:LEVEL] a tone OFFSET Hz from the centre at LEVEL dB (-20);\n"
           "                        repeatable, the tones are summed (one at 1M)\n"
           "  --noise DB            receiver noise in dB per Hz (-130; below -300: none)\n"
           "  --if-tilt DB          an IF response tilted by DB per MHz, in the receiver\n"
           "                        and planted in the sequencer, which corrects it\n"
           "  --no-if-correction    with --if-tilt: leave the tilt uncorrected\n"
           "\n"
           "Replay (plans of one frequency step only):\n"
           "  --iq FILE             samples from FILE (- for standard input) instead\n"
           "  --iq-format F         vector (a vector file of the dsp library: raw or text,\n"
           "                        complex, spacing in seconds), or interleaved I/Q:\n"
           "                        cf32 (float32), cs16 (int16), cu8 (uint8, 127.5 = 0)\n"
           "                        (default: by the ending .cf32 .cs16 .cu8, else vector)\n"
           "  --iq-rate HZ          sample rate of the recording (needed for cf32 cs16 cu8)\n"
           "\n"
           "Output:\n"
           "  --sweeps N            sweeps to run (1); more than one adds DIR/waterfall.svg\n"
           "  --out DIR             folder for the files (out)\n"
           "  --csv FORM            trace: frequency_hz,level_db rows of the last sweep;\n"
           "                        rtl_power: a line per sweep for heat-map tools (trace)\n"
           "  -h, --help            this text\n"
           "  --version             versions of simhost and the libraries\n"
           "\n"
           "Frequencies take k, M and G (2.5M); levels are dB relative to a tone of\n"
           "amplitude 1 (full scale of a recording). Options may be shortened while\n"
           "unambiguous; --name=VALUE works too. Exit status: 0 done, 1 failure,\n"
           "2 bad usage.\n";
}

} // namespace simhost
