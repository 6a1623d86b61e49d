// The command line: defaults, every option's value, the errors (one line
// naming the option, exit status 2), --help and --version.
#include "options.hpp"
#include "simhost_testing.hpp"

#include <functional>

namespace {

using simhost::Options;

// Parses arguments that are expected to be good. It returns a value, so it can't use the ASSERT
// macros: a parse error is recorded with its message and the caller goes on with whatever fields
// were set by then.
Options parsed(const std::vector<std::string> &args) {
    Options o;
    std::string error;
    EXPECT_TRUE(simhost::parseOptions(args, &o, &error)) << error;
    return o;
}

// The measurement settings are compared with hostStartupSettings() and the tone with its
// constants, so those defaults may change without touching this test. Frames, averages, IF
// correction, sweeps, folder and CSV form are pinned as literals and must be edited here if they
// change.
TEST(Options, DefaultsAreTheStartUpSettingsWithOneTone) {
    const Options o = parsed({});
    const HostSettings s = hostStartupSettings();
    EXPECT_EQ(o.settings.span, s.span);
    EXPECT_EQ(o.settings.rbw, s.rbw);
    EXPECT_EQ(o.settings.tracePoints, s.tracePoints);
    EXPECT_EQ(o.settings.detector, s.detector);
    EXPECT_EQ(o.settings.averageType, s.averageType);
    EXPECT_EQ(o.settings.sampleRate, s.sampleRate);
    EXPECT_EQ(o.settings.framesPerStep, 1);
    EXPECT_EQ(o.settings.framesAveraged, 1);
    EXPECT_EQ(o.settings.ifCorrection, 0);
    // Stops the test unless there is exactly one tone, since the next lines index element 0.
    ASSERT_EQ(o.tones.size(), 1u);
    EXPECT_EQ(o.tones[0].frequency, simhost::kDefaultToneOffset);
    EXPECT_EQ(o.tones[0].level, simhost::kDefaultToneLevel);
    EXPECT_EQ(o.sweeps, 1);
    EXPECT_EQ(o.outDir, "out");
    EXPECT_TRUE(o.csv == simhost::CsvForm::Trace);
    EXPECT_TRUE(o.toneSearch);
}

TEST(Options, EveryOptionSetsItsField) {
    // One command line and a predicate on the parsed result. A predicate lets a row check fields
    // of different types, or several at once where one option affects another.
    struct Case {
        std::vector<std::string> args;
        std::function<bool(const Options &)> holds;
    };
    // Each row is parsed alone into fresh options, so no row depends on the ones before it.
    // Between them they cover a value as the next argument or after '=', unit suffixes (k, M,
    // MHz), and names cut to a unique prefix, such as --vers.
    const Case cases[] = {
        {{"--centre", "433.92M"}, [](const Options &o) { return o.centre == 433.92e6; }},
        {{"--span=2.5MHz"}, [](const Options &o) { return o.settings.span == 2.5e6 && o.spanGiven; }},
        {{"--rbw", "10k"}, [](const Options &o) { return o.settings.rbw == 1e4; }},
        {{"--rb=3e3"}, [](const Options &o) { return o.settings.rbw == 3e3; }}, // a unique prefix
        {{"--points", "401"}, [](const Options &o) { return o.settings.tracePoints == 401; }},
        {{"--detector", "negpeak"}, [](const Options &o) { return o.settings.detector == 2; }},
        {{"--detector", "normal"}, [](const Options &o) { return o.settings.detector == 4; }},
        {{"--average", "db"}, [](const Options &o) { return o.settings.averageType == 0; }},
        {{"--average", "voltage"}, [](const Options &o) { return o.settings.averageType == 2; }},
        {{"--sample-rate", "10M"}, [](const Options &o) { return o.settings.sampleRate == 1e7; }},
        {{"--frames", "4", "--averages", "3"},
         [](const Options &o) { return o.settings.framesPerStep == 4 && o.settings.framesAveraged == 3; }},
        {{"--paired", "--centre-single-step"},
         [](const Options &o) { return o.settings.pairedSteps == 1 && o.settings.centreSingleStep == 1; }},
        {{"--tone", "-1.5M:-30", "--tone", "250k"},
         [](const Options &o) {
             // Two tones and not three: tones given on the command line replace the default one.
             // The level after the colon may be left out, so "250k" means 250e3 Hz at the default
             // level. "-1.5M:-30" also shows that a value starting with a minus sign is not taken
             // for an option.
             return o.tones.size() == 2 && o.tones[0].frequency == -1.5e6 && o.tones[0].level == -30 &&
                    o.tones[1].frequency == 250e3 && o.tones[1].level == simhost::kDefaultToneLevel;
         }},
        {{"--noise", "-150.5"}, [](const Options &o) { return o.noiseDensity == -150.5; }},
        {{"--if-tilt", "3"}, [](const Options &o) { return o.ifTilt == 3 && o.settings.ifCorrection == 1; }},
        {{"--if-tilt", "3", "--no-if-correction"}, [](const Options &o) { return o.settings.ifCorrection == 0; }},
        {{"--no-tone-search"}, [](const Options &o) { return !o.toneSearch; }},
        {{"--sweeps", "12", "--out", "x/y"}, [](const Options &o) { return o.sweeps == 12 && o.outDir == "x/y"; }},
        {{"--csv", "rtl_power"}, [](const Options &o) { return o.csv == simhost::CsvForm::RtlPower; }},
        {{"--iq", "a.cu8", "--iq-rate", "2.048M"},
         [](const Options &o) {
             // No format is given here, so Cu8 has to come from the file name's ending. A
             // recording also removes the default tone, which is why the tone list must be empty.
             return o.iqFile == "a.cu8" && o.iqFormat == simhost::IqFormat::Cu8 && o.iqRate == 2.048e6 &&
                    o.tones.empty();
         }},
        {{"--iq", "rec.vec"}, [](const Options &o) { return o.iqFormat == simhost::IqFormat::Vector; }},
        {{"--iq", "rec.bin", "--iq-format", "cf32", "--iq-rate", "1M"},
         [](const Options &o) { return o.iqFormat == simhost::IqFormat::Cf32; }},
        {{"-h"}, [](const Options &o) { return o.help; }},
        {{"--vers"}, [](const Options &o) { return o.version; }},
    };
    // The joined arguments label any failure, including a parse error recorded inside parsed(), so
    // the row can be told from the log.
    for (const Case &c : cases) {
        std::string joined;
        for (const auto &a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        EXPECT_TRUE(c.holds(parsed(c.args)));
    }
}

// Each bad command line: the message names the option (or the argument)
// and is one line; run() prints it with the program name and exits 2.
TEST(Options, BadValuesAreOneLineNamingTheOption) {
    // `named` is the text that must occur both in the parser's message and in what the program
    // prints.
    struct Case {
        std::vector<std::string> args;
        const char *named;
    };
    // The rows fall into groups: values that are not finite numbers (1e999 is beyond the range of
    // a double), values out of range or not whole, unknown words, a missing or unwanted value, and
    // unknown or ambiguous names. The last four are options that conflict or lack a partner:
    // --iq-rate without --iq, a .cs16 recording without its rate, and --tone or --sample-rate
    // together with a recording.
    const Case cases[] = {
        {{"--rbw", "abc"}, "--rbw"},
        {{"--rbw", "0"}, "--rbw"},
        {{"--span", "-5M"}, "--span"},
        {{"--span", "5X"}, "--span"},
        {{"--sample-rate", "nan"}, "--sample-rate"},
        {{"--centre", "1e999"}, "--centre"},
        {{"--points", "9"}, "--points"},
        {{"--points", "2044"}, "--points"},
        {{"--points", "100.5"}, "--points"},
        {{"--frames", "0"}, "--frames"},
        {{"--averages", "-1"}, "--averages"},
        {{"--sweeps", "x"}, "--sweeps"},
        {{"--detector", "max"}, "--detector"},
        {{"--average", "rms"}, "--average"},
        {{"--tone", "1M:loud"}, "--tone"},
        {{"--tone", ":3"}, "--tone"},
        {{"--noise", ""}, "--noise"},
        {{"--csv", "json"}, "--csv"},
        {{"--iq-format", "wav", "--iq", "x"}, "--iq-format"},
        {{"--span"}, "--span"},
        {{"--paired=yes"}, "--paired"},
        {{"--bogus"}, "--bogus"},
        {{"--s", "1"}, "--s"}, // span or sample-rate or sweeps
        {{"extra"}, "extra"},
        {{"-x"}, "-x"},
        {{"--iq-rate", "1M"}, "--iq-rate"},
        {{"--iq", "r.cs16"}, "--iq-rate"},
        {{"--iq", "r.vec", "--tone", "1M"}, "--tone"},
        {{"--iq", "r.vec", "--sample-rate", "1M"}, "--sample-rate"},
    };
    // Every row goes through the parser directly and then through the whole program, so the
    // message and the way it is reported are both checked.
    for (const Case &c : cases) {
        std::string joined;
        for (const auto &a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        Options o;
        std::string error;
        EXPECT_FALSE(simhost::parseOptions(c.args, &o, &error));
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        const simtest::Result r = simtest::runSimhost(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty());
        // rfind with position 0 can match only at the start, which makes this a test for the
        // prefix.
        EXPECT_EQ(r.err.rfind("simhost: ", 0), 0u) << r.err;
        // The first newline must be the last character, so the message is one complete line. For
        // empty output both sides would be npos and compare equal; the prefix check above is what
        // rules that case out.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    }
}

// Asking for help or the version is a success: status 0, with the text on standard output and, for
// help, nothing on standard error. An option added to the program needs its name added to this
// list to be covered.
TEST(Options, HelpAndVersion) {
    const simtest::Result help = simtest::runSimhost({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.err.empty());
    for (const char *name : {"--centre",
                             "--span",
                             "--rbw",
                             "--points",
                             "--detector",
                             "--average",
                             "--sample-rate",
                             "--frames",
                             "--averages",
                             "--paired",
                             "--centre-single-step",
                             "--tone",
                             "--noise",
                             "--if-tilt",
                             "--sweeps",
                             "--out",
                             "--csv",
                             "--iq",
                             "--iq-format",
                             "--iq-rate",
                             "--version"})
        EXPECT_NE(help.out.find(name), std::string::npos) << name;
    const simtest::Result version = simtest::runSimhost({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("simhost ", 0), 0u) << version.out;
    // The library version is a literal here and in the install consumer's exit status, so both
    // have to change when it does.
    EXPECT_NE(version.out.find("libdsp 205"), std::string::npos) << version.out;
}

} // namespace
