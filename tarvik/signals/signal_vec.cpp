/*
 * Fills a vector with synthetic samples from its stored definition. Construction and setDefinition
 * both end in generate, which resizes the vector and then writes noise, a real sine or a complex
 * tone. The tones follow a running phase, so jitter accumulates from sample to sample.
 */
#include "signal_vec.hpp"

#include <support/constants.hpp>
#include <support/random15.hpp>
#include <support/rounding.hpp>

#include <cmath>
#include <cstdint>

namespace tarvik {

namespace {
// A fresh uniform value in [0, 1].
double uniform() { return double(support::rand15()) / 32767.0; }
} // namespace

SignalVec::SignalVec(int points) : DspVector(points, false) {
    setLabel("SignalVec", 0);
    generate();
}

void SignalVec::setDefinition(const SignalDefinition &definition, int /*flag*/) {
    definition_ = definition;
    generate();
}

void SignalVec::generate() {
    const SignalDefinition &d = definition_;
    const bool tone = d.kind == kSignalRealTone || d.kind == kSignalComplexTone;
    const bool complex = d.kind == kSignalComplexTone;
    resize(d.count, complex);
    meta().xStep = 1.0 / double(d.rate);
    // Taken after the resize, so the loops follow the length the vector really has, not d.count.
    const SpanRef all = wholeSpan();
    double *x = all.first;
    const int n = all.count;
    const double noise = double(d.noise) * 2e-4;
    if (!tone) {
        for (int i = 0; i < n; ++i) x[i] = noise * (uniform() - 0.5);
        return;
    }
    const double jitter = double(d.jitter) * 2e-6;
    const double cycles = double(d.frequency) / double(d.rate);
    double phase = uniform() - 0.5;
    if (!complex) {
        for (int i = 0; i < n; ++i) {
            phase += support::kTwoPi * (jitter * (uniform() - 0.5) + cycles);
            x[i] = std::sin(phase) + noise * (uniform() - 0.5);
        }
        return;
    }
    // Bursts: on until index start + b, off until start + 2b, then the next
    // period; the first period starts at a random offset at or below 1.
    const int64_t b = d.burst;
    // With b = 100 and a draw of 0.3, start is 1 - 30 = -29: on through index 70, off from 71 to
    // 170, on again at 171.
    int64_t start = b > 0 ? 1 - int64_t(support::saturatingInt((uniform() - 0.5) * double(b) + double(b) / 2.0)) : 0;
    for (int i = 0; i < n; ++i) {
        // The phase advances through off runs too, so the tone resumes where an uninterrupted one
        // would be.
        phase += support::kTwoPi * (jitter * (uniform() - 0.5) + cycles);
        if (b > 0 && i >= start + 2 * b) start += 2 * b;
        if (b <= 0 || i < start + b) {
            const double common = noise * (uniform() - 0.5);
            x[2 * i] = -std::sin(phase) + common;
            x[2 * i + 1] = std::cos(phase) + common;
        } else {
            x[2 * i] = noise * (uniform() - 0.5);
            x[2 * i + 1] = noise * (uniform() - 0.5);
        }
    }
}

} // namespace tarvik
