// The module as sfcb ends its provider process: one stop sequence per stop
// request (a SIGUSR1 whose handler starts the thread that runs it: the newest
// MI of each kind cleaned up terminating, indications disabled first), then
// exit(0) from each of those threads at once, with the module loaded and
// whatever threads still run; or an exit with nothing cleaned up. The process
// is server_stop_child (ServerStopChild.cpp), with indications enabled, a
// diagnostic job live and requests in flight; it must end with status 0: no
// crash, no hang, none of the sanitizers' reports (they fail the exit
// status). A child still running 30 seconds after the stop is killed and
// fails (a guard against a hang, generous for a loaded machine). Our
// libraries register no exit handler: glibc's exit() is unsafe for several
// callers once a process holds more than 32. The many stops run in one
// server_stop_child, which forks a provider process for each (as sfcb forks
// its provider processes), several at once.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "support/TestUtil.h"
#include "support/Sanitizers.h"

namespace {

// server_stop_child with the arguments after its mark descriptor, in a
// child of this process, which must end within `toEnd` of its mark.
testsupport::ChildEnd runStopChild(const std::vector<std::string>& arguments, std::chrono::milliseconds toEnd)
{
    return testsupport::runChild(
        [&](int mark) {
            std::vector<std::string> words = {std::to_string(mark)};
            words.insert(words.end(), arguments.begin(), arguments.end());
            // The descriptor stays open in the program.
            if (fcntl(mark, F_SETFD, 0) != 0)
                std::_Exit(124);
            testsupport::execInLane(SERVER_STOP_CHILD, words);
            std::_Exit(127);
        },
        std::chrono::minutes(2), toEnd);
}

class ServerStopModule : public ::testing::Test {
protected:
    testsupport::TempCwd dir;
};

TEST_F(ServerStopModule, OurLibrariesRegisterNoExitHandler)
{
    const testsupport::ChildEnd end = runStopChild({"count"}, std::chrono::seconds(30));
    EXPECT_TRUE(end.marked);
    EXPECT_EQ(end.status, 0) << "the child's standard error names each handler";
}

// 50 stops, each with a number of stop requests up to 24 (0: the process
// exits with nothing cleaned up), whose threads exit each as soon as its
// stop sequence returns, or all at the same moment: a crash needs its two
// threads to meet, so the stops are many, for the variety of their timing.
// ThreadSanitizer reports a race from any run in which two accesses are
// unordered, whether or not they meet: there each kind of stop runs twice.
#if defined(TARNELL_UNDER_TSAN)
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
    std::vector<std::string> arguments = {"stops"};
    for (int round = 0; round < STOP_ROUNDS; round++)
        arguments.push_back(std::string(stops[round % 8].mode) + ":" + std::to_string(stops[round % 8].requests));
    // Each stop is allowed 2 minutes to its mark and 30 seconds after it
    // by server_stop_child, which kills it then: it ends within the sum
    // for every stop whatever they do.
    const testsupport::ChildEnd end = runStopChild(arguments, STOP_ROUNDS * std::chrono::seconds(150));
    ASSERT_TRUE(end.marked);
    ASSERT_EQ(end.status, 0) << "server_stop_child could not run the stops";
    std::ifstream ended("stops");
    for (int round = 0; round < STOP_ROUNDS; round++) {
        const int n = stops[round % 8].requests;
        const char* mode = stops[round % 8].mode;
        const std::string what = "round " + std::to_string(round) + ", " + std::to_string(n) + " stop requests, " + mode;
        int listed = -1, marked = 0, status = -2;
        ASSERT_TRUE(ended >> listed >> marked >> status) << what << ": not in the file of stops";
        ASSERT_EQ(listed, round);
        EXPECT_TRUE(marked) << what;
        EXPECT_EQ(status, 0) << what << (status == -1 ? ": it did not end" : "");
    }
}

// sfcb's handler of a stop request starts a thread, which waits for ever on
// a thread that it interrupted inside an allocation (sfcb seen not stopping
// 3 times in 60, its handler on the monitors' threads). 200 stop requests,
// each timed into an allocation of the monitors' polling, in one process:
// every one ends, since no thread of the module takes a signal sent to the
// process. The child's own guard gives a request a minute; the test's, the
// whole child 5 minutes.
TEST_F(ServerStopModule, StopRequestsTimedIntoTheMonitorsPollingAllEnd)
{
    const testsupport::ChildEnd end = runStopChild({"requests", "200"}, std::chrono::minutes(5));
    EXPECT_TRUE(end.marked);
    EXPECT_EQ(end.status, 0) << "the child's standard error names the request that did not end";
}

} // namespace
