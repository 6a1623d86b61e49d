// The exports under random call sequences: random clicks and
// acknowledgements, stops, updates with extreme or non-numeric settings,
// deposits at any time, odd plants and plan parameters. Nothing crashes,
// every call returns, nothing leaks (sanitizer run), and a normal sweep
// afterwards gives the trace it gave before.
#include "sequencer_rig.hpp"

#include "../../common/testing.hpp"

#include <climits>
#include <cstring>
#include <cmath>
#include <limits>
#include <random>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__, while Clang answers through __has_feature. That query sits in
// a nested #if because a preprocessor without __has_feature could not parse the call. The result
// only selects how many sequences run.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Settings drawn from sensible values and from the edges of every range.
struct SettingsDraw {
    // Shared by reference with the test body, so settings and calls consume one stream. Adding or
    // removing a draw anywhere changes everything that follows it.
    std::mt19937 &rng;
    // The distribution includes both ends, hence size() - 1, and the list must not be empty.
    // Repeating a value raises its weight: {1, 1, 2, 5, 0, -3, INT_MAX} gives 1 in two draws of
    // seven.
    template <typename T> T pick(std::initializer_list<T> values) {
        return values.begin()[std::uniform_int_distribution<size_t>(0, values.size() - 1)(rng)];
    }
    HostSettings draw() {
        HostSettings s = hostStartupSettings();
        // One flag, set in about a third of the draws, switches span, rbw, tracePoints and
        // sampleRate to their extreme lists together. The remaining fields mix odd values into
        // every draw.
        const bool wild = rng() % 3 == 0;
        s.span = wild ? pick({kNaN, kInf, -kInf, -5e6, 0.0, 1e300, 1e-300, 3.0}) : pick({5e6, 1e6, 20e6, 300e3});
        s.rbw = wild ? pick({kNaN, kInf, 0.0, -50e3, 1e-300, 1e300, 1.0}) : pick({50e3, 10e3, 100e3, 30e3});
        s.tracePoints = wild ? pick({INT_MIN, -5, 0, 1, 9, 2049, 4000, INT_MAX}) : pick({137, 11, 401, 1001});
        s.detector = pick({0, 1, 2, 3, 4, -1, 5, INT_MAX});
        s.averageType = pick({0, 1, 2, -1, 3});
        s.sampleRate = wild ? pick({kNaN, kInf, 0.0, -1.0, 1e-300, 1e3, 1e9}) : pick({2.5e6, 1e6, 5e6});
        s.framesPerStep = pick({1, 1, 2, 5, 0, -3, INT_MAX});
        s.framesAveraged = pick({1, 1, 3, 0, -1, INT_MAX});
        s.usablePercent = pick({40.8, 80.0, 0.0, 100.0, kNaN, -5.0, 1e-9});
        s.ifCorrection = pick<char>({0, 1});
        s.centreSingleStep = pick<char>({0, 1});
        s.pairedSteps = pick<char>({0, 1});
        return s;
    }
};

class RandomProtocol : public seqtest::SequencerFixture {
protected:
    // A normal sweep of the start-up plan with one tone: its trace.
    std::vector<float> referenceSweep() {
        stopSeqMo();
        // Covers indices 0 to 16, and so every in-range parameter the random calls change. The
        // second reference sweep then starts from the same values as the first.
        for (int i = 0; i < 17; ++i) directiveMiscDiagParm(i, -1.0); // signal search on
        EXPECT_EQ(seqtest::update(hostStartupSettings()), 0);
        const HostTone tone = {-777e3, -25.0};
        HostReceiver receiver;
        hostReceiverInit(&receiver, &tone, 1, -150.0, 0.0, 99u);
        // Filled with NaN so that a point never written shows up: EXPECT_NEAR fails on NaN in the
        // final comparison.
        std::vector<float> trace(137, NAN);
        std::vector<double> a(2 * seqtest::kRecordBound);
        int header[10] = {};
        double tuned = 0.0;
        bool complete = false;
        // The bound turns a sweep that never completes into a failed expectation instead of a
        // hang.
        for (int i = 0; i < 1000 && !complete; ++i) {
            const seqtest::Request r = seqtest::nextRequest();
            if (r.result != 2) break;
            // Kept across iterations, because the value arrives with a status 2 request but is
            // needed for the blocks of later status 3 requests.
            if (r.status == 2) tuned = r.value1;
            if (r.status == 3) {
                const HostSource source = hostReceiverSource(&receiver);
                HostBlock block = {tuned, r.value1, int(r.count), 0, 0, 0};
                source.fill(source.context, &block, a.data(), header);
                depositAcquisition(a.data(), header, nullptr);
            }
            if (r.status == 6) getNewTraceData(trace.data());
            // Acknowledged last, after the block is deposited or the trace read for this request.
            // A result of 3 ends the sweep.
            complete = seqtest::acknowledge(r) == 3;
        }
        EXPECT_TRUE(complete);
        return trace;
    }
};

