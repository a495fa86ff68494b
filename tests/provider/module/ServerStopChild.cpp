// A provider process as sfcb runs it, for ServerStopModuleTest: the module
// loaded through the test broker, indications enabled and delivered, a
// diagnostic job live and inventory served, clients' requests still in
// flight; then one of
//   stop N    N stop requests, within sfcb's stop loop (an alert delivered
//             meanwhile blocks inside the server): each a SIGUSR1 whose
//             handler starts a thread that runs sfcb's stop sequence and
//             calls exit(0) as soon as it returns (0: exit(0) with nothing
//             cleaned up);
//   stop-together N
//             the same, but the threads call exit(0) all at once when every
//             sequence has returned;
//   requests N
//             N stop requests one after another (each a SIGUSR1 whose handler
//             starts a thread that runs the stop sequence), each timed into
//             the monitors' polling (see below), the alerts enabled again
//             after each (the MIs loaded anew, as in a new provider process);
//             then stop 1. Exit status 7 when a request's sequence has not
//             returned within a minute, scaled (its handler waits for ever),
//             saying which;
//   count     one stop pass, then the exit handlers that our libraries
//             registered, counted by interposing __cxa_atexit, and the
//             thread-exit handlers (a thread_local with a destructor),
//             counted by interposing __cxa_thread_atexit and
//             __cxa_thread_atexit_impl: exit 0 when our libraries registered
//             none of either and the process holds no more than the C
//             library's first block of exit handlers (32), 5 otherwise;
//   stops MODE:N...
//             one such provider process for each MODE:N (MODE stop or
//             stop-together), each forked from this one before it starts a
//             thread (as sfcb forks its provider processes) and run in a
//             folder of its own (stop-<round>), as many at once as there
//             are processors this process may use: each marks and ends as
//             above. A process that has not marked within 2 minutes, or not
//             ended 30 seconds after its mark, each scaled, is killed. The file "stops"
//             then holds a line "<round> <marked: 1 or 0> <status>" for each,
//             in order: the exit status, 128 + the signal that ended it, -1
//             when it was killed for not ending in time. Each stop then pays
//             for serving and stopping alone, not for starting a program.
// A small program of its own, without the test framework: the process must
// hold as few exit handlers as sfcb's own provider process. The first
// argument is the descriptor on which it marks the start of the end (one
// byte; in the mode stops, when it has started), then the mode. Its guards
// against a hang grow with TARNELL_TEST_TIME_SCALE (support/HangLimit.h). Exit
// status 3: the serving failed; in the mode stops 2 for bad arguments, 4
// when it could not start a process or write the file.
#include <dlfcn.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <cimple/Provider.h>
#include <cimple/Time.h>

#include "Broker.h"
#include "Objects.h"
#include "PelmSim.h"
#include "TarnellSim.h"
#include "VeskSim.h"
#include "monitor/BaseRaidMonitor.h"
#include "support/HangLimit.h"
#include "support/Sanitizers.h"

#if defined(TARNELL_UNDER_ASAN) || defined(TARNELL_UNDER_TSAN)
// The sanitizers' runtimes have it; GCC ships no header of it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#define PLAYS_THE_ALLOCATOR 1
#else
#define PLAYS_THE_ALLOCATOR 0
#endif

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

// ---- stop requests timed into the monitors' polling ----
//
// The C library's allocator, which sfcb's provider process runs on, holds
// the lock of the thread's arena in the allocations and releases that the
// thread's cache cannot serve; a handler that interrupts the thread there and
// allocates (pthread_create does) waits on that lock for ever. The
// sanitizers' allocators take no such lock, so under them this program plays
// it: each allocation and release holds its thread's arena (the sanitizers'
// hooks), and one made within it on the same thread, by a handler, waits for
// ever. A stop request is timed into the monitors' polling: once armed, the
// threads that poll (those that have slept through monitorSleep) stay in
// their next allocation after `skip` of theirs, holding their arena, until a
// stop request's handler has begun, on whichever thread. (Without the
// sanitizers the request comes once a poll has begun.)
thread_local bool t_polls = false;
std::atomic<bool> g_armed{false};
std::atomic<long> g_skip{0};
std::atomic<unsigned long> g_armedAt{0};
std::atomic<int> g_held{0};
std::atomic<unsigned long> g_pollsBegun{0};

#if PLAYS_THE_ALLOCATOR
thread_local bool t_inArena = false;

void inArena()
{
    if (t_inArena)
        for (;;)
            pause();
    t_inArena = true;
    if (t_polls && g_armed.load() && g_skip.fetch_sub(1) <= 0) {
        g_held++;
        const timespec moment = {0, 100000};
        while (g_armed.load() && Broker::stopRequestsReceived() == g_armedAt.load())
            nanosleep(&moment, nullptr);
        g_held--;
    }
    t_inArena = false;
}
void onAllocation(const volatile void*, size_t) { inArena(); }
void onRelease(const volatile void*) { inArena(); }
#endif

