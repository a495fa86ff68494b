// How the provider module's enumerations grow with the configuration:
// KRNA_StorageVolume, KRNA_DiskDrive, KRNA_StorageVolumeBasedOnStorageExtent
// and every class of libkrnacim's providers but the indication provider, one
// after the other, through the test CIM broker, over 8, 16, 32 and 64 full
// simulated Tarnell controllers (8 logical drives of 8 chunks and 64 disks
// each), or the counts of TARNELL_SCALE_CONTROLLERS (BenchScale.h), which
// also prints the exponent of each enumeration's growth. Warm: every request
// finds the Tarnell family's cache fresh; the module's log is dropped (no
// "logs/" directory), as in cim_bench's second mode.
//
// The program links the simulated libtarnellapi.so, so the core's dlopen
// finds this copy, and the family stand-ins, whose simulations it sets.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchCimModule.h"
#include "BenchMain.h"
#include "BenchScale.h"

namespace {

const char* const ALL_CLASSES = "all classes";

// The instances of the classes, enumerated one after the other; false when
// one of them fails.
bool enumerateAll(const std::vector<std::string>& classes, size_t& instances)
{
    instances = 0;
    std::vector<cimbroker::Inst> out;
    for (const std::string& cls : classes) {
        out.clear();
        if (!moduleBroker().enumerateInstances("root/krna", cls, out).ok())
            return false;
        instances += out.size();
    }
    return true;
}

void enumerate(benchmark::State& state, std::string name)
{
    const unsigned controllers = static_cast<unsigned>(state.range(0));
    QuietStdout quiet;
    setModuleLogDirectory("/nonexistent-krna-logs");
    useControllers(controllers);
    static const std::vector<std::string> all = inventoryClasses();
    const std::vector<std::string> classes = name == ALL_CLASSES ? all : std::vector<std::string>{name};
    size_t instances = 0;
    enumerateAll(classes, instances); // the providers loaded, the tree of this size used once
    for (auto _ : state) {
        if (!enumerateAll(classes, instances)) {
            state.SkipWithError("an enumeration failed");
            return;
        }
    }
    state.counters["controllers"] = controllers;
    state.counters["classes"] = static_cast<double>(classes.size());
    state.counters["instances"] = static_cast<double>(instances);
    // Seconds per instance and enumeration.
    state.counters["per_instance"] = benchmark::Counter(
        static_cast<double>(instances), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char** argv)
{
    for (const std::string name :
         {"KRNA_StorageVolume", "KRNA_DiskDrive", "KRNA_StorageVolumeBasedOnStorageExtent", ALL_CLASSES}) {
        const std::string title = "BM_Enumerate/" + (name == ALL_CLASSES ? std::string("AllClasses") : name);
        benchmark::RegisterBenchmark(title.c_str(), enumerate, name)
            ->Apply(controllers<8, 16, 32, 64>)
            ->Unit(benchmark::kMillisecond);
    }
    return runScaleBenchmarks(argc, argv, "tarnell-cim-scale-bench");
}
