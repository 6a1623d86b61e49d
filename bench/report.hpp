// Shared by the benchmark programs.
//
// Every ratio the programs print is a time ratio: time of this library /
// time of the reference (a peer library or a physical floor), so below 1
// means this library is faster. Each benchmark runs as several
// repetitions in random interleaved order (the machine may be shared and
// noisy), the program pins itself to the processor it starts on, and a
// ratio is the ratio of the median times. Next to every time the tables
// give the heap allocations per call, counted by a malloc/calloc/realloc
// that each program interposes (DSP_BENCH_ALLOCATION_COUNTER, once per
// program) over a few calls after the timed loop.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace dspbench {

// Allocations (malloc, calloc, realloc, aligned forms) since the start.
uint64_t allocationCount();

// After the timed loop: runs `run` (which makes `calls` routine calls)
// a few more times and reports the allocations per call as the counter
// "allocs".
template <class Run> void countAllocations(benchmark::State &state, Run run, double calls = 1.0) {
    constexpr int kRuns = 8;
    const uint64_t start = allocationCount();
    for (int i = 0; i < kRuns; ++i) run();
    state.counters["allocs"] = double(allocationCount() - start) / (kRuns * calls);
}

struct Measurement {
    std::vector<double> ns; // real time per iteration of every repetition
    double allocs = 0;      // allocations per call (largest of the repetitions)
};

class TimeCollector : public benchmark::BenchmarkReporter {
  public:
    std::map<std::string, Measurement> runs;

    bool ReportContext(const Context &context) override {
        std::printf("%d CPUs at %.0f MHz; pinned to CPU %d\n", context.cpu_info.num_cpus,
                    context.cpu_info.cycles_per_second * 1e-6, pinnedCpu());
        // Debian's Google Benchmark package is compiled without NDEBUG, so
        // the framework would print that its library "was built as DEBUG";
        // that concerns the framework, not the code measured here.
#if defined(NDEBUG)
        std::printf("measured code built with optimisation, without assertions (NDEBUG)\n");
#else
        std::printf("measured code built WITHOUT NDEBUG: figures are not representative\n");
#endif
        std::printf("ratios: time of dsp / time of the reference (below 1: dsp faster), "
                    "medians of interleaved repetitions\n");
        std::fflush(stdout);
        return true;
    }

    void ReportRuns(const std::vector<Run> &list) override {
        for (const Run &r : list) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations <= 0) continue;
            Measurement &m = runs[r.benchmark_name()];
            m.ns.push_back(r.real_accumulated_time * 1e9 / double(r.iterations));
            auto a = r.counters.find("allocs");
            if (a != r.counters.end()) m.allocs = std::max(m.allocs, double(a->second));
        }
        std::fputc('.', stderr);
    }

    void Finalize() override { std::fputc('\n', stderr); }

    // Median time per iteration in ns, or NaN when the benchmark did not run.
    double median(const std::string &name) const {
        auto it = runs.find(name);
        if (it == runs.end() || it->second.ns.empty()) return NAN;
        std::vector<double> v = it->second.ns;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 != 0 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    }
    double allocs(const std::string &name) const {
        auto it = runs.find(name);
        return it == runs.end() ? NAN : it->second.allocs;
    }

    static int pinnedCpu() { return pinned(); }
    static int &pinned() {
        static int cpu = -1;
        return cpu;
    }
};

// Pins the process to the CPU it runs on (or to $DSP_BENCH_CPU).
inline void pinToOneCpu() {
#if defined(__linux__)
    int cpu = sched_getcpu();
    if (const char *e = std::getenv("DSP_BENCH_CPU")) cpu = std::atoi(e);
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (cpu >= 0 && sched_setaffinity(0, sizeof set, &set) == 0) TimeCollector::pinned() = cpu;
#endif
}

