// 15-bit pseudo-random source and the primitives built on it.
//
// The generator is a 64-bit linear congruential recurrence whose top 15
// bits are returned (the high bits of such a recurrence are the
// statistically sound ones). It is seeded once, on first use, with the
// millisecond tick count plus a seeding counter; nothing re-seeds it except
// seedRand15.
#include "random.hpp"

#include "internal.hpp"

#include <chrono>
#include <cmath>

namespace dsp {
namespace {

uint64_t gState = 0;
bool gSeeded = false;
uint32_t gSeedings = 0; // how many times the generator was seeded

bool gGaussCached = false;
double gGaussValue = 0.0;

// Spread a 32-bit seed over the 64-bit state so that close seeds start far
// apart.
uint64_t mixSeed(uint32_t seed) {
    uint64_t z = uint64_t(seed) + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

uint32_t millisecondTicks() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void seedWith(uint32_t seed) {
    gState = mixSeed(seed);
    gSeeded = true;
    ++gSeedings;
}

} // namespace

int rand15() {
    if (!gSeeded) seedWith(millisecondTicks() + gSeedings);
    gState = gState * 6364136223846793005ULL + 1442695040888963407ULL;
    return int(gState >> 49);
}

void seedRand15(uint32_t seed) {
    seedWith(seed);
    gGaussCached = false;
}

uint32_t rand31() {
    const uint32_t d1 = uint32_t(rand15());
    const uint32_t d2 = uint32_t(rand15());
    const uint32_t d3 = uint32_t(rand15());
    return (d1 << 16) | ((d2 & 1u) << 15) | d3;
}

double uniformFromDraws(int d1, int d2, int d3, int d4) {
    const double k = 1.0 / 32768.0;
    const double u = (((double(d1) * k + d2) * k + d3) * k + d4) * k;
    return u < 1.0 ? u : 0x1.fffffffffffffp-1;
}

double randUniform() {
    const int d1 = rand15();
    const int d2 = rand15();
    const int d3 = rand15();
    const int d4 = rand15();
    return uniformFromDraws(d1, d2, d3, d4);
}

double randExponential() { return -flooredLn(randUniform()); }

double randGaussian() {
    if (gGaussCached) {
        gGaussCached = false;
        return gGaussValue;
    }
    double x, y, s;
    do {
        x = 2.0 * randUniform() - 1.0;
        y = 2.0 * randUniform() - 1.0;
        s = x * x + y * y;
    } while (!(s > 0.0 && s < 1.0));
    const double m = std::sqrt(-2.0 * std::log(s) / s);
    gGaussValue = x * m;
    gGaussCached = true;
    return y * m;
}

} // namespace dsp
