// Replay: a recording of a known tone, written here in every format simhost
// reads, shows the tone at its frequency and level; recordings that end,
// plans of several steps and files that are no I/Q recording are refused
// with a message.
#include "libdsp.h"
#include "simhost_testing.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

using simtest::measure;
using simtest::Result;
using simtest::Trace;

constexpr double kRate = 1e6;
constexpr double kToneOffset = 150e3;
constexpr double kAmplitude = 0.5; // -6.02 dB
constexpr double kTwoPi = 6.283185307179586476925;

// The recording's samples: the tone at its offset from the centre.
std::vector<double> toneSamples(int n) {
    std::vector<double> iq(2 * size_t(n));
    for (int k = 0; k < n; ++k) {
        const double phase = kTwoPi * kToneOffset * k / kRate + 0.3;
        iq[2 * size_t(k)] = kAmplitude * std::cos(phase);
        iq[2 * size_t(k) + 1] = kAmplitude * std::sin(phase);
    }
    return iq;
}

void littleEndian(std::string &out, uint32_t v, int bytes) {
    for (int b = 0; b < bytes; ++b) out += char((v >> (8 * b)) & 0xFF);
}

// Writes the samples in the format; returns the file's name.
std::string writeRecording(const std::filesystem::path &dir, const std::string &format, int n) {
    const std::vector<double> iq = toneSamples(n);
    const std::filesystem::path name = dir / ("tone." + format);
    if (format == "vec" || format == "txt") {
        dsptest::Vec v;
        v->points = n;
        v->complex = 1;
        EXPECT_EQ(dsp_alloc(v), 0);
        std::memcpy(v->data, iq.data(), iq.size() * sizeof(double));
        v->delta = 1 / kRate;
        std::FILE *f = std::fopen(name.c_str(), "wb");
        EXPECT_EQ(format == "vec" ? dspf_fwrite(v, f) : dspf_fwrite_ascii(v, f), 0);
        std::fclose(f);
        return name.string();
    }
    std::string bytes;
    for (double x : iq) {
        if (format == "cf32") {
            const float value = float(x);
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            littleEndian(bytes, bits, 4);
        } else if (format == "cs16") {
            littleEndian(bytes, uint32_t(uint16_t(int16_t(std::lround(x * 32768)))), 2);
        } else {
            bytes += char(uint8_t(std::lround(x * 127.5 + 127.5)));
        }
    }
    std::ofstream(name, std::ios::binary) << bytes;
    return name.string();
}

TEST(Replay, RecordedToneShowsAtItsFrequencyAndLevel) {
    struct Case {
        const char *format;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {"cs16", {"--iq-rate", "1M"}},
        {"cf32", {"--iq-rate", "1M"}},
        {"cu8", {"--iq-rate", "1M", "--sweeps", "2"}},
        {"vec", {}}, // the rate from the vector's spacing
        {"txt", {"--iq-format", "vector", "--iq-rate", "1M"}},
        // A normal detector with a fine RBW puts the single step half a
        // point off the centre: the recording is shifted to match.
        {"cs16", {"--iq-rate", "1M", "--detector", "normal", "--rbw", "1k", "--points", "101"}},
    };
    const double level = 20 * std::log10(kAmplitude);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format + std::string(" ") + (c.extra.size() > 2 ? c.extra[2] : ""));
        const std::filesystem::path dir = simtest::workDir("replay-files");
        std::vector<std::string> args = {"--iq", writeRecording(dir, c.format, 8192), "--centre", "100M"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const bool normal = std::find(args.begin(), args.end(), "normal") != args.end();
        Result r;
        const Trace t = measure("replay", args, &r);
        ASSERT_FALSE(t.level.empty());
        // (The normal detector may show a peak one point late: an odd
        // point where the trace rises and falls shows the minimum and
        // hands the maximum on.)
        const size_t j = t.highest(), nearest = t.nearest(100e6 + kToneOffset);
        EXPECT_LE(std::abs(long(j) - long(nearest)), normal ? 1 : 0) << "at " << t.frequency[j];
        EXPECT_NEAR(t.level[j], level, 0.2);
        // The widest span of one step (40.8 % of the rate over the points),
        // to three significant digits.
        const double widest = 0.408 * kRate * double(t.level.size() - 1) / double(t.level.size());
        const double span = t.frequency.back() - t.frequency.front();
        EXPECT_LE(span, widest);
        EXPECT_GT(span, 0.99 * widest);
        EXPECT_NEAR(span, std::round(span / 1000) * 1000, 1e-3);
        EXPECT_NE(r.out.find("replay of"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("1 step of"), std::string::npos) << r.out;
    }
}

TEST(Replay, RecordingsThatCannotBeReplayed) {
    const std::filesystem::path dir = simtest::workDir("replay-bad");
    const std::string shortFile = writeRecording(dir, "cs16", 100);
    {
        // 100 samples, 36 per block: two sweeps, then the recording ends.
        Result r;
        measure("replay-short", {"--iq", shortFile, "--iq-rate", "1M", "--sweeps", "5"}, &r);
        EXPECT_NE(r.err.find("ended after 2 sweeps"), std::string::npos) << r.err;
        EXPECT_NE(r.out.find("2 sweeps"), std::string::npos) << r.out;
    }
    {
        const Result r =
            simtest::runSimhost({"--iq", shortFile, "--iq-rate", "1M", "--rbw", "10k", "--out", (dir / "o").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("too short"), std::string::npos) << r.err;
    }
    {
        const Result r =
            simtest::runSimhost({"--iq", shortFile, "--iq-rate", "1M", "--span", "1M", "--out", (dir / "o").string()});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("--iq"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("steps"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    {
        const std::filesystem::path real = dir / "real.txt";
        std::ofstream(real) << "#DSP delta = 1e-6\n1 2 3 4\n";
        const Result r = simtest::runSimhost({"--iq", real.string(), "--out", (dir / "o").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("is real"), std::string::npos) << r.err;
    }
}

} // namespace
