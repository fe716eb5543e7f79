#pragma once

// Console output of a benchmark program plus ratios of chosen runs to their
// baselines measured in the same run.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace benchsupport {

struct Ratio {
    std::string label;
    std::string measured;
    std::string baseline;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Ratio> ratios) : _ratios(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        // The median when repetitions are asked for, else the single run.
        for (const auto& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.function_name;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && !_medians.count(name)))
                _times[name] = run.GetAdjustedRealTime();
            if (median)
                _medians.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& ratio : _ratios) {
            const auto measured = _times.find(ratio.measured);
            const auto baseline = _times.find(ratio.baseline);
            if (measured == _times.end() || baseline == _times.end() || baseline->second <= 0)
                continue;
            std::printf("%s: %.2f\n", ratio.label.c_str(), measured->second / baseline->second);
        }
    }

private:
    std::vector<Ratio> _ratios;
    std::map<std::string, double> _times;
    std::set<std::string> _medians;
};

// main() of a benchmark program that reports the given ratios.
inline int runWithRatios(int argc, char** argv, std::vector<Ratio> ratios) {
    // Keep freed memory in the process: otherwise glibc hands the heap top back after every
    // iteration and the page faults of refilling it swamp what is measured.
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace benchsupport
