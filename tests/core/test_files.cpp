// Vector files: raw and text round trips, the reader on hand-made and
// hostile input, the summary line, streams.
#include "internal.hpp"
#include "rawfile.hpp"
#include "testing.hpp"

#include <support/vector_files.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

using namespace dsptest;

namespace {

// A temporary stream, closed with the wrapper.
struct Stream {
    FILE *f;
    Stream() : f(std::tmpfile()) {}
    // Rewinds after writing, so the code under test reads the bytes from the start.
    explicit Stream(const std::string &bytes) : f(std::tmpfile()) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
    }
    ~Stream() {
        if (f) std::fclose(f);
    }
    // Returns the whole stream wherever its position was, and leaves it at the end: a test that
    // reads the vectors back afterwards must rewind first.
    std::string contents() {
        std::fflush(f);
        std::rewind(f);
        std::string s;
        int c;
        while ((c = std::getc(f)) != EOF) s.push_back(char(c));
        return s;
    }
    operator FILE *() { return f; }
};

// Compares bytes, not values, so NaNs match by payload and 0.0 differs from -0.0. The data is left
// out when no doubles are required, because an empty vector may have no buffer to pass to memcmp.
bool sameBits(const dsp_object *a, const dsp_object *b) {
    return a->points == b->points && a->complex == b->complex &&
           std::memcmp(&a->delta, &b->delta, sizeof(double)) == 0 &&
           (dsp::requiredDoubles(a) == 0 ||
            std::memcmp(a->data, b->data, size_t(dsp::requiredDoubles(a)) * sizeof(double)) == 0);
}

