// dspvec: a command-line tool for vectors kept in files.
//
//   dspvec info FILE...                        header fields and summary of every vector
//   dspvec convert --text|--raw IN OUT         rewrite every vector of IN into OUT
//   dspvec cat [--text|--raw|--summary] FILE...  all vectors of the files, one stream
//
// "-" names standard input or output. Exit status: 0 success, 1 unreadable
// input or failed output, 2 wrong usage.
#include "libdsp.h"

#include <support/vector_files.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char *const kUsage =
    "usage: dspvec info FILE...\n"
    "       dspvec convert --text|--raw IN OUT\n"
    "       dspvec cat [--text|--raw|--summary] FILE...\n"
    "FILE, IN or OUT may be - for standard input or output.\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

void complain(const std::string &name, const std::string &what) {
    std::fprintf(stderr, "dspvec: %s: %s\n", name == "-" ? "standard input" : name.c_str(), what.c_str());
}

// One vector of a file and where it started.
struct Vector {
    dsp_object v;
    size_t offset;
};

// A whole input in memory and the vectors read from it.
struct Input {
    std::string name;
    std::string bytes;
    std::vector<Vector> vectors;
    ~Input() {
        for (auto &vec : vectors) dsp_destroy(&vec.v);
    }
};

bool slurp(Input &in) {
    FILE *f = dspf_fopen(in.name.c_str(), "rb");
    if (f == nullptr) {
        complain(in.name, std::string("cannot open: ") + std::strerror(errno));
        return false;
    }
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) in.bytes.append(chunk, n);
    const bool failed = std::ferror(f) != 0;
    const int savedErrno = errno;
    dspf_fclose(f);
    if (failed) {
        complain(in.name, std::string("read error: ") + std::strerror(savedErrno));
        return false;
    }
    return true;
}

bool onlyWhitespace(const std::string &s, size_t from) {
    for (size_t i = from; i < s.size(); ++i)
        if (!std::strchr(" \t\n\r\f\v", s[i])) return false;
    return true;
}

// Reads every vector; trailing white space after the last text vector is
// not a vector of its own.
bool readAll(Input &in) {
    if (!slurp(in)) return false;
    if (in.bytes.empty()) return true;
    FILE *f = fmemopen(&in.bytes[0], in.bytes.size(), "rb");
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
        const int r = dspf_fread(&vec.v, f);
        if (r == 1) {
            in.vectors.push_back(vec);
            continue;
        }
        dsp_destroy(&vec.v);
        if (r < 0) {
            complain(in.name, "vector " + std::to_string(in.vectors.size() + 1) + " (at byte " + std::to_string(at) +
                                  "): not a readable vector (damaged or truncated data)");
            ok = false;
        }
        break;
    }
    std::fclose(f);
    return ok;
}

uint32_t wordAt(const std::string &s, size_t at, bool swap) {
    uint32_t w = 0;
    if (at + 4 <= s.size()) std::memcpy(&w, s.data() + at, 4);
    return swap ? __builtin_bswap32(w) : w;
}

// The stored form of the vector starting at `at`.
std::string describe(const std::string &s, size_t at) {
    const int lead = static_cast<unsigned char>(s[at]);
    if (lead != support::files::kRawLeadLittle && lead != support::files::kRawLeadBig) return "text";
    bool swap = false;
    const int layout = support::files::rawLayout(wordAt(s, at, false), &swap);
    const bool little = (lead == support::files::kRawLeadLittle);
    const unsigned size = layout == 1 ? 8 : layout == 2 ? 4 : (wordAt(s, at + 4, swap) & 0xffu);
    return "raw layout " + std::to_string(layout) + ", " + (little ? "little" : "big") + "-endian, " +
           std::to_string(size) + "-byte elements";
}

int info(const std::vector<std::string> &names) {
    int status = 0;
    for (const auto &name : names) {
        Input in;
        in.name = name;
        const bool ok = readAll(in);
        if (!ok) status = 1;
        if (in.vectors.empty() && ok) std::printf("%s: no vectors\n", name.c_str());
        for (size_t k = 0; k < in.vectors.size(); ++k) {
            const dsp_object &v = in.vectors[k].v;
            std::printf("%s: vector %zu: %s\n", name.c_str(), k + 1, describe(in.bytes, in.vectors[k].offset).c_str());
            std::printf("  points  = %d\n  complex = %d\n  delta   = %.16g\n  ", int(v.points), int(v.complex),
                        v.delta);
            std::fflush(stdout);
            dspf_fwrite2(&v, stdout, DSP_FILE_SUMMARY);
        }
    }
    if (std::fflush(stdout) != 0) return 1;
    return status;
}

int writeAll(const std::vector<Input *> &inputs, const std::string &outName, int form) {
    FILE *out = dspf_fopen(outName.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "dspvec: %s: cannot create: %s\n", outName.c_str(), std::strerror(errno));
        return 1;
    }
    bool ok = true;
    for (const Input *in : inputs)
        for (const auto &vec : in->vectors) ok = ok && dspf_fwrite2(&vec.v, out, form) == 0;
    ok = std::fflush(out) == 0 && ok;
    ok = dspf_fclose(out) == 0 && ok;
    if (!ok) std::fprintf(stderr, "dspvec: %s: write failed\n", outName == "-" ? "standard output" : outName.c_str());
    return ok ? 0 : 1;
}

int formOf(const std::string &option) {
    if (option == "--text") return DSP_FILE_TEXT;
    if (option == "--raw") return DSP_FILE_RAW;
    if (option == "--summary") return DSP_FILE_SUMMARY;
    return -1;
}

int convert(const std::vector<std::string> &args) {
    if (args.size() != 3) return usage();
    const int form = formOf(args[0]);
    if (form != DSP_FILE_TEXT && form != DSP_FILE_RAW) return usage();
    Input in;
    in.name = args[1];
    if (!readAll(in)) return 1;
    return writeAll({&in}, args[2], form);
}

int cat(std::vector<std::string> args) {
    int form = DSP_FILE_TEXT;
    if (!args.empty() && args[0].rfind("--", 0) == 0) {
        form = formOf(args[0]);
        if (form < 0) return usage();
        args.erase(args.begin());
    }
    if (args.empty()) return usage();
    std::vector<Input> inputs(args.size());
    std::vector<Input *> all;
    for (size_t i = 0; i < args.size(); ++i) {
        inputs[i].name = args[i];
        if (!readAll(inputs[i])) return 1;
        all.push_back(&inputs[i]);
    }
    return writeAll(all, "-", form);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "info") return args.empty() ? usage() : info(args);
    if (command == "convert") return convert(args);
    if (command == "cat") return cat(args);
    if (command == "-h" || command == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::fprintf(stderr, "dspvec: unknown command '%s'\n", command.c_str());
    return usage();
}
