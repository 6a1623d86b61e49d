// The host loop over the sequencer's exports (see host_loop.h).
#include "host_loop.h"

#include "tarvik.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

struct HostLoop {
    HostSettings settings = hostStartupSettings();
    std::vector<double> blockA;
    std::vector<double> blockB;
    double *tunes = nullptr;
    int tuneCapacity = 0;
    int sweeps = 0;
};

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Requests a sweep of the plan may take: per step a tune, an acquire, a
// processed and a trace request, times the frames a step can hold, plus
// the starts. Far above any real sweep; it only ends a sequencer that
// never completes.
int64_t requestLimit(const HostSettings &s, int steps) {
    int64_t frames = 1;
    if (s.framesPerStep > 1) frames += s.framesPerStep;
    if (s.framesAveraged > 1) frames += s.framesAveraged;
    // With 3 steps and single frames this gives 64 + 8 * 5 * 1 = 104; with framesPerStep 4 and
    // framesAveraged 10, frames is 15 and the limit 664.
    return 64 + 8 * (int64_t(steps) + 2) * frames;
}

// Block of `samples` pairs from the source; false when it has none (or
// there is no room for them).
bool fillBlock(const HostSource &source, HostBlock &request, std::vector<double> &buffer, int header[10],
               double &sourceSeconds) {
    if (request.samples < 1 || source.fill == nullptr) return false;
    const size_t doubles = size_t(request.samples) * 2;
    // The buffer only grows, so blocks of the same or a smaller size reuse it. Catching bad_alloc
    // keeps the exception from leaving through the C interface.
    if (buffer.size() < doubles) {
        try {
            buffer.resize(doubles);
        } catch (const std::bad_alloc &) {
            return false;
        }
    }
    const Clock::time_point t0 = Clock::now();
    const int failed = source.fill(source.context, &request, buffer.data(), header);
    sourceSeconds += secondsSince(t0);
    return failed == 0;
}

} // namespace

// Also the initial value of HostLoop::settings, so a sweep run before hostLoopConfigure still has
// settings to compute its request limit from.
extern "C" HostSettings hostStartupSettings(void) {
    HostSettings s;
    s.span = 5000000.0;
    s.rbw = 50000.0;
    s.tracePoints = 137;
    s.detector = 0;
    s.averageType = 1;
    s.sampleRate = 2500000.0;
    s.framesPerStep = 1;
    s.framesAveraged = 1;
    s.usablePercent = 40.8;
    s.ifCorrection = 0;
    s.centreSingleStep = 0;
    s.pairedSteps = 0;
    return s;
}

extern "C" HostLoop *hostLoopCreate(int maxRecordLength) {
    HostLoop *loop = new (std::nothrow) HostLoop;
    if (loop == nullptr) return nullptr;
    // terminateSA is not called on this path; hostLoopDestroy calls it only for a loop whose
    // startup succeeded.
    if (startupSA(maxRecordLength) == nullptr) {
        delete loop;
        return nullptr;
    }
    return loop;
}

extern "C" int hostLoopConfigure(HostLoop *loop, const HostSettings *s, char *changed) {
    if (loop == nullptr || s == nullptr) return 1;
    loop->settings = *s;
    stopSeqMo();
    // A local flag gives updateSeqMo a valid pointer even when the caller passes null for changed.
    char flag = 0;
    const int result = updateSeqMo(s->span, s->rbw, s->tracePoints, s->detector, s->averageType, s->sampleRate,
                                   s->framesPerStep, s->framesAveraged, s->usablePercent, s->ifCorrection,
                                   s->centreSingleStep, s->pairedSteps, &flag);
    if (changed != nullptr) *changed = flag;
    return result;
}

