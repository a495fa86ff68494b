#ifndef TESTS_PROVIDER_MODULE_MODULETESTSUPPORT_H
#define TESTS_PROVIDER_MODULE_MODULETESTSUPPORT_H

// Shared by the tests of libkrnacim as a CIM server loads it: every test
// starts from the default scenarios of the three simulated families and an
// empty Tarnell event ring, on a clock of its own, with the module loaded by
// the test broker and its log in the test's directory; it ends with every
// provider unloaded.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <cimple/Provider.h>
#include <cimple/Thread.h>
#include <cimple/Time.h>

#include "Broker.h"
#include "PelmSim.h"
#include "TarnellSim.h"
#include "VeskSim.h"
#include "external/cimple/IndicationCounts.h"
#include "external/pelmcore/PelmTestSupport.h"
#include "support/TestUtil.h"

namespace moduletest {

const char* const NS = "root/krna";

// A diagnostic service or device of the host as the test broker names it
// ("PG_ComputerSystem", "localhost"), by its Name or DeviceID.
inline cimbroker::Path hostElementPath(const char* cls, const char* key, const std::string& value)
{
    return {NS, cls,
            {{"SystemCreationClassName", cimbroker::Value::string("PG_ComputerSystem")},
             {"SystemName", cimbroker::Value::string("localhost")},
             {"CreationClassName", cimbroker::Value::string(cls)},
             {key, cimbroker::Value::string(value)}}};
}

inline cimbroker::Path diagService(const std::string& name) { return hostElementPath("KRNA_DiagService", "Name", name); }

inline cimbroker::Path diagDevice(const std::string& id) { return hostElementPath("KRNA_Device", "DeviceID", id); }

using cimbroker::hostName;

// The class a registration of the module serves: its provider's name
// without "_Provider".
inline std::string servedClass(const cimple::Registration& r)
{
    const std::string name = r.provider_name;
    return name.substr(0, name.size() - std::string("_Provider").size());
}

inline std::string currentDirectory()
{
    char dir[4096];
    return getcwd(dir, sizeof dir) ? dir : ".";
}

// The framework's clock, moved by the tests; microseconds since 1970.
inline std::atomic<cimple::uint64>& now()
{
    static std::atomic<cimple::uint64> clock{1714986000ull * 1000000ull};
    return clock;
}
inline cimple::uint64 fakeClock() { return now().load(); }

// The framework's threads started and not yet joined (cimple::Thread's
// counts). Taken after the joins, a count above the one taken before shows
// a thread that was never joined, however soon it ended; counting the
// process's threads cannot see that.
inline unsigned long unjoinedThreads() { return cimple::Thread::started() - cimple::Thread::joined(); }

// A property as MOF text ("(absent)" when the instance has none).
inline std::string text(const cimbroker::Inst& inst, const char* property)
{
    const cimbroker::Value* v = inst.prop(property);
    return v ? cimbroker::valueText(*v) : "(absent)";
}

// How often `part` occurs in the text.
inline size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

// What a shell command prints on its standard output, with its exit status
// (-1 when it could not run or did not exit).
inline int runCommand(const std::string& command, std::string& output)
{
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What cim_enum prints for its arguments (a class, or options and a class),
// with its exit status; the module by default is the built one.
inline int runCimEnum(const std::string& arguments, std::string& output, const std::string& module = KRNACIM_MODULE)
{
    // Under the sanitizers the core's dlopen finds the simulated C API only
    // through the library path.
    const std::string lib = module.substr(0, module.rfind('/'));
    return runCommand("LD_LIBRARY_PATH=" + testsupport::shellWord(lib) + " " + testsupport::laneShellCommand(CIM_ENUM) +
                          " --module " + testsupport::shellWord(module) + " " + arguments,
                      output);
}

// The number of instances cim_enum prints for the class (or options and a
// class); -1 when it fails.
inline long cimEnumCount(const std::string& cls, const std::string& module = KRNACIM_MODULE)
{
    std::string output;
    if (runCimEnum(cls, output, module) != 0)
        return -1;
    long instances = 0;
    for (size_t at = output.find("instance of "); at != std::string::npos; at = output.find("instance of ", at + 1))
        instances++;
    return instances;
}

// The number of instances cim_enum prints of each class given, in one run
// for them all (the module loaded once): those whose text begins
// "instance of <class>"; -1 for each when the run fails.
inline std::map<std::string, long> cimEnumCounts(const std::vector<std::string>& classes)
{
    std::string arguments, output;
    std::map<std::string, long> counts;
    for (const std::string& cls : classes) {
        arguments += " " + cls;
        counts[cls] = 0;
    }
    const bool ran = runCimEnum(arguments, output) == 0;
    for (auto& count : counts) {
        const std::string heading = "instance of " + count.first + "\n";
        for (size_t at = output.find(heading); ran && at != std::string::npos; at = output.find(heading, at + 1))
            count.second++;
        if (!ran)
            count.second = -1;
    }
    return counts;
}

// A class and the number of instances the default scenarios give.
struct ClassCount {
    const char* cls;
    size_t count;
    bool association;
};

// One cim_enum for every class of the table: it prints as many instances of
// each as the table gives.
template <size_t N> void expectCimEnumCounts(const ClassCount (&table)[N])
{
    std::vector<std::string> classes;
    for (const ClassCount& c : table)
        classes.push_back(c.cls);
    const std::map<std::string, long> counts = cimEnumCounts(classes);
    for (const ClassCount& c : table)
        EXPECT_EQ(static_cast<long>(c.count), counts.at(c.cls)) << c.cls;
}

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tarnellsim::reset();
        vesksim::reset();
        pelmsim::reset();
        now() = 1714986000ull * 1000000ull;
        previousClock = cimple::Time::set_clock(&fakeClock);
        broker.reset(new cimbroker::Broker());
        std::string error;
        ASSERT_TRUE(broker->loadModule(KRNACIM_MODULE, &error)) << error;
        logHere();
        emptyTarnellEventRing();
    }