// Arms the timing and waits until a thread that polls holds its arena (or,
// without the sanitizers, until a poll begins); false after a minute, scaled.
bool timeIntoPolling(long skip)
{
    const auto end = std::chrono::steady_clock::now() + testsupport::hangLimit(std::chrono::minutes(1));
    const unsigned long polls = g_pollsBegun.load();
    g_armedAt = Broker::stopRequestsReceived();
    g_skip = skip;
    g_armed = true;
    const timespec moment = {0, 100000};
    while (std::chrono::steady_clock::now() < end) {
        if (PLAYS_THE_ALLOCATOR ? g_held.load() > 0 : g_pollsBegun.load() != polls)
            return true;
        nanosleep(&moment, nullptr);
    }
    return false;
}

void shortSleep(cimple::uint64) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
void monitorSleep(long)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    t_polls = true;
    g_pollsBegun++;
}

// The monitors' files in this directory (lib/ as their library directory,
// with the test catalogue there), the module's logs
// here, short sleeps, deliveries at once.
void prepare()
{
    tarnellsim::reset();
    vesksim::reset();
    pelmsim::reset();
    const std::string here = cwd();
    const std::string lib = here + "/lib/";
    mkdir(lib.c_str(), 0755);
    writeText(lib + "RaidNLS.properties", readText(std::string(MONITOR_TEST_DATA) + "/MonitorTest.properties"));
    BaseRaidMonitor::setLibraryFolderForTest(lib);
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

// What a server did before it stops: inventory, a diagnostic run (its job
// stays) and an association served, then indications enabled and one
// delivered (so that the threads run). The requests come first: the
// monitors, once enabled, poll every millisecond and would take the
// processor from them.
void serve(Broker& broker)
{
    std::string error;
    check(broker.loadModule(KRNACIM_MODULE, &error), error.c_str());
    void* module = dlopen(KRNACIM_MODULE, RTLD_NOW | RTLD_NOLOAD);
    auto setLogDirectory = module ? reinterpret_cast<void (*)(const char*)>(dlsym(module, "krnaSetLogDirectory")) : nullptr;
    check(setLogDirectory != nullptr, "krnaSetLogDirectory");
    setLogDirectory(cwd().c_str());
    broker.loadEveryKind(true);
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
    check(broker.activateFilter(NS, ALERT).ok(), "activateFilter");
    check(broker.enableIndications(ALERT).ok(), "enableIndications");
    check(broker.waitForDeliveries(1, testsupport::hangLimit(std::chrono::seconds(30))), "an indication");
}

// Whether the server's stop loop has begun (Broker::beginStop).
bool stopBegun(Broker& broker)
{
    std::lock_guard<std::mutex> g(broker.internals().startMutex);
    return broker.internals().stopping;
}

// Clients whose requests are still in flight when the stop comes. Their
// threads block the stop requests: sfcb's handler starts a thread, which is
// safe only on a thread inside no allocation, such as the broker's thread
// that waits for them. Once the server's stop loop has begun, a client
// starts no new request (the server takes none then): the ones in flight
// finish. Requests without end would hold the providers' locks, which the
// stop's cleanups wait for, turn about, and a cleanup could wait behind
// them for as long as they come.
void startClients(Broker& broker)
{
    for (int i = 0; i < 4; i++)
        std::thread([&broker, i] {
            sigset_t request;
            sigemptyset(&request);
            sigaddset(&request, SIGUSR1);
            pthread_sigmask(SIG_BLOCK, &request, nullptr);
            for (;;) {
                if (stopBegun(broker))
                    return;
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

// The provider process of one stop, marking on the descriptor given: it
// serves, then ends as the mode says.
[[noreturn]] void serveAndStop(int mark, const std::string& mode, int requests)
{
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
    check(write(mark, &m, 1) == 1, "the mark");
    if (requests == 0)
        std::exit(0);
    broker.stopProcess(requests, mode == "stop-together");
}

// The mode requests (see above).
[[noreturn]] void requestStops(int mark, int requests)
{
#if PLAYS_THE_ALLOCATOR
    __sanitizer_install_malloc_and_free_hooks(onAllocation, onRelease);
#endif
    prepare();
    Broker& broker = *new Broker();
    serve(broker);
    const char m = 'm';
    check(write(mark, &m, 1) == 1, "the mark");
    for (int i = 0; i < requests; i++) {
        // From the first allocation of a poll to a few hundred in.
        check(timeIntoPolling(i % 50 * 10), "the monitors' polling");
        const std::chrono::milliseconds guard = testsupport::hangLimit(std::chrono::minutes(1));
        if (!broker.stopRequest(guard)) {
            fprintf(stderr, "stop request %d of %d: its sequence did not return within %lld s\n", i + 1, requests,
                    static_cast<long long>(guard.count() / 1000));
            std::_Exit(7);
        }
        g_armed = false;
        broker.cleanupAll();
        check(broker.activateFilter(NS, ALERT).ok(), "activateFilter");
        check(broker.enableIndications(ALERT).ok(), "enableIndications");
    }
    broker.stopProcess(1);
}

// ---- many stops, each in a process forked from this one ----

struct Stop {
    std::string mode;
    int requests = 0;
    pid_t pid = -1;
    int mark = -1; // the end of its mark pipe, until the mark or its end
    std::chrono::steady_clock::time_point since; // its start, then its mark
    bool marked = false;
    bool ended = false;
    int status = -1;
};

// The processors this process may run on.
size_t processors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int n = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return n > 0 ? static_cast<size_t>(n) : 1;
}

// Starts the stop in a forked process, in the folder stop-<round>; false
// when it cannot.
bool startStop(Stop& stop, size_t round)
{
    int marks[2];
    if (pipe(marks) != 0)
        return false;
    stop.pid = fork();
    if (stop.pid == 0) {
        close(marks[0]);
        const std::string folder = "stop-" + std::to_string(round);
        check(mkdir(folder.c_str(), 0755) == 0 && chdir(folder.c_str()) == 0, folder.c_str());
        serveAndStop(marks[1], stop.mode, stop.requests);
    }
    close(marks[1]);
    if (stop.pid < 0) {
        close(marks[0]);
        return false;
    }
    stop.mark = marks[0];
    stop.since = std::chrono::steady_clock::now();
    return true;
}

// Runs the stops, as many at once as there are processors, and writes the
// file "stops"; the exit status.
int runStops(std::vector<Stop>& stops)
{
    using Clock = std::chrono::steady_clock;
    const size_t atOnce = processors();
    size_t next = 0, running = 0;
    while (next < stops.size() || running > 0) {
        while (running < atOnce && next < stops.size()) {
            if (!startStop(stops[next], next))
                return 4;
            next++;
            running++;
        }
        // The marks (or the ends of the pipes: a process that ended without
        // marking), then the ends, then the time each was allowed.
        std::vector<pollfd> fds;
        std::vector<Stop*> waiting;
        for (Stop& stop : stops)
            if (stop.pid > 0 && !stop.ended && stop.mark >= 0) {
                fds.push_back({stop.mark, POLLIN, 0});
                waiting.push_back(&stop);
            }
        if (poll(fds.data(), fds.size(), 10) > 0)
            for (size_t i = 0; i < fds.size(); i++)
                if (fds[i].revents) {
                    char m;
                    waiting[i]->marked = read(fds[i].fd, &m, 1) == 1;
                    close(fds[i].fd);
                    waiting[i]->mark = -1;
                    waiting[i]->since = Clock::now();
                }
        for (Stop& stop : stops) {
            if (stop.pid <= 0 || stop.ended)
                continue;
            int status = 0;
            if (waitpid(stop.pid, &status, WNOHANG) == stop.pid) {
                stop.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else if (Clock::now() - stop.since <
                       testsupport::hangLimit(stop.mark >= 0 ? std::chrono::seconds(120) : std::chrono::seconds(30))) {
                continue;
            } else {
                testsupport::printStacksOfTree(stop.pid);
                kill(stop.pid, SIGKILL);
                waitpid(stop.pid, &status, 0);
                stop.status = -1;
            }
            stop.ended = true;
            running--;
            // Ended before its mark was read: the mark is in the pipe, if
            // it marked.
            if (stop.mark >= 0) {
                char m;
                stop.marked = read(stop.mark, &m, 1) == 1;
                close(stop.mark);
                stop.mark = -1;
            }
        }
    }
    FILE* out = fopen("stops", "w");
    if (!out)
        return 4;
    for (size_t round = 0; round < stops.size(); round++)
        fprintf(out, "%zu %d %d\n", round, stops[round].marked ? 1 : 0, stops[round].status);
    return fclose(out) == 0 ? 0 : 4;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: server_stop_child MARK_FD stop N | stop-together N | requests N | count | "
                        "stops MODE:N...\n");
        return 2;
    }
    const int mark = atoi(argv[1]);
    const std::string mode = argv[2];
    if (mode == "requests")
        requestStops(mark, argc > 3 ? atoi(argv[3]) : 0);
    if (mode != "stops")
        serveAndStop(mark, mode, argc > 3 ? atoi(argv[3]) : 0);
    std::vector<Stop> stops;
    for (int i = 3; i < argc; i++) {
        const std::string spec = argv[i];
        const size_t colon = spec.find(':');
        if (colon == std::string::npos)
            return 2;
        Stop stop;
        stop.mode = spec.substr(0, colon);
        stop.requests = atoi(spec.c_str() + colon + 1);
        stops.push_back(stop);
    }
    const char m = 'm';
    if (write(mark, &m, 1) != 1)
        return 4;
    close(mark);
    return runStops(stops);
}
