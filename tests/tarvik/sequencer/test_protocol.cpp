// The request-and-acknowledge protocol through the exports: the sweep
// cycle, acknowledgements, sequence numbers, stops in every step, settings
// while busy, deposits, the todo outputs and the trace hand-over.
#include "sequencer_rig.hpp"

#include "engine/window_figures.hpp"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

using seqtest::acknowledge;
using seqtest::answerSweep;
using seqtest::nextRequest;
using seqtest::Request;
using seqtest::SequencerFixture;
using seqtest::update;

namespace {

HostSettings startup() { return hostStartupSettings(); }

class Protocol : public SequencerFixture {};

// The start-up plan: six 91-sample steps. The sweep starts with 1, tunes
// each step once in order, acquires each once, and the acknowledgement of
// the last request (6) completes it.
TEST_F(Protocol, StartupSweepFollowsTheCycle) {
    int steps = 0;
    EXPECT_EQ(diagCheckConfig(&steps), 6);
    EXPECT_EQ(steps, 6);
    std::vector<float> trace(137, 1.0f);
    int lastSequence = 0;
    std::vector<int> statuses;
    seqtest::ZeroBlocks blocks;
    std::vector<double> tunes;
    bool complete = false;
    while (!complete && statuses.size() < 200) {
        const Request r = nextRequest();
        ASSERT_EQ(r.result, 2);
        EXPECT_EQ(r.sequence, lastSequence + 1);
        lastSequence = r.sequence;
        statuses.push_back(r.status);
        if (r.status == 2) {
            EXPECT_EQ(r.flag, 0);
            tunes.push_back(r.value1);
        }
        if (r.status == 3) {
            EXPECT_EQ(r.value1, 2500000.0);
            EXPECT_EQ(r.count, domain().directive().recordLength());
            EXPECT_EQ(r.flag, 1);
            EXPECT_NE(blocks.deposit(r, false), 0);
        }
        if (r.status == 6) getNewTraceData(trace.data());
        const int answer = acknowledge(r);
        complete = answer == 3;
        if (!complete) {
            EXPECT_EQ(answer, 0);
        }
    }
    ASSERT_TRUE(complete);
    EXPECT_EQ(statuses.front(), 1);
    EXPECT_EQ(statuses.back(), 6);
    ASSERT_EQ(tunes.size(), 6u);
    for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(tunes[k], -2149414.0625 + k * 859765.625);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 3), 6);
    // Every tune is followed by its acquisition.
    for (size_t i = 0; i + 1 < statuses.size(); ++i)
        if (statuses[i] == 2) {
            EXPECT_EQ(statuses[i + 1], 3);
        }
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 4), 0);
    for (float v : trace) EXPECT_NE(v, 1.0f); // every point written
    EXPECT_EQ(getNewTraceData(trace.data()), 0);
    EXPECT_EQ(domain().currentStep(), 5);
    // The next sweep starts at once.
    EXPECT_EQ(nextRequest().status, 1);
}

