// The 15-bit pseudo-random source.
//
// A 64-bit linear congruential recurrence whose top 15 bits are returned
// (the high bits of such a recurrence are the statistically sound ones).
// Seeded once, on first use, with the millisecond tick count plus a seeding
// counter; nothing re-seeds it except seedRand15.
#include "support/random15.hpp"

#include <chrono>

namespace support {
namespace {

uint64_t gState = 0;
bool gSeeded = false;
uint32_t gSeedings = 0; // how many times the generator was seeded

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

} // namespace

void seedRand15(uint32_t seed) {
    gState = mixSeed(seed);
    gSeeded = true;
    ++gSeedings;
}

int rand15() {
    if (!gSeeded) seedRand15(millisecondTicks() + gSeedings);
    gState = gState * 6364136223846793005ULL + 1442695040888963407ULL;
    return int(gState >> 49);
}

} // namespace support
