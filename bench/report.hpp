// Shared by the benchmark programs: a console reporter that also keeps the
// time per iteration of every run, so that a program can print its table
// of ratios (against a peer or a physical limit) after the runs.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace dspbench {

class TimeCollector : public benchmark::ConsoleReporter {
  public:
    // Nanoseconds of real time per iteration, by benchmark name ("BM_x/64").
    std::map<std::string, double> times;

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0)
                times[r.benchmark_name()] = r.real_accumulated_time * 1e9 / double(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

// Runs the registered benchmarks, then prints the table.
template <class PrintTable> int runAndReport(int argc, char **argv, PrintTable printTable) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TimeCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    printTable(collector);
    benchmark::Shutdown();
    return 0;
}

} // namespace dspbench
