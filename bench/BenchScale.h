#ifndef BENCH_BENCHSCALE_H
#define BENCH_BENCHSCALE_H

// Controller counts from the environment and the exponent of a benchmark's
// growth over them.
//
// A benchmark registered with ->Apply(controllers<1, 16>) runs over the
// counts of TARNELL_SCALE_CONTROLLERS (whole numbers from 1 to 1024
// separated by commas or blanks, e.g. "8,16,32,64") when that is set, else
// over its own; runScaleBenchmarks, the main of such a program, refuses any
// other value with one line on standard error and exit status 2. 1024 full
// controllers take the programs 0.3 to 1.2 GB and a minute at most per
// benchmark; many more would not fit the memory of a machine. The ScaleReporter
// prints the results as the console does and then, for every benchmark run
// over two counts or more, the exponent of a least-squares fit of log(time
// per call) over log(controllers): 1 is linear growth, 2 quadratic.
// Manual-time benchmarks are fitted on their manual time, the others on
// their CPU time; with repetitions, on the median of each count.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "BenchMain.h"

// The most controllers a benchmark runs over.
constexpr int64_t MOST_SCALE_CONTROLLERS = 1024;

// The counts of TARNELL_SCALE_CONTROLLERS, none when it is not set or empty;
// false when it holds anything but whole numbers from 1 to
// MOST_SCALE_CONTROLLERS (leading zeros aside) separated by commas or
// blanks, or no number.
inline bool readScaleControllerCounts(std::vector<int64_t>& counts)
{
    counts.clear();
    const char* text = std::getenv("TARNELL_SCALE_CONTROLLERS");
    if (!text || !*text)
        return true;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (const char* p = text; *p;) {
        if (*p == ',' || *p == ' ' || *p == '\t') {
            ++p;
            continue;
        }
        if (!digit(*p))
            return false;
        while (*p == '0')
            ++p;
        int64_t n = 0;
        for (; digit(*p); ++p) {
            n = n * 10 + (*p - '0');
            if (n > MOST_SCALE_CONTROLLERS)
                return false;
        }
        if (n == 0)
            return false;
        counts.push_back(n);
    }
    return !counts.empty();
}

template <int... Defaults>
void controllers(benchmark::internal::Benchmark* b)
{
    std::vector<int64_t> counts;
    // A bad value is refused by runScaleBenchmarks before anything runs.
    if (!readScaleControllerCounts(counts) || counts.empty())
        counts = {Defaults...};
    for (int64_t n : counts)
        b->Arg(n);
}

class ScaleReporter : public benchmark::ConsoleReporter {
public:
    explicit ScaleReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The runs, or with --benchmark_report_aggregates_only their
            // medians alone.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred)
                continue;
            const auto n = run.counters.find("controllers");
            if (n == run.counters.end())
                continue;
            const bool manual = run.run_name.time_type.find("manual") != std::string::npos;
            const double seconds = (manual ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime()) /
                                   benchmark::GetTimeUnitMultiplier(run.time_unit);
            Family& family = families[run.run_name.function_name];
            if (family.order == 0)
                family.order = ++familyCount;
            (median ? family.medians : family.seconds)[static_cast<int64_t>(n->second.value)].push_back(seconds);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::vector<std::pair<int, std::string>> order;
        for (auto& entry : families) {
            order.emplace_back(entry.second.order, entry.first);
            for (const auto& median : entry.second.medians)
                entry.second.seconds.insert(median);
        }
        std::sort(order.begin(), order.end());
        for (const auto& entry : order)
            printExponent(entry.second, families[entry.second]);
    }

private:
    struct Family {
        int order = 0;
        std::map<int64_t, std::vector<double>> seconds; // by controller count
        std::map<int64_t, std::vector<double>> medians; // of repetitions reported alone
    };

    void printExponent(const std::string& name, const Family& family)
    {
        if (family.seconds.size() < 2)
            return;
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        std::string times;
        for (const auto& entry : family.seconds) {
            const double seconds = medianOf(entry.second);
            const double x = std::log(static_cast<double>(entry.first)), y = std::log(seconds);
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
            char one[64];
            std::snprintf(one, sizeof one, "%s%lld: %.4g ms", times.empty() ? "" : ", ",
                          static_cast<long long>(entry.first), seconds * 1e3);
            times += one;
        }
        const double k = static_cast<double>(family.seconds.size());
        const double exponent = (k * sxy - sx * sy) / (k * sxx - sx * sx);
        char line[128];
        std::snprintf(line, sizeof line, "%s: exponent %.2f over %lld to %lld controllers", name.c_str(), exponent,
                      static_cast<long long>(family.seconds.begin()->first),
                      static_cast<long long>(family.seconds.rbegin()->first));
        GetOutputStream() << line << " (" << times << ")" << std::endl;
    }

    std::map<std::string, Family> families;
    int familyCount = 0;
};

// The usage's account of TARNELL_SCALE_CONTROLLERS.
constexpr const char* SCALE_CONTROLLERS_USAGE =
    "Environment:\n"
    "  TARNELL_SCALE_CONTROLLERS  controller counts to run over instead of the\n"
    "        program's own: whole numbers from 1 to 1024 separated by commas or\n"
    "        blanks. The results end with how each benchmark grows over its\n"
    "        counts.\n";

// startBenchmarks for a program whose benchmarks run over controller
// counts; a bad TARNELL_SCALE_CONTROLLERS is refused too (one line on
// standard error, exit status 2).
inline bool startScaleBenchmarks(int& argc, char** argv, int& status)
{
    if (!startBenchmarks(argc, argv, status, SCALE_CONTROLLERS_USAGE))
        return false;
    std::vector<int64_t> counts;
    if (readScaleControllerCounts(counts))
        return true;
    std::fprintf(stderr,
                 "%s: TARNELL_SCALE_CONTROLLERS takes whole numbers from 1 to %lld separated by commas or blanks, "
                 "not '%s'\n",
                 benchmarkProgramName(argv[0]), static_cast<long long>(MOST_SCALE_CONTROLLERS),
                 std::getenv("TARNELL_SCALE_CONTROLLERS"));
    status = 2;
    return false;
}

// The main of a program whose benchmarks run over controller counts:
// startScaleBenchmarks, then the run in a directory of its own, reported by
// a ScaleReporter.
inline int runScaleBenchmarks(int argc, char** argv, const char* prefix)
{
    int status = 0;
    if (!startScaleBenchmarks(argc, argv, status))
        return status;
    return runStartedBenchmarksInOwnDirectory<ScaleReporter>(argv[0], prefix);
}

#endif
