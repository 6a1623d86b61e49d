// Point operations on complex vectors of 1k, 64k and 1M points against the
// memory floor measured in the same run: the faster of a memcpy moving the
// same total of bytes read plus written (a memcpy of B bytes moves 2B) and
// a streaming loop that reads and writes the same bytes in the same
// pattern as the operation (its streams, in place or not) with one integer
// operation per word. The table gives each operation's time against it.
#include "libdsp.h"

#include "report.hpp"
#include "simd_target.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

DSP_BENCH_ALLOCATION_COUNTER

namespace {

const int kSizes[] = {1 << 10, 1 << 16, 1 << 20};

// The memory pattern of an operation: two inputs into a separate output,
// one vector in place, or complex points in place into one real value each.
enum Pattern { kTwoIntoOne = 0, kInPlace = 1, kComplexToReal = 2 };

// Bytes each operation moves per complex point (read plus written).
struct OpInfo {
    const char *name;
    int bytesPerPoint;
    Pattern pattern;
};
const OpInfo kOps[] = {
    {"dspb_mul", 48, kTwoIntoOne},    // reads a and b, writes out
    {"dspb_add", 48, kTwoIntoOne},    // the same
    {"dspi_scale", 32, kInPlace},     // reads and writes v in place
    {"dspi_db", 32, kInPlace},        // the same
    {"dspi_mag", 24, kComplexToReal}, // reads the complex points, writes one real value each
};

struct Vector {
    dsp_object v;
    explicit Vector(int points) {
        dsp_init(&v);
        v.points = points;
        v.complex = 1;
        if (dsp_alloc(&v) != 0) std::abort();
        std::mt19937 gen(static_cast<unsigned>(points));
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        for (int64_t i = 0; i < 2 * int64_t(points); ++i) v.data[i] = u(gen);
    }
    ~Vector() { dsp_destroy(&v); }
    Vector(const Vector &) = delete;
    Vector &operator=(const Vector &) = delete;
};

void setBytes(benchmark::State &state, int bytesPerPoint) {
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * bytesPerPoint);
    state.counters["ns/point"] = benchmark::Counter(double(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// Times op, counts its allocations and sets the throughput.
template <class Op> void timeOp(benchmark::State &state, int bytesPerPoint, const dsp_object *out, Op op) {
    for (auto _ : state) {
        op();
        benchmark::DoNotOptimize(out->data);
        benchmark::ClobberMemory();
    }
    dspbench::countAllocations(state, op);
    setBytes(state, bytesPerPoint);
}

void BM_dspb_mul(benchmark::State &state) {
    const int n = int(state.range(0));
    Vector a(n), b(n), out(n);
    timeOp(state, 48, &out.v, [&] { dspb_mul(&a.v, &b.v, &out.v); });
}

void BM_dspb_add(benchmark::State &state) {
    const int n = int(state.range(0));
    Vector a(n), b(n), out(n);
    timeOp(state, 48, &out.v, [&] { dspb_add(&a.v, &b.v, &out.v); });
}

void BM_dspi_scale(benchmark::State &state) {
    const int n = int(state.range(0));
    Vector v(n);
    // Alternate exact powers of two so that the values neither grow nor drift.
    double s = 0.5;
    timeOp(state, 32, &v.v, [&] {
        dspi_scale(&v.v, s);
        s = s == 0.5 ? 2.0 : 0.5;
    });
}

void BM_dspi_db(benchmark::State &state) {
    const int n = int(state.range(0));
    Vector v(n);
    // Repeated in place: the values stay finite and normal (logarithms of
    // logarithms), so every pass takes the main path.
    timeOp(state, 32, &v.v, [&] { dspi_db(&v.v, 10.0); });
}

void BM_dspi_mag(benchmark::State &state) {
    const int n = int(state.range(0));
    Vector v(n);
    timeOp(state, 24, &v.v, [&] {
        dspi_mag(&v.v);
        // Mark the compacted buffer complex again: the next pass reads
        // positive normal pairs, which cost the square root the same.
        v.v.complex = 1;
    });
}

// Page-aligned buffers of at least `bytes` bytes (a memcpy between
// buffers misaligned against each other takes a path many times slower
// on some processors).
// Buffer i starts i·stagger bytes past a page boundary (the streams of a
// loop at the same place in their pages would compete for cache sets).
struct Buffers {
    std::vector<uint64_t *> p, blocks;
    Buffers(int count, size_t bytes, size_t stagger = 0) {
        const size_t rounded = (bytes + 4095) / 4096 * 4096 + 4096;
        for (int i = 0; i < count; ++i) {
            uint64_t *b = static_cast<uint64_t *>(std::aligned_alloc(4096, rounded));
            if (b == nullptr) std::abort();
            std::memset(b, i + 1, rounded);
            blocks.push_back(b);
            p.push_back(b + i * stagger / sizeof(uint64_t));
        }
    }
    ~Buffers() {
        for (uint64_t *b : blocks) std::free(b);
    }
    Buffers(const Buffers &) = delete;
    Buffers &operator=(const Buffers &) = delete;
};

// The memcpy floor: half the operation's bytes (range 1: bytes per point).
void BM_memcpy_floor(benchmark::State &state) {
    const size_t bytes = size_t(state.range(0)) * size_t(state.range(1)) / 2;
    Buffers b(2, bytes);
    for (auto _ : state) {
        std::memcpy(b.p[1], b.p[0], bytes);
        benchmark::DoNotOptimize(b.p[1]);
        benchmark::ClobberMemory();
    }
    setBytes(state, int(state.range(1)));
}

// The streaming floor: the operation's pattern (range 1) over 64-bit words.
// One pass of the streaming loop; compiled for AVX2 too, as the widest
// loads and stores are the fastest stream where the processor has them.
void streamPass(Pattern pattern, uint64_t *x, const uint64_t *y, uint64_t *z, size_t points) {
    const size_t words = 2 * points;
    switch (pattern) {
    case kTwoIntoOne:
        for (size_t i = 0; i < words; ++i) z[i] = x[i] ^ y[i];
        break;
    case kInPlace:
        for (size_t i = 0; i < words; ++i) x[i] ^= uint64_t(1) << 63;
        break;
    case kComplexToReal:
        for (size_t i = 0; i < points; ++i) x[i] = x[2 * i] ^ x[2 * i + 1];
        break;
    }
}

DSP_SIMD_AVX2_BEGIN("avx2")
void streamPassAvx2(Pattern pattern, uint64_t *x, const uint64_t *y, uint64_t *z, size_t points) {
    streamPass(pattern, x, y, z, points);
}
DSP_SIMD_AVX2_END
auto *const kStreamPass = dsp::simd::processorHasAvx2(false) ? streamPassAvx2 : streamPass;

void BM_stream_floor(benchmark::State &state) {
    const size_t points = size_t(state.range(0));
    const Pattern pattern = Pattern(state.range(1));
    Buffers b(3, points * 16, 1088);
    uint64_t *x = b.p[0], *y = b.p[1], *z = b.p[2];
    for (auto _ : state) {
        kStreamPass(pattern, x, y, z, points);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(z);
        benchmark::ClobberMemory();
    }
    setBytes(state, pattern == kTwoIntoOne ? 48 : pattern == kInPlace ? 32 : 24);
}

// The ratio table: each operation against the faster floor of its bytes.
void printTable(const dspbench::TimeCollector &c) {
    dspbench::RatioTable t(c, "Point operations on complex vectors",
                           "the memory floor: the faster of a memcpy of the same bytes and a streaming loop reading "
                           "and writing them in the operation's pattern");
    for (const OpInfo &op : kOps) {
        for (int n : kSizes) {
            const std::string size = std::to_string(n);
            const std::string copy = "BM_memcpy_floor/" + size + "/" + std::to_string(op.bytesPerPoint);
            const std::string stream = "BM_stream_floor/" + size + "/" + std::to_string(int(op.pattern));
            const std::string floor = c.median(copy) <= c.median(stream) ? copy : stream;
            t.row(std::string(op.name) + " " + size + (floor == copy ? " (memcpy)" : " (loop)"),
                  "BM_" + std::string(op.name) + "/" + size, floor);
        }
    }
}

} // namespace

BENCHMARK(BM_dspb_mul)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);
BENCHMARK(BM_dspb_add)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);
BENCHMARK(BM_dspi_scale)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);
BENCHMARK(BM_dspi_db)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);
BENCHMARK(BM_dspi_mag)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);
BENCHMARK(BM_memcpy_floor)->ArgsProduct({{kSizes[0], kSizes[1], kSizes[2]}, {48, 32, 24}});
BENCHMARK(BM_stream_floor)->ArgsProduct({{kSizes[0], kSizes[1], kSizes[2]}, {kTwoIntoOne, kInPlace, kComplexToReal}});

int main(int argc, char **argv) { return dspbench::runAndReport(argc, argv, printTable); }
