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
// And a management station's mixed load over the default simulated
// controllers of the three families (BM_MixedLoad): every class enumerated,
// a GetInstance of each instance class, the associators of each
// association's two ends, a diagnostic and its job, made once a pass by 8
// client threads at the same time, each taking every eighth request. Each
// iteration makes one pass with the logs written and one with their folder
// absent, in turns (written first in one iteration, absent first in the
// next), each timed by the process's CPU clock. The row's time is that of
// both passes; its label and the summary give the CPU time of a pass in
// each mode (medians) and the median of the pairs' ratios.
//
// And what a client's diagnostic runs cost the module (BM_DiagnosticJobs),
// over the default simulated controllers: each iteration makes N runs of
// the adapter test (300, and 1,000, the module's cap on the jobs it keeps),
// one read of their jobs, and, the framework's clock moved past their five
// minutes, the idle cleanup that sweeps them all (the server's idle unload
// asks the module first); one benchmark times the runs, one the read and
// one the sweep, each with its time per job. The summary sets the time per
// job at the cap against that at 300, with the sweep of the cap's worth and
// the heap a job holds.
//
// The program links the simulated libtarnellapi.so, so the core's dlopen
// finds this copy, and the family stand-ins, whose simulations it sets.

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "BenchCimModule.h"
#include "BenchMain.h"
#include "TarnellSim.h"
#include "support/Sanitizers.h"

