// Floating-point status and control register, in the ARM VFP (FPSCR) bit
// layout on every target. On ARM the real register is read and written
// (vmrs/vmsr). On x86-64 a small layer maps the bits that have an SSE
// counterpart onto MXCSR (flush-to-zero also turns on denormals-are-zero,
// the rounding mode, the cumulative exception flags) and keeps the other
// bits (default NaN, vector length and stride, condition flags) in a
// per-thread shadow word, so that every value reads back in this layout.
//
// The state belongs to the calling thread and stays until changed again.
#pragma once

#include <cstdint>

namespace dsp {
namespace fpscr {

// Cumulative exception flags (sticky; set by arithmetic, cleared by a write).
constexpr uint32_t kInvalidFlag = 1u << 0;     // IOC
constexpr uint32_t kDivByZeroFlag = 1u << 1;   // DZC
constexpr uint32_t kOverflowFlag = 1u << 2;    // OFC
constexpr uint32_t kUnderflowFlag = 1u << 3;   // UFC
constexpr uint32_t kInexactFlag = 1u << 4;     // IXC
constexpr uint32_t kDenormalFlag = 1u << 7;    // IDC (input flushed)
constexpr uint32_t kExceptionFlags = kInvalidFlag | kDivByZeroFlag | kOverflowFlag |
                                     kUnderflowFlag | kInexactFlag | kDenormalFlag;

// Short-vector mode: length field holds (vector length - 1), bits 16-18;
// stride field bits 20-21. Only hand-written vector loops may run with a
// nonzero length: every VFP instruction the compiler emits would otherwise
// become a vector operation.
constexpr unsigned kLengthShift = 16;
constexpr uint32_t kLengthMask = 7u << kLengthShift;
constexpr unsigned kStrideShift = 20;
constexpr uint32_t kStrideMask = 3u << kStrideShift;

// Rounding mode, bits 22-23.
constexpr unsigned kRoundingShift = 22;
constexpr uint32_t kRoundingMask = 3u << kRoundingShift;
constexpr uint32_t kRoundNearest = 0u << kRoundingShift;
constexpr uint32_t kRoundUp = 1u << kRoundingShift;      // toward +infinity
constexpr uint32_t kRoundDown = 2u << kRoundingShift;    // toward -infinity
constexpr uint32_t kRoundTowardZero = 3u << kRoundingShift;

// Run-fast mode: subnormal inputs and results flushed to zero, every NaN
// result the default NaN.
constexpr uint32_t kFlushToZero = 1u << 24;  // FZ
constexpr uint32_t kDefaultNaN = 1u << 25;   // DN
constexpr uint32_t kRunFast = kFlushToZero | kDefaultNaN;

// Condition flags of floating-point compares (N, Z, C, V), bits 28-31.
constexpr uint32_t kConditionMask = 0xFu << 28;

// The register's current value.
uint32_t readControl();
// Writes value; returns the previous value.
uint32_t writeControl(uint32_t value);
// Sets (enable) or clears both run-fast bits, keeping all other bits;
// returns the value written.
uint32_t setRunFast(bool enable);

// The value with its length field set for vectors of `length` elements
// (1 to 8; 1 means scalar mode).
constexpr uint32_t withVectorLength(uint32_t value, unsigned length) {
    return (value & ~kLengthMask) | (((length - 1u) << kLengthShift) & kLengthMask);
}

// Saves the register on construction (optionally writing a new value) and
// writes the saved value back on destruction.
class ScopedControl {
public:
    ScopedControl() : saved_(readControl()) {}
    explicit ScopedControl(uint32_t value) : saved_(writeControl(value)) {}
    ~ScopedControl() { writeControl(saved_); }
    ScopedControl(const ScopedControl &) = delete;
    ScopedControl &operator=(const ScopedControl &) = delete;
    uint32_t saved() const { return saved_; }

private:
    uint32_t saved_;
};

} // namespace fpscr
} // namespace dsp
