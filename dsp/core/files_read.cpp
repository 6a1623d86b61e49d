// Vector files: the reader. Input is untrusted: every count is checked
// before use, and buffers grow only as values actually arrive, so a header
// that claims more than the stream holds costs no more memory than the
// values present.
#include "internal.hpp"

#include <support/vector_files.hpp>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace dsp;

namespace {

// First growth of a raw read, in points; later growths double the buffer
// (bounded by the declared count), so memory stays within twice what was
// read plus this step.
constexpr int32_t kRawFirstStep = 4096;
// Floats are read through a fixed buffer of this many elements.
constexpr size_t kFloatChunk = 2048;
// Text values arrive into a buffer grown by this many doubles at a time.
constexpr int32_t kTextStep = 1024;
// Characters of a comment line that count (the rest is skipped).
constexpr size_t kLineKept = 255;
constexpr int64_t kCountLimit = int64_t(INT32_MAX) + 1;

template <typename T> bool readWord(T *value, FILE *f) { return std::fread(value, sizeof *value, 1, f) == 1; }

uint32_t swapped32(uint32_t x) { return __builtin_bswap32(x); }

double doubleFromSwapped(double x) {
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    u = __builtin_bswap64(u);
    std::memcpy(&x, &u, sizeof u);
    return x;
}

float floatFromSwapped(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    u = __builtin_bswap32(u);
    std::memcpy(&x, &u, sizeof u);
    return x;
}

// Reads up to `count` elements of `size` bytes (8 or 4) into `to` as
// doubles; returns how many were read.
size_t readElements(double *to, size_t count, size_t size, bool swap, FILE *f) {
    if (size == sizeof(double)) {
        const size_t got = std::fread(to, sizeof(double), count, f);
        if (swap)
            for (size_t i = 0; i < got; ++i) to[i] = doubleFromSwapped(to[i]);
        return got;
    }
    float chunk[kFloatChunk];
    size_t done = 0;
    while (done < count) {
        const size_t want = count - done < kFloatChunk ? count - done : kFloatChunk;
        const size_t got = std::fread(chunk, sizeof(float), want, f);
        for (size_t i = 0; i < got; ++i) to[done + i] = double(swap ? floatFromSwapped(chunk[i]) : chunk[i]);
        done += got;
        if (got < want) break;
    }
    return done;
}

int readRaw(dsp_object *v, FILE *f) {
    uint32_t magic;
    if (!readWord(&magic, f)) return -1;
    bool swap = false;
    const int layout = support::files::rawLayout(magic, &swap);
    if (layout == 0) return -1;
    uint32_t type = 0;
    if (layout == 3 && !readWord(&type, f)) return -1;
    uint32_t points, complexWord;
    if (!readWord(&points, f) || !readWord(&complexWord, f)) return -1;
    if (swap) {
        type = swapped32(type);
        points = swapped32(points);
        complexWord = swapped32(complexWord);
    }
    const int32_t declared = int32_t(points);
    v->complex = int32_t(complexWord);

    const size_t size = layout == 1 ? 8 : layout == 2 ? 4 : (type & 0xffu);
    if (size != 8 && size != 4) return -1;
    if (size == 8) {
        double delta;
        if (!readWord(&delta, f)) return -1;
        v->delta = swap ? doubleFromSwapped(delta) : delta;
    } else {
        float delta;
        if (!readWord(&delta, f)) return -1;
        v->delta = double(swap ? floatFromSwapped(delta) : delta);
    }

    // The values, growing the buffer in bounded steps as they arrive. A
    // count whose size the record cannot hold fails before any growth.
    const int32_t total = declared > 0 ? declared : 0;
    if (requiredDoubles(total, v->complex) > INT32_MAX) return -1;
    const size_t perPoint = isComplex(v) ? 2 : 1;
    int32_t have = 0;
    while (have < total) {
        int32_t target = have < kRawFirstStep ? kRawFirstStep : (have > total / 2 ? total : 2 * have);
        if (target > total) target = total;
        v->points = target;
        if (growKeeping(v, have, v->complex) < 0) {
            v->points = 0;
            return -1;
        }
        const size_t wanted = size_t(target - have) * perPoint;
        const size_t got = readElements(v->data + size_t(have) * perPoint, wanted, size, swap, f);
        if (got < wanted) {
            // A short file: the whole points that arrived stay counted.
            v->points = have + int32_t(got / perPoint);
            return -1;
        }
        have = target;
    }
    v->points = declared;
    return 1;
}

// Text reader state: the values arrive as doubles into v (real while
// reading); `capacity` is the number of doubles the buffer holds.
struct TextReader {
    dsp_object *v;
    FILE *f;
    int32_t count = 0;
    int32_t capacity = 0;
    bool countDeclared = false;
    int64_t declaredCount = 0;
    bool complexDeclared = false;

