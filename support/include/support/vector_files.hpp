// Layout of the vector files of the vector library: raw header words and the
// text keys. Shared by its reader and writer, the command-line tool and the
// tests (header-only constants).
#pragma once

#include <cstdint>

namespace support {
namespace files {

// Raw magic words as read in the reader's own byte order. Layout 1 holds
// doubles, layout 2 floats, layout 3 has a type word giving the size.
constexpr uint32_t kMagic1 = 0xEB0110BEu;
constexpr uint32_t kMagic2 = 0xEB0220BEu;
constexpr uint32_t kMagic3 = 0xEB0330BEu;
// The writer's type word: low byte 8 (double elements).
constexpr uint32_t kTypeDouble = 0x408u;
// First byte of every raw file (little- and big-endian writers).
constexpr int kRawLeadLittle = 0xBE;
constexpr int kRawLeadBig = 0xEB;

// Text header lines and the keys the reader recognises.
constexpr const char *kTextTitle = "#DSP ASCII data from libdsp package";
constexpr const char *kKeyPoints = "#DSP points =";
constexpr const char *kKeyComplex = "#DSP complex =";
constexpr const char *kKeyDelta = "#DSP delta =";

// Layout number (1 to 3) of a magic word in either byte order, 0 when not
// a magic word; *swapped tells whether it is the other byte order.
inline int rawLayout(uint32_t magic, bool *swapped) {
    const uint32_t words[3] = {kMagic1, kMagic2, kMagic3};
    for (int i = 0; i < 3; ++i) {
        if (magic == words[i]) {
            *swapped = false;
            return i + 1;
        }
        if (magic == __builtin_bswap32(words[i])) {
            *swapped = true;
            return i + 1;
        }
    }
    return 0;
}

} // namespace files
} // namespace support