    // The Tarnell library numbers the events of every controller in one
    // ring, the process's: a Tarnell monitor made by a test hands out the
    // ring's events from the first on, so that an earlier test's changes
    // would come again. No monitor runs between tests.
    static void emptyTarnellEventRing()
    {
        void* module = dlopen(KRNACIM_MODULE, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(nullptr, module);
        // TarnellEvents::resetForTest(), in the libtarnellcore the module loads.
        auto reset = reinterpret_cast<void (*)()>(dlsym(module, "_ZN13TarnellEvents12resetForTestEv"));
        dlclose(module);
        ASSERT_NE(nullptr, reset);
        reset();
    }

    // The loaded module's logs go to this test's directory until
    // restoreLogs, which also lets go of the module.
    void logHere()
    {
        void* module = dlopen(KRNACIM_MODULE, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(nullptr, module);
        auto setLogDirectory = reinterpret_cast<void (*)(const char*)>(dlsym(module, "krnaSetLogDirectory"));
        ASSERT_NE(nullptr, setLogDirectory);
        setLogDirectory(currentDirectory().c_str());
        restoreLogs = [setLogDirectory, module] {
            setLogDirectory(nullptr);
            dlclose(module);
        };
    }

    void TearDown() override
    {
        // Unloads the providers: the last unload deletes the builders. Every
        // indication handed over is delivered or dropped.
        broker->cleanupAll();
        for (const std::string& v : broker->violations())
            ADD_FAILURE() << v;
        EXPECT_EQ(counts.settle(), "");
        broker.reset();
        if (restoreLogs)
            restoreLogs();
        cimple::Time::set_clock(previousClock);
    }

    // The instances of the class; a failure is reported.
    std::vector<cimbroker::Inst> enumerate(const std::string& cls)
    {
        std::vector<cimbroker::Inst> out;
        cimbroker::Status st = broker->enumerateInstances(NS, cls, out);
        EXPECT_TRUE(st.ok()) << cls << ": " << cimbroker::rcName(st.rc) << " " << st.msg;
        return out;
    }

    // A diagnostic (the method by the name given, in whatever case) of the
    // service on the device of that DeviceID; its return value in ret.
    cimbroker::Status runDiagnostic(const std::string& method, const cimbroker::Path& service,
                                    const std::string& device, cimbroker::Value& ret)
    {
        cimbroker::Named out;
        return broker->invokeMethod(service, method,
                                    {{"ManagedElement", cimbroker::Value::reference(diagDevice(device))}}, out, ret);
    }

    cimpletest::IndicationCounts counts;
    std::unique_ptr<cimbroker::Broker> broker;
    cimple::Time::Clock_Proc previousClock = nullptr;
    std::function<void()> restoreLogs;
};

} // namespace moduletest

#endif