extern "C" void hostLoopRecordTunes(HostLoop *loop, double *frequencies, int capacity) {
    if (loop == nullptr) return;
    // The capacity stays 0 unless the array is non-null, so hostLoopSweep can test the count alone
    // before it writes. A null array or a capacity of 0 or less switches recording off.
    loop->tunes = capacity > 0 ? frequencies : nullptr;
    loop->tuneCapacity = frequencies != nullptr && capacity > 0 ? capacity : 0;
}

extern "C" int hostLoopSweep(HostLoop *loop, const HostSource *source, float *trace, HostSweepResult *out) {
    HostSweepResult r;
    std::memset(&r, 0, sizeof r);
    if (loop == nullptr || source == nullptr) {
        if (out != nullptr) *out = r;
        return 0;
    }
    const Clock::time_point t0 = Clock::now();
    diagCheckConfig(&r.steps);
    const int64_t limit = requestLimit(loop->settings, r.steps);
    // Declared outside the loop because a tune and its acquire requests arrive in different
    // passes.
    double frequency1 = 0.0, frequency2 = 0.0;
    bool pair = false;
    int idle = 0;
    char changed = 0;
    while (r.requests < limit) {
        if (clickSeqMo(-1, &changed) != 2) {
            // Nothing pending and nothing to do: a sequencer that cannot go on.
            if (++idle > 2) break;
            continue;
        }
        idle = 0;
        ++r.requests;
        int sequence = 0;
        double value1 = 0.0, value2 = 0.0;
        void *count = nullptr;
        char flag = 0;
        const int status = todoSeqMo(&sequence, &value1, &value2, &count, &flag);
        if (status == 2) {
            ++r.tunes;
            frequency1 = value1;
            frequency2 = value2;
            pair = flag != 0;
            for (int i = 0; i < (pair ? 2 : 1); ++i, ++r.tuneCount) {
                // tuneCount keeps counting past the capacity: two paired tunes with room for 3
                // store three frequencies and report 4.
                if (r.tuneCount < loop->tuneCapacity) loop->tunes[r.tuneCount] = i == 0 ? frequency1 : frequency2;
            }
        } else if (status == 3) {
            // The pointer itself carries the sample count as an integer and is never dereferenced.
            r.recordLength = int(intptr_t(count));
            r.sampleRate = value1;
            int header[10] = {};
            header[4] = pair ? 1 : 0;
            HostBlock request = {frequency1, value1, r.recordLength, 0, loop->sweeps, r.acquisitions};
            bool ok = fillBlock(*source, request, loop->blockA, header, r.sourceSeconds);
            if (ok && pair) {
                // Block B reuses the request, so it shares block A's sweep and acquisition
                // numbers. If either fill fails, neither block is deposited.
                request.stepFrequency = frequency2;
                request.block = 1;
                ok = fillBlock(*source, request, loop->blockB, header, r.sourceSeconds);
            }
            header[4] = pair ? 1 : 0; // the loop's word, whatever the source wrote
            if (ok && depositAcquisition(loop->blockA.data(), header, pair ? loop->blockB.data() : nullptr) != 0)
                r.blocks += pair ? 2 : 1;
            // Counted even when nothing was deposited, so each acquire request gets its own
            // number.
            ++r.acquisitions;
        } else if (status == 6 && trace != nullptr) {
            r.points += getNewTraceData(trace);
        }
        // Each request is acknowledged with its own sequence number, whatever its status, and only
        // after its data has been deposited or its trace points fetched.
        const int answer = clickSeqMo(sequence, &changed);
        if (answer == 3) {
            r.complete = 1;
            break;
        }
        if (answer == 1) break; // the sequencer refused its own request: stop here
    }
    // Incomplete sweeps count too, so the source sees a new sweep number on every run.
    ++loop->sweeps;
    r.changed = changed;
    r.seconds = secondsSince(t0);
    if (out != nullptr) *out = r;
    return r.complete;
}

extern "C" void hostLoopDestroy(HostLoop *loop) {
    if (loop == nullptr) return;
    terminateSA();
    delete loop;
}
