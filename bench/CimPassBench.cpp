// Whether a warm enumeration of the provider module costs the same from pass
// to pass: every class of libkrnacim's providers but the indication
// provider's, through the test CIM broker, over 16 and 64 full simulated
// Tarnell controllers (or the counts of TARNELL_SCALE_CONTROLLERS), the log
// dropped, as cim_scale_bench enumerates them. Each benchmark is five rounds
// of ten passes of one class in one process, after one pass unmeasured; a
// class whose enumeration takes less than 2 ms is enumerated as many times
// more in each pass as make 2 ms, and the pass counts their mean. It reports
// the CPU time of one enumeration (the mean of the passes); `spread`, the
// slowest pass's time over the median pass's in the steadiest round, and
// `spread_max`, the same in the least steady round (a pass made slow by the
// code is slow in every round, one made slow by another process on the
// machine only in its own); `faults`, the most page faults any one pass took
// (memory given back to the system and taken again shows there, however
// noisy the machine's timing); and (BenchScale.h) each class's exponent.
//
// The program links the simulated libtarnellapi.so, so the core's dlopen
// finds this copy, and the family stand-ins, whose simulations it sets.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchCimModule.h"
#include "BenchMain.h"
#include "BenchScale.h"

namespace {

const int PASSES = 10;
const int ROUNDS = 5;
const double SHORTEST_PASS = 0.002;

// The page faults this thread has taken.
long threadFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// One pass: the class enumerated `times` times; the CPU time of one, or a
// negative time when an enumeration failed.
double pass(const std::string& cls, int times, size_t& instances)
{
    std::vector<cimbroker::Inst> out;
    const double start = threadCpuSeconds();
    for (int i = 0; i < times; i++) {
        out.clear();
        if (!moduleBroker().enumerateInstances("root/krna", cls, out).ok())
            return -1;
    }
    instances = out.size();
    return (threadCpuSeconds() - start) / times;
}

// The slowest pass's time over the median pass's.
double spread(const std::vector<double>& seconds)
{
    const double median = medianOf(seconds);
    return median > 0 ? *std::max_element(seconds.begin(), seconds.end()) / median : 0;
}

void passes(benchmark::State& state, std::string cls)
{
    const unsigned controllers = static_cast<unsigned>(state.range(0));
    QuietStdout quiet;
    setModuleLogDirectory("/nonexistent-krna-logs");
    useControllers(controllers);
    size_t instances = 0;
    pass(cls, 1, instances); // the provider loaded, the tree of this size used once
    const double once = pass(cls, 1, instances);
    const int times = once >= SHORTEST_PASS ? 1 : static_cast<int>(SHORTEST_PASS / std::max(once, 1e-6)) + 1;
    std::vector<double> seconds;
    long faults = 0;
    for (auto _ : state) {
        const long faultsBefore = threadFaults();
        const double s = pass(cls, times, instances);
        faults = std::max(faults, threadFaults() - faultsBefore);
        if (s < 0) {
            state.SkipWithError("an enumeration failed");
            return;
        }
        state.SetIterationTime(s);
        seconds.push_back(s);
    }
    double steadiest = 0, leastSteady = 0;
    for (size_t first = 0; first + PASSES <= seconds.size(); first += PASSES) {
        const double s = spread(std::vector<double>(seconds.begin() + first, seconds.begin() + first + PASSES));
        steadiest = first == 0 ? s : std::min(steadiest, s);
        leastSteady = std::max(leastSteady, s);
    }
    state.counters["controllers"] = controllers;
    state.counters["instances"] = static_cast<double>(instances);
    state.counters["spread"] = steadiest;
    state.counters["spread_max"] = leastSteady;
    state.counters["faults"] = static_cast<double>(faults);
}

} // namespace

int main(int argc, char** argv)
{
    // The classes are read from the module, which the broker loads once the
    // options and TARNELL_SCALE_CONTROLLERS are taken.
    int status = 0;
    if (!startScaleBenchmarks(argc, argv, status))
        return status;
    moduleBroker();
    for (const std::string& cls : inventoryClasses()) {
        const std::string title = "BM_Pass/" + cls;
        benchmark::RegisterBenchmark(title.c_str(), passes, cls)
            ->Apply(controllers<16, 64>)
            ->Iterations(PASSES * ROUNDS)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return runStartedBenchmarksInOwnDirectory<ScaleReporter>(argv[0], "tarnell-cim-pass-bench");
}
