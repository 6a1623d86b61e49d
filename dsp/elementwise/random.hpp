// The process-wide pseudo-random source: a generator of 15-bit values
// (0..32767), seeded once on first use from a millisecond tick count plus a
// seeding counter, and the primitives built on it. Internal (hidden): the
// random generators, the shuffle and the sequencer draw from here.
#pragma once

#include <cstdint>

namespace dsp {

// Next 15-bit value, 0..32767. Seeds the generator first if it never was.
int rand15();
// Seed the generator explicitly (it then counts as seeded). Tests use this
// to get repeatable sequences; it also drops a cached Gaussian value.
void seedRand15(uint32_t seed);

// 31-bit integer from three draws d1, d2, d3: bits 16..30 = d1, bit 15 =
// the lowest bit of d2, bits 0..14 = d3.
uint32_t rand31();
// Uniform double in [0, 1) from four draws (60 random bits).
double randUniform();
// The uniform from given draws d1..d4 (d1 the least significant). The sum
// rounds up to 1 for the largest draws; that case gives the largest double
// below 1, so the range stays [0, 1).
double uniformFromDraws(int d1, int d2, int d3, int d4);
// Exponential value -ln u; u below the smallest normal double counts as
// that value, so the largest result is 708.3964185322641.
double randExponential();
// Standard normal value by the polar method; the second value of each pair
// is cached and returned by the next call.
double randGaussian();

} // namespace dsp
