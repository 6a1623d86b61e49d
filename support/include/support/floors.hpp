// Logarithm floors: inputs below the smallest normal double (zero,
// negative, subnormal, NaN) give the logarithm of that value, so a level in
// dB or a log-magnitude never becomes -inf or NaN.
#pragma once

#include "support/constants.hpp"

#include <cmath>

namespace support {

// Inputs of the logarithms below the smallest normal double are floored.
constexpr double kLogFloorInput = kSmallestNormal;
constexpr double kLnFloor = -708.3964185322641;
constexpr double kLog10Floor = -307.6526555685888;

inline double flooredLn(double x) { return x >= kLogFloorInput ? std::log(x) : kLnFloor; }
inline double flooredLog10(double x) { return x >= kLogFloorInput ? std::log10(x) : kLog10Floor; }

} // namespace support
