// What the host can tell of the plan.
#include "plan.hpp"

#include <cmath>

namespace simhost {

namespace {

int powerOfTwoAtLeast(long long n) {
    long long p = 32;
    while (p < n && p < (1LL << 30)) p *= 2;
    return int(p);
}

} // namespace

PlanView viewPlan(const HostSweepResult &r, const std::vector<double> &tunes, const HostSettings &asked,
                  bool adjusted) {
    PlanView v;
    v.recordLength = r.recordLength;
    v.sampleRate = r.sampleRate;
    v.recordTime = r.sampleRate > 0 ? r.recordLength / r.sampleRate : 0;
    v.steps = r.steps;
    // Neighbouring steps lie one step width apart; a single step covers the
    // whole width of the trace points.
    if (tunes.size() >= 2)
        v.stepWidth = tunes[1] - tunes[0];
    else
        v.stepWidth = asked.tracePoints > 1 ? asked.span * asked.tracePoints / (asked.tracePoints - 1) : asked.span;
    // The record is as long as the window needs for the RBW: N = sample
    // rate x (3 dB width in natural bins) / RBW. A plan that cannot make
    // such a record doubles or halves the RBW until it can. The window is
    // between one and two natural bins wide at 3 dB, so for the RBW in
    // force N x RBW / sample rate lies in (1, 2): that tells by which power
    // of two the RBW asked for was changed.
    v.rbw = asked.rbw;
    const long long n = r.recordLength;
    if (adjusted && n > 0 && r.sampleRate > 0 && asked.rbw > 0) {
        const double widthAsked = double(n) * asked.rbw / r.sampleRate;
        const int doublings = int(std::floor(std::log2(2.0 / widthAsked)));
        if (doublings != 0) {
            v.rbw = std::ldexp(asked.rbw, doublings);
            v.rbwChanged = true;
        }
    }
    // The plan pads the record by a fifth, to a power of two of at least
    // 32; with a changed RBW it only rounds the record up.
    v.fftLength = powerOfTwoAtLeast(v.rbwChanged ? n : n * 12 / 10);
    return v;
}

} // namespace simhost
