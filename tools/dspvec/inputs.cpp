// Reading dspvec's inputs. The library's reader decides what is readable;
// when it refuses a vector, the bytes are looked at again to say whether
// the file ended early (truncated: copy it again) or holds something that
// is not a vector (damaged), and where.
#include "inputs.hpp"

#include "npy.hpp"

#include <support/vector_files.hpp>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace dspvec {

namespace {

namespace files = support::files;

// The raw header of the vector at `at`, as far as the bytes go.
struct RawHeader {
    int layout = 0; // 1 to 3; 0 for an unknown magic word
    bool swapped = false;
    bool little = true;
    uint32_t magic = 0;
    unsigned elementSize = 0;
    int32_t points = 0;
    size_t headerBytes = 0; // magic to delta
    bool complete = false;  // the bytes hold the whole header
    bool complex = false;
};

// The copy through memcpy allows any byte offset, since a vector after a text one need not start
// on a 4-byte boundary. The caller must have checked that four bytes are left at `at`.
uint32_t wordAt(const std::string &s, size_t at, bool swap) {
    uint32_t w = 0;
    std::memcpy(&w, s.data() + at, 4);
    return swap ? __builtin_bswap32(w) : w;
}

// Needs at < s.size(), because the lead byte is read before any length check. Each early return
// leaves complete false and the later fields at their defaults, so rawFailure can tell how far the
// header could be followed.
RawHeader rawHeader(const std::string &s, size_t at) {
    RawHeader h;
    h.little = static_cast<unsigned char>(s[at]) == files::kRawLeadLittle;
    const size_t left = s.size() - at;
    if (left < 4) return h;
    h.magic = wordAt(s, at, false);
    h.layout = files::rawLayout(h.magic, &h.swapped);
    if (h.layout == 0) return h;
    size_t next = at + 4;
    if (h.layout == 3) {
        if (left < 8) return h;
        // Only the low byte of the type word is the element size; the other bits are dropped here.
        h.elementSize = wordAt(s, next, h.swapped) & 0xffu;
        next += 4;
    } else {
        h.elementSize = h.layout == 1 ? 8 : 4;
    }
    // An element size other than 8 or 4 also returns with complete false, but with the odd size
    // kept, so rawFailure can name it.
    if (h.elementSize != 8 && h.elementSize != 4) return h;
    if (s.size() < next + 8) return h;
    h.points = int32_t(wordAt(s, next, h.swapped));
    h.complex = wordAt(s, next + 4, h.swapped) != 0;
    next += 8;
    // The delta that ends the header is one element wide, so its size varies: 4 + 4 + 8 + 8 = 24
    // bytes for layout 3 with 8-byte elements, 4 + 8 + 4 = 16 for layout 2.
    h.headerBytes = next + h.elementSize - at;
    h.complete = left >= h.headerBytes;
    return h;
}

std::string rawForm(const RawHeader &h) {
    return "raw layout " + std::to_string(h.layout) + ", " + (h.little ? "little" : "big") + "-endian, " +
           std::to_string(h.elementSize) + "-byte elements";
}

std::string rawMeaning(const RawHeader &h) {
    std::string m = h.layout == 3   ? "the raw form this library writes (a type word gives the element size); "
                                      "read back bit for bit"
                    : h.layout == 1 ? "an older raw form without a type word, 8-byte elements"
                                    : "an older raw form without a type word, 4-byte float elements";
    if (h.swapped) m += "; written on a machine of the other byte order, swapped when read";
    return m;
}

const char *const kTextMeaning = "the text form: \"#DSP\" header lines and decimal values "
                                 "(16 significant digits, so not bit for bit)";
const char *const kNpyMeaning = "numpy's array file, read by numpy.load; it stores no spacing, so delta is 1";

// Why the reader refused the raw vector at `at`.
std::string rawFailure(const std::string &s, size_t at, int32_t pointsRead) {
    // The order of the tests below matters: an unknown magic word or element size also leaves the
    // header incomplete, and would be called truncated if that test came first.
    const RawHeader h = rawHeader(s, at);
    if (h.layout == 0 && s.size() - at >= 4) {
        char word[16];
        std::snprintf(word, sizeof word, "0x%08" PRIX32, h.magic);
        return std::string("damaged: ") + word + " is not the first word of a raw vector";
    }
    if (h.elementSize != 0 && h.elementSize != 8 && h.elementSize != 4)
        return "damaged: the type word gives " + std::to_string(h.elementSize) + "-byte elements (8 or 4 are read)";
    if (!h.complete) return "truncated: the file ends inside the header";
    // A negative count is taken as zero, so it cannot turn into a huge unsigned size.
    const uint64_t points = h.points > 0 ? uint64_t(h.points) : 0;
    const uint64_t perPoint = h.complex ? 2 : 1;
    // Computed in 64 bits: at most 2^31 points times 2 parts times 8 bytes is 2^34 times 2, far
    // from overflow. 1024 complex points of 8-byte elements want 16384 bytes.
    const uint64_t wanted = points * perPoint * h.elementSize;
    // Cannot wrap below zero, because complete has established that the bytes after `at` cover
    // headerBytes.
    const uint64_t present = s.size() - at - h.headerBytes;
    if (present < wanted)
        return "truncated: the header declares " + std::to_string(points) + (h.complex ? " complex" : "") +
               " points (" + std::to_string(wanted) + " bytes of values), the file ends after " +
               std::to_string(present) + " of them (" + std::to_string(pointsRead) + " whole points)";
    // Header and values are all present, so the bytes do not explain the refusal; the message only
    // suggests a cause.
    return "not readable (out of memory?)";
}

// strchr also finds the terminating zero of its list, so a zero byte has to be excluded by hand or
// it would count as blank.
bool isBlank(char c) { return std::strchr(" \t\n\r\f\v", c) != nullptr && c != '\0'; }

// True as well when nothing is left from `from` on, which is how readAll notices the end of the
// input.
bool onlyWhitespace(const std::string &s, size_t from) {
    for (size_t i = from; i < s.size(); ++i)
        if (!isBlank(s[i])) return false;
    return true;
}

// The count a text vector's "#DSP points =" line declares (the last one
// between from and to), or -1.
long long declaredPoints(const std::string &s, size_t from, size_t to) {
    const std::string key = files::kKeyPoints;
    long long n = -1;
    // Each match overwrites n, so the last line wins. Restarting at at + 1 keeps find from
    // returning the same match forever.
    for (size_t at = s.find(key, from); at != std::string::npos && at < to; at = s.find(key, at + 1))
        n = std::strtoll(s.c_str() + at + key.size(), nullptr, 10);
    return n;
}

// Why the reader refused the text vector at `at`; it stopped at `stopped`
// with `pointsRead` points.
std::string textFailure(const std::string &s, size_t at, size_t stopped, int32_t pointsRead) {
    // With nothing but blanks after the stopping point there is no offending token to show, so the
    // file must have ended early.
    if (stopped >= s.size() || onlyWhitespace(s, stopped)) {
        const long long declared = declaredPoints(s, at, s.size());
        return "truncated: its header declares " + std::to_string(declared) + " points, the file ends after " +
               std::to_string(pointsRead);
    }
    // The reader stops inside the token it could not read: show it whole.
    size_t begin = stopped;
    while (begin > at && !isBlank(s[begin - 1])) --begin;
    // The scan starts again at the token's beginning and is cut at 24 characters, so a long run of
    // non-blank bytes does not flood the message.
    size_t end = begin;
    while (end < s.size() && !isBlank(s[end]) && end - begin < 24) ++end;
    // Lines are counted from the start of the whole file, not of this vector, so the number
    // matches what an editor shows.
    const long long line = 1 + std::count(s.begin(), s.begin() + long(begin), '\n');
    return "damaged: '" + s.substr(begin, end - begin) + "' (line " + std::to_string(line) + ") is not a number";
}

bool slurp(Input &in) {
    std::FILE *f = dspf_fopen(in.name.c_str(), "rb");
    if (f == nullptr) {
        complain(in.name, std::string("cannot open: ") + std::strerror(errno));
        return false;
    }
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) in.bytes.append(chunk, n);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    const bool failed = std::ferror(f) != 0;
    // Closing the file may change errno, so the value is kept for the message.
    const int savedErrno = errno;
    dspf_fclose(f);
    if (failed) {
        complain(in.name, std::string("read error: ") + std::strerror(savedErrno));
        return false;
    }
    return true;
}

