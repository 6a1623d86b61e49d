// A minimal PNG encoder for the plots' embedded images: 8-bit palette
// colour, the pixel data stored uncompressed inside the zlib stream (no
// compression library needed; every viewer reads it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plot::detail {

// The PNG file of a width x height image whose pixels (row by row, top
// first) are indices into palette (three bytes, red green blue, per colour;
// at most 256 colours). Empty when the sizes do not fit.
std::string palettePng(int width, int height, const std::vector<uint8_t> &pixels, const std::vector<uint8_t> &palette);

// Base64 of bytes, for a data: URI.
std::string base64(const std::string &bytes);

} // namespace plot::detail