    bool grow() {
        if (capacity > INT32_MAX - kTextStep) return false;
        v->points = capacity + kTextStep;
        if (growKeeping(v, count, 0) < 0) {
            count = 0; // the values went with the buffer
            return false;
        }
        capacity += kTextStep;
        return true;
    }

    int64_t valuesWanted() const { return complexDeclared ? 2 * declaredCount : declaredCount; }
    bool enough() const { return countDeclared && count >= valuesWanted(); }

    // A comment line: '#' already read. Only the first characters count;
    // the keys set the declared count, the complex flag and the spacing.
    bool comment() {
        char line[kLineKept + 1];
        size_t used = 0;
        line[used++] = '#';
        int c;
        while ((c = std::getc(f)) != EOF && c != '\n')
            if (used < kLineKept) line[used++] = char(c);
        if (c == EOF && std::ferror(f)) return false;
        line[used] = '\0';
        applyKey(line);
        return true;
    }

    // Text after a key as the scanf conversions would see it; null when
    // the line does not carry the key.
    static const char *afterKey(const char *line, const char *key) {
        int end = -1;
        std::string format = std::string(key) + "%n";
        if (std::sscanf(line, format.c_str(), &end) != 0 || end < 0) return nullptr;
        return line + end;
    }

    void applyKey(const char *line) {
        char *end;
        if (const char *s = afterKey(line, support::files::kKeyPoints)) {
            const long long n = std::strtoll(s, &end, 10);
            if (end != s) {
                // Counts beyond what a record can hold never match; keep
                // them just above that so twice the count cannot overflow.
                countDeclared = true;
                declaredCount = n < 0 ? 0 : n > kCountLimit ? kCountLimit : n;
            }
        } else if (const char *s = afterKey(line, support::files::kKeyComplex)) {
            const long long n = std::strtoll(s, &end, 10);
            if (end != s) complexDeclared = n != 0;
        } else if (const char *s = afterKey(line, support::files::kKeyDelta)) {
            const double d = std::strtod(s, &end);
            if (end != s) v->delta = d;
        }
    }