TEST_F(Protocol, WrongAcknowledgementsChangeNothing) {
    char changed = 1;
    EXPECT_EQ(clickSeqMo(5, &changed), 1); // nothing pending
    EXPECT_EQ(clickSeqMo(0, &changed), 1);
    const Request r = nextRequest();
    ASSERT_EQ(r.status, 1);
    for (int wrong : {-1, r.sequence + 1, r.sequence - 1, INT_MAX, INT_MIN}) {
        EXPECT_EQ(clickSeqMo(wrong, &changed), 1) << wrong;
        int sequence = 0;
        EXPECT_EQ(todoSeqMo(&sequence, nullptr, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(sequence, r.sequence);
    }
    EXPECT_EQ(acknowledge(r), 0);
    EXPECT_EQ(acknowledge(r), 1); // already acknowledged
    EXPECT_EQ(nextRequest().status, 2);
}

TEST_F(Protocol, SequenceNumbersWrapToOne) {
    domain().setSequenceNumberForTests(INT_MAX - 1);
    Request r = nextRequest();
    EXPECT_EQ(r.sequence, INT_MAX);
    EXPECT_EQ(acknowledge(r), 0);
    r = nextRequest();
    EXPECT_EQ(r.sequence, 1);
    EXPECT_EQ(acknowledge(r), 0);
    // A stop consumes a number too.
    domain().setSequenceNumberForTests(INT_MAX);
    stopSeqMo();
    EXPECT_EQ(domain().sequenceNumber(), 1);
    EXPECT_EQ(nextRequest().sequence, 2);
}

// stopSeqMo while each kind of request is pending (and at the k-th one of
// its kind): the old acknowledgement is refused, a late deposit is refused,
// the next click starts a new sweep, and that sweep completes in full.
TEST_F(Protocol, StopInEveryStepStartsAFreshSweep) {
    std::vector<float> trace(137);
    for (int kind : {1, 2, 3, 5, 6}) {
        for (int occurrence : {1, 3}) {
            SCOPED_TRACE(testing::Message() << "status " << kind << " #" << occurrence);
            stopSeqMo();
            seqtest::ZeroBlocks blocks;
            int seen = 0;
            Request r;
            for (int i = 0; i < 200; ++i) {
                r = nextRequest();
                ASSERT_EQ(r.result, 2);
                if (r.status == kind && ++seen == occurrence) break;
                if (r.status == 3) blocks.deposit(r, false);
                acknowledge(r); // may complete a sweep: the count goes on in the next

            }
            ASSERT_EQ(r.status, kind);
            const int step = domain().currentStep();
            EXPECT_EQ(stopSeqMo(), 0);
            EXPECT_EQ(domain().status(), 0);
            EXPECT_EQ(domain().currentStep(), 0);
            if (domain().readyChunk() != nullptr && (step == 3 || step == 4)) {
                EXPECT_GE(domain().tracePhase(), 2);
            }
            EXPECT_EQ(acknowledge(r), 1);
            if (kind == 3) {
                EXPECT_EQ(blocks.deposit(r, false), 0);
            }
            EXPECT_EQ(nextRequest().status, 1);
            stopSeqMo();
            const seqtest::SweepLog log = answerSweep(trace.data());
            EXPECT_TRUE(log.complete);
            EXPECT_EQ(log.acquisitions, 6);
            EXPECT_EQ(log.points, 137);
        }
    }
    // Between requests too (machine in steps 2 .. 5, nothing pending).
    for (int acks = 1; acks < 12; ++acks) {
        stopSeqMo();
        for (int i = 0; i < acks; ++i) {
            const Request r = nextRequest();
            if (r.status == 3) seqtest::ZeroBlocks().deposit(r, false);
            acknowledge(r);
        }
        stopSeqMo();
        EXPECT_EQ(nextRequest().status, 1) << acks;
    }
}

TEST_F(Protocol, SettingsAreRefusedWhileBusy) {
    HostSettings wide = startup();
    wide.span = 20e6;
    const Request r = nextRequest();
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(update(wide), 1); // a request is pending
    EXPECT_EQ(tarvik::liveSettings()->span, 20e6);
    EXPECT_EQ(domain().directive().span(), 5e6);
    acknowledge(r);
    EXPECT_EQ(update(wide), 1); // a sweep is under way
    std::vector<float> trace(137);
    stopSeqMo();
    EXPECT_TRUE(answerSweep(trace.data()).complete);
    EXPECT_EQ(update(wide), 1); // a completed sweep, not stopped
    EXPECT_EQ(domain().directive().span(), 5e6);
    stopSeqMo();
    EXPECT_EQ(update(wide), 0);
    EXPECT_EQ(domain().directive().span(), 20e6);
    EXPECT_EQ(update(startup()), 0); // again, before any sweep
}

TEST_F(Protocol, UsablePercentOutsideTheOpenRangeBecomesTheDefault) {
    HostSettings s = startup();
    for (double p : {0.0, 100.0, -5.0, double(NAN), double(INFINITY), 99.9, 12.5}) {
        s.usablePercent = p;
        EXPECT_EQ(update(s), 0);
        const double expected = p > 0 && p < 100 ? p : 40.8;
        EXPECT_EQ(tarvik::liveSettings()->usablePercent, expected) << p;
    }
}

// One step: 1, 2, 3, 5, then no second tune; the last request is 6 and its
// acknowledgement completes the trace.
TEST_F(Protocol, SingleStepPlan) {
    HostSettings s = startup();
    s.span = 500e3;
    ASSERT_EQ(update(s), 0);
    ASSERT_EQ(diagCheckConfig(nullptr), 1);
    std::vector<float> trace(137);
    const seqtest::SweepLog log = answerSweep(trace.data());
    ASSERT_TRUE(log.complete);
    ASSERT_GE(log.statuses.size(), 5u);
    EXPECT_EQ(std::vector<int>(log.statuses.begin(), log.statuses.begin() + 4), (std::vector<int>{1, 2, 3, 5}));
    EXPECT_EQ(std::count(log.statuses.begin(), log.statuses.end(), 2), 1);
    EXPECT_EQ(log.statuses.back(), 6);
    EXPECT_EQ(log.points, 137);
    EXPECT_EQ(log.tunes, (std::vector<double>{0.0}));
}

// Step pairs: one tune request names two steps (flag 1), one acquisition
// carries blocks A and B; a step left over goes alone.
TEST_F(Protocol, PairedSteps) {
    struct Case {
        double span;
        char centre;
        std::vector<int> flags; // per tune request
    };
    const Case cases[] = {
        {5e6, 0, {1, 1, 1}},          // six steps: (1, 2), (3, 4), (5, 6)
        {4.2e6, 0, {1, 0, 1}},        // five: (1, 2), 3, (4, 5)
        {5e6, 1, {1, 0, 0, 0, 1}},    // seven with a centre step: (1, 2), 3, 4, 5, (6, 7)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.span);
        stopSeqMo();
        HostSettings s = startup();
        s.span = c.span;
        s.pairedSteps = 1;
        s.centreSingleStep = c.centre;
        ASSERT_EQ(update(s), 0);
        const int steps = diagCheckConfig(nullptr);
        std::vector<float> trace(137);
        std::vector<int> flags;
        seqtest::ZeroBlocks blocks;
        std::vector<double> tunes;
        bool pair = false, complete = false;
        int points = 0;
        for (int i = 0; i < 400 && !complete; ++i) {
            const Request r = nextRequest();
            ASSERT_EQ(r.result, 2);
            if (r.status == 2) {
                pair = r.flag != 0;
                flags.push_back(r.flag);
                tunes.push_back(r.value1);
                if (pair) {
                    EXPECT_DOUBLE_EQ(r.value2, r.value1 + domain().directive().stepWidth());
                    tunes.push_back(r.value2);
                }
            }
            if (r.status == 3) {
                EXPECT_NE(blocks.deposit(r, pair), 0);
            }
            if (r.status == 6) points += getNewTraceData(trace.data());
            complete = acknowledge(r) == 3;
        }
        EXPECT_TRUE(complete);
        EXPECT_EQ(flags, c.flags);
        ASSERT_EQ(int(tunes.size()), steps);
        for (int k = 0; k < steps; ++k)
            EXPECT_NEAR(tunes[k], domain().directive().firstOffset() + k * domain().directive().stepWidth(), 1e-3);
        EXPECT_EQ(points, 137);
    }
}

// A plan saturated at INT_MAX steps (a span of 1e300 Hz) still tunes its
// step pairs without overflowing the count of the middle step.
TEST_F(Protocol, SaturatedPlanTunesItsFirstPairs) {
    for (char centre : {0, 1}) {
        stopSeqMo();
        HostSettings s = startup();
        s.span = 1e300;
        s.pairedSteps = 1;
        s.centreSingleStep = centre;
        ASSERT_EQ(update(s), 0);
        ASSERT_EQ(diagCheckConfig(nullptr), INT_MAX);
        EXPECT_EQ(nextRequest().status, 1);
        stopSeqMo();
        std::vector<float> trace(137);
        const seqtest::SweepLog log = answerSweep(trace.data(), 40);
        EXPECT_GE(std::count(log.statuses.begin(), log.statuses.end(), 2), 3);
        EXPECT_FALSE(log.complete);
    }
}

// An RBW so fine that the record length saturates, with the extra sample
// of misc 3 on top: the length stays bounded (no overflow under UBSan).
TEST_F(Protocol, SaturatedRecordLengthWithTheExtraSample) {
    directiveMiscDiagParm(3, 1.0);
    HostSettings s = startup();
    s.rbw = 1e-300;
    char changed = 0;
    ASSERT_EQ(update(s, &changed), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_LE(domain().directive().recordLength(), seqtest::kRecordBound);
    std::vector<float> trace(137);
    EXPECT_TRUE(answerSweep(trace.data()).complete);
    directiveMiscDiagParm(3, -1.0);
}

// Deposits are taken only while an acquire request is pending; block B
// only for a step pair with word 4 set and a block given.
TEST_F(Protocol, DepositsOnlyForThePendingAcquisition) {
    std::vector<double> a(2 * 8192, 0.0);
    int header[10] = {};
    EXPECT_EQ(depositAcquisition(a.data(), header, nullptr), 0); // after start-up (a chunk is held)
    Request r = nextRequest();
    EXPECT_EQ(depositAcquisition(a.data(), header, nullptr), 0); // sweep start pending
    acknowledge(r);
    r = nextRequest();
    ASSERT_EQ(r.status, 2);
    EXPECT_EQ(depositAcquisition(a.data(), header, nullptr), 0); // tune pending
    acknowledge(r);
    r = nextRequest();
    ASSERT_EQ(r.status, 3);
    EXPECT_EQ(depositAcquisition(nullptr, header, nullptr), 0);
    EXPECT_EQ(depositAcquisition(a.data(), nullptr, nullptr), 0);
    // Word 4 set, but the tune asked for one step: block B is not read.
    header[4] = 1;
    EXPECT_NE(depositAcquisition(a.data(), header, nullptr), 0);
    EXPECT_FALSE(domain().acquiringChunk()->hasBlockB());
    acknowledge(r);
    EXPECT_EQ(depositAcquisition(a.data(), header, nullptr), 0); // after the acknowledgement

    // After a stop and a plan with longer records, a late deposit is refused
    // (it would read the new record length from a block sized for the old).
    stopSeqMo();
    HostSettings fine = startup();
    fine.rbw = 10e3;
    ASSERT_EQ(update(fine), 0);
    std::vector<double> small(2 * 91, 0.0);
    EXPECT_EQ(depositAcquisition(small.data(), header, nullptr), 0);
}

// An acquire request acknowledged without samples is asked again at the
// same step (no new tune); the stale chunk is never processed.
TEST_F(Protocol, AcquisitionWithoutSamplesIsAskedAgain) {
    std::vector<float> trace(137);
    seqtest::ZeroBlocks blocks;
    std::vector<int> statuses;
    int skipped = 0, points = 0, acquisitions = 0;
    bool complete = false;
    for (int i = 0; i < 400 && !complete; ++i) {
        const Request r = nextRequest();
        statuses.push_back(r.status);
        // Acquisitions 2 and 4 are acknowledged without samples.
        if (r.status == 3 && (++acquisitions == 2 || acquisitions == 4)) {
            ++skipped;
        } else if (r.status == 3) {
            blocks.deposit(r, false);
        }
        if (r.status == 6) points += getNewTraceData(trace.data());
        complete = acknowledge(r) == 3;
    }
    EXPECT_TRUE(complete);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 2), 6);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 3), 6 + skipped);
    EXPECT_EQ(points, 137);
    char changed = 1;
    clickSeqMo(-2, &changed);
    EXPECT_EQ(changed, 0);
}

