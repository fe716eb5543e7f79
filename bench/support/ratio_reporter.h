#pragma once

// Console output of a benchmark program plus ratios of chosen runs to their
// baselines measured in the same run: of their times, or of one of their counters.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace benchsupport {

struct Ratio {
    std::string label;
    std::string measured;
    std::string baseline;
    // empty: the runs' times
    std::string counter = {};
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
            if (median || (run.run_type == Run::RT_Iteration && !_medians.count(name))) {
                _times[name] = run.GetAdjustedRealTime();
                for (const auto& [counter, value] : run.counters)
                    _counters[name][counter] = value.value;
            }
            if (median)
                _medians.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& ratio : _ratios) {
            const auto measured = value(ratio.measured, ratio.counter);
            const auto baseline = value(ratio.baseline, ratio.counter);
            if (!measured || !baseline) {
                std::printf("%s: not measured\n", ratio.label.c_str());
                continue;
            }
            if (*baseline <= 0) {
                std::printf("%s: the baseline is 0 (below what is measured)\n", ratio.label.c_str());
                continue;
            }
            std::printf("%s: %.2f\n", ratio.label.c_str(), *measured / *baseline);
        }
    }

private:
    std::optional<double> value(const std::string& run, const std::string& counter) const {
        if (counter.empty()) {
            const auto time = _times.find(run);
            return time == _times.end() ? std::nullopt : std::optional<double>(time->second);
        }
        const auto counters = _counters.find(run);
        if (counters == _counters.end())
            return std::nullopt;
        const auto found = counters->second.find(counter);
        return found == counters->second.end() ? std::nullopt : std::optional<double>(found->second);
    }

    std::vector<Ratio> _ratios;
    std::map<std::string, double> _times;
    std::map<std::string, std::map<std::string, double>> _counters;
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
