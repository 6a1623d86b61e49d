// Writes the seed corpus of the file reader's fuzz target into the
// directory given as argument: one file per layout and form.
#include "internal.hpp"
#include "rawfile.hpp"

#include <support/vector_files.hpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Collects seed inputs from three sources: byte images built by dsptest::rawFile, vectors that
// dspf_fwrite2 writes into memory, and handwritten text. main must set gDir before the first save,
// because save prefixes it to each name. Results are folded into ok, so a failed file doesn't stop
// the later ones but turns the exit status into 1.
std::string gDir;

bool save(const std::string &name, const std::string &bytes) {
    FILE *f = std::fopen((gDir + "/" + name).c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; it also flushes, so
    // a full disk may show up only here.
    return std::fclose(f) == 0 && ok;
}

// A hand-made raw file with spacing 0.5.
std::string raw(int layout, bool swap, int32_t points, int32_t complexFlag, const std::vector<double> &values) {
    return dsptest::rawFile(layout, swap, points, complexFlag, 0.5, values);
}

// The library's own writer into a string.
std::string written(const dsp_object *v, int flags) {
    char *buffer = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buffer, &size);
    dspf_fwrite2(v, f, flags);
    // open_memstream brings buffer and size up to date on a flush or close, so the stream is
    // closed before they are read.
    std::fclose(f);
    std::string s(buffer, size);
    std::free(buffer);
    return s;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds DIR\n");
        return 2;
    }
    gDir = argv[1];
    bool ok = true;
    const std::vector<double> values = {1.5, -2.0, 1e300, 0.0, -1e-310, 3.0};
    for (int layout = 1; layout <= 3; ++layout)
        for (int swap = 0; swap <= 1; ++swap) {
            const std::string tag = "raw" + std::to_string(layout) + (swap ? "-swapped" : "");
            ok &= save(tag + "-real", raw(layout, swap, 6, 0, values));
            // The same six values are read here as three complex points.
            ok &= save(tag + "-complex", raw(layout, swap, 3, 1, values));
        }

    dsp_object v;
    dsp_init(&v);
    v.points = 3;
    v.complex = 1;
    v.delta = 0.001;
    dsp_alloc(&v);
    for (int i = 0; i < 6; ++i) v.data[i] = values[size_t(i)];
    const std::string rawC = written(&v, 0), textC = written(&v, 1);
    // Three complex points fill six doubles, so the buffer also holds six real points without a
    // new dsp_alloc.
    v.complex = 0;
    v.points = 6;
    const std::string rawR = written(&v, 0), textR = written(&v, 1);
    dsp_destroy(&v);
    ok &= save("written-raw-complex", rawC);
    ok &= save("written-raw-real", rawR);
    ok &= save("written-text-complex", textC);
    ok &= save("written-text-real", textR);
    ok &= save("written-several", rawR + textC + rawC + textR);
    ok &= save("text-plain", "1 2 3\n4.5e-3 -7\n");
    ok &= save("text-complex-odd", "#DSP complex = 1\n1 2 3\n");
    ok &= save("text-hex", "# hexadecimal values\n0x10 -0x10 0xFFFFFFFF\n");
    // Each declared count matches the values after it: two, then one. text-short below declares
    // five and gives three.
    ok &= save("text-declared", "#DSP points = 2\n#DSP delta = 0.25\n# note\n1 2\n#DSP points = 1\n5\n");
    ok &= save("text-special", "inf -Infinity nan nan(0x1) -0.0 .5 5.\n");
    ok &= save("text-short", "#DSP points = 5\n1 2 3\n");
    if (!ok) {
        std::fprintf(stderr, "fuzz_make_seeds: cannot write into %s\n", gDir.c_str());
        return 1;
    }
    return 0;
}
