// Windowing a 4096-point complex record: with the window found in the
// cache (the per-chunk path: one multiplication and one rotation), with
// the window generated afresh (the cache-miss path), and against the plain
// multiplication of the same size (the limit) and multiplication plus
// rotation. Each run windows a pool of records once each and refreshes
// them outside the timed region (windowing one record over and over would
// drive its values into subnormals).
#include "libdsp.h"
#include "windows/windows.hpp"

#include "report.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

DSP_BENCH_ALLOCATION_COUNTER

namespace {

constexpr int kN = 4096;
constexpr int kPool = 16;
const int kCodes[] = {2, 9, 16}; // Hann, Flattop, Kaiser90

struct Pool {
    dsp_object v[kPool];
    std::vector<double> source;
    Pool() : source(2 * kN) {
        for (int i = 0; i < 2 * kN; ++i) source[size_t(i)] = std::sin(0.001 * i) + 1.5;
        for (dsp_object &r : v) {
            dsp_init(&r);
            r.points = kN;
            r.complex = 1;
            dsp_alloc(&r);
        }
        refresh();
    }
    ~Pool() {
        for (dsp_object &r : v) dsp_destroy(&r);
    }
    void refresh() {
        for (dsp_object &r : v) std::memcpy(r.data, source.data(), sizeof(double) * 2 * kN);
    }
};

// Runs op once per iteration on the next record of the pool.
template <class Op> void overPool(benchmark::State &state, Op op) {
    Pool pool;
    op(&pool.v[0]); // fills the caches
    pool.refresh();
    int next = 0;
    for (auto _ : state) {
        if (next == kPool) {
            state.PauseTiming();
            pool.refresh();
            next = 0;
            state.ResumeTiming();
        }
        if (op(&pool.v[next++]) != 0) {
            state.SkipWithError("windowing failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    pool.refresh();
    next = 0;
    dspbench::countAllocations(state, [&] { op(&pool.v[next++]); });
}

void BM_cached(benchmark::State &state) {
    const int code = int(state.range(0));
    overPool(state, [&](dsp_object *v) { return dspi_window(v, code, 0); });
    dsp_free_internal();
}

void BM_fresh(benchmark::State &state) {
    const int code = int(state.range(0));
    dsp_object w;
    dsp_init(&w);
    // The cache-miss path: generate, multiply, rotate.
    overPool(state, [&](dsp_object *v) {
        int rc = dsp::generateWindow(&w, kN, code, 0, 0.0);
        w.delta = v->delta;
        if (rc == 0) rc = dspb_mul(v, &w, v);
        return rc == 0 ? dspi_swap_halves2(v) : rc;
    });
    dsp_destroy(&w);
}

void BM_multiply(benchmark::State &state) {
    const bool rotate = state.range(0) != 0;
    dsp_object w;
    dsp_init(&w);
    dsp::generateWindow(&w, kN, 2, 0, 0.0);
    overPool(state, [&](dsp_object *v) {
        int rc = dspb_mul(v, &w, v);
        return rotate && rc == 0 ? dspi_swap_halves2(v) : rc;
    });
    dsp_destroy(&w);
}

void printRatios(const dspbench::TimeCollector &c) {
    const std::string title = "Windowing a " + std::to_string(kN) + "-point complex record with dspi_window";
    // The reference of each table: one benchmark, or (perCode) the given
    // benchmark of the same window.
    struct Reference {
        const char *ours, *label, *ref;
        bool perCode;
        const char *refName;
    };
    const Reference refs[] = {
        {"BM_cached/", " (window in the cache)", "BM_multiply/0", false, "the plain multiplication by the window"},
        {"BM_cached/", " (window in the cache)", "BM_multiply/1", false, "the multiplication and the rotation"},
        {"BM_fresh/", " (window generated afresh)", "BM_cached/", true, "the same with the window in the cache"},
    };
    for (const Reference &r : refs) {
        dspbench::RatioTable t(c, title + r.label, r.refName);
        for (int code : kCodes) {
            char name[32];
            dsp_window_to_str(code, name, sizeof name);
            t.row(name, r.ours + std::to_string(code), r.ref + (r.perCode ? std::to_string(code) : std::string()));
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    benchmark::RegisterBenchmark("BM_multiply", BM_multiply)->Arg(0)->Arg(1);
    for (int code : kCodes) {
        benchmark::RegisterBenchmark("BM_cached", BM_cached)->Arg(code);
        benchmark::RegisterBenchmark("BM_fresh", BM_fresh)->Arg(code);
    }
    const int rc = dspbench::runAndReport(argc, argv, printRatios);
    dsp_free_internal();
    return rc;
}
