// Levels in dB and the linear values behind them, as the processing chain
// converts between them.
#pragma once

#include <support/floors.hpp>

#include <cmath>

namespace tarvik {

// The smallest linear value converted back to dB (-1000 dB of power).
constexpr double kLinearFloor = 1e-100;

// 10 log10 p, floored as support::flooredLog10 floors.
inline double powerToDb(double p) { return 10.0 * support::flooredLog10(p); }
// The power ratio of a level: 10^(level / 10).
inline double dbToPower(double level) { return std::pow(10.0, level / 10.0); }

} // namespace tarvik