namespace {

const unsigned CONTROLLERS = 16;

// The controllers a benchmark runs over: the full Tarnell ones alone, or
// the default ones of the three families.
enum class Controllers { FULL, DEFAULT };

// The broker with the module over those controllers. A change unloads every
// provider first (the family builders go with the last), as a server's
// provider process ends, and moves the clock past the family caches.
cimbroker::Broker& broker(Controllers controllers)
{
    static bool set = false;
    static Controllers current = Controllers::FULL;
    cimbroker::Broker& b = moduleBroker();
    if (set && current == controllers)
        return b;
    b.cleanupAll();
    if (controllers == Controllers::FULL) {
        tarnellsim::reset(tarnellsim::fullScenario(CONTROLLERS));
        vesksim::reset(vesksim::Scenario{});
        pelmsim::reset(pelmsim::Scenario{});
    } else {
        tarnellsim::reset();
        vesksim::reset();
        pelmsim::reset();
    }
    benchNow() += 181ull * 1000000ull;
    set = true;
    current = controllers;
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
    cimbroker::Broker& b = broker(Controllers::FULL);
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

// ---- the mixed load --------------------------------------------------------------------------

const unsigned MIX_CLIENTS = 8;
const char* const NS = "root/krna";

// One pass of the mix: every class of the module's providers but the
// indication provider's enumerated, each followed by a GetInstance of its
// first instance or, for an association, by the associators of its first
// instance's two ends; and a diagnostic of a controller followed by its job
// (the service's jobs through KRNA_OwningJobElement, then the newest job).
struct MixPlan {
    struct Step {
        // Empty: the diagnostic and its job.
        std::string cls;
        bool association = false;
        // The first instance's path, or an association's two ends.
        std::vector<cimbroker::Path> paths;
    };
    std::vector<Step> steps;
    cimbroker::Path service;
    cimbroker::Path device;
    bool ready = false;
};

// The plan over the default controllers, made once from their first
// enumerations; not ready when the diagnostic runs on none of them.
const MixPlan& mixPlan()
{
    static const MixPlan& plan = *[] {
        MixPlan* made = new MixPlan;
        cimbroker::Broker& b = broker(Controllers::DEFAULT);
        const std::vector<std::string> classes = inventoryClasses();
        // The diagnostic first (see mixRound).
        made->steps.push_back(MixPlan::Step());
        for (size_t i = 0; i < classes.size(); i++) {
            MixPlan::Step step;
            step.cls = classes[i];
            step.association = b.hasFactory(step.cls, cimbroker::MIKind::Association);
            std::vector<cimbroker::Inst> instances;
            b.enumerateInstances(NS, step.cls, instances);
            if (!instances.empty() && !step.association)
                step.paths.push_back(instances[0].path);
            for (const auto& property : instances.empty() ? cimbroker::Named() : instances[0].props)
                if (step.association && property.second.type == CMPI_ref && property.second.ref)
                    step.paths.push_back(*property.second.ref);
            made->steps.push_back(step);
        }
        std::vector<cimbroker::Inst> services, devices;
        b.enumerateInstances(NS, "KRNA_DiagService", services);
        b.enumerateInstances(NS, "KRNA_Device", devices);
        for (const cimbroker::Inst& service : services) {
            const cimbroker::Value* name = service.prop("Name");
            if (name && name->text == "TestAdapterInfo")
                made->service = service.path;
        }
        for (const cimbroker::Inst& device : devices) {
            cimbroker::Named out;
            cimbroker::Value ret;
            if (b.invokeMethod(made->service, "RunKRNADiagnostic",
                               {{"ManagedElement", cimbroker::Value::reference(device.path)}}, out, ret)
                    .ok() &&
                cimbroker::valueText(ret) == "0") {
                made->device = device.path;
                made->ready = true;
                break;
            }
        }
        return made;
    }();
    return plan;
}

// The requests of one step; the instances they received, or -1 when one
// failed.
long mixStep(const MixPlan& plan, const MixPlan::Step& step)
{
    cimbroker::Broker& b = moduleBroker();
    if (step.cls.empty()) {
        cimbroker::Named out;
        cimbroker::Value ret;
        std::vector<cimbroker::Inst> jobs;
        cimbroker::Inst job;
        if (!b.invokeMethod(plan.service, "RunKRNADiagnostic",
                            {{"ManagedElement", cimbroker::Value::reference(plan.device)}}, out, ret)
                 .ok() ||
            !b.associators("KRNA_OwningJobElement", plan.service, nullptr, nullptr, nullptr, nullptr, jobs).ok() ||
            jobs.empty() || !b.getInstance(jobs.back().path, job).ok())
            return -1;
        return static_cast<long>(jobs.size()) + 1;
    }
    std::vector<cimbroker::Inst> instances;
    if (!b.enumerateInstances(NS, step.cls, instances).ok())
        return -1;
    long received = static_cast<long>(instances.size());
    for (const cimbroker::Path& path : step.paths) {
        if (step.association) {
            std::vector<cimbroker::Inst> ends;
            if (!b.associators(step.cls, path, nullptr, nullptr, nullptr, nullptr, ends).ok())
                return -1;
            received += static_cast<long>(ends.size());
        } else {
            cimbroker::Inst instance;
            if (!b.getInstance(path, instance).ok())
                return -1;
            received++;
        }
    }
    return received;
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One round: a pass of the mix, its diagnostic first and then the other
// steps by the clients at once, each client taking every clients-th step
// from a place of its own; with the logs written or their folder absent.
// The diagnostic comes first so that the enumerations of its job, its
// records and their associations list the same instances in every pass
// (made amid the enumerations, it came before some of them in one pass and
// after them in the next, as the threads happened to run). Before it the
// clock moves past the diagnostics' jobs (five minutes) and the family
// caches, which one request then reads. Its process CPU time in seconds,
// and the instances each step received; false when a request failed.
bool mixRound(const MixPlan& plan, unsigned clients, bool written, double& cpu, std::vector<long>& received)
{
    setLogs(written);
    benchNow() += 301ull * 1000000ull;
    std::vector<cimbroker::Inst> warmUp;
    moduleBroker().enumerateInstances(NS, "KRNA_ControllerComputerSystem", warmUp);
    received.assign(plan.steps.size(), 0);
    std::vector<std::thread> threads;
    const double start = processCpuSeconds();
    received[0] = mixStep(plan, plan.steps[0]);
    for (unsigned c = 0; c < clients && received[0] >= 0; c++)
        threads.emplace_back([&plan, &received, c, clients] {
            for (size_t i = 1 + c; i < plan.steps.size(); i += clients)
                if ((received[i] = mixStep(plan, plan.steps[i])) < 0)
                    break;
        });
    for (std::thread& t : threads)
        t.join();
    cpu = processCpuSeconds() - start;
    return std::find(received.begin(), received.end(), -1) == received.end();
}

// The steps whose instances differ between two passes, with both counts;
// empty when they received the same.
std::string differingSteps(const MixPlan& plan, const std::vector<long>& first, const std::vector<long>& second)
{
    std::string differing;
    for (size_t i = 0; i < plan.steps.size(); i++)
        if (first[i] != second[i])
            differing += (differing.empty() ? "" : ", ") +
                         (plan.steps[i].cls.empty() ? std::string("the diagnostic") : plan.steps[i].cls) + " " +
                         std::to_string(first[i]) + "/" + std::to_string(second[i]);
    return differing;
}

// The rounds of each mode of every run of the benchmark (repetitions
// included), for the summary.
struct MixFigures {
    std::vector<double> written, absent, ratios;
};
MixFigures& mixFigures()
{
    static MixFigures& figures = *new MixFigures;
    return figures;
}

void BM_MixedLoad(benchmark::State& state)
{
    const unsigned clients = static_cast<unsigned>(state.range(0));
    QuietStdout quiet;
    const MixPlan& plan = mixPlan();
    if (!plan.ready) {
        state.SkipWithError("the diagnostic runs on no controller");
        return;
    }
    MixFigures run;
    // The instances each step received in the pass with the logs written,
    // and in the one with their folder absent: the same in every pass as
    // in the first.
    std::vector<long> received[2], first;
    bool writtenFirst = true;
    for (auto _ : state) {
        double cpu[2] = {0, 0}; // written, absent
        bool ok = true;
        for (int r = 0; r < 2 && ok; r++) {
            const bool written = (r == 0) == writtenFirst;
            ok = mixRound(plan, clients, written, cpu[written ? 0 : 1], received[written ? 0 : 1]);
        }
        if (!ok) {
            state.SkipWithError("a request of the mix failed");
            break;
        }
        if (first.empty())
            first = received[0];
        std::string differing = differingSteps(plan, first, received[0]);
        if (differing.empty())
            differing = differingSteps(plan, first, received[1]);
        if (!differing.empty()) {
            const std::string message = "the passes received different instances (the first pass's/this one's): " +
                                        differing;
            state.SkipWithError(message.c_str());
            break;
        }
        writtenFirst = !writtenFirst;
        state.SetIterationTime(cpu[0] + cpu[1]);
        run.written.push_back(cpu[0]);
        run.absent.push_back(cpu[1]);
        run.ratios.push_back(cpu[0] / cpu[1]);
    }
    setLogs(true);
    if (run.ratios.empty())
        return;
    MixFigures& all = mixFigures();
    all.written.insert(all.written.end(), run.written.begin(), run.written.end());
    all.absent.insert(all.absent.end(), run.absent.begin(), run.absent.end());
    all.ratios.insert(all.ratios.end(), run.ratios.begin(), run.ratios.end());
    char label[128];
    snprintf(label, sizeof label, "written/absent=%.3f written=%.2fms absent=%.2fms", medianOf(run.ratios),
             medianOf(run.written) * 1e3, medianOf(run.absent) * 1e3);
    state.SetLabel(label);
    // The instances of a pass; the time per instance of both passes.
    const long instances = std::accumulate(received[0].begin(), received[0].end(), 0l);
    state.counters["instances"] = static_cast<double>(instances);
    state.counters["per_instance"] = benchmark::Counter(
        static_cast<double>(instances) * 2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_MixedLoad)->ArgNames({"clients"})->Arg(MIX_CLIENTS)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- the diagnostics' jobs --------------------------------------------------------------------

// The most jobs the module keeps (its default cap).
const unsigned JOB_CAP = 1000;

// The part of the diagnostics' work that a benchmark times.
enum class JobPart { RUNS, READ, SWEEP };

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The heap's bytes per job kept, of every iteration at the cap, for the
// summary.
std::vector<double>& jobBytes()
{
    static std::vector<double>& bytes = *new std::vector<double>;
    return bytes;
}

// Each iteration: N runs, the read of their jobs, and the idle cleanup
// that sweeps them once expired; the part's time is the iteration's.
void BM_DiagnosticJobs(benchmark::State& state, JobPart part)
{
    const size_t jobs = static_cast<size_t>(state.range(0));
    QuietStdout quiet;
    setLogs(true);
    const MixPlan& plan = mixPlan();
    if (!plan.ready) {
        state.SkipWithError("the diagnostic runs on no controller");
        return;
    }
    cimbroker::Broker& b = moduleBroker();
    std::vector<cimbroker::Inst> found;
    for (auto _ : state) {
        // What earlier runs left expires and goes first.
        benchNow() += 301ull * 1000000ull;
        b.enumerateInstances(NS, "KRNA_DiagConcreteJob", found);
        const size_t heapBefore = heapBytesInUse();
        auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < jobs; i++) {
            cimbroker::Named out;
            cimbroker::Value ret;
            if (!b.invokeMethod(plan.service, "RunKRNADiagnostic",
                                {{"ManagedElement", cimbroker::Value::reference(plan.device)}}, out, ret)
                     .ok() ||
                cimbroker::valueText(ret) != "0") {
                state.SkipWithError("a run failed");
                return;
            }
        }
        const double runs = secondsSince(start);
        if (part == JobPart::RUNS && jobs == JOB_CAP)
            jobBytes().push_back(static_cast<double>(heapBytesInUse() - heapBefore) / static_cast<double>(jobs));
        start = std::chrono::steady_clock::now();
        found.clear();
        const bool read = b.enumerateInstances(NS, "KRNA_DiagConcreteJob", found).ok();
        const double reading = secondsSince(start);
        if (!read || found.size() != jobs) {
            state.SkipWithError("the read did not find every job");
            return;
        }
        benchNow() += 301ull * 1000000ull;
        start = std::chrono::steady_clock::now();
        const bool unloaded = b.cleanupMI("KRNA_DiagService", cimbroker::MIKind::Method).ok();
        const double sweep = secondsSince(start);
        if (!unloaded) {
            state.SkipWithError("the idle cleanup kept the module");
            return;
        }
        state.SetIterationTime(part == JobPart::RUNS ? runs : part == JobPart::READ ? reading : sweep);
    }
    // The jobs, and the part's seconds per job.
    state.counters["instances"] = static_cast<double>(jobs);
    state.counters["per_instance"] = benchmark::Counter(static_cast<double>(jobs),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

void jobCounts(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"jobs"})->Arg(300)->Arg(JOB_CAP)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_DiagnosticJobs, runs, JobPart::RUNS)->Apply(jobCounts);
BENCHMARK_CAPTURE(BM_DiagnosticJobs, read, JobPart::READ)->Apply(jobCounts);
BENCHMARK_CAPTURE(BM_DiagnosticJobs, sweep, JobPart::SWEEP)->Apply(jobCounts);

// Each part's time per job at the cap against that at 300 jobs, the sweep
// of the cap's worth, and the heap a job holds.
void printJobCosts(BenchmarkResults& results, const SummaryReporter& r)
{
    for (const char* part : {"runs", "read", "sweep"}) {
        const std::string name = std::string("BM_DiagnosticJobs/") + part + "/jobs:";
        const double low = r.counterMedian(name + "300/manual_time", "per_instance");
        const double high = r.counterMedian(name + std::to_string(JOB_CAP) + "/manual_time", "per_instance");
        if (low > 0 && high > 0)
            results.print("%-28s %-5s per job: 300 jobs %8.2f us, %u jobs %8.2f us, ratio %.2f\n", "diagnostic jobs",
                          part, low * 1e6, JOB_CAP, high * 1e6, high / low);
    }
    const double sweep = r.median("BM_DiagnosticJobs/sweep/jobs:" + std::to_string(JOB_CAP) + "/manual_time");
    if (sweep > 0)
        results.print("%-28s sweep of %u expired jobs %.2f ms\n", "diagnostic jobs", JOB_CAP, sweep * 1e3);
    if (!jobBytes().empty())
        results.print("%-28s heap %.0f bytes a job kept\n", "diagnostic jobs", medianOf(jobBytes()));
}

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
            const MixFigures& mix = mixFigures();
            if (!mix.ratios.empty())
                results.print("%-28s %u clients: logs written %7.2f ms, logs' folder absent %7.2f ms a pass, "
                              "ratio %.2f (%zu passes each)\n",
                              "mixed load", MIX_CLIENTS, medianOf(mix.written) * 1e3, medianOf(mix.absent) * 1e3,
                              medianOf(mix.ratios), mix.ratios.size());
            printJobCosts(results, r);
        });
}