// todoSeqMo writes only what the request defines; the count slot holds the
// record length as an integer in every byte of the pointer.
TEST_F(Protocol, TodoOutputs) {
    Request r = nextRequest();
    double v1 = 7.0, v2 = 7.0;
    void *count;
    std::memset(&count, 0xA5, sizeof count);
    void *const untouched = count;
    char flag = 7;
    int sequence = 0;
    EXPECT_EQ(todoSeqMo(&sequence, &v1, &v2, &count, &flag), 1);
    EXPECT_EQ(v1, 7.0);
    EXPECT_EQ(count, untouched);
    EXPECT_EQ(flag, 7);
    EXPECT_EQ(todoSeqMo(nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    acknowledge(r);
    r = nextRequest();
    EXPECT_EQ(todoSeqMo(nullptr, nullptr, nullptr, nullptr, nullptr), 2);
    acknowledge(r);
    r = nextRequest();
    ASSERT_EQ(todoSeqMo(&sequence, &v1, &v2, &count, &flag), 3);
    const intptr_t n = domain().directive().recordLength();
    void *expected = reinterpret_cast<void *>(n);
    EXPECT_EQ(std::memcmp(&count, &expected, sizeof count), 0);
    EXPECT_EQ(v2, 7.0);
    EXPECT_EQ(flag, 1);
}

// The plan raises 5 trace points to 10; the host's array holds 5 and
// nothing is written past it (exact-size heap array under the sanitizer).
TEST_F(Protocol, TraceDataStopsAtTheHostsCount) {
    HostSettings s = startup();
    s.tracePoints = 5;
    char changed = 0;
    ASSERT_EQ(update(s, &changed), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(domain().directive().tracePoints(), 10);
    std::unique_ptr<float[]> trace(new float[5]);
    const seqtest::SweepLog log = answerSweep(trace.get());
    EXPECT_TRUE(log.complete);
    EXPECT_EQ(log.points, 5);
    EXPECT_EQ(getNewTraceData(nullptr), 0);
    // A later, smaller count given while busy bounds the writes as well.
    stopSeqMo();
    s.tracePoints = 3;
    const Request r = nextRequest();
    EXPECT_EQ(update(s), 1);
    acknowledge(r);
    std::unique_ptr<float[]> three(new float[3]);
    EXPECT_LE(answerSweep(three.get()).points, 3);
}

// A trace that cannot be sized (more than 2^28 points ask for more than
// 2^31 bytes on both targets) can never fill: the sweep ends at once, with the
// changed flag, and no chunk work is spent on it.
TEST_F(Protocol, SweepThatCannotFillItsTraceEnds) {
    // INT_MAX + 5 would wrap in 32 bits.
    for (int points : {INT_MAX}) {
        SCOPED_TRACE(points);
        stopSeqMo();
        HostSettings s = startup();
        s.tracePoints = points;
        ASSERT_EQ(update(s), 0);
        EXPECT_EQ(domain().trace().points(), 0);
        std::vector<float> trace(16);
        const seqtest::SweepLog log = answerSweep(trace.data(), 2000);
        EXPECT_TRUE(log.complete);
        EXPECT_EQ(log.statuses, (std::vector<int>{1, 2, 3, 5, 6})); // ends at the first bookkeeping
        EXPECT_EQ(log.points, 0);
        EXPECT_TRUE(domain().sweepCut());
        char changed = 0;
        clickSeqMo(-2, &changed);
        EXPECT_EQ(changed, 1);
        tarvik::vectorRegistry().takeFailureCount();
    }
    stopSeqMo();
    ASSERT_EQ(update(startup()), 0);
    std::vector<float> trace(137);
    const seqtest::SweepLog log = answerSweep(trace.data());
    EXPECT_EQ(log.points, 137);
    EXPECT_FALSE(domain().sweepCut());
}

TEST_F(Protocol, NullHostPointersAreRefused) {
    EXPECT_EQ(updateSeqMo(5e6, 50e3, 137, 0, 1, 2.5e6, 1, 1, 40.8, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(clickSeqMo(-1, nullptr), 2);
    EXPECT_EQ(todoSeqMo(nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(diagCheckConfig(nullptr), 6);
    plantDifFRV(5, nullptr, 100, 1e3);
    plantAifFRV(5, 0, 0, nullptr, 100, 1e3);
    EXPECT_EQ(depositAcquisition(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(getNewTraceData(nullptr), 0);
    EXPECT_EQ(domain().chunkProc().compensator().difIdInUse(), -1);
}

// Without a sequencer every export returns at once.
TEST(ProtocolWithoutSequencer, ExportsDoNothing) {
    terminateSA();
    char changed = 7;
    int steps = 7;
    float trace[4] = {};
    double a[4] = {};
    int header[10] = {};
    EXPECT_EQ(updateSeqMo(5e6, 50e3, 137, 0, 1, 2.5e6, 1, 1, 40.8, 0, 0, 0, &changed), 1);
    EXPECT_EQ(clickSeqMo(-1, &changed), 0);
    EXPECT_EQ(changed, 7);
    EXPECT_EQ(todoSeqMo(&steps, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(depositAcquisition(a, header, nullptr), 0);
    EXPECT_EQ(getNewTraceData(trace), 0);
    EXPECT_EQ(stopSeqMo(), 0);
    plantDifFRV(1, a, 4, 1.0);
    plantAifFRV(1, 0, 0, a, 4, 1.0);
    EXPECT_EQ(diagCheckConfig(&steps), 0);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(directiveMiscDiagParm(7, 1.0), 7);
    terminateSA();
}

// Start-up: the record bound at every start-up, the domain replaced by a
// second call, the window figures rebuilt after termination.
TEST(ProtocolStartup, StartupTerminateAndAgain) {
    ASSERT_NE(startupSA(0), nullptr);
    EXPECT_EQ(tarvik::recordLengthBound(), 1000000);
    HostSettings s = startup();
    s.rbw = 2.0; // asks for N above 1000000: the RBW is doubled until N fits
    char changed = 0;
    EXPECT_EQ(update(s, &changed), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_LE(tarvik::liveDomain()->directive().recordLength(), 1000000);
    EXPECT_GT(tarvik::liveDomain()->directive().recordLength(), 500000);
    void *second = startupSA(1 << 30);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, tarvik::liveDomain());
    EXPECT_EQ(tarvik::recordLengthBound(), tarvik::kMaxRecordBound);
    EXPECT_EQ(tarvik::liveDomain()->directive().stepCount(), 6);
    EXPECT_TRUE(tarvik::windowFigures(12)->built);
    terminateSA();
    EXPECT_EQ(tarvik::liveDomain(), nullptr);
    EXPECT_EQ(tarvik::liveSettings(), nullptr);
    EXPECT_FALSE(tarvik::windowFigures(12)->built);
    ASSERT_NE(startupSA(4096), nullptr);
    EXPECT_TRUE(tarvik::windowFigures(12)->built);
    EXPECT_EQ(tarvik::recordLengthBound(), 4096);
    EXPECT_EQ(diagCheckConfig(nullptr), 6);
    EXPECT_GT(dumpDspVectorAllocInfo(), 0);
    terminateSA();
}

} // namespace
