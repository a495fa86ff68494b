// KRNA_StorageVolume, KRNA_DiskDrive and the association
// KRNA_DiskDriveSystemDevice enumerated through the test CIM broker, as a
// CIM server asks libkrnacim for them, over 16 full simulated Tarnell
// controllers (8 logical drives and 64 disks each: 128 volumes, 1,024
// drives; the Qorl and Pelm families hold no controller). Warm: every
// request finds the Tarnell family's 180-second cache fresh. Cold: the
// framework's clock moves 180 seconds before each request, so each one
// reads the whole configuration again. Each runs with the module's logs
// written (into the benchmark's own directory) and with their folder
// absent, so that their lines are dropped. Reports the time of one
// enumeration and per instance; after the runs, for each class warm, the
// time with the logs written against the time without them, and their
// ratio (in the console's format).
//
// The program links the simulated libtarnellapi.so, so the core's dlopen
// finds this copy, and the family stand-ins, whose simulations it sets.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "BenchCimModule.h"
#include "BenchMain.h"
#include "TarnellSim.h"

namespace {

const unsigned CONTROLLERS = 16;

// The broker with the module over the full controllers.
cimbroker::Broker& broker()
{
    static cimbroker::Broker& b = (tarnellsim::reset(tarnellsim::fullScenario(CONTROLLERS)), moduleBroker());
    return b;
}

// Points the module's log into the current directory, or nowhere.
void setLogs(bool written)
{
    char dir[4096];
    setModuleLogDirectory(written && getcwd(dir, sizeof dir) ? dir : "/nonexistent-krna-logs");
}

// One enumeration of the class per iteration; expected instances.
void enumerateClass(benchmark::State& state, const char* cls, size_t expected)
{
    const bool cold = state.range(0) != 0;
    cimbroker::Broker& b = broker(); // the scenario set before the module sees it
    setLogs(state.range(1) != 0);
    std::vector<cimbroker::Inst> instances;
    b.enumerateInstances("root/krna", cls, instances); // load and first use
    for (auto _ : state) {
        if (cold)
            benchNow() += 180ull * 1000000ull;
        instances.clear();
        if (!b.enumerateInstances("root/krna", cls, instances).ok()) {
            state.SkipWithError("the enumeration failed");
            break;
        }
    }
    if (instances.size() != expected)
        state.SkipWithError("not every instance was enumerated");
    state.counters["instances"] = static_cast<double>(instances.size());
    // Seconds per instance and enumeration.
    state.counters["per_instance"] = benchmark::Counter(static_cast<double>(instances.size()),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

void BM_EnumerateVolumes(benchmark::State& state) { enumerateClass(state, "KRNA_StorageVolume", CONTROLLERS * 8); }
void BM_EnumerateDiskDrives(benchmark::State& state) { enumerateClass(state, "KRNA_DiskDrive", CONTROLLERS * 64); }
void BM_EnumerateDiskDriveSystemDevices(benchmark::State& state)
{
    enumerateClass(state, "KRNA_DiskDriveSystemDevice", CONTROLLERS * 64);
}

// Arguments: cold (0 warm, 1 cold), log written (1) or dropped (0).
void modes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"cold", "log"})->Args({0, 1})->Args({1, 1})->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_EnumerateVolumes)->Apply(modes);
BENCHMARK(BM_EnumerateDiskDrives)->Apply(modes);
BENCHMARK(BM_EnumerateDiskDriveSystemDevices)->Apply(modes);

// A warm enumeration of the benchmark with the logs written against one
// without them.
void printLogCost(BenchmarkResults& results, const SummaryReporter& r, const char* benchmark, const char* cls)
{
    const double written = r.median(std::string(benchmark) + "/cold:0/log:1");
    const double dropped = r.median(std::string(benchmark) + "/cold:0/log:0");
    if (written <= 0 || dropped <= 0)
        return;
    results.print("%-28s warm: logs written %7.2f ms, logs' folder absent %7.2f ms, ratio %.2f\n", cls,
                  written * 1e3, dropped * 1e3, written / dropped);
}

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksInOwnDirectory<SummaryReporter>(
        argc, argv, "tarnell-cim-bench", [](BenchmarkResults& results, const SummaryReporter& r) {
            results.print("\n");
            printLogCost(results, r, "BM_EnumerateVolumes", "KRNA_StorageVolume");
            printLogCost(results, r, "BM_EnumerateDiskDrives", "KRNA_DiskDrive");
            printLogCost(results, r, "BM_EnumerateDiskDriveSystemDevices", "KRNA_DiskDriveSystemDevice");
        });
}
