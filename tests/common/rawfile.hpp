// Raw vector files made by hand, for the file tests and the fuzz seeds:
// layout 1 (doubles), 2 (floats) or 3 (type word with element size 8), in
// this machine's byte order or the other.
#pragma once

#include <support/vector_files.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace dsptest {

template <typename T> void putBytes(std::string &s, T value, bool swap) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &value, sizeof b);
    if (swap)
        for (size_t i = 0; i < sizeof b / 2; ++i) std::swap(b[i], b[sizeof b - 1 - i]);
    s.append(reinterpret_cast<const char *>(b), sizeof b);
}

inline std::string rawFile(int layout, bool swap, int32_t points, int32_t complexFlag, double delta,
                           const std::vector<double> &values) {
    const uint32_t magic[] = {0, support::files::kMagic1, support::files::kMagic2, support::files::kMagic3};
    std::string s;
    putBytes(s, magic[layout], swap);
    if (layout == 3) putBytes(s, support::files::kTypeDouble, swap);
    putBytes(s, points, swap);
    putBytes(s, complexFlag, swap);
    for (size_t i = 0; i <= values.size(); ++i) {
        const double x = i == 0 ? delta : values[i - 1];
        if (layout == 2)
            putBytes(s, float(x), swap);
        else
            putBytes(s, x, swap);
    }
    return s;
}

} // namespace dsptest
