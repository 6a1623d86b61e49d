// The settings record: defaults, start-up values, chained setters.
#include "engine/settings.hpp"

#include <gtest/gtest.h>

using tarvik::SequencerSettings;

namespace {

// Compares a newly constructed record with one that has had its start-up values stored, then
// checks that the setters can be chained and keep whatever they are given. The two sets of values
// are separate: construction alone does not give the start-up state, which needs its own call.
TEST(SequencerSettings, DefaultsAndStartupValues) {
    struct Row {
        const char *field;
        double byDefault, atStartup;
        // Lambdas without captures convert to this pointer type, so integer and floating fields
        // share one table as doubles.
        double (*get)(const SequencerSettings &);
    };
    const Row rows[] = {
        {"span", 50000000.0, 5000000.0, [](const SequencerSettings &s) { return s.span; }},
        {"rbw", 1000000.0, 50000.0, [](const SequencerSettings &s) { return s.rbw; }},
        {"tracePoints", 601, 137, [](const SequencerSettings &s) { return double(s.tracePoints); }},
        {"sampleRate", 0.0, 2500000.0, [](const SequencerSettings &s) { return s.sampleRate; }},
        {"usablePercent", 40.8, 40.8, [](const SequencerSettings &s) { return s.usablePercent; }},
        {"ifCorrection", 0, 0, [](const SequencerSettings &s) { return double(s.ifCorrection); }},
        {"centreSingleStep", 0, 0, [](const SequencerSettings &s) { return double(s.centreSingleStep); }},
        {"framesAveraged", 1, 1, [](const SequencerSettings &s) { return double(s.framesAveraged); }},
        {"framesPerStep", 1, 1, [](const SequencerSettings &s) { return double(s.framesPerStep); }},
        {"pairedSteps", 0, 0, [](const SequencerSettings &s) { return double(s.pairedSteps); }},
        {"detector", 4, 0, [](const SequencerSettings &s) { return double(s.detector); }},
        {"averageType", 0, 1, [](const SequencerSettings &s) { return double(s.averageType); }},
        {"windowKind", 12, 12, [](const SequencerSettings &s) { return double(s.windowKind); }},
    };
    SequencerSettings fresh, started;
    started.storeStartupValues();
    // Both records are checked in each row, so a field that should be the same in both, such as
    // usablePercent at 40.8, is also caught if the start-up call alters it.
    for (const Row &r : rows) {
        EXPECT_EQ(r.get(fresh), r.byDefault) << r.field;
        EXPECT_EQ(r.get(started), r.atStartup) << r.field;
    }
}

TEST(SequencerSettings, SettersChainAndStoreUnchecked) {
    SequencerSettings s;
    // Each setter returns the record itself; a copy returned instead would leave s unchanged after
    // the first call. The negative percentage shows that range checks are left to the code that
    // uses the values.
    s.setSampleRate(0.0).setUsablePercent(-3.0).setTracePoints(2).setDetector(9).setPairedSteps(1);
    EXPECT_EQ(s.sampleRate, 0.0);
    EXPECT_EQ(s.usablePercent, -3.0);
    EXPECT_EQ(s.tracePoints, 2);
    EXPECT_EQ(s.detector, 9);
    EXPECT_EQ(s.pairedSteps, 1);
    SequencerSettings copy = s;
    EXPECT_EQ(copy.usablePercent, -3.0);
}

} // namespace