// One row of a ratio table: this library's benchmark against the
// reference's, with times, allocations per call and the ratio.
class RatioTable {
  public:
    RatioTable(const TimeCollector &c, const std::string &title, const std::string &reference) : c_(c) {
        std::printf("\n%s\n  ratio = time of dsp / time of %s (below 1: dsp faster)\n", title.c_str(),
                    reference.c_str());
        std::printf("  %-26s %12s %7s %12s %7s %7s\n", "case", "dsp ns", "allocs", "ref ns", "allocs", "ratio");
    }
    // Returns the ratio (NaN when a side is missing).
    double row(const std::string &label, const std::string &ours, const std::string &reference) {
        const double a = c_.median(ours), b = c_.median(reference);
        if (std::isnan(a) || std::isnan(b)) return NAN;
        const double r = a / b;
        std::printf("  %-26s %12.1f %7.2g %12.1f %7.2g %7.3f\n", label.c_str(), a, c_.allocs(ours), b,
                    c_.allocs(reference), r);
        logSum_ += std::log(r);
        worst_ = std::max(worst_, r);
        ++count_;
        return r;
    }
    ~RatioTable() {
        if (count_ > 0)
            std::printf("  geometric mean %.3f, largest %.3f (%d cases)\n", std::exp(logSum_ / count_), worst_, count_);
    }
    RatioTable(const RatioTable &) = delete;
    RatioTable &operator=(const RatioTable &) = delete;

  private:
    const TimeCollector &c_;
    double logSum_ = 0, worst_ = 0;
    int count_ = 0;
};

// Runs the registered benchmarks as interleaved repetitions (unless the
// command line chooses otherwise), then prints the tables.
template <class PrintTables> int runAndReport(int argc, char **argv, PrintTables printTables) {
    pinToOneCpu();
    std::vector<char *> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=7", interleave = "--benchmark_enable_random_interleaving=true",
                minTime = "--benchmark_min_time=0.05";
    bool hasReps = false, hasMin = false;
    for (int i = 1; i < argc; ++i) {
        hasReps = hasReps || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
        hasMin = hasMin || std::string(argv[i]).rfind("--benchmark_min_time", 0) == 0;
    }
    if (!hasReps) {
        args.push_back(&reps[0]);
        args.push_back(&interleave[0]);
    }
    if (!hasMin) args.push_back(&minTime[0]);
    int n = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    TimeCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    printTables(collector);
    benchmark::Shutdown();
    return 0;
}

} // namespace dspbench

// The interposed allocator of a program (expand once, at file scope).
#if defined(__GLIBC__)
#define DSP_BENCH_ALLOCATION_COUNTER                                                                                 \
    extern "C" void *__libc_malloc(size_t);                                                                          \
    extern "C" void *__libc_calloc(size_t, size_t);                                                                  \
    extern "C" void *__libc_realloc(void *, size_t);                                                                 \
    extern "C" void *__libc_memalign(size_t, size_t);                                                                \
    namespace {                                                                                                      \
    uint64_t gAllocations = 0;                                                                                       \
    }                                                                                                                \
    uint64_t dspbench::allocationCount() { return gAllocations; }                                                    \
    extern "C" void *malloc(size_t n) {                                                                              \
        ++gAllocations;                                                                                              \
        return __libc_malloc(n);                                                                                     \
    }                                                                                                                \
    extern "C" void *calloc(size_t n, size_t s) {                                                                    \
        ++gAllocations;                                                                                              \
        return __libc_calloc(n, s);                                                                                  \
    }                                                                                                                \
    extern "C" void *realloc(void *p, size_t n) {                                                                    \
        ++gAllocations;                                                                                              \
        return __libc_realloc(p, n);                                                                                 \
    }                                                                                                                \
    extern "C" int posix_memalign(void **p, size_t a, size_t n) {                                                    \
        ++gAllocations;                                                                                              \
        *p = __libc_memalign(a, n);                                                                                  \
        return *p != nullptr ? 0 : 12;                                                                               \
    }                                                                                                                \
    extern "C" void *aligned_alloc(size_t a, size_t n) {                                                             \
        ++gAllocations;                                                                                              \
        return __libc_memalign(a, n);                                                                                \
    }
#else
#define DSP_BENCH_ALLOCATION_COUNTER                                                                                 \
    uint64_t dspbench::allocationCount() { return 0; }
#endif
