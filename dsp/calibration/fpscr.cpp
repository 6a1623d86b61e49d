// Floating-point status and control register (VFP layout on every target)
// and the exported entries over it.
#include "fpscr.hpp"

#include "internal.hpp"

#if defined(__arm__) && defined(__ARM_FP)
#define DSP_FPSCR_VFP 1
#elif defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
#define DSP_FPSCR_MXCSR 1
#include <xmmintrin.h>
#endif

namespace dsp {
namespace fpscr {

#if defined(DSP_FPSCR_VFP)

uint32_t readControl() {
    uint32_t value;
    __asm__ volatile("vmrs %0, fpscr" : "=r"(value) : : "memory");
    return value;
}

uint32_t writeControl(uint32_t value) {
    const uint32_t previous = readControl();
    __asm__ volatile("vmsr fpscr, %0" : : "r"(value) : "memory");
    return previous;
}

#else

namespace {
// Bits without a local counterpart, kept per thread so they read back as
// written. As on the device's VFPv3 unit, which does not trap, the
// trap-enable bits (8-12, 15) and the reserved bits 5, 6 and 19 read as
// zero.
constexpr uint32_t kShadowBits = 0xFFF70000u;
thread_local uint32_t shadow = 0;
} // namespace

#if defined(DSP_FPSCR_MXCSR)

namespace {
// MXCSR fields.
constexpr uint32_t kMxInvalid = 1u << 0;
constexpr uint32_t kMxDenormal = 1u << 1;
constexpr uint32_t kMxDivByZero = 1u << 2;
constexpr uint32_t kMxOverflow = 1u << 3;
constexpr uint32_t kMxUnderflow = 1u << 4;
constexpr uint32_t kMxInexact = 1u << 5;
constexpr uint32_t kMxDenormalsAreZero = 1u << 6;
constexpr unsigned kMxRoundingShift = 13;
constexpr uint32_t kMxRoundingMask = 3u << kMxRoundingShift;
constexpr uint32_t kMxFlushToZero = 1u << 15;

// Exception flags: VFP bit, MXCSR bit.
constexpr uint32_t kFlagPairs[][2] = {
    {kInvalidFlag, kMxInvalid},     {kDivByZeroFlag, kMxDivByZero},
    {kOverflowFlag, kMxOverflow},   {kUnderflowFlag, kMxUnderflow},
    {kInexactFlag, kMxInexact},     {kDenormalFlag, kMxDenormal},
};
// Rounding modes indexed by the VFP code (nearest, +inf, -inf, zero),
// giving the MXCSR code (nearest 0, down 1, up 2, zero 3). The map is its
// own inverse.
constexpr uint32_t kRoundingSwap[4] = {0, 2, 1, 3};
} // namespace

uint32_t readControl() {
    const uint32_t mx = _mm_getcsr();
    uint32_t value = shadow;
    for (const auto &pair : kFlagPairs)
        if (mx & pair[1]) value |= pair[0];
    value |= kRoundingSwap[(mx & kMxRoundingMask) >> kMxRoundingShift] << kRoundingShift;
    if (mx & kMxFlushToZero) value |= kFlushToZero;
    return value;
}

uint32_t writeControl(uint32_t value) {
    const uint32_t previous = readControl();
    shadow = value & kShadowBits & ~(kRoundingMask | kFlushToZero);
    uint32_t mx = _mm_getcsr();
    // Exception masks (bits 7-12) stay as they are: all masked.
    mx &= ~(kMxInvalid | kMxDenormal | kMxDivByZero | kMxOverflow | kMxUnderflow | kMxInexact |
            kMxDenormalsAreZero | kMxRoundingMask | kMxFlushToZero);
    for (const auto &pair : kFlagPairs)
        if (value & pair[0]) mx |= pair[1];
    mx |= kRoundingSwap[(value & kRoundingMask) >> kRoundingShift] << kMxRoundingShift;
    // Flush-to-zero covers subnormal inputs too, as on the VFP unit.
    if (value & kFlushToZero) mx |= kMxFlushToZero | kMxDenormalsAreZero;
    _mm_setcsr(mx);
    return previous;
}

#else

// No local floating-point control known: the value is only remembered.
uint32_t readControl() { return shadow; }
uint32_t writeControl(uint32_t value) {
    const uint32_t previous = shadow;
    shadow = value & (kShadowBits | kExceptionFlags);
    return previous;
}

#endif
#endif

uint32_t setRunFast(bool enable) {
    uint32_t value = readControl();
    value = enable ? (value | kRunFast) : (value & ~kRunFast);
    writeControl(value);
    return value;
}

} // namespace fpscr
} // namespace dsp

extern "C" DSP_API unsigned get_fpscr(void) { return dsp::fpscr::readControl(); }

extern "C" DSP_API unsigned set_fpscr(unsigned value) { return dsp::fpscr::writeControl(value); }

extern "C" DSP_API unsigned set_runfast(int enable) { return dsp::fpscr::setRunFast(enable != 0); }

extern "C" DSP_API int testASM(int a, int b) {
    (void)a;
    return b | 0x38;
}