// Hands the parsed rows over to in.vectors. The struct copy shares the data pointer, so each row
// is reset afterwards; otherwise the destructors of array and in would both release the same
// values.
bool readNpy(Input &in) {
    npy::Array array;
    bool truncated = false;
    std::string why;
    if (!npy::parse(in.bytes, &array, &truncated, &why)) {
        complain(in.name, std::string(truncated ? "truncated: " : "damaged: ") + why);
        return false;
    }
    for (auto &row : array.rows) {
        in.vectors.push_back(Vector{row, 0, array.form, kNpyMeaning});
        dsp_init(&row); // the vector now belongs to in
    }
    return true;
}

} // namespace

// Vector itself frees nothing, so its copies are plain; the values are released here, once per
// entry. Input is not copyable for the same reason.
Input::~Input() {
    for (auto &vec : vectors) dsp_destroy(&vec.v);
}

std::string displayName(const std::string &name, bool output) {
    if (name != "-") return name;
    return output ? "standard output" : "standard input";
}

void complain(const std::string &name, const std::string &what) {
    std::fprintf(stderr, "dspvec: %s: %s\n", displayName(name).c_str(), what.c_str());
}

// Trailing white space after the last text vector is not a vector of its
// own.
bool readAll(Input &in) {
    if (!slurp(in)) return false;
    // An empty input is a success with no vectors. It must be caught before fmemopen, which may
    // refuse a size of zero.
    if (in.bytes.empty()) return true;
    if (npy::startsWithMagic(in.bytes)) return readNpy(in);
    // The stream reads in.bytes in place, so the string must not change before the fclose below.
    // Offsets from ftell are then also indexes into in.bytes.
    std::FILE *f = fmemopen(&in.bytes[0], in.bytes.size(), "rb");
    if (f == nullptr) {
        complain(in.name, std::string("cannot read: ") + std::strerror(errno));
        return false;
    }
    bool ok = true;
    for (;;) {
        const long at = std::ftell(f);
        if (at < 0 || onlyWhitespace(in.bytes, size_t(at))) break;
        Vector vec;
        dsp_init(&vec.v);
        vec.offset = size_t(at);
        const int lead = static_cast<unsigned char>(in.bytes[vec.offset]);
        // The first byte alone decides between raw and text, and with it which diagnosis is used
        // if the read fails.
        const bool raw = lead == files::kRawLeadLittle || lead == files::kRawLeadBig;
        const int r = dspf_fread(&vec.v, f);
        if (r == 1) {
            if (raw) {
                const RawHeader h = rawHeader(in.bytes, vec.offset);
                vec.form = rawForm(h);
                vec.meaning = rawMeaning(h);
            } else {
                vec.form = "text";
                vec.meaning = kTextMeaning;
            }
            // The entry in in.vectors now holds the data pointer, so vec.v must not be destroyed
            // on this path.
            in.vectors.push_back(vec);
            continue;
        }
        // A result that is neither 1 nor negative ends the loop quietly, with ok unchanged.
        if (r < 0) {
            // Taken right after the failed read, since textFailure looks for the bad token at this
            // position. If ftell fails, the end of the input stands in and the text counts as
            // truncated.
            const long stopped = std::ftell(f);
            const std::string why =
                raw ? rawFailure(in.bytes, vec.offset, vec.v.points)
                    : textFailure(in.bytes, vec.offset, stopped < 0 ? in.bytes.size() : size_t(stopped), vec.v.points);
            complain(in.name, "vector " + std::to_string(in.vectors.size() + 1) + " (at byte " + std::to_string(at) +
                                  "): " + why);
            ok = false;
        }
        // This vector never reached in.vectors, so whatever the reader allocated for it is
        // released here.
        dsp_destroy(&vec.v);
        break;
    }
    std::fclose(f);
    return ok;
}

} // namespace dspvec
