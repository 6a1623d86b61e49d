// Test data of the trace formation tests.
#pragma once

#include "engine/dsp_vector.hpp"

#include <random>
#include <vector>

namespace tracetest {

// Levels uniform in [-90, -20] dB.
inline std::vector<double> randomBins(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> level(-90.0, -20.0);
    std::vector<double> v(n);
    for (double &x : v) x = level(gen);
    return v;
}

inline tarvik::DspVector vectorOf(const std::vector<double> &x) {
    return tarvik::DspVector(x.data(), int(x.size()), false);
}

} // namespace tracetest
