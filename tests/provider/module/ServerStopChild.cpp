// A provider process as sfcb runs it, for ServerStopModuleTest: the module
// loaded through the test broker, indications enabled and delivered, a
// diagnostic job live and inventory served, clients' requests still in
// flight; then one of
//   stop N    N stop requests at once, within sfcb's stop loop (an alert
//             delivered meanwhile blocks inside the server): as many threads
//             each run sfcb's stop sequence and call exit(0) as soon as it
//             returns (0: exit(0) with nothing cleaned up);
//   stop-together N
//             the same, but the threads call exit(0) all at once when every
//             sequence has returned;
//   count     one stop pass, then the exit handlers that our libraries
//             registered, counted by interposing __cxa_atexit, and the
//             thread-exit handlers (a thread_local with a destructor),
//             counted by interposing __cxa_thread_atexit and
//             __cxa_thread_atexit_impl: exit 0 when our libraries registered
//             none of either and the process holds no more than the C
//             library's first block of exit handlers (32), 5 otherwise.
// A small program of its own, without the test framework: the process must
// hold as few exit handlers as sfcb's own provider process. The first
// argument is the descriptor on which it marks the start of the end (one
// byte), then the mode. Exit status 3: the serving failed.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <cimple/Provider.h>
#include <cimple/Time.h>

#include "Broker.h"
#include "PelmSim.h"
#include "TarnellSim.h"
#include "VeskSim.h"
#include "monitor/BaseRaidMonitor.h"

using namespace cimbroker;

// ---- the exit handlers registered, by shared object ----

namespace {

const size_t MAX_HANDLERS = 4096;

// The shared object (its handle) of each handler registered, in order.
// Initialized as a constant, before any library registers a handler.
struct Registered {
    void* dsos[MAX_HANDLERS] = {};
    std::atomic<size_t> count{0};

    void note(void* dso)
    {
        const size_t n = count.fetch_add(1);
        if (n < MAX_HANDLERS)
            dsos[n] = dso;
    }
};
Registered g_atExit;
Registered g_threadExit;

// Set while the C++ library's __cxa_thread_atexit runs, which registers
// through the C library's __cxa_thread_atexit_impl: one handler, counted once.
thread_local bool t_inThreadAtexit = false;

typedef int (*AtexitFn)(void (*)(void*), void*, void*);

AtexitFn next(const char* name) { return reinterpret_cast<AtexitFn>(dlsym(RTLD_NEXT, name)); }

} // namespace

extern "C" __attribute__((visibility("default"))) int __cxa_atexit(void (*fn)(void*), void* arg, void* dso)
{
    static const AtexitFn real = next("__cxa_atexit");
    g_atExit.note(dso);
    return real ? real(fn, arg, dso) : -1;
}

extern "C" __attribute__((visibility("default"))) int __cxa_thread_atexit(void (*fn)(void*), void* obj, void* dso)
{
    static const AtexitFn real = next("__cxa_thread_atexit");
    g_threadExit.note(dso);
    t_inThreadAtexit = true;
    const int rc = real ? real(fn, obj, dso) : -1;
    t_inThreadAtexit = false;
    return rc;
}

extern "C" __attribute__((visibility("default"))) int __cxa_thread_atexit_impl(void (*fn)(void*), void* obj,
                                                                               void* dso)
{
    static const AtexitFn real = next("__cxa_thread_atexit_impl");
    if (!t_inThreadAtexit)
        g_threadExit.note(dso);
    return real ? real(fn, obj, dso) : -1;
}

namespace {

const char* const NS = "root/krna";
const char* const ALERT = "KRNA_RaidMonitorAlertIndication";

[[noreturn]] void failed(const char* what)
{
    fprintf(stderr, "the server's requests failed: %s\n", what);
    std::_Exit(3);
}

void check(bool ok, const char* what)
{
    if (!ok)
        failed(what);
}

std::string cwd()
{
    char dir[4096];
    return getcwd(dir, sizeof dir) ? dir : ".";
}

void writeText(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "w");
    check(f && fwrite(text.data(), 1, text.size(), f) == text.size() && fclose(f) == 0, path.c_str());
}

