// Constants of the numerics shared by the libraries: one definition each.
#pragma once

namespace support {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
// Spacing of the doubles at 1 (2^-52); tolerances are given as multiples.
constexpr double kEpsilon = 0x1p-52;
// Smallest normal double (2^-1022).
constexpr double kSmallestNormal = 0x1p-1022;

} // namespace support
