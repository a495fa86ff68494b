#ifndef BENCH_BENCHCIMMODULE_H
#define BENCH_BENCHCIMMODULE_H

// libkrnacim in the test CIM broker, as the CIM benchmarks drive it: loaded
// once for the program, on the benchmark's own clock (the framework's clock
// seam), with the Qorl and Pelm families holding no controller. The Tarnell
// simulation is the benchmark's to set.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include <cimple/Provider.h>
#include <cimple/Time.h>

#include "Broker.h"
#include "PelmSim.h"
#include "TarnellSim.h"
#include "VeskSim.h"

// The framework's clock of the benchmark, in microseconds since 1970; the
// benchmark moves it.
inline std::atomic<cimple::uint64>& benchNow()
{
    static std::atomic<cimple::uint64> now{1714986000ull * 1000000ull};
    return now;
}

// The broker with the module loaded, made at the first call.
inline cimbroker::Broker& moduleBroker()
{
    static cimbroker::Broker* b = [] {
        vesksim::reset(vesksim::Scenario{});
        pelmsim::reset(pelmsim::Scenario{});
        cimple::Time::set_clock([]() -> cimple::uint64 { return benchNow().load(); });
        auto* created = new cimbroker::Broker();
        std::string error;
        if (!created->loadModule(KRNACIM_MODULE, &error))
            fprintf(stderr, "%s: %s\n", KRNACIM_MODULE, error.c_str());
        return created;
    }();
    return *b;
}

// Points every log of the module into dir (a directory that does not exist:
// the lines are dropped). Loads the module first, so the seam is there.
inline void setModuleLogDirectory(const char* dir)
{
    moduleBroker();
    void* module = dlopen(KRNACIM_MODULE, RTLD_NOW | RTLD_NOLOAD);
    auto seam = module ? reinterpret_cast<void (*)(const char*)>(dlsym(module, "krnaSetLogDirectory")) : nullptr;
    if (seam)
        seam(dir);
    if (module)
        dlclose(module);
}

// The classes of the module's providers in registration order, but the
// indication providers', whose classes are not enumerated.
inline std::vector<std::string> inventoryClasses()
{
    std::vector<std::string> classes;
    void* module = dlopen(KRNACIM_MODULE, RTLD_NOW | RTLD_NOLOAD);
    auto entry = module ? reinterpret_cast<cimple::Module* (*)()>(dlsym(module, "cimple_module")) : nullptr;
    const std::string suffix = "_Provider";
    for (cimple::Registration* r = entry ? entry()->registrations : nullptr; r; r = r->next) {
        const std::string name = r->provider_name;
        if (r->kind != cimple::Registration::INDICATION && name.size() > suffix.size())
            classes.push_back(name.substr(0, name.size() - suffix.size()));
    }
    if (module)
        dlclose(module);
    return classes;
}

// The simulated controllers the module reads: `controllers` full ones, read
// into the family cache by one request (the clock moved past the cache's
// 180 seconds) before the warm ones are measured.
inline void useControllers(unsigned controllers)
{
    static unsigned current = 0;
    if (current == controllers)
        return;
    tarnellsim::reset(tarnellsim::fullScenario(controllers));
    benchNow() += 181ull * 1000000ull;
    std::vector<cimbroker::Inst> warmUp;
    moduleBroker().enumerateInstances("root/krna", "KRNA_ControllerComputerSystem", warmUp);
    current = controllers;
}

// What the module's diagnostics providers print on the standard output while
// they enumerate goes to /dev/null while this lives; the benchmark's table
// does not.
class QuietStdout {
public:
    QuietStdout()
    {
        fflush(stdout);
        saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    ~QuietStdout()
    {
        fflush(stdout);
        if (saved >= 0) {
            dup2(saved, STDOUT_FILENO);
            close(saved);
        }
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved = -1;
};

#endif
