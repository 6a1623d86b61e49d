// dspvec: a command-line tool for vectors kept in files.
//
//   dspvec info FILE...                           form, header fields and summary of every vector
//   dspvec convert --text|--raw|--npy IN OUT      rewrite every vector of IN into OUT
//   dspvec cat [--text|--raw|--summary] FILE...   all vectors of the files, one stream
//   dspvec spectrum [options] FILE                strongest bins; --csv and --svg files
//   dspvec --version
//
// Inputs are vector files (raw or text, several vectors in one stream) or
// numpy .npy files. "-" names standard input or output. Exit status: 0
// success, 1 unreadable input or failed output, 2 wrong usage.
#include "inputs.hpp"
#include "libdsp.h"
#include "npy.hpp"
#include "spectrum.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace dspvec;

namespace {

const char *const kUsageHead = "usage: dspvec info FILE...\n"
                               "       dspvec convert --text|--raw|--npy IN OUT\n"
                               "       dspvec cat [--text|--raw|--summary] FILE...\n";
const char *const kUsageTail = "       dspvec --version\n"
                               "FILE, IN or OUT may be - for standard input or output. Inputs are vector\n"
                               "files (raw or text) or numpy .npy files; --npy writes one array that\n"
                               "numpy.load reads (the spacing is not kept).\n";

void printUsage(std::FILE *to) {
    std::fputs(kUsageHead, to);
    std::fputs(kSpectrumUsage, to);
    std::fputs(kUsageTail, to);
}

int usage() {
    printUsage(stderr);
    return 2;
}

int version() {
    std::printf("dspvec %d.%d.%d (libdsp %d", DSP_VERSION_MAJOR, DSP_VERSION_MINOR, DSP_VERSION_PATCH, dsp_version());
    if (dsp_version() != DSP_VERSION) std::printf("; built against the header of %d", DSP_VERSION);
    std::printf(")\n");
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int info(const std::vector<std::string> &names) {
    int status = 0;
    for (const auto &name : names) {
        Input in;
        in.name = name;
        const bool ok = readAll(in);
        if (!ok) status = 1;
        const std::string shown = displayName(name);
        if (in.vectors.empty() && ok) std::printf("%s: no vectors\n", shown.c_str());
        for (size_t k = 0; k < in.vectors.size(); ++k) {
            const Vector &vec = in.vectors[k];
            const dsp_object &v = vec.v;
            std::printf("%s: vector %zu: %s\n", shown.c_str(), k + 1, vec.form.c_str());
            std::printf("  (%s)\n", vec.meaning.c_str());
            std::printf("  points  = %d\n  complex = %d\n  delta   = %.16g\n  ", int(v.points), int(v.complex),
                        v.delta);
            std::fflush(stdout);
            dspf_fwrite2(&v, stdout, DSP_FILE_SUMMARY);
        }
    }
    if (std::fflush(stdout) != 0) return 1;
    return status;
}

enum class Form { Raw = DSP_FILE_RAW, Text = DSP_FILE_TEXT, Summary = DSP_FILE_SUMMARY, Npy, None };

Form formOf(const std::string &option) {
    if (option == "--text") return Form::Text;
    if (option == "--raw") return Form::Raw;
    if (option == "--summary") return Form::Summary;
    if (option == "--npy") return Form::Npy;
    return Form::None;
}

// Writes the vectors in the form; false (after a message) on failure.
bool writeVectors(std::FILE *out, const std::string &outName, const std::vector<const dsp_object *> &vectors,
                  Form form) {
    bool ok = true;
    if (form == Form::Npy) {
        ok = npy::write(out, vectors);
    } else {
        for (const dsp_object *v : vectors) ok = ok && dspf_fwrite2(v, out, int(form)) == 0;
    }
    ok = std::fflush(out) == 0 && ok;
    if (!ok) std::fprintf(stderr, "dspvec: %s: write failed\n", displayName(outName, true).c_str());
    return ok;
}

int convert(const std::vector<std::string> &args) {
    if (args.size() != 3) return usage();
    const Form form = formOf(args[0]);
    if (form != Form::Text && form != Form::Raw && form != Form::Npy) return usage();
    Input in;
    in.name = args[1];
    if (!readAll(in)) return 1;
    std::vector<const dsp_object *> vectors;
    for (const auto &vec : in.vectors) vectors.push_back(&vec.v);
    std::string why;
    if (form == Form::Npy && !npy::canWrite(vectors, &why)) {
        complain(in.name, why);
        return 1;
    }
    std::FILE *out = dspf_fopen(args[2].c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "dspvec: %s: cannot create: %s\n", args[2].c_str(), std::strerror(errno));
        return 1;
    }
    bool ok = writeVectors(out, args[2], vectors, form);
    ok = dspf_fclose(out) == 0 && ok;
    return ok ? 0 : 1;
}

// Every readable vector of every file goes out, in order; a file that
// cannot be read (or read to its end) is reported and the rest go on.
int cat(std::vector<std::string> args) {
    Form form = Form::Text;
    if (!args.empty() && args[0].size() > 2 && args[0].compare(0, 2, "--") == 0) {
        form = formOf(args[0]);
        if (form == Form::None || form == Form::Npy) return usage();
        args.erase(args.begin());
    }
    if (args.empty()) return usage();
    int status = 0;
    for (const auto &name : args) {
        Input in;
        in.name = name;
        if (!readAll(in)) status = 1;
        std::vector<const dsp_object *> vectors;
        for (const auto &vec : in.vectors) vectors.push_back(&vec.v);
        if (!writeVectors(stdout, "-", vectors, form)) return 1;
    }
    return status;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "info") return args.empty() ? usage() : info(args);
    if (command == "convert") return convert(args);
    if (command == "cat") return cat(args);
    if (command == "spectrum") return spectrum(args);
    if (command == "--version") return version();
    if (command == "-h" || command == "--help") {
        printUsage(stdout);
        std::fputs(kSpectrumOptions, stdout);
        return 0;
    }
    std::fprintf(stderr, "dspvec: unknown command '%s'\n", command.c_str());
    return usage();
}
