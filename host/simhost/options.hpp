// simhost's command line: GNU-style long options (--name VALUE or
// --name=VALUE, unambiguous prefixes accepted) into one Options record.
#pragma once

#include "host_loop.h"

#include <string>
#include <vector>

namespace simhost {

enum class CsvForm { Trace, RtlPower };
enum class IqFormat { Auto, Vector, Cf32, Cs16, Cu8 };

struct Options {
    // Measurement settings; the defaults are the sequencer's start-up values.
    HostSettings settings = hostStartupSettings();
    double centre = 100e6; // Hz, for the labels of the outputs only
    bool spanGiven = false;

    // The simulated receiver.
    std::vector<HostTone> tones;  // offsets from the centre; one default tone when none is given
    double noiseDensity = -130.0; // dB per Hz
    double ifTilt = 0.0;          // dB per MHz of IF offset
    bool ifCorrection = true;     // with --if-tilt: correct it
    bool toneSearch = true;

    // Replay instead of the simulation.
    std::string iqFile;
    IqFormat iqFormat = IqFormat::Auto;
    double iqRate = 0.0; // Hz; 0: from the recording

    int sweeps = 1;
    std::string outDir = "out";
    CsvForm csv = CsvForm::Trace;

    bool help = false;
    bool version = false;
};

// The default tone of the simulation: offset and level.
constexpr double kDefaultToneOffset = 1e6;
constexpr double kDefaultToneLevel = -20.0;

// Parses the arguments after the program name. On a bad option or value,
// false with a one-line message (without the program name) in *error.
bool parseOptions(const std::vector<std::string> &args, Options *options, std::string *error);

// The text of --help.
const char *usageText();

// The format a name's ending suggests (.cf32 .cfile .fc32, .cs16 .sc16,
// .cu8), else Vector; and a format's name.
IqFormat formatOfName(const std::string &name);
const char *formatName(IqFormat format);

// Name of a detector or average type code, as the options spell them.
const char *detectorName(int detector);
const char *averageName(int averageType);

} // namespace simhost
