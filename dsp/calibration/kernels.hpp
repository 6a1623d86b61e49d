// Shared pieces of the trace kernels: angle constants and the saturating
// float-to-int conversion of the VFP unit, reproduced on every processor.
#pragma once

#include <support/constants.hpp>
#include <support/rounding.hpp>

#include <cstdint>

namespace dsp {
namespace kernels {

using support::kPi;
using support::kTwoPi;
constexpr double kDegreesPerRadian = 57.29577951307855;

using support::saturatingInt;

} // namespace kernels
} // namespace dsp
