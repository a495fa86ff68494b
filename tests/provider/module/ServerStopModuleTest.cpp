// The module as sfcb stops its provider process: one pass per stop request,
// two of them at once, each cleaning up the newest MI of each kind
// (terminating) and disabling indications first; then exit(0) with the
// module loaded and whatever threads still run. Or an exit with nothing
// cleaned up. Each runs in a forked child, with indications enabled and
// requests served before; the child must exit with 0 within a minute: no
// crash, no hang, and none of the sanitizers' reports (they fail the exit
// status).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "IndicationSeams.h"
#include "ModuleTestSupport.h"

using namespace cimbroker;
using moduletest::diagService;

namespace {

const char* const ALERT = "KRNA_RaidMonitorAlertIndication";

class ServerStopModule : public providertest::WithIndicationSeams<moduletest::ModuleTest> {
protected:
    // What a server did before it stops: indications enabled (and one
    // delivered, so that the threads run), inventory, a diagnostic run and
    // an association served. A step that fails ends the child with 3.
    void serve()
    {
        broker->loadEveryKind(true);
        auto check = [](bool ok, const char* what) {
            if (!ok) {
                fprintf(stderr, "the server's requests failed: %s\n", what);
                std::_Exit(3);
            }
        };
        check(broker->activateFilter(moduletest::NS, ALERT).ok(), "activateFilter");
        check(broker->enableIndications(ALERT).ok(), "enableIndications");
        check(!enumerate("KRNA_Device").empty(), "KRNA_Device");
        Value ret;
        check(runDiagnostic("RunKRNADiagnostic", diagService("TestAdapterInfo"), "VSK0042", ret).ok(),
              "RunKRNADiagnostic");
        const std::vector<Inst> volumes = enumerate("KRNA_StorageVolume");
        check(!volumes.empty(), "KRNA_StorageVolume");
        std::vector<Inst> systems;
        check(broker->associators("KRNA_VolumeSystemDevice", volumes[0].path, nullptr, nullptr, nullptr, nullptr,
                                  systems)
                  .ok(),
              "KRNA_VolumeSystemDevice");
        check(broker->waitForDeliveries(1, std::chrono::seconds(30)), "an indication");
    }

public:
    // `passes` stop passes at once, each ending in exit(0) (the first to get
    // there exits; the C library leaves two exits at once undefined); none:
    // exit at once.
    [[noreturn]] void stop(int passes)
    {
        serve();
        if (passes == 0)
            std::exit(0);
        static std::once_flag exiting;
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < passes; i++)
            threads.emplace_back([&] {
                ready++;
                while (ready < passes)
                    std::this_thread::yield();
                broker->stopPass();
                std::call_once(exiting, [] { std::exit(0); });
            });
        for (std::thread& t : threads)
            t.join();
        std::_Exit(4);
    }
};

// The exit status of stop(passes) in a forked child; -1 (killed) when it
// did not end within a minute.
int stopInChild(ServerStopModule& test, int passes)
{
    const pid_t pid = fork();
    if (pid == 0)
        test.stop(passes);
    if (pid < 0)
        return -2;
    int status = 0;
    for (int waited = 0; waited < 60000; waited += 10) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

TEST_F(ServerStopModule, ExitsCleanlyWhateverTheStopPasses)
{
    // Forked from this thread alone: the child starts every thread it has.
    for (int passes : {2, 1, 0})
        EXPECT_EQ(stopInChild(*this, passes), 0) << passes << " stop passes";
}

} // namespace
