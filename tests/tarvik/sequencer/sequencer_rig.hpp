// Shared by the sequencer tests: a fixture with a live sequencer, one
// request at a time through the exports, and settings as updateSeqMo
// takes them.
#pragma once

#include "engine/sequencer.hpp"
#include "host_loop.h"
#include "tarvik.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace seqtest {

// Small enough for quick runs under emulation, large enough for the test
// plans (RBW down to 10 kHz at 2.5 MHz).
constexpr int kRecordBound = 8192;

struct Request {
    int result = 0; // of clickSeqMo(-1)
    int status = 0;
    int sequence = 0;
    double value1 = 0.0;
    double value2 = 0.0;
    intptr_t count = 0;
    char flag = 0;
};

// clickSeqMo(-1) and, when it returns 2, todoSeqMo.
inline Request nextRequest() {
    Request r;
    char changed = 0;
    r.result = clickSeqMo(-1, &changed);
    if (r.result == 2) {
        void *count = nullptr;
        r.status = todoSeqMo(&r.sequence, &r.value1, &r.value2, &count, &r.flag);
        r.count = intptr_t(count);
    }
    return r;
}

inline int acknowledge(const Request &r) {
    char changed = 0;
    return clickSeqMo(r.sequence, &changed);
}

inline int update(const HostSettings &s, char *changed = nullptr) {
    char flag = 0;
    const int result = updateSeqMo(s.span, s.rbw, s.tracePoints, s.detector, s.averageType, s.sampleRate,
                                   s.framesPerStep, s.framesAveraged, s.usablePercent, s.ifCorrection,
                                   s.centreSingleStep, s.pairedSteps, &flag);
    if (changed != nullptr) *changed = flag;
    return result;
}

// One acquisition of zeros for the pending acquire request (count pairs,
// block B when the tune asked for a pair).
struct ZeroBlocks {
    std::vector<double> a, b;
    int header[10] = {};
    int deposit(const Request &r, bool pair) {
        a.assign(size_t(2 * r.count), 0.0);
        b.assign(size_t(2 * r.count), 0.0);
        header[4] = pair ? 1 : 0;
        return depositAcquisition(a.data(), header, pair ? b.data() : nullptr);
    }
};

// The statuses of one sweep answered in full (zeros deposited), up to and
// including the request whose acknowledgement returned 3.
struct SweepLog {
    std::vector<int> statuses;
    std::vector<double> tunes;
    int acquisitions = 0;
    int points = 0;
    bool complete = false;
};

inline SweepLog answerSweep(float *trace, int maxRequests = 100000) {
    SweepLog log;
    ZeroBlocks blocks;
    bool pair = false;
    for (int i = 0; i < maxRequests && !log.complete; ++i) {
        const Request r = nextRequest();
        if (r.result != 2) break;
        log.statuses.push_back(r.status);
        if (r.status == 2) {
            pair = r.flag != 0;
            log.tunes.push_back(r.value1);
            if (pair) log.tunes.push_back(r.value2);
        } else if (r.status == 3) {
            ++log.acquisitions;
            blocks.deposit(r, pair);
        } else if (r.status == 6) {
            log.points += getNewTraceData(trace);
        }
        log.complete = acknowledge(r) == 3;
    }
    return log;
}

class SequencerFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(startupSA(kRecordBound), nullptr); }
    void TearDown() override { terminateSA(); }
    tarvik::FFTSeqDomain &domain() { return *tarvik::liveDomain(); }
};

} // namespace seqtest
