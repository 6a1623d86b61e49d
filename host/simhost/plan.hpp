// The measurement plan as the host sees it: the record length and sample
// rate of the acquire requests, the step count, the step width from the
// tune requests; and the RBW in force and the FFT length, which no export
// reports and the host derives from the record length.
#pragma once

#include "host_loop.h"

#include <vector>

namespace simhost {

struct PlanView {
    int recordLength = 0;  // samples per block
    double sampleRate = 0; // Hz
    double recordTime = 0; // s
    double rbw = 0;        // Hz, in force
    bool rbwChanged = false;
    int fftLength = 0;
    int steps = 0;
    double stepWidth = 0; // Hz
};

// From the first sweep of the plan: its result, the step frequencies its
// tune requests gave (in order), the settings asked for and whether the
// sequencer reported an adjustment.
PlanView viewPlan(const HostSweepResult &sweep, const std::vector<double> &tunes, const HostSettings &asked,
                  bool adjusted);

} // namespace simhost
