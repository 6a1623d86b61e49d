// Point operations on complex vectors of 1k, 64k and 1M points against the
// memory floor measured in the same run: a memcpy moving the same total of
// bytes read plus written as the operation must move (a memcpy of B bytes
// moves 2B). The table at the end gives each operation's time, the floor's
// time, their ratio and the time per point.
#include "libdsp.h"

#include "report.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

const int kSizes[] = {1 << 10, 1 << 16, 1 << 20};

// Bytes each operation moves per complex point (read plus written).
struct OpInfo {
    const char *name;
    int bytesPerPoint;
};
const OpInfo kOps[] = {
    {"dspb_mul", 48},   // reads a and b, writes out
    {"dspb_add", 48},   // the same
    {"dspi_scale", 32}, // reads and writes v in place
    {"dspi_db", 32},    // the same
    {"dspi_mag", 24},   // reads the complex points, writes one real value each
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

void BM_dspb_mul(benchmark::State &state) {
    const int n = int(state.range(0));
    Vector a(n), b(n), out(n);
    for (auto _ : state) {
        dspb_mul(&a.v, &b.v, &out.v);
        benchmark::DoNotOptimize(out.v.data);
        benchmark::ClobberMemory();
    }
    setBytes(state, 48);
}

void BM_dspb_add(benchmark::State &state) {
    const int n = int(state.range(0));
    Vector a(n), b(n), out(n);
    for (auto _ : state) {
        dspb_add(&a.v, &b.v, &out.v);
        benchmark::DoNotOptimize(out.v.data);
        benchmark::ClobberMemory();
    }
    setBytes(state, 48);
}

void BM_dspi_scale(benchmark::State &state) {
    const int n = int(state.range(0));
    Vector v(n);
    // Alternate exact powers of two so that the values neither grow nor drift.
    double s = 0.5;
    for (auto _ : state) {
        dspi_scale(&v.v, s);
        s = s == 0.5 ? 2.0 : 0.5;
        benchmark::DoNotOptimize(v.v.data);
        benchmark::ClobberMemory();
    }
    setBytes(state, 32);
}

void BM_dspi_db(benchmark::State &state) {
    const int n = int(state.range(0));
    Vector v(n);
    // Repeated in place: the values stay finite and normal (logarithms of
    // logarithms), so every pass takes the main path.
    for (auto _ : state) {
        dspi_db(&v.v, 10.0);
        benchmark::DoNotOptimize(v.v.data);
        benchmark::ClobberMemory();
    }
    setBytes(state, 32);
}

void BM_dspi_mag(benchmark::State &state) {
    const int n = int(state.range(0));
    Vector v(n);
    for (auto _ : state) {
        dspi_mag(&v.v);
        // Mark the compacted buffer complex again: the next pass reads
        // positive normal pairs, which cost the square root the same.
        v.v.complex = 1;
        benchmark::DoNotOptimize(v.v.data);
        benchmark::ClobberMemory();
    }
    setBytes(state, 24);
}

// The memory floor: memcpy of half the operation's bytes (range 1 is the
// operation's bytes per point).
void BM_memcpy_floor(benchmark::State &state) {
    const size_t bytes = size_t(state.range(0)) * size_t(state.range(1)) / 2;
    // Page-aligned buffers: the floor is memcpy at its best (a destination
    // misaligned against the source sends some processors' string moves
    // down a path many times slower).
    const size_t rounded = (bytes + 4095) / 4096 * 4096;
    char *src = static_cast<char *>(std::aligned_alloc(4096, rounded));
    char *dst = static_cast<char *>(std::aligned_alloc(4096, rounded));
    if (src == nullptr || dst == nullptr) std::abort();
    std::memset(src, 1, rounded);
    std::memset(dst, 0, rounded);
    for (auto _ : state) {
        std::memcpy(dst, src, bytes);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    std::free(src);
    std::free(dst);
    setBytes(state, int(state.range(1)));
}

// The ratio table: each operation against the memcpy floor of its bytes.
void printTable(const dspbench::TimeCollector &c) {
    std::printf("\n%-11s %9s %12s %12s %7s %9s\n", "operation", "points", "time us", "floor us", "ratio",
                "ns/point");
    for (const OpInfo &op : kOps) {
        for (int n : kSizes) {
            const auto t = c.times.find("BM_" + std::string(op.name) + "/" + std::to_string(n));
            const auto f = c.times.find("BM_memcpy_floor/" + std::to_string(n) + "/" + std::to_string(op.bytesPerPoint));
            if (t == c.times.end() || f == c.times.end()) continue;
            std::printf("%-11s %9d %12.2f %12.2f %7.2f %9.3f\n", op.name, n, t->second * 1e-3, f->second * 1e-3,
                        t->second / f->second, t->second / n);
        }
    }
    std::printf("ratio: operation time / time of a memcpy moving the same bytes read plus written\n");
}

} // namespace

BENCHMARK(BM_dspb_mul)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);
BENCHMARK(BM_dspb_add)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);
BENCHMARK(BM_dspi_scale)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);
BENCHMARK(BM_dspi_db)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);
BENCHMARK(BM_dspi_mag)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2]);
BENCHMARK(BM_memcpy_floor)->ArgsProduct({{kSizes[0], kSizes[1], kSizes[2]}, {48, 32, 24}});

int main(int argc, char **argv) { return dspbench::runAndReport(argc, argv, printTable); }
