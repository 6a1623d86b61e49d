// Primitives on the 15-bit random source: 31-bit integers, uniform,
// exponential and Gaussian values.
#include "random.hpp"

#include "internal.hpp"

#include <cmath>

namespace dsp {
namespace {

// Widens 15-bit draws into larger values; the Gaussian takes eight draws per try and keeps a spare
// here, so its result can depend on the previous call.
bool gGaussCached = false;
double gGaussValue = 0.0;

} // namespace

void seedRandom(uint32_t seed) {
    support::seedRand15(seed);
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
    // Four draws of 32767 make 1 - 2^-60, which a double rounds to 1.0.
    return u < 1.0 ? u : 0x1.fffffffffffffp-1;
}

double randUniform() {
    // Separate statements fix the draw order, which call arguments would leave unspecified, so a
    // seed repeats its sequence.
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
        // At s = 0 the division below fails; above 1 the root's argument turns negative.
        s = x * x + y * y;
    } while (!(s > 0.0 && s < 1.0));
    const double m = std::sqrt(-2.0 * std::log(s) / s);
    gGaussValue = x * m;
    gGaussCached = true;
    return y * m;
}

} // namespace dsp
