// Measurements on the simulated receiver: the trace rows against the plan,
// rtl_power lines, tone levels wherever a tone falls, two tones 30 dB
// apart, the IF tilt and its correction, adjusted settings reported.
#include "simhost_testing.hpp"

#include <ctime>

namespace {

using simtest::measure;
using simtest::Result;
using simtest::Trace;

// Start-up plan: 6 steps of 859765.625 Hz centred on the span (the step
// boundaries at whole multiples of the step width from the centre).
constexpr double kStepWidth = 859765.625;
constexpr double kSpacing = 5e6 / 136; // trace points

TEST(Measurement, RowsAreThePlansPointsAtCentrePlusOffset) {
    struct Plan {
        double centre, span;
        int points;
    };
    const Plan plans[] = {{433.92e6, 2e6, 101}, {0.0, 5e6, 137}, {2.4e9, 1e6, 10}};
    for (const Plan &p : plans) {
        SCOPED_TRACE(p.points);
        Result r;
        const Trace t = measure("rows",
                                {"--centre", std::to_string(p.centre), "--span", std::to_string(p.span), "--points",
                                 std::to_string(p.points), "--tone", "100k:-30"},
                                &r);
        EXPECT_EQ(t.header, "frequency_hz,level_db");
        ASSERT_EQ(int(t.frequency.size()), p.points);
        for (int j = 0; j < p.points; ++j) {
            const double f = p.centre - p.span / 2 + j * p.span / (p.points - 1);
            EXPECT_NEAR(t.frequency[size_t(j)], f, 1e-3);
            EXPECT_TRUE(std::isfinite(t.level[size_t(j)]));
        }
        // The tone at its place and level, named in the summary's peak line.
        const size_t j = t.highest();
        EXPECT_EQ(j, t.nearest(p.centre + 100e3));
        EXPECT_NEAR(t.level[j], -30.0, 0.2);
        EXPECT_NE(r.out.find("peak "), std::string::npos);
        EXPECT_NE(r.out.find("-30.0"), std::string::npos) << r.out;
    }
}

// A tone at fractions of a bin and of a point spacing, on and beside the
// step boundaries: the highest row is the point nearest to it, at the
// tone's level within 0.2 dB.
TEST(Measurement, ToneKeepsItsLevelAcrossBinsAndSteps) {
    std::vector<double> offsets;
    for (int k = -2; k <= 2; ++k)
        for (double d : {0.0, 0.31 * kSpacing, -0.47 * kSpacing}) offsets.push_back(k * kStepWidth + d);
    for (double f : {-2.31e6, -1.1e6, 0.55e6, 1.7e6, 2.4e6}) offsets.push_back(f);
    if (simtest::kEmulated) offsets.resize(8);
    const double level = -37.5;
    for (double f : offsets) {
        SCOPED_TRACE(f);
        char tone[64];
        std::snprintf(tone, sizeof tone, "%.3f:%g", f, level);
        const Trace t = measure("sweep", {"--centre", "0", "--tone", tone});
        ASSERT_EQ(t.level.size(), 137u);
        const size_t j = t.nearest(f);
        EXPECT_NEAR(t.level[j], level, 0.2) << "point " << j << " at " << t.frequency[j];
        EXPECT_EQ(t.highest(), j);
    }
}

TEST(Measurement, TwoTonesThirtyDbApartShowThirtyDbApart) {
    const Trace t = measure("two", {"--centre", "0", "--tone", "-612.5k:-12", "--tone", "905k:-42"});
    const size_t strong = t.nearest(-612.5e3), weak = t.nearest(905e3);
    EXPECT_NEAR(t.level[strong] - t.level[weak], 30.0, 0.2);
    // The weaker one is a peak of its own, well above the noise around it.
    EXPECT_GT(t.level[weak], t.level[weak - 3] + 20);
    EXPECT_GT(t.level[weak], t.level[weak + 3] + 20);
}

// The receiver tilts by 3 dB per MHz of IF offset; a tone 0.35 MHz above
// the centre of the fourth step reads 1.05 dB high uncorrected and at its
// level with the planted response.
TEST(Measurement, IfTiltIsCorrected) {
    const double f = 0.5 * kStepWidth + 0.35e6;
    char tone[64];
    std::snprintf(tone, sizeof tone, "%.3f:-25", f);
    const Trace raw = measure("tilt", {"--centre", "0", "--tone", tone, "--if-tilt", "3", "--no-if-correction"});
    EXPECT_NEAR(raw.level[raw.nearest(f)], -25 + 3 * 0.35, 0.2);
    Result r;
    const Trace fixed = measure("tilt", {"--centre", "0", "--tone", tone, "--if-tilt", "3"}, &r);
    EXPECT_NEAR(fixed.level[fixed.nearest(f)], -25, 0.2);
    EXPECT_TRUE(r.err.empty()) << r.err; // nothing adjusted, no correction missing
}

// rtl_power lines: one per sweep, the fields heat-map tools read, the
// levels of the sweep to two decimals (the first line is the sweep a
// one-sweep run with the same receiver makes).
TEST(Measurement, RtlPowerLinesOnePerSweep) {
    const std::vector<std::string> args = {"--centre", "100M", "--span", "2M", "--points", "51", "--tone", "300k:-20"};
    const Trace first = measure("rtl-one", args);
    const std::filesystem::path dir = simtest::workDir("rtl");
    std::vector<std::string> three = args;
    for (const char *a : {"--csv", "rtl_power", "--sweeps", "3", "--out"}) three.push_back(a);
    three.push_back(dir.string());
    const Result r = simtest::runSimhost(three);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("3 of 3 sweeps done"), std::string::npos) << r.err;
    const std::string text = simtest::readFile(dir / "trace.csv");
    std::istringstream lines(text);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        SCOPED_TRACE(line);
        ++count;
        std::vector<std::string> fields;
        size_t at = 0;
        for (size_t comma; (comma = line.find(", ", at)) != std::string::npos; at = comma + 2)
            fields.push_back(line.substr(at, comma - at));
        fields.push_back(line.substr(at));
        ASSERT_EQ(fields.size(), 6u + 51u);
        std::tm date{};
        EXPECT_NE(strptime(fields[0].c_str(), "%Y-%m-%d", &date), nullptr);
        EXPECT_NE(strptime(fields[1].c_str(), "%H:%M:%S", &date), nullptr);
        const double step = 2e6 / 50;
        EXPECT_EQ(std::stod(fields[2]), 99e6);
        EXPECT_EQ(std::stod(fields[3]), 99e6 + 51 * step); // the end of the last point's bin
        EXPECT_EQ(std::stod(fields[4]), step);
        EXPECT_GT(std::stol(fields[5]), 0);
        if (count == 1) {
            for (size_t j = 0; j < 51; ++j) EXPECT_NEAR(std::stod(fields[6 + j]), first.level[j], 0.0051) << j;
        }
    }
    EXPECT_EQ(count, 3);
}

// Settings the plan cannot meet: what was asked and what is measured on
// standard error, the RBW in force in the summary.
TEST(Measurement, AdjustedSettingsAreReported) {
    Result r;
    measure("adjusted", {"--rbw", "2M"}, &r);
    EXPECT_NE(r.err.find("adjusted"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("asked: span 5 MHz, RBW 2 MHz"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("it measures with RBW 1 MHz"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("RBW 1 MHz (asked 2 MHz)"), std::string::npos) << r.out;
    Result plain;
    measure("adjusted", {}, &plain);
    EXPECT_TRUE(plain.err.empty()) << plain.err;
}

TEST(Measurement, SummaryShowsPlanPeakAndTiming) {
    Result r;
    measure("summary", {}, &r);
    for (const char *text :
         {"record length 91 samples", "FFT length 128", "6 steps of 859.766 kHz", "peak      100.993 MHz at -20.0",
          "1 sweep in ", "real-time factor", "trace.csv", "trace.svg"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text << " in\n" << r.out;
}

} // namespace
