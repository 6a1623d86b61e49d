// PNG chunks with their CRC, a zlib stream of stored blocks with its
// Adler-32, and base64.
#include "png.hpp"

#include <algorithm>

namespace plot::detail {

namespace {

// The remainder for each byte value, worked out low bit first to match the right shifts in crc32.
// For 128, seven shifts bring the bit down to 1 and the eighth step leaves 0xEDB88320.
struct CrcTable {
    uint32_t entry[256];
    CrcTable() {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entry[n] = c;
        }
    }
};

// CRC-32 of the bytes from `from` on.
uint32_t crc32(const std::string &bytes, size_t from) {
    // Built once, on the first call, then shared by all later ones.
    static const CrcTable table;
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); ++i) c = table.entry[(c ^ uint8_t(bytes[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// PNG and the zlib checksum both want the most significant byte first, whatever the machine's own
// order.
void bigEndian32(std::string &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
}

// Length, type, data, CRC of type and data.
void chunk(std::string &png, const char *type, const std::string &data) {
    // The length counts the data alone. start is taken after it, so the CRC covers type and data
    // but not the length.
    bigEndian32(png, uint32_t(data.size()));
    const size_t start = png.size();
    png += type;
    png += data;
    bigEndian32(png, crc32(png, start));
}

// zlib stream of stored (uncompressed) deflate blocks.
std::string storedZlib(const std::string &raw) {
    std::string z = "\x78\x01";
    size_t at = 0;
    // A stored block holds at most 65535 bytes, its length in 16 bits, low byte first, followed by
    // the complement. 70000 bytes make blocks of 65535 and 4465, with only the second flagged as
    // last. Testing at the end gives empty input its one final block.
    do {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        z += char(last ? 1 : 0);
        z += char(n & 0xFF);
        z += char(n >> 8);
        z += char(~n & 0xFF);
        z += char((~n >> 8) & 0xFF);
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    // Adler-32 runs over the raw bytes, not the block headers. Reducing at each step keeps both
    // sums within 16 bits; the single byte 97 gives a = b = 98.
    uint32_t a = 1, b = 0;
    for (char c : raw) {
        a = (a + uint8_t(c)) % 65521;
        b = (b + a) % 65521;
    }
    bigEndian32(z, b << 16 | a);
    return z;
}

} // namespace

std::string palettePng(int width, int height, const std::vector<uint8_t> &pixels, const std::vector<uint8_t> &palette) {
    // The pixel values themselves aren't checked: each must be below palette.size() / 3.
    if (width < 1 || height < 1 || width > 65536 || height > 65536 || pixels.size() != size_t(width) * size_t(height) ||
        palette.empty() || palette.size() % 3 != 0 || palette.size() > 3 * 256)
        return std::string();
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    bigEndian32(header, uint32_t(width));
    bigEndian32(header, uint32_t(height));
    header += char(8);              // bit depth
    header += char(3);              // palette colour
    header += std::string(3, '\0'); // deflate, adaptive filtering, no interlace
    chunk(png, "IHDR", header);
    // A palette image needs its PLTE chunk before the IDAT chunk.
    chunk(png, "PLTE", std::string(palette.begin(), palette.end()));
    std::string raw;
    // One filter byte precedes each row, so 100 x 2 pixels take 202 bytes.
    raw.reserve(size_t(height) * (size_t(width) + 1));
    for (int r = 0; r < height; ++r) {
        raw += '\0'; // no filter
        raw.append(reinterpret_cast<const char *>(pixels.data()) + size_t(r) * size_t(width), size_t(width));
    }
    chunk(png, "IDAT", storedZlib(raw));
    chunk(png, "IEND", std::string());
    return png;
}

std::string base64(const std::string &bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes form 24 bits, cut into four digits of 6. The uint8_t casts stop bytes above
        // 127 from spreading sign bits over their neighbours. Missing bytes count as 0 and their
        // digits become '=': the single byte 65 gives "QQ==".
        const uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 |
                           (i + 1 < bytes.size() ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0) |
                           (i + 2 < bytes.size() ? uint32_t(uint8_t(bytes[i + 2])) : 0);
        out += digits[n >> 18 & 63];
        out += digits[n >> 12 & 63];
        out += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

} // namespace plot::detail
