// The module as sfcb ends its provider process: one stop sequence per stop
// request (the newest MI of each kind cleaned up terminating, indications
// disabled first), then exit(0) from each of those threads at once, with
// the module loaded and whatever threads still run; or an exit with nothing
// cleaned up. The process is server_stop_child (ServerStopChild.cpp), with
// indications enabled, a diagnostic job live and requests in flight; it
// must end with status 0: no crash, no hang, none of the sanitizers'
// reports (they fail the exit status). A child still running 30 seconds
// after the stop is killed and fails (a guard against a hang, generous for
// a loaded machine). Our libraries register no exit handler: glibc's exit()
// is unsafe for several callers once a process holds more than 32.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/TestUtil.h"

namespace {

// server_stop_child with the arguments, in a child of this process.
testsupport::ChildEnd runStopChild(const std::string& mode, int requests)
{
    return testsupport::runChild(
        [&](int mark) {
            const std::string fd = std::to_string(mark);
            const std::string n = std::to_string(requests);
            // The descriptor stays open in the program.
            if (fcntl(mark, F_SETFD, 0) != 0)
                std::_Exit(124);
            testsupport::execInLane(SERVER_STOP_CHILD, {fd, mode, n});
            std::_Exit(127);
        },
        std::chrono::minutes(2), std::chrono::seconds(30));
}

class ServerStopModule : public ::testing::Test {
protected:
    testsupport::TempCwd dir;
};

TEST_F(ServerStopModule, OurLibrariesRegisterNoExitHandler)
{
    const testsupport::ChildEnd end = runStopChild("count", 0);
    EXPECT_TRUE(end.marked);
    EXPECT_EQ(end.status, 0) << "the child's standard error names each handler";
}

// 50 stops, each with a number of stop requests up to 24 (0: the process
// exits with nothing cleaned up), whose threads exit each as soon as its
// stop sequence returns, or all at the same moment: a crash needs its two
// threads to meet, so the stops are many, for the variety of their timing.
// ThreadSanitizer reports a race from any run in which two accesses are
// unordered, whether or not they meet: there each kind of stop runs twice.
#if defined(__SANITIZE_THREAD__)
const int STOP_ROUNDS = 16;
#else
const int STOP_ROUNDS = 50;
#endif

TEST_F(ServerStopModule, EndsCleanlyWhateverTheStopRequests)
{
    const struct {
        int requests;
        const char* mode;
    } stops[] = {{24, "stop-together"}, {24, "stop"}, {0, "stop"},  {2, "stop-together"},
                 {12, "stop-together"}, {12, "stop"}, {1, "stop"}, {8, "stop-together"}};
    for (int round = 0; round < STOP_ROUNDS; round++) {
        const int n = stops[round % 8].requests;
        const char* mode = stops[round % 8].mode;
        const testsupport::ChildEnd end = runStopChild(mode, n);
        const std::string what = "round " + std::to_string(round) + ", " + std::to_string(n) + " stop requests, " + mode;
        EXPECT_TRUE(end.marked) << what;
        EXPECT_EQ(end.status, 0) << what << (end.status == -1 ? ": it did not end" : "");
        if (HasFailure())
            break;
    }
}

} // namespace
