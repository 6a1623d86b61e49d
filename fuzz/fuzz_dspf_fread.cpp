// Fuzz target: dspf_fread on arbitrary bytes. Besides the sanitizers'
// checks, every vector read must describe a buffer it owns, be fully
// readable, survive all three writers, and come back bit for bit from a
// raw write and read.
#include "internal.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

FILE *gSink = nullptr;

void require(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_dspf_fread: %s\n", what);
        std::abort();
    }
}

void checkShape(const dsp_object *v) {
    const int64_t used = dsp::requiredDoubles(v);
    if (used == 0) return;
    require(v->data != nullptr && v->allocated >= used, "points beyond the buffer");
    // Touch every value so that the sanitizer sees the whole range.
    uint64_t mix = 0;
    for (int64_t i = 0; i < used; ++i) {
        uint64_t bits;
        std::memcpy(&bits, v->data + i, sizeof bits);
        mix ^= bits;
    }
    volatile uint64_t sink = mix;
    (void)sink;
}

void checkRawRoundTrip(const dsp_object *v) {
    char *buffer = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&buffer, &size);
    require(out != nullptr, "open_memstream");
    require(dspf_fwrite(v, out) == 0, "raw write");
    std::fclose(out);
    FILE *in = fmemopen(buffer, size, "rb");
    require(in != nullptr, "fmemopen");
    dsp_object back;
    dsp_init(&back);
    require(dspf_fread(&back, in) == 1, "raw read-back");
    require(back.points == v->points && back.complex == v->complex &&
                std::memcmp(&back.delta, &v->delta, sizeof(double)) == 0,
            "raw header round trip");
    const int64_t used = dsp::requiredDoubles(v);
    require(used == 0 || std::memcmp(back.data, v->data, size_t(used) * sizeof(double)) == 0, "raw value round trip");
    require(dspf_fread(&back, in) == 0, "raw read-back end");
    dsp_destroy(&back);
    std::fclose(in);
    std::free(buffer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    if (gSink == nullptr) gSink = std::fopen("/dev/null", "w");
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (f == nullptr) return 0;
    // The record starts empty, with an owned buffer or with a lent one
    // (chosen by the input size, so the bytes keep their meaning).
    dsp_object v;
    dsp_init(&v);
    double lent[64] = {};
    if (size % 3 == 1) {
        v.points = 16;
        require(dsp_alloc(&v) == 0, "initial buffer");
    } else if (size % 3 == 2) {
        v.data = lent;
        v.points = 64;
    }
    for (int vectors = 0; vectors < 64; ++vectors) {
        const int r = dspf_fread(&v, f);
        require(r == 1 || r == 0 || r == -1, "result out of range");
        if (v.data != nullptr) checkShape(&v);
        if (r != 1) break;
        for (int form = 0; form <= 2; ++form) require(dspf_fwrite2(&v, gSink, form) == 0, "write");
        checkRawRoundTrip(&v);
    }
    dsp_destroy(&v);
    std::fclose(f);
    return 0;
}
