// Shared pieces of the trace kernels: angle constants and the saturating
// float-to-int conversion of the VFP unit, reproduced on every processor.
#pragma once

#include <support/rounding.hpp>

#include <cstdint>

namespace dsp {
namespace kernels {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
constexpr double kDegreesPerRadian = 57.29577951307855;

using support::saturatingInt;

} // namespace kernels
} // namespace dsp