double bitsToDouble(uint64_t u) {
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// Values that stress a writer: signed zeros, subnormals, extremes,
// infinities and NaNs with payloads.
std::vector<double> awkwardValues(size_t n, unsigned seed) {
    // The first ten values are the special ones, at fixed places that a test can overwrite by
    // index. The rest are scaled by powers of two from -320 to 300, far inside the normal range,
    // so the extremes come from the list alone.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> mant(-1.0, 1.0);
    std::uniform_int_distribution<int> expo(-320, 300);
    const double special[] = {0.0, -0.0, 4.9e-324, -2.2250738585072014e-308, 1.7976931348623157e308,
                              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              bitsToDouble(0x7ff8000000000123ull), 0.1, 1.0 / 3.0};
    std::vector<double> v;
    for (size_t i = 0; i < n; ++i)
        v.push_back(i < sizeof special / sizeof special[0] ? special[i] : std::ldexp(mant(rng), expo(rng)));
    return v;
}

TEST(Files, RawRoundTripIsBitExactForSeveralVectorsInOneStream) {
    const size_t big = kEmulated ? 5000 : 20000; // beyond the reader's first growth step
    Vec a, b, c, e;
    setReal(a, awkwardValues(big, 1), 0.001);
    std::vector<std::complex<double>> z;
    const auto raw = awkwardValues(2 * 37, 2);
    for (size_t i = 0; i < 37; ++i) z.emplace_back(raw[2 * i], raw[2 * i + 1]);
    setComplex(b, z, -2.5e-9);
    setReal(c, {42.0}, std::numeric_limits<double>::quiet_NaN());
    // The shape is set without allocating: with 0 points the writer has a header to write and no
    // values.
    e->complex = 1; // empty complex vector
    Stream s;
    for (dsp_object *v : {a.get(), b.get(), c.get(), e.get()}) ASSERT_EQ(dspf_fwrite(v, s), 0);
    // Each vector has a 24-byte header: magic, type, points and complex flag of 4 bytes each, then
    // an 8-byte delta. With big = 20000 the values add (20000 + 74 + 1) * 8 = 160600 bytes, 160696
    // in all.
    EXPECT_EQ(s.contents().size(), 4 * 24 + (big + 2 * 37 + 1) * 8);
    std::rewind(s);
    for (dsp_object *v : {a.get(), b.get(), c.get(), e.get()}) {
        Vec r;
        ASSERT_EQ(dspf_fread(r, s), 1);
        EXPECT_TRUE(sameBits(v, r.get())) << "vector of " << v->points << " points";
    }
    // A stream that ends exactly between vectors gives 0, not the -1 of a damaged file, and leaves
    // the fresh vector empty.
    Vec r;
    EXPECT_EQ(dspf_fread(r, s), 0);
    EXPECT_EQ(r->points, 0);
}

TEST(Files, TextRoundTripKeepsSixteenDigits) {
    auto values = awkwardValues(300, 3);
    values[7] = std::numeric_limits<double>::quiet_NaN();
    // The largest double prints as 1.797693134862316e+308, beyond the range.
    values[4] = -1.797693134862315e308;
    for (int complexFlag = 0; complexFlag <= 1; ++complexFlag) {
        Vec v;
        if (complexFlag) {
            std::vector<std::complex<double>> z;
            // Pairs neighbouring values, so the 300 doubles become 150 complex points and both
            // shapes store the same numbers in the same order.
            for (size_t i = 0; i + 1 < values.size(); i += 2) z.emplace_back(values[i], values[i + 1]);
            setComplex(v, z, 1.0 / 7.0);
        } else {
            setReal(v, values, 1.0 / 7.0);
        }
        Stream s;
        ASSERT_EQ(dspf_fwrite_ascii(v, s), 0);
        std::rewind(s);
        Vec r;
        ASSERT_EQ(dspf_fread(r, s), 1);
        ASSERT_EQ(r->points, v->points);
        EXPECT_EQ(r->complex, complexFlag);
        EXPECT_NEAR(r->delta, v->delta, 1e-15 * v->delta);
        const size_t n = size_t(dsp::requiredDoubles(v));
        for (size_t i = 0; i < n; ++i) {
            // The index runs over stored doubles, not points, so real and imaginary parts are both
            // checked.
            const double x = v[int(i)], y = r[int(i)];
            // The order of the cases matters. NaN equals nothing, so it goes first; infinities
            // need equality because inf - inf is NaN; zeros need signbit as well because 0.0 ==
            // -0.0. Only then do the tolerances apply.
            if (std::isnan(x)) {
                EXPECT_TRUE(std::isnan(y)) << i;
            } else if (std::isinf(x) || x == 0.0) {
                EXPECT_EQ(x, y) << i;
                EXPECT_EQ(std::signbit(x), std::signbit(y)) << i;
            } else if (std::fabs(x) >= 2.2250738585072014e-308) {
                // Sixteen significant digits put the printed value within 5e-16 of x, relatively;
                // 1e-15 leaves room for the rounding when it is read.
                EXPECT_LE(std::fabs(y - x), 1e-15 * std::fabs(x)) << i << ": " << x << " read as " << y;
            } else {
                // A relative bound is of no use for subnormals, where one step can be as large as
                // the value itself. The fixed bound is about 2.2e-323, a few steps of 4.9e-324.
                EXPECT_LE(std::fabs(y - x), 1e-15 * 2.2250738585072014e-308) << i;
            }
        }
    }
}

TEST(Files, TextWriterProducesTheDocumentedLines) {
    Vec v;
    setComplex(v, {{1.5, -2}, {0.1, 1e300}}, 0.25);
    Stream s;
    ASSERT_EQ(dspf_fwrite_ascii(v, s), 0);
    EXPECT_EQ(s.contents(), "#DSP ASCII data from libdsp package\n#DSP points = 2\n#DSP complex = 1\n"
                            "#DSP type = 8\n#DSP delta = 0.25\n1.5 -2\n0.1 1e+300\n");
    Stream h, d;
    ASSERT_EQ(dspf_fwrite2(v, h, DSP_FILE_TEXT | DSP_FILE_HEADER_ONLY), 0);
    ASSERT_EQ(dspf_fwrite2(v, d, DSP_FILE_TEXT | DSP_FILE_NO_HEADER), 0);
    // The header-only and no-header forms must split the full text exactly, with no line lost or
    // written twice.
    EXPECT_EQ(h.contents() + d.contents(), s.contents());
    Stream rh, rd;
    ASSERT_EQ(dspf_fwrite2(v, rh, DSP_FILE_RAW | DSP_FILE_HEADER_ONLY), 0);
    ASSERT_EQ(dspf_fwrite2(v, rd, DSP_FILE_RAW | DSP_FILE_NO_HEADER), 0);
    EXPECT_EQ(rh.contents(), rawFile(3, false, 2, 1, 0.25, {}));
    // Two complex points of two 8-byte doubles make 32 bytes, with no header.
    EXPECT_EQ(rd.contents().size(), 32u);
    // Form values the writer does not know are refused with -1.
    EXPECT_EQ(dspf_fwrite2(v, s, 3), -1);
    EXPECT_EQ(dspf_fwrite2(v, s, 0x1ff), -1);
}

// One input with what the reader must return and leave in the vector. On a failure (-1) the points
// and values are those read before the error.
struct TextCase {
    const char *input;
    int result;
    int points;
    int complexFlag;
    std::vector<double> values; // doubles in storage order
    double delta;
};

// Rules pinned here: a missing last imaginary part becomes 0, hex wraps to 32 bits (0xFFFFFFFF
// reads as -1), a comma does not separate numbers, and a declared count that the data does not
// reach gives -1 but keeps what was read. Keys with unreadable values are ignored, and any nonzero
// complex key becomes 1. An empty stream gives 0, while one holding only blanks gives 1 with no
// points.
TEST(Files, TextReaderCases) {
    const std::string longLine = "# " + std::string(300, 'x') + " #DSP points = 1\n";
    const std::string longKey = "#DSP points = 2" + std::string(300, ' ') + "\n";
    // One '#' and 253 spaces make 254 characters, so the key's own '#' is character 255 and the
    // rest of it lies past the limit. Were the key recognised, 9 points would be wanted and the
    // two numbers would fail.
    const std::string tooLong = "#" + std::string(253, ' ') + "#DSP points = 9\n";
    const std::vector<TextCase> cases = {
        {"1 2 3", 1, 3, 0, {1, 2, 3}, 1.0},
        {"#DSP complex = 1\n1 2 3", 1, 2, 1, {1, 2, 3, 0}, 1.0},
        {"0x10 -0x10 0xFFFFFFFF -0x7fffffff +0x1", 1, 5, 0, {16, -16, -1, -2147483647.0, 1}, 1.0},
        {"#DSP points = 5\n1 2 3\n", -1, 3, 0, {1, 2, 3}, 1.0},
        {"#DSP points = 2\n#DSP complex = 1\n#DSP delta = 0.5\n1 2\n# between\n3 4 5", 1, 2, 1, {1, 2, 3, 4}, 0.5},
        {"1\t2,3", -1, 2, 0, {1, 2}, 1.0},
        {"1.5e3 -.25 5. 7#note\n8 inf -Infinity", 1, 7, 0, {1500, -0.25, 5, 7, 8, INFINITY, -INFINITY}, 1.0},
        {"1 2 abc", -1, 2, 0, {1, 2}, 1.0},
        {"1e 2", -1, 0, 0, {}, 1.0},
        {"0x 1", -1, 0, 0, {}, 1.0},
        {"-", -1, 0, 0, {}, 1.0},
        {"#DSP points = -4\n", 1, 0, 0, {}, 1.0},
        {"#DSP points = 99999999999999999999\n1 2", -1, 2, 0, {1, 2}, 1.0},
        {"#DSP points = 1\n#DSP complex = 7\n1", 1, 1, 1, {1, 0}, 1.0},
        {"#DSP delta = \n#DSP points = x\n4", 1, 1, 0, {4}, 1.0},
        {"#DSP  points=2\n3 4", 1, 2, 0, {3, 4}, 1.0},
        {"", 0, 0, 0, {}, 1.0},
        {"\n\n  \n", 1, 0, 0, {}, 1.0},
    };
    // The inputs are built at run time, so they are null here and paired with these expectations
    // below.
    const std::vector<TextCase> lineCases = {
        {nullptr, 1, 2, 0, {1, 2}, 1.0},  // key after 255 characters ignored
        {nullptr, 1, 2, 0, {1, 2}, 1.0},  // key with a long tail recognised
        {nullptr, 1, 2, 0, {1, 2}, 1.0},  // key cut at character 255 ignored
    };
    std::vector<std::pair<std::string, TextCase>> all;
    for (const auto &c : cases) all.emplace_back(c.input, c);
    all.emplace_back(longLine + "1 2", lineCases[0]);
    // Three numbers follow a count of 2, so getting two points proves that the key was used.
    all.emplace_back(longKey + "1 2 3", lineCases[1]);
    all.emplace_back(tooLong + "1 2", lineCases[2]);
    for (const auto &[input, c] : all) {
        SCOPED_TRACE(input.substr(0, 60));
        Stream s(input);
        Vec v;
        // A value no case expects, so a delta of 1.0 afterwards shows that the reader set the
        // default itself.
        v->delta = 9.0;
        ASSERT_EQ(dspf_fread(v, s), c.result);
        // At the end of the stream only the return value is checked.
        if (c.result == 0) continue;
        EXPECT_EQ(v->points, c.points);
        EXPECT_EQ(v->complex, c.complexFlag);
        EXPECT_EQ(v->delta, c.delta);
        for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(v[int(i)], c.values[i]) << i;
    }
}

// The declared count makes the reader stop after the last number it needs, leaving the rest of the
// stream for the next call. The newline after the second vector is still unread then, so one more
// call returns 1 with no points before the end gives 0.
TEST(Files, TextVectorsReadBackOneCallAtATime) {
    Vec a, b;
    setReal(a, {1, 2, 3});
    setComplex(b, {{4, 5}, {6, 7}}, 2.0);
    Stream s;
    ASSERT_EQ(dspf_fwrite_ascii(a, s), 0);
    ASSERT_EQ(dspf_fwrite_ascii(b, s), 0);
    std::rewind(s);
    Vec r;
    ASSERT_EQ(dspf_fread(r, s), 1);
    EXPECT_EQ(realValues(r), realValues(a));
    ASSERT_EQ(dspf_fread(r, s), 1);
    EXPECT_EQ(complexValues(r), complexValues(b));
    EXPECT_EQ(r->delta, 2.0);
    ASSERT_EQ(dspf_fread(r, s), 1) << "the final newline";
    EXPECT_EQ(r->points, 0);
    EXPECT_EQ(dspf_fread(r, s), 0);
}

TEST(Files, TextGrowsPastItsStepAndFromALentBuffer) {
    const int n = 2500;
    std::string text;
    for (int i = 0; i < n; ++i) text += std::to_string(i) + (i % 7 ? " " : "\n");
    // The vector borrows this stack array: allocated stays 0, so the reader must neither free it
    // nor resize it, but take a buffer of its own. The checks at the end confirm the new ownership
    // and the untouched array.
    double lent[4] = {9, 9, 9, 9};
    Vec v;
    v->data = lent;
    v->points = 4;
    Stream s(text);
    ASSERT_EQ(dspf_fread(v, s), 1);
    ASSERT_EQ(v->points, n);
    EXPECT_GT(v->allocated, 0);
    for (int i = 0; i < n; ++i) ASSERT_EQ(v[i], double(i));
    EXPECT_EQ(lent[0], 9.0);
}

TEST(Files, RawFilesOfEveryLayoutAndByteOrder) {
    // Each value, and the delta of 0.5, is exact in single precision, so the float layout can be
    // compared for equality too.
    const std::vector<double> values = {1.5, -2.25, 1e10, 0.125};
    for (int layout = 1; layout <= 3; ++layout) {
        for (bool swap : {false, true}) {
            SCOPED_TRACE(testing::Message() << "layout " << layout << (swap ? " swapped" : ""));
            const std::string bytes = rawFile(layout, swap, 2, 1, 0.5, values);
            // The first byte of the file differs between the two byte orders, which confirms that
            // the helper really swapped the magic word.
            EXPECT_EQ(static_cast<unsigned char>(bytes[0]), swap ? 0xEB : 0xBE);
            // A second vector of another shape follows directly, so the first read must consume
            // exactly its own bytes, and the second must replace the old complex flag, count and
            // delta.
            Stream s(bytes + rawFile(layout, swap, 3, 0, 4.0, {7, 8, 9}));
            Vec v;
            ASSERT_EQ(dspf_fread(v, s), 1);
            EXPECT_EQ(v->points, 2);
            EXPECT_EQ(v->complex, 1);
            EXPECT_EQ(v->delta, 0.5);
            EXPECT_EQ(realValues(v), values);
            ASSERT_EQ(dspf_fread(v, s), 1);
            EXPECT_EQ(realValues(v), (std::vector<double>{7, 8, 9}));
            EXPECT_EQ(v->delta, 4.0);
            EXPECT_EQ(dspf_fread(v, s), 0);
        }
    }
    // Floats keep their single-precision value; the complex word is kept
    // as read; a negative count reads no values.
    Stream s(rawFile(2, true, 1, 5, 0.1, {0.1, -2}) + rawFile(3, false, -3, 0, 1.0, {}));
    Vec v;
    ASSERT_EQ(dspf_fread(v, s), 1);
    // Any nonzero word means complex, so the one point takes both values. Unlike the text reader,
    // this one does not turn the word into 1.
    EXPECT_EQ(v->complex, 5);
    // In the float layout the delta is a float as well, so it comes back as 0.1 rounded to single
    // precision.
    EXPECT_EQ(v->delta, double(0.1f));
    EXPECT_EQ(v[0], double(0.1f));
    EXPECT_EQ(v[1], -2.0);
    ASSERT_EQ(dspf_fread(v, s), 1);
    EXPECT_EQ(v->points, -3);
}

TEST(Files, RawReaderRefusesDamagedFiles) {
    const std::string good = rawFile(3, false, 3, 1, 1.0, {1, 2, 3, 4, 5, 6});
    // Every truncation fails (the empty stream is simply at its end), and
    // the points kept are the whole points that were read.
    for (size_t len = 1; len < good.size(); ++len) {
        Stream s(good.substr(0, len));
        Vec v;
        ASSERT_EQ(dspf_fread(v, s), -1) << len;
        // The header takes 24 bytes and each complex point 16, and the division drops a partial
        // point: 50 bytes keep (50 - 24) / 16 = 1 point, and 71 bytes keep 2.
        EXPECT_EQ(v->points, len > 24 ? int(len - 24) / 16 : 0) << len;
        // Even after a failure the shape must fit the buffer, so that the vector can still be
        // used.
        EXPECT_LE(dsp::requiredDoubles(v), v->allocated);
    }
    std::string badMagic = good;
    badMagic[1] = 0x31;
    std::string badSize = good;
    // The type word follows the 4-byte magic, so its first byte is at index 4.
    badSize[4] = 2; // element size 2
    for (const std::string &bytes : {badMagic, badSize}) {
        Stream s(bytes);
        Vec v;
        EXPECT_EQ(dspf_fread(v, s), -1);
    }
}

TEST(Files, HugeDeclaredCountsFailFastWithoutLargeAllocations) {
    struct Case {
        int layout;
        bool swap;
        int32_t points;
        int32_t complexFlag;
    };
    // The counts are chosen to overflow careless size arithmetic: INT32_MAX complex points need
    // 4294967294 doubles, and (1 << 30) + 1 need 2147483650, both beyond a 32-bit int.
    const Case cases[] = {
        {3, false, INT32_MAX, 1}, {3, false, INT32_MAX, 0}, {1, true, INT32_MAX, 0},
        {2, false, INT32_MAX, 1}, {2, true, 1 << 30, 0},    {3, false, (1 << 30) + 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points, layout " << c.layout);
        // Only two values follow the header, so the reader must notice the short data early and
        // not first reserve room for the declared count.
        Stream s(rawFile(c.layout, c.swap, c.points, c.complexFlag, 1.0, {1, 2}));
        Vec v;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(dspf_fread(v, s), -1);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
        // The buffer may grow by a bounded step, whatever the header claims.
        EXPECT_LE(v->allocated, 2 * 4096);
        EXPECT_LE(dsp::requiredDoubles(v), v->allocated);
    }
    // Text: a declared count reserves nothing.
    Stream s("#DSP points = 2147483647\n#DSP complex = 1\n1 2 3");
    Vec v;
    EXPECT_EQ(dspf_fread(v, s), -1);
    // Three numbers make two complex points, the second without its imaginary part; the call fails
    // because the declared count is not reached.
    EXPECT_EQ(v->points, 2);
    EXPECT_LE(v->allocated, 1024);
}

TEST(Files, SummaryLine) {
    Vec v;
    setReal(v, {1, 2, 12345}, 0.001);
    Stream s;
    ASSERT_EQ(dspf_fwrite2(v, s, DSP_FILE_SUMMARY), 0);
    EXPECT_EQ(s.contents(), "[3/0.001] 1 2 12345\n");

    std::vector<double> many(40);
    for (int i = 0; i < 40; ++i) many[size_t(i)] = i;
    setReal(v, many);
    Stream m;
    ASSERT_EQ(dspf_fwrite2(v, m, DSP_FILE_SUMMARY), 0);
    std::string expected = "[40/1]";
    // At most 32 points are listed, then an ellipsis, while the bracket still gives the full count
    // of 40.
    for (int i = 0; i < 32; ++i) expected += " " + std::to_string(i);
    EXPECT_EQ(m.contents(), expected + " ...\n");

    setComplex(v, {{0.5, -1e-7}, {1e9, NAN}}, 123456.0);
    Stream c, h, d;
    ASSERT_EQ(dspf_fwrite2(v, c, DSP_FILE_SUMMARY), 0);
    EXPECT_EQ(c.contents(), "[2/123456] 0.5,-1e-07 1e+09,nan\n");
    ASSERT_EQ(dspf_fwrite2(v, h, DSP_FILE_SUMMARY | DSP_FILE_HEADER_ONLY), 0);
    // Each half ends with its own newline and the space between them is gone, so unlike the text
    // form the two do not join into the full line.
    EXPECT_EQ(h.contents(), "[2/123456]\n");
    ASSERT_EQ(dspf_fwrite2(v, d, DSP_FILE_SUMMARY | DSP_FILE_NO_HEADER), 0);
    EXPECT_EQ(d.contents(), "0.5,-1e-07 1e+09,nan\n");

    Vec empty;
    Stream e;
    ASSERT_EQ(dspf_fwrite2(empty, e, DSP_FILE_SUMMARY), 0);
    // The delta of 1 is the one a fresh vector starts with.
    EXPECT_EQ(e.contents(), "[0/1]\n");
}

TEST(Files, StreamsAndFailedWrites) {
    // The name "-" stands for a standard stream picked by the mode: reading gives stdin, writing
    // gives stdout, and appending is refused.
    EXPECT_EQ(dspf_fopen("-", "r"), stdin);
    EXPECT_EQ(dspf_fopen("-", "wb"), stdout);
    EXPECT_EQ(dspf_fopen("-", "a"), nullptr);
    EXPECT_EQ(dspf_fopen("/nonexistent-dir/x", "r"), nullptr);
    EXPECT_EQ(dspf_fclose(stdin), 0);
    EXPECT_EQ(dspf_fclose(stdout), 0);
    EXPECT_NE(fileno(stdin), -1) << "standard streams stay open";

    // mkstemp writes the final name over the X's, so this must be a writable array. Only the name
    // is needed, and the descriptor is closed at once.
    char name[] = "/tmp/dsp_files_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    FILE *ro = dspf_fopen(name, "r");
    ASSERT_NE(ro, nullptr);
    // Without a buffer a write cannot wait in memory and seem to succeed. setvbuf has to come
    // before any other operation on the stream.
    std::setvbuf(ro, nullptr, _IONBF, 0);
    Vec v;
    setReal(v, {1, 2});
    // The stream is open for reading only, so each form must report the failed write as -1.
    for (int form : {DSP_FILE_RAW, DSP_FILE_TEXT, DSP_FILE_SUMMARY}) EXPECT_EQ(dspf_fwrite2(v, ro, form), -1);
    EXPECT_EQ(dspf_fclose(ro), 0);
    std::remove(name);
}

} // namespace