std::string readText(const std::string& path)
{
    std::string text;
    if (FILE* f = fopen(path.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        fclose(f);
    }
    return text;
}

void shortSleep(cimple::uint64) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
void monitorSleep(long) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// The monitors' files in this directory (a maps file naming lib/ as their
// library directory, with the test catalogue there), the module's logs
// here, short sleeps, deliveries at once.
void prepare()
{
    tarnellsim::reset();
    vesksim::reset();
    pelmsim::reset();
    const std::string here = cwd();
    const std::string lib = here + "/lib/";
    mkdir(lib.c_str(), 0755);
    const std::string line = "7f3a1c000000-7f3a1c021000 r-xp 00000000 08:01 131 ";
    writeText(here + "/maps", line + "/usr/lib/x86_64-linux-gnu/libc.so.6\n" + line + lib + "libwatchtest.so\n");
    writeText(lib + "RaidNLS.properties", readText(std::string(MONITOR_TEST_DATA) + "/MonitorTest.properties"));
    BaseRaidMonitor::setMapsFileForTest(here + "/maps");
    BaseRaidMonitor::setSleepForTest(&monitorSleep);
    cimple::Time::set_sleep(&shortSleep);
    cimple::set_delivery_delay_for_test(0);
}

Path hostElement(const char* cls, const char* key, const std::string& value)
{
    return {NS, cls,
            {{"SystemCreationClassName", Value::string("PG_ComputerSystem")},
             {"SystemName", Value::string("localhost")},
             {"CreationClassName", Value::string(cls)},
             {key, Value::string(value)}}};
}

std::vector<Inst> enumerate(Broker& broker, const char* cls)
{
    std::vector<Inst> out;
    broker.enumerateInstances(NS, cls, out);
    return out;
}

// What a server did before it stops: indications enabled and one
// delivered (so that the threads run), inventory, a diagnostic run (its job
// stays) and an association served.
void serve(Broker& broker)
{
    std::string error;
    check(broker.loadModule(KRNACIM_MODULE, &error), error.c_str());
    void* module = dlopen(KRNACIM_MODULE, RTLD_NOW | RTLD_NOLOAD);
    auto setLogDirectory = module ? reinterpret_cast<void (*)(const char*)>(dlsym(module, "krnaSetLogDirectory")) : nullptr;
    check(setLogDirectory != nullptr, "krnaSetLogDirectory");
    setLogDirectory(cwd().c_str());
    broker.loadEveryKind(true);
    check(broker.activateFilter(NS, ALERT).ok(), "activateFilter");
    check(broker.enableIndications(ALERT).ok(), "enableIndications");
    check(!enumerate(broker, "KRNA_Device").empty(), "KRNA_Device");
    Named out;
    Value ret;
    check(broker
              .invokeMethod(hostElement("KRNA_DiagService", "Name", "TestAdapterInfo"), "RunKRNADiagnostic",
                            {{"ManagedElement", Value::reference(hostElement("KRNA_Device", "DeviceID", "VSK0042"))}},
                            out, ret)
              .ok(),
          "RunKRNADiagnostic");
    const std::vector<Inst> volumes = enumerate(broker, "KRNA_StorageVolume");
    check(!volumes.empty(), "KRNA_StorageVolume");
    std::vector<Inst> systems;
    check(broker.associators("KRNA_VolumeSystemDevice", volumes[0].path, nullptr, nullptr, nullptr, nullptr, systems)
              .ok(),
          "KRNA_VolumeSystemDevice");
    check(broker.waitForDeliveries(1, std::chrono::seconds(30)), "an indication");
}

// Clients whose requests are still in flight when the stop comes.
void startClients(Broker& broker)
{
    for (int i = 0; i < 4; i++)
        std::thread([&broker, i] {
            for (;;) {
                const std::vector<Inst> volumes = enumerate(broker, i % 2 ? "KRNA_StorageVolume" : "KRNA_DiskDrive");
                std::vector<Inst> systems;
                if (!volumes.empty() && i % 2)
                    broker.associators("KRNA_VolumeSystemDevice", volumes[0].path, nullptr, nullptr, nullptr,
                                       nullptr, systems);
                enumerate(broker, "KRNA_DiagConcreteJob");
            }
        }).detach();
}

// Of the handlers registered so far, those of the libraries beside the
// module, each library named with its count on standard error.
size_t countOurs(const Registered& registered, const char* what)
{
    const std::string module = KRNACIM_MODULE;
    const std::string ours = module.substr(0, module.rfind('/') + 1);
    const size_t total = std::min(registered.count.load(), MAX_HANDLERS);
    std::map<std::string, size_t> byLibrary;
    size_t mine = 0;
    for (size_t i = 0; i < total; i++) {
        Dl_info info{};
        if (registered.dsos[i] && dladdr(registered.dsos[i], &info) && info.dli_fname &&
            strncmp(info.dli_fname, ours.c_str(), ours.size()) == 0) {
            byLibrary[info.dli_fname]++;
            mine++;
        }
    }
    for (const auto& library : byLibrary)
        fprintf(stderr, "%zu %s of %s\n", library.second, what, library.first.c_str());
    fprintf(stderr, "%s: %zu in the process, %zu of our libraries\n", what, total, mine);
    return mine;
}

// 0 when our libraries registered no exit or thread-exit handler and the
// process holds no more than 32 exit handlers, else 5.
int countHandlers()
{
    const size_t exitHandlers = countOurs(g_atExit, "exit handlers");
    const size_t threadExitHandlers = countOurs(g_threadExit, "thread-exit handlers");
    return exitHandlers == 0 && threadExitHandlers == 0 && g_atExit.count.load() <= 32 ? 0 : 5;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: server_stop_child MARK_FD stop N | stop-together N | count\n");
        return 2;
    }
    const int mark = atoi(argv[1]);
    const std::string mode = argv[2];
    prepare();
    // Never destroyed: the process ends with threads that use it.
    Broker& broker = *new Broker();
    serve(broker);
    startClients(broker);
    const char m = 'm';
    if (mode == "count") {
        broker.stopPass();
        const int status = countHandlers();
        check(write(mark, &m, 1) == 1, "the mark");
        std::_Exit(status);
    }
    const int requests = argc > 3 ? atoi(argv[3]) : 0;
    check(write(mark, &m, 1) == 1, "the mark");
    if (requests == 0)
        std::exit(0);
    broker.stopProcess(requests, mode == "stop-together");
}
