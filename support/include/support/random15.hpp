// The process-wide pseudo-random source of 15-bit values (0..32767),
// seeded once, on first use, from a millisecond tick count plus a seeding
// counter (0 on the first seeding). Each library links its own copy.
#pragma once

#include <cstdint>

namespace support {

// Next 15-bit value, 0..32767. Seeds the generator first if it never was.
int rand15();
// Seed the generator explicitly (it then counts as seeded). Tests use this
// to get repeatable sequences.
void seedRand15(uint32_t seed);

} // namespace support
