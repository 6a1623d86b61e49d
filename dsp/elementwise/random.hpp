// The primitives built on the process-wide 15-bit random source of the
// support library. Internal (hidden): the random generators and the shuffle
// draw from here.
#pragma once

#include <support/random15.hpp>

#include <cstdint>

namespace dsp {

using support::rand15;
// Seed the 15-bit source (it then counts as seeded) and drop a cached
// Gaussian value. Tests use this to get repeatable sequences.
void seedRandom(uint32_t seed);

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