    // One number starting with c. Decimal and special values follow the
    // %lg grammar; 0x followed by hexadecimal digits is a 32-bit integer
    // taken as signed, negated after a leading '-'. Returns 1 for a value,
    // 0 at the end of the stream before any character of a number, -1 for
    // a token that is not a number or an I/O error.
    int number(int c, double *value) {
        std::string text;
        auto next = [&]() {
            text.push_back(char(c));
            c = std::getc(f);
        };
        auto lower = [&]() { return std::tolower(static_cast<unsigned char>(c)); };
        auto isDigit = [&]() { return c != EOF && std::isdigit(static_cast<unsigned char>(c)); };
        const bool negative = c == '-';
        if (c == '-' || c == '+') next();
        if (lower() == 'i' || lower() == 'n') {
            const char *word = lower() == 'i' ? "inf" : "nan";
            for (const char *w = word; *w; ++w) {
                if (lower() != *w) return -1;
                next();
            }
            if (word[0] == 'i' && lower() == 'i') {
                for (const char *w = "inity"; *w; ++w) {
                    if (lower() != *w) return -1;
                    next();
                }
            } else if (word[0] == 'n' && c == '(') {
                next();
                while (c != EOF && (std::isalnum(static_cast<unsigned char>(c)) || c == '_')) next();
                if (c != ')') return -1;
                next();
            }
        } else {
            // Hexadecimal integer: 0x and at least one hexadecimal digit.
            if (c == '0') {
                next();
                if (lower() == 'x') {
                    c = std::getc(f);
                    if (c == EOF || !std::isxdigit(static_cast<unsigned char>(c))) return -1;
                    uint32_t bits = 0;
                    while (c != EOF && std::isxdigit(static_cast<unsigned char>(c))) {
                        const int digit = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
                        bits = (bits << 4) | uint32_t(digit);
                        c = std::getc(f);
                    }
                    if (c != EOF && std::ungetc(c, f) == EOF) return -1;
                    const double x = double(int32_t(bits));
                    *value = negative ? -x : x;
                    return 1;
                }
            }
            bool digits = !text.empty() && std::isdigit(static_cast<unsigned char>(text.back()));
            while (isDigit()) {
                next();
                digits = true;
            }
            if (c == '.') {
                next();
                while (isDigit()) {
                    next();
                    digits = true;
                }
            }
            if (!digits) return (c == EOF && text.empty() && !std::ferror(f)) ? 0 : -1;
            if (lower() == 'e') {
                next();
                if (c == '+' || c == '-') next();
                if (!isDigit()) return -1;
                while (isDigit()) next();
            }
        }
        if (c == EOF ? std::ferror(f) != 0 : std::ungetc(c, f) == EOF) return -1;
        *value = std::strtod(text.c_str(), nullptr);
        return 1;
    }

    // Reads values until the declared count, the end of the stream or an
    // error; 1 or -1.
    int run() {
        if (!grow()) return -1;
        for (;;) {
            int c = std::getc(f);
            while (c != EOF && std::isspace(c)) c = std::getc(f);
            if (c == EOF) return std::ferror(f) ? -1 : 1;
            if (c == '#') {
                if (!comment()) return -1;
                continue;
            }
            if (enough()) return std::ungetc(c, f) == EOF ? -1 : 1;
            double x;
            const int got = number(c, &x);
            if (got < 0) return -1;
            if (got == 0) return 1;
            v->data[count++] = x;
            if (enough()) return 1;
            if (count == capacity && !grow()) return -1;
        }
    }
};

int readText(dsp_object *v, FILE *f) {
    v->delta = 1.0;
    v->complex = 0;
    v->points = 0;
    TextReader reader{v, f};
    // A failed allocation of the token text is a read error.
    const int result = guardAllocations(-1, [&] { return reader.run(); });
    v->points = reader.count;
    if (result < 0) return -1;
    if (reader.complexDeclared) {
        // An odd count gets a final zero imaginary part; there is always
        // room for it (the buffer grows before it is full).
        if (reader.count % 2 != 0) v->data[reader.count] = 0.0;
        v->complex = 1;
        v->points = reader.count / 2 + reader.count % 2;
    }
    if (reader.countDeclared && int64_t(v->points) != reader.declaredCount) return -1;
    return 1;
}

} // namespace

extern "C" {

DSP_API int dspf_fread(dsp_object *v, FILE *f) {
    v->points = 0;
    const int c = std::getc(f);
    if (c == EOF) return std::ferror(f) ? -1 : 0;
    if (std::ungetc(c, f) == EOF) return -1;
    if (c == support::files::kRawLeadLittle || c == support::files::kRawLeadBig) return readRaw(v, f);
    return readText(v, f);
}

} // extern "C"