TEST_F(RandomProtocol, RandomCallSequencesThenANormalSweep) {
    const std::vector<float> before = referenceSweep();
    std::mt19937 rng(20261225u);
    SettingsDraw settings{rng};
    const int sequences = dsptest::kEmulated ? 150 : kSanitized ? 400 : 2000;
    std::vector<double> blockA(2 * seqtest::kRecordBound, 0.5), blockB(2 * seqtest::kRecordBound, -0.5);
    std::vector<double> plant(4097, 0.25);
    // 4096 points, the capacity that case 9 checks settings against before a plan may stay in
    // force.
    std::vector<float> trace(size_t(1) << 12);
    long completed = 0;
    for (int sequence = 0; sequence < sequences; ++sequence) {
        // Each sequence mixes answers as a host gives them with disruptions
        // at its own rate, so that sweeps get deep (and some complete).
        const int calls = 5 + int(rng() % 60);
        const unsigned disruption = settings.pick({2u, 10u, 30u, 100u}); // percent
        for (int c = 0; c < calls; ++c) {
            char changed = 0;
            // Draws the first five ints, the first from -1 to 12. Elements 6 to 9 are overwritten
            // below by two doubles of two ints each, which fills the array exactly.
            int header[10] = {int(rng() % 14) - 1, 0, int(rng() % 2), int(rng() % 2), int(rng() % 3)};
            const double offset = settings.pick({0.0, 1e5, -3e5, kNaN, kInf});
            // Copied bytewise because an int array need not be aligned for a double and may not be
            // accessed as one.
            std::memcpy(&header[6], &offset, sizeof offset);
            std::memcpy(&header[8], &offset, sizeof offset);
            // The host-like answer: with a disruption of 2, about 98 of 100 calls come this way,
            // with 100 none do.
            if (rng() % 100 >= disruption) {
                int seq = 0;
                double v1 = 0.0, v2 = 0.0;
                void *count = nullptr;
                char flag = 0;
                const int status = todoSeqMo(&seq, &v1, &v2, &count, &flag);
                if (status == 0) {
                    // No request is pending here, so a start must not return 1, a result the
                    // random start below does accept.
                    ASSERT_NE(clickSeqMo(-1, &changed), 1);
                    continue;
                }
                if (status == 3) depositAcquisition(blockA.data(), header, blockB.data());
                if (status == 6) getNewTraceData(trace.data());
                const int result = clickSeqMo(seq, &changed);
                // The number was read just before, so only 0 or 3 is accepted. Case 3 also allows
                // 1, since it may send a wrong number.
                ASSERT_TRUE(result == 0 || result == 3) << result;
                completed += result == 3;
                continue;
            }
            // Repeated labels set the weights: a start takes 3 of 12, an acknowledgement 2 of 12
            // and each other action 1 of 12.
            switch (rng() % 12) {
            case 0:
            case 1:
            case 2: {
                const int result = clickSeqMo(-1, &changed);
                ASSERT_TRUE(result == 0 || result == 1 || result == 2) << result;
                break;
            }
            case 3:
            case 4: { // acknowledge the pending request, or a wrong number
                int seq = 0;
                todoSeqMo(&seq, nullptr, nullptr, nullptr, nullptr);
                const int ack = rng() % 4 == 0 ? settings.pick({seq + 1, seq - 1, 0, INT_MAX, -7}) : seq;
                const int result = clickSeqMo(ack, &changed);
                ASSERT_TRUE(result == 0 || result == 1 || result == 3) << result;
                completed += result == 3;
                break;
            }
            case 5: {
                double v1, v2;
                void *count = nullptr;
                char flag;
                int seq;
                const int status = todoSeqMo(&seq, &v1, &v2, &count, &flag);
                ASSERT_TRUE(status == 0 || status == 1 || status == 2 || status == 3 || status == 5 ||
                            status == 6);
                if (status == 3) {
                    // The count is an integer carried in the pointer itself, so it is converted
                    // and never dereferenced.
                    ASSERT_GE(intptr_t(count), 5);
                    ASSERT_LE(intptr_t(count), seqtest::kRecordBound);
                }
                break;
            }
            case 6:
                // Deposits come whether or not a block was requested. The compiler chooses the
                // order in which arguments are evaluated, so these draws can fall differently
                // between builds.
                depositAcquisition(rng() % 8 == 0 ? nullptr : blockA.data(), rng() % 8 == 0 ? nullptr : header,
                                   rng() % 3 == 0 ? nullptr : blockB.data());
                break;
            case 7: {
                const int n = getNewTraceData(trace.data());
                ASSERT_GE(n, 0);
                ASSERT_LE(n, int(trace.size()));
                break;
            }
            case 8:
                stopSeqMo();
                break;
            case 9: {
                // Half of the updates arrive without a stop, possibly in the middle of a sweep.
                if (rng() % 2) stopSeqMo();
                const HostSettings s = settings.draw();
                // The host's array holds the count it asks for (small ones here).
                if (s.tracePoints > int(trace.size())) {
                    // A huge count is planned but the host never reads the trace.
                    seqtest::update(s, &changed);
                    trace.assign(trace.size(), 0.0f);
                    stopSeqMo();
                    // Replaces the oversized plan before any later call can read a trace into the
                    // 4096-point buffer. Of the drawn values only INT_MAX gets here; 4000 still
                    // fits.
                    seqtest::update(hostStartupSettings(), &changed);
                } else {
                    seqtest::update(s, &changed);
                }
                break;
            }
            case 10: {
                const int count = settings.pick({0, 1, 2, 3, 64, 4097, -1, INT_MIN});
                const double spacing = settings.pick({1e3, 5e3, 0.0, -1.0, kNaN, kInf, 1e300, 1e-300});
                const int id = settings.pick({1, 2, 3, 0, -1, INT_MAX});
                const bool null = rng() % 5 == 0;
                // Limits only the upper side, so the count never exceeds the array while zero and
                // negative counts still go through.
                const int usable = std::min(count, int(plant.size()));
                if (rng() % 2)
                    plantDifFRV(id, null ? nullptr : plant.data(), usable, spacing);
                else
                    plantAifFRV(id, settings.pick({0, 1, 11, 12, -1}), settings.pick({-2, 0, 5, 11, 40}),
                                null ? nullptr : plant.data(), usable, spacing);
                break;
            }
            default:
                directiveMiscDiagParm(settings.pick({2, 3, 4, 7, 8, 9, 12, 13, 15, -1, 17}),
                                      settings.pick({-1.0, 0.0, 1.0, 2.0, 4.4, 1e9, kNaN}));
                break;
            }
        }
        int steps = 0;
        ASSERT_GE(diagCheckConfig(&steps), 0);
    }
    // Counts completions from both acknowledging paths: 2000 sequences need more than 200, 150
    // need more than 15.
    EXPECT_GT(completed, sequences / 10); // deep enough that sweeps complete amid the disruptions
    tarvik::vectorRegistry().takeFailureCount();
    const std::vector<float> after = referenceSweep();
    ASSERT_EQ(after.size(), before.size());
    for (size_t j = 0; j < after.size(); ++j) EXPECT_NEAR(after[j], before[j], 1e-4) << j;
}

} // namespace
