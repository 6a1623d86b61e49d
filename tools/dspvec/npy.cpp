// numpy's .npy format, version 1.0 to 3.0: the magic, two version bytes, a
// little-endian header length (2 bytes in 1.0, 4 bytes later), a Python
// dictionary literal giving 'descr', 'fortran_order' and 'shape', padded
// with blanks and a newline, then the values.
#include "npy.hpp"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <utility>

namespace npy {

namespace {

// Looks at the first byte in memory of a 16-bit 1: it is 1 on a little-endian host and 0 on a
// big-endian one.
bool hostIsLittleEndian() {
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// The element types read: floats, complex floats and integers of any
// byte order; integers become doubles.
struct ElementType {
    char kind = 0;     // 'f', 'c', 'i' or 'u'
    unsigned size = 0; // bytes of one element (both parts for 'c')
    bool little = true;
};

// Splits a type string into order, kind and size: "<f8" gives little-endian, 'f' and 8. False
// means the type is not read, and *type may then be partly filled.
bool parseDescr(const std::string &descr, ElementType *type) {
    if (descr.size() < 3) return false;
    const char order = descr[0];
    if (order != '<' && order != '>' && order != '|' && order != '=') return false;
    // '=' means the byte order of the host. '|' is used for types without an order, such as
    // one-byte integers, so taking it as little-endian makes no difference there.
    type->little = order == '>' ? false : order == '=' ? hostIsLittleEndian() : true;
    type->kind = descr[1];
    const std::string digits = descr.substr(2);
    // At most two digits are let through, and the length test above ensures at least one, so stoul
    // can neither overflow nor throw.
    if (digits.size() > 2) return false;
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    type->size = unsigned(std::stoul(digits));
    switch (type->kind) {
    case 'f': return type->size == 4 || type->size == 8;
    // The size of a complex type covers both parts: 'c16' is two 8-byte floats, which parse later
    // halves.
    case 'c': return type->size == 8 || type->size == 16;
    case 'i':
    case 'u': return type->size == 1 || type->size == 2 || type->size == 4 || type->size == 8;
    default: return false;
    }
}

std::string describe(const ElementType &t) {
    const std::string order = t.size == 1 ? "" : t.little ? "little-endian " : "big-endian ";
    const char *what = t.kind == 'f'   ? "floats"
                       : t.kind == 'c' ? "complex floats"
                       : t.kind == 'i' ? "integers"
                                       : "unsigned integers";
    return "numpy .npy, " + order + std::to_string(t.size) + "-byte " + what;
}

// One scalar of `size` bytes at p (size <= 8) as a double.
double scalar(const unsigned char *p, char kind, unsigned size, bool little) {
    unsigned char b[8];
    // First brings the bytes into little-endian order, then builds the number by shifts, so the
    // result does not depend on the host's own byte order.
    for (unsigned i = 0; i < size; ++i) b[i] = little ? p[i] : p[size - 1 - i];
    uint64_t u = 0;
    for (unsigned i = 0; i < size; ++i) u |= uint64_t(b[i]) << (8 * i);
    if (kind == 'f') {
        if (size == 8) {
            double d;
            std::memcpy(&d, &u, 8);
            return d;
        }
        // A 4-byte float has its bits in the low half of u, so they are narrowed to 32 bits before
        // being reinterpreted.
        const uint32_t w = uint32_t(u);
        float f;
        std::memcpy(&f, &w, 4);
        return double(f);
    }
    // Integers beyond 2^53 in size are rounded here and below, as a double has no more than 53
    // significant bits.
    if (kind == 'u') return double(u);
    // Sign-extend the integer from its width.
    const unsigned bits = 8 * size;
    // The one byte 0xFE gives u = 254; its top bit is set, so all bits from 8 upward are filled
    // and the result is -2. Eight-byte integers are left out because shifting by 64 is undefined,
    // and they need no extension.
    if (bits < 64 && (u >> (bits - 1)) != 0) u |= ~uint64_t(0) << bits;
    return double(int64_t(u));
}

// The quoted or literal value of key in a Python dictionary literal, up to
// the next top-level comma or closing brace; empty when absent.
std::string valueOf(const std::string &dict, const std::string &key) {
    // Python accepts either quote, so the key is looked for in single quotes first and then in
    // double quotes.
    for (const char quote : {'\'', '"'}) {
        const std::string quoted = std::string(1, quote) + key + quote;
        size_t at = dict.find(quoted);
        if (at == std::string::npos) continue;
        at = dict.find(':', at + quoted.size());
        if (at == std::string::npos) return "";
        ++at;
        while (at < dict.size() && std::isspace(static_cast<unsigned char>(dict[at]))) ++at;
        if (at >= dict.size()) return "";
        // A quoted value comes back without its quotes, so parseDescr sees <f8 and not '<f8'.
        if (dict[at] == '\'' || dict[at] == '"') {
            const size_t end = dict.find(dict[at], at + 1);
            return end == std::string::npos ? "" : dict.substr(at + 1, end - at - 1);
        }
        // A tuple is taken up to its closing parenthesis, as the commas inside it would otherwise
        // end the value. The parentheses stay, because parseShape checks for them.
        if (dict[at] == '(') {
            const size_t end = dict.find(')', at);
            return end == std::string::npos ? "" : dict.substr(at, end - at + 1);
        }
        size_t end = at;
        while (end < dict.size() && dict[end] != ',' && dict[end] != '}') ++end;
        std::string v = dict.substr(at, end - at);
        while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.pop_back();
        return v;
    }
    return "";
}

// "(3,)", "(2, 5)" or "()" into the dimensions; false for anything else.
bool parseShape(const std::string &text, std::vector<uint64_t> *dims) {
    // The closing parenthesis required here is what stops the scans below: neither the blank nor
    // the digit loop can run past it.
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
    size_t at = 1;
    for (;;) {
        while (at < text.size() && (std::isspace(static_cast<unsigned char>(text[at])) || text[at] == ',')) ++at;
        // "()" arrives here at once and succeeds with no dimensions, which parse treats as a
        // single value.
        if (text[at] == ')') return true;
        if (!std::isdigit(static_cast<unsigned char>(text[at]))) return false;
        uint64_t n = 0;
        while (std::isdigit(static_cast<unsigned char>(text[at]))) {
            n = n * 10 + uint64_t(text[at] - '0');
            // Tested after every digit, so n is at most 2^40 before the next multiplication by ten
            // and cannot overflow.
            if (n > (uint64_t(1) << 40)) return false;
            ++at;
        }
        dims->push_back(n);
    }
}

// Adds up 2 or 4 bytes, lowest first, whatever the host's order. The caller must have checked that
// they are there.
uint32_t littleWord(const std::string &s, size_t at, size_t bytes) {
    uint32_t w = 0;
    for (size_t i = 0; i < bytes; ++i) w |= uint32_t(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return w;
}

// Fills both outputs and returns false, so parse can report and leave in one statement.
bool fail(bool *truncated, std::string *why, bool wasTruncated, const std::string &text) {
    *truncated = wasTruncated;
    *why = text;
    return false;
}

bool put(std::FILE *out, const void *p, size_t n) { return std::fwrite(p, 1, n, out) == n; }

} // namespace

// Input shorter than the magic compares unequal, so no length test is needed first.
bool startsWithMagic(const std::string &bytes) { return bytes.compare(0, kMagicLength, kMagic) == 0; }

// Releases the rows still held. A caller that takes a row over must reset it with dsp_init, as
// readNpy does, or its values would be freed twice.
Array::~Array() {
    for (auto &v : rows) dsp_destroy(&v);
}

// Expects bytes that passed startsWithMagic; the magic is not checked again. On failure, rows
// already added stay in array and are released by its destructor.
bool parse(const std::string &bytes, Array *array, bool *truncated, std::string *why) {
    // The 4 covers the two version bytes and the shorter, 2-byte length field; the longer field of
    // later versions is checked once the version is known.
    if (bytes.size() < kMagicLength + 4) return fail(truncated, why, true, "the file ends inside the .npy header");
    const int major = static_cast<unsigned char>(bytes[kMagicLength]);
    if (major < 1 || major > 3)
        return fail(truncated, why, false, ".npy version " + std::to_string(major) + " is not known");
    const size_t lengthBytes = major == 1 ? 2 : 4;
    const size_t start = kMagicLength + 2 + lengthBytes;
    if (bytes.size() < start) return fail(truncated, why, true, "the file ends inside the .npy header");
    const uint64_t headerLength = littleWord(bytes, kMagicLength + 2, lengthBytes);
    // The sum is 64 bits wide where size_t is, and is compared before substr, so a header cut
    // short is reported rather than silently shortened.
    if (bytes.size() < start + headerLength) return fail(truncated, why, true, "the file ends inside the .npy header");
    const std::string dict = bytes.substr(start, size_t(headerLength));

    ElementType type;
    const std::string descr = valueOf(dict, "descr");
    if (!parseDescr(descr, &type))
        return fail(truncated, why, false,
                    "element type '" + descr + "' is not one of the float, complex or integer types read");
    const std::string order = valueOf(dict, "fortran_order");
    if (order != "False" && order != "True") return fail(truncated, why, false, "the .npy header has no fortran_order");
    std::vector<uint64_t> dims;
    if (!parseShape(valueOf(dict, "shape"), &dims) || dims.size() > 2)
        return fail(truncated, why, false, "only arrays of one or two dimensions are read");
    // Zero or one dimension makes a single row: "()" is 1 row of 1 value, "(3,)" is 1 row of 3,
    // and "(2, 5)" is 2 rows of 5.
    const uint64_t rows = dims.size() == 2 ? dims[0] : 1;
    const uint64_t columns = dims.empty() ? 1 : dims.back();
    const uint64_t perPoint = type.kind == 'c' ? 2 : 1;
    // A vector's point count is an int32_t, so longer rows cannot be represented. parseShape
    // limits each dimension to 2^40, so the doubling for complex values cannot overflow.
    if (columns * perPoint > uint64_t(INT32_MAX) || rows > uint64_t(INT32_MAX))
        return fail(truncated, why, false, "a row of " + std::to_string(columns) + " values is too long for a vector");
    // rows and columns are below 2^31 each, so their product fits.
    const uint64_t available = bytes.size() - start - headerLength;
    // Dividing the available bytes avoids multiplying by the element size. Shape (2, 5) of 8-byte
    // floats with 72 bytes left needs 10 values but finds 9, and is truncated. Surplus bytes at
    // the end are accepted.
    if (rows * columns > available / type.size)
        return fail(truncated, why, true,
                    "the header declares " + std::to_string(rows * columns) + " values, the file holds " +
                        std::to_string(available / type.size));

    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data() + start + headerLength);
    const bool fortran = order == "True";
    // From here a complex element is handled as two floats of half its size, because scalar reads
    // one part at a time.
    const unsigned partSize = type.kind == 'c' ? type.size / 2 : type.size;
    const char partKind = type.kind == 'c' ? 'f' : type.kind;
    for (uint64_t r = 0; r < rows; ++r) {
        dsp_object v;
        dsp_init(&v);
        v.points = int32_t(columns);
        v.complex = type.kind == 'c';
        if (dsp_alloc(&v) != 0) return fail(truncated, why, false, "out of memory");
        // Added before it is filled, so from this point the array's destructor is responsible for
        // the allocation.
        array->rows.push_back(v);
        for (uint64_t c = 0; c < columns; ++c) {
            // Fortran order runs down the columns first. In shape (2, 3), row 0, column 1 is value
            // 2 of the file in Fortran order but value 1 in C order.
            const uint64_t index = fortran ? c * rows + r : r * columns + c;
            const unsigned char *p = data + index * type.size;
            for (uint64_t part = 0; part < perPoint; ++part)
                array->rows.back().data[c * perPoint + part] =
                    scalar(p + part * partSize, partKind, partSize, type.little);
        }
    }
    array->form = describe(type);
    return true;
}

// Must succeed before write is called, since write takes the shape and kind from the first vector
// and applies them to the rest.
bool canWrite(const std::vector<const dsp_object *> &vectors, std::string *why) {
    if (vectors.empty()) {
        *why = "no vector to write";
        return false;
    }
    const dsp_object &first = *vectors.front();
    for (const dsp_object *v : vectors) {
        // Negative lengths count as zero, in the same way as in write, so the two functions agree
        // on the shape.
        if ((v->points > 0 ? v->points : 0) != (first.points > 0 ? first.points : 0) ||
            (v->complex != 0) != (first.complex != 0)) {
            *why = "a .npy file holds one array: its vectors must all have the same length and kind";
            return false;
        }
    }
    return true;
}

// Needs a non-empty list that canWrite accepted: front() is used unchecked, and the length of the
// first vector sets how many values are read from every other.
bool write(std::FILE *out, const std::vector<const dsp_object *> &vectors) {
    const dsp_object &first = *vectors.front();
    const int32_t points = first.points > 0 ? first.points : 0;
    const bool isComplex = first.complex != 0;
    std::string dict =
        std::string("{'descr': '") + (isComplex ? "<c16" : "<f8") + "', 'fortran_order': False, 'shape': (";
    if (vectors.size() > 1)
        dict += std::to_string(vectors.size()) + ", " + std::to_string(points) + "), }";
    else
        dict += std::to_string(points) + ",), }";
    // Blanks and a newline pad the header so the values start on a
    // 64-byte boundary, as numpy writes it.
    const size_t fixed = kMagicLength + 2 + 2;
    // One real vector of 3 points gives a dictionary of 57 characters, 67 with the 10 fixed bytes.
    // 67 % 64 is 3, so 60 blanks are added and the newline brings the total to 128.
    dict.append(63 - (fixed + dict.size()) % 64, ' ');
    dict.push_back('\n');
    const unsigned char version[2] = {1, 0};
    // Version 1.0 stores the length in two bytes, low byte first. The dictionary holds at most two
    // numbers, so its length stays far below 65536.
    const unsigned char length[2] = {static_cast<unsigned char>(dict.size() & 0xff),
                                     static_cast<unsigned char>(dict.size() >> 8)};
    if (!put(out, kMagic, kMagicLength) || !put(out, version, 2) || !put(out, length, 2) ||
        !put(out, dict.data(), dict.size()))
        return false;
    const bool swap = !hostIsLittleEndian();
    const size_t doubles = size_t(points) * (isComplex ? 2 : 1);
    for (const dsp_object *v : vectors) {
        if (!swap) {
            // A vector without points has nothing to write, and its data pointer is not touched.
            if (doubles > 0 && !put(out, v->data, doubles * sizeof(double))) return false;
            continue;
        }
        for (size_t i = 0; i < doubles; ++i) {
            unsigned char b[8];
            std::memcpy(b, &v->data[i], 8);
            // Swapping the four outer-to-inner pairs reverses the eight bytes into little-endian
            // order.
            for (int k = 0; k < 4; ++k) std::swap(b[k], b[7 - k]);
            if (!put(out, b, 8)) return false;
        }
    }
    // True means the stream took the bytes, some of which may still be buffered; the caller has to
    // flush or close it to learn of a late error.
    return true;
}

} // namespace npy
