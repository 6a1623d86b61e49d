// The simulated receiver of the host loop: tones at their offsets from the
// tuned frequency, an IF tilt, complex Gaussian receiver noise.
#include "host_loop.h"

#include "tarvik.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586476925;
// The receiver's analog IF band (header word 0; band 0 has no response).
constexpr int kReceiverBand = 1;

// splitmix64: a fast generator with a 64-bit state; uniform in (0, 1).
double uniform(HostReceiver &r) {
    uint64_t z = (r.state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return (double(z >> 11) + 0.5) * (1.0 / 9007199254740992.0);
}

// Standard normal values, two per Box-Muller pair.
double normal(HostReceiver &r) {
    if (r.haveSpare) {
        r.haveSpare = 0;
        return r.spare;
    }
    const double radius = std::sqrt(-2.0 * std::log(uniform(r)));
    const double angle = kTwoPi * uniform(r);
    r.spare = radius * std::sin(angle);
    r.haveSpare = 1;
    return radius * std::cos(angle);
}

int fillReceiverBlock(void *context, const HostBlock *block, double *iq, int *header) {
    HostReceiver &r = *static_cast<HostReceiver *>(context);
    const int n = block->samples;
    const double fs = block->sampleRate;
    if (!(fs > 0.0) || n < 1) return 1;
    header[0] = kReceiverBand;
    const double sigma = r.noiseDensity > -300.0 ? std::sqrt(std::pow(10.0, r.noiseDensity / 10.0) * fs * 0.5) : 0.0;
    for (int k = 0; k < n; ++k) {
        iq[2 * k] = sigma > 0.0 ? sigma * normal(r) : 0.0;
        iq[2 * k + 1] = sigma > 0.0 ? sigma * normal(r) : 0.0;
    }
    for (int t = 0; t < r.toneCount; ++t) {
        const double offset = r.tones[t].frequency - block->stepFrequency;
        const double level = r.tones[t].level + r.ifTilt * offset * 1e-6;
        const double amplitude = std::pow(10.0, level / 20.0);
        const double phase = kTwoPi * uniform(r);
        // The IF filter passes only what lies within half the sample rate;
        // a tone beyond would fold into the band as a false one.
        if (!(std::fabs(offset) < 0.5 * fs)) continue;
        const double step = kTwoPi * offset / fs;
        for (int k = 0; k < n; ++k) {
            const double theta = phase + step * double(k);
            iq[2 * k] += amplitude * std::cos(theta);
            iq[2 * k + 1] += amplitude * std::sin(theta);
        }
    }
    return 0;
}

} // namespace

extern "C" void hostReceiverInit(HostReceiver *r, const HostTone *tones, int toneCount, double noiseDensity,
                                 double ifTilt, uint64_t seed) {
    if (r == nullptr) return;
    r->tones = toneCount > 0 ? tones : nullptr;
    r->toneCount = tones != nullptr && toneCount > 0 ? toneCount : 0;
    r->noiseDensity = noiseDensity;
    r->ifTilt = ifTilt;
    r->state = seed;
    r->spare = 0.0;
    r->haveSpare = 0;
}

extern "C" HostSource hostReceiverSource(HostReceiver *receiver) {
    HostSource source;
    source.context = receiver;
    source.fill = receiver != nullptr ? fillReceiverBlock : nullptr;
    return source;
}

extern "C" void hostPlantIfTilt(int id, double ifTilt, double sampleRate) {
    constexpr int kPoints = 1025;
    if (!(sampleRate > 0.0)) return;
    const double spacing = sampleRate / double(kPoints - 1);
    double values[kPoints];
    for (int i = 0; i < kPoints; ++i) values[i] = ifTilt * double(i - kPoints / 2) * spacing * 1e-6;
    plantDifFRV(id, values, kPoints, spacing);
    for (double &v : values) v = 0.0;
    plantAifFRV(id, kReceiverBand, kReceiverBand, values, kPoints, 2.0 * spacing);
}
