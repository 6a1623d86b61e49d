// The plots: trace.svg and waterfall.svg are well-formed XML; the trace
// plot marks the highest point with its frequency and level and shows the
// settings; the waterfall's embedded PNG is valid and as large as its
// place on the page.
#include "simhost_testing.hpp"

#include <cstdint>
#include <cstring>
#include <map>

namespace {

using simtest::Result;

// One element of the flat list the parser fills. Nesting is not recorded: a child's text is in the
// child's own entry, and a self-closing element has empty text.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text; // the text directly inside, entities resolved
};

// A well-formedness check of the XML subset SVG files use (declaration,
// comments, elements, attributes, text, the five entities and character
// references); the elements in document order, or a failure message.
class Xml {
public:
    explicit Xml(const std::string &doc) : s_(doc) {}

    // Reads an optional declaration, then exactly one root element with comments and space allowed
    // around it. Elements are appended, so the caller passes an empty vector. On failure it keeps
    // those read so far, and `why` holds the reason with the byte offset; on success `why` is left
    // alone.
    bool parse(std::vector<Element> *elements, std::string *why) {
        elements_ = elements;
        skipSpace();
        if (s_.compare(i_, 5, "<?xml") == 0) {
            const size_t end = s_.find("?>", i_);
            if (end == std::string::npos) return fail("unterminated declaration", why);
            i_ = end + 2;
        }
        skipMisc();
        if (!element(why)) return false;
        skipMisc();
        // Anything left over fails, a second root element included.
        if (i_ != s_.size()) return fail("content after the root element", why);
        return true;
    }

private:
    // Returns false so that callers can report and leave in one statement.
    bool fail(const std::string &what, std::string *why) {
        *why = what + " at byte " + std::to_string(i_);
        return false;
    }
    void skipSpace() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    void skipMisc() {
        // Space and comments may alternate, so this repeats until neither follows.
        for (;;) {
            skipSpace();
            if (s_.compare(i_, 4, "<!--") != 0) return;
            const size_t end = s_.find("-->", i_);
            i_ = end == std::string::npos ? s_.size() : end + 3;
        }
    }
    // Digits, '-' and '.' are refused only as the first character. A colon is accepted, so
    // xlink:href reads as one name. Returns false if no character fits.
    bool name(std::string *n) {
        const size_t start = i_;
        auto ok = [](char c, bool first) {
            return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':' ||
                   (!first && (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.'));
        };
        while (i_ < s_.size() && ok(s_[i_], i_ == start)) ++i_;
        *n = s_.substr(start, i_ - start);
        return !n->empty();
    }
    // Text up to `stop` with its entities resolved; false on a bare & or <.
    bool chars(char stop, std::string *out) {
        // The stop character is left unread. Reaching the end of the document also ends the loop
        // with true, so callers must check i_ themselves.
        while (i_ < s_.size() && s_[i_] != stop) {
            if (s_[i_] == '<') return false;
            if (s_[i_] == '&') {
                const size_t end = s_.find(';', i_);
                if (end == std::string::npos) return false;
                const std::string e = s_.substr(i_ + 1, end - i_ - 1);
                static const std::map<std::string, char> named = {
                    {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
                // The five named entities become their characters. A numeric reference is checked
                // for form only and stands as '?': "&#176;" gives "?", so a text search can't look
                // for that character.
                if (named.count(e))
                    *out += named.at(e);
                else if (e.size() > 1 && e[0] == '#' && e.find_first_not_of("0123456789", 1) == std::string::npos)
                    *out += '?';
                else if (e.size() > 2 && e[0] == '#' && e[1] == 'x' &&
                         e.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos)
                    *out += '?';
                else
                    return false;
                i_ = end + 1;
            } else {
                *out += s_[i_++];
            }
        }
        return true;
    }
    // Recursive descent, entered at a '<'. A self-closing element returns from the attribute loop;
    // any other is followed by its content, with one recursive call per child.
    bool element(std::string *why) {
        if (i_ >= s_.size() || s_[i_] != '<') return fail("expected an element", why);
        ++i_;
        Element e;
        if (!name(&e.name)) return fail("bad element name", why);
        for (;;) {
            // Remembers the position to tell whether space came before the next attribute:
            // a="1"b="2" fails at b. The two tag endings are tested first because they need no
            // space.
            const size_t before = i_;
            skipSpace();
            if (s_.compare(i_, 2, "/>") == 0) {
                i_ += 2;
                elements_->push_back(e);
                return true;
            }
            if (i_ < s_.size() && s_[i_] == '>') {
                ++i_;
                break;
            }
            if (i_ == before) return fail("no space before an attribute", why);
            std::string attribute, value;
            if (!name(&attribute)) return fail("bad attribute name", why);
            skipSpace();
            if (i_ >= s_.size() || s_[i_] != '=') return fail("attribute without a value", why);
            ++i_;
            skipSpace();
            const char quote = i_ < s_.size() ? s_[i_] : 0;
            if (quote != '"' && quote != '\'') return fail("unquoted attribute value", why);
            ++i_;
            // chars() also succeeds at the end of the document, so the second test catches a value
            // whose quote never closes.
            if (!chars(quote, &value) || i_ >= s_.size()) return fail("bad attribute value", why);
            ++i_;
            // emplace() refuses a key that is already there, which is how a repeated attribute
            // shows.
            if (!e.attributes.emplace(attribute, value).second) return fail("repeated attribute", why);
        }
        // The element is stored before its children, which gives document order. It is kept by
        // index because a child's push_back may move the vector's storage and leave a reference
        // dangling.
        const size_t index = elements_->size();
        elements_->push_back(e);
        for (;;) {
            std::string text;
            // Text on both sides of a child is joined: <text>a<b>x</b>c</text> gives "ac" for the
            // outer element and "x" for the inner.
            if (!chars('<', &text)) return fail("bad character data", why);
            (*elements_)[index].text += text;
            if (i_ >= s_.size()) return fail("unclosed element " + e.name, why);
            // Must come before the child case, where "<!" would fail as an element name.
            if (s_.compare(i_, 4, "<!--") == 0) {
                skipMisc();
                continue;
            }
            if (s_.compare(i_, 2, "</") == 0) {
                i_ += 2;
                std::string closing;
                // The end tag must match the innermost open element, so <g><a></g> is rejected.
                if (!name(&closing) || closing != e.name) return fail("mismatched end tag of " + e.name, why);
                skipSpace();
                if (i_ >= s_.size() || s_[i_] != '>') return fail("bad end tag", why);
                ++i_;
                return true;
            }
            if (!element(why)) return false;
        }
    }

    // A reference, not a copy: the document has to outlive the parser.
    const std::string &s_;
    // Never passes s_.size(). compare() throws for a start beyond the end, but at the end it just
    // sees an empty string and reports a mismatch.
    size_t i_ = 0;
    std::vector<Element> *elements_ = nullptr;
};

// Returns the elements even after a failure, so the caller's checks still run. A file that can't
// be read gives an empty document and fails for want of a root element.
std::vector<Element> wellFormed(const std::filesystem::path &file) {
    const std::string doc = simtest::readFile(file);
    std::vector<Element> elements;
    std::string why;
    EXPECT_TRUE(Xml(doc).parse(&elements, &why)) << file << ": " << why;
    EXPECT_FALSE(elements.empty());
    // The expectation above doesn't stop the function, so an empty list must be kept from the
    // index. Element 0 is the root, as parents are stored first.
    if (!elements.empty()) {
        EXPECT_EQ(elements[0].name, "svg");
    }
    return elements;
}

// Matches a substring of a text element's own text; words inside a child element are not seen.
bool hasText(const std::vector<Element> &elements, const std::string &text) {
    for (const Element &e : elements)
        if (e.name == "text" && e.text.find(text) != std::string::npos) return true;
    return false;
}

// The casts through uint8_t matter where char is signed: byte 0x89 would otherwise widen to
// 0xFFFFFF89 and spoil the upper bits. The caller ensures four bytes are there.
uint32_t bigEndian(const std::string &s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint32_t(uint8_t(s[at + 3]));
}

std::string fromBase64(const std::string &text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const char *digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        // strchr would find the string's terminator for a zero character, so that is excluded
        // first.
        const char *at = c ? std::strchr(digits, c) : nullptr;
        if (at == nullptr) break; // '=' padding
        bits = bits << 6 | uint32_t(at - digits);
        // Each character adds six bits and a byte leaves once eight are held. For "TWFu" the count
        // left goes 6, 4, 2, 0, giving "Man". Old bits shift out at the top of `bits` and the mask
        // drops the rest.
        if ((count += 6) >= 8) {
            count -= 8;
            out += char((bits >> count) & 0xFF);
        }
    }
    return out;
}

// The CRC-32 that PNG uses, worked bit by bit from the low end, with the register inverted at
// start and finish. The caller keeps from + n within the string.
uint32_t crc(const std::string &s, size_t from, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = from; i < from + n; ++i) {
        c ^= uint8_t(s[i]);
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// The expected marker comes from the CSV's highest row, not from the tone asked for, because that
// row lies on the nearest trace point and its level may differ slightly.
TEST(Plots, TracePlotIsWellFormedAndMarksTheHighestPoint) {
    const std::filesystem::path dir = simtest::workDir("plot");
    const Result r = simtest::runSimhost({"--centre", "433.92M", "--span", "2M", "--rbw", "20k", "--tone", "-312k:-17",
                                          "--tone", "500k:-60", "--out", dir.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const simtest::Trace t = simtest::readTrace(dir / "trace.csv");
    const size_t j = t.highest();
    const std::vector<Element> svg = wellFormed(dir / "trace.svg");
    // The marker's row: the frequency to a tenth of the point spacing (14.7
    // kHz here) and the level to a hundredth of a dB, as the CSV has them.
    char frequency[32], level[32];
    std::snprintf(frequency, sizeof frequency, "%.3f MHz", t.frequency[j] / 1e6);
    std::snprintf(level, sizeof level, "%.2f dB", t.level[j]);
    EXPECT_TRUE(hasText(svg, frequency)) << frequency;
    EXPECT_TRUE(hasText(svg, level)) << level;
    EXPECT_TRUE(hasText(svg, "Highest peak"));
    EXPECT_TRUE(hasText(svg, "frequency (MHz)"));
    EXPECT_TRUE(hasText(svg, "level (dB re amplitude 1)"));
    EXPECT_TRUE(hasText(svg, "RBW 20 kHz"));
    EXPECT_TRUE(hasText(svg, "Centre 433.92 MHz"));
    int circles = 0, lines = 0;
    for (const Element &e : svg) {
        circles += e.name == "circle";
        lines += e.name == "polyline";
    }
    // The marker must be the only circle and the trace the only polyline, so a plot decoration
    // using either shape would fail here.
    EXPECT_EQ(circles, 1);
    EXPECT_EQ(lines, 1);
    // A single sweep must not mention a waterfall in the summary.
    EXPECT_EQ(r.out.find("waterfall"), std::string::npos);
}

TEST(Plots, WaterfallIsWellFormedWithAValidImage) {
    const std::filesystem::path dir = simtest::workDir("waterfall");
    const Result r = simtest::runSimhost({"--sweeps", "4", "--points", "51", "--out", dir.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("waterfall.svg"), std::string::npos) << r.out;
    const std::vector<Element> svg = wellFormed(dir / "waterfall.svg");
    const Element *image = nullptr;
    for (const Element &e : svg)
        if (e.name == "image") image = &e;
    ASSERT_NE(image, nullptr);
    // at() throws if the attribute is missing, which ends the test as a failure.
    const std::string uri = image->attributes.at("xlink:href");
    const std::string prefix = "data:image/png;base64,";
    ASSERT_EQ(uri.compare(0, prefix.size(), prefix), 0);
    const std::string png = fromBase64(uri.substr(prefix.size()));
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Every chunk's CRC; the image as wide and high as its place.
    size_t at = 8;
    std::vector<std::string> types;
    // A chunk is a 4-byte length, a 4-byte type, n data bytes and a 4-byte CRC, 12 + n in all. The
    // condition makes sure the fixed part can be read.
    while (at + 12 <= png.size()) {
        const uint32_t n = bigEndian(png, at);
        // Has to stop the test before the CRC is read, as n comes from the file and could point
        // past its end.
        ASSERT_LE(at + 12 + n, png.size());
        types.push_back(png.substr(at + 4, 4));
        // The CRC covers type and data but not the length. For IEND, with n = 0, that is the four
        // type bytes, and the stored value follows at at + 8.
        EXPECT_EQ(bigEndian(png, at + 8 + n), crc(png, at + 4, 4 + n)) << types.back();
        if (types.back() == "IHDR") {
            // IHDR's data starts with the width and then the height. The place on the page may
            // have a fractional size, so it is rounded down to whole pixels first.
            EXPECT_EQ(double(bigEndian(png, at + 8)), std::floor(std::stod(image->attributes.at("width"))));
            EXPECT_EQ(double(bigEndian(png, at + 12)), std::floor(std::stod(image->attributes.at("height"))));
        }
        at += 12 + n;
    }
    // Trailing bytes or a cut-off chunk would end the loop short of the size.
    EXPECT_EQ(at, png.size());
    // Exactly these chunks in this order: a palette image with its data in one IDAT. Splitting the
    // data or adding a chunk means changing this list.
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
    EXPECT_TRUE(hasText(svg, "sweep"));
    EXPECT_TRUE(hasText(svg, "Waterfall of 4 sweeps"));
}

} // namespace
