// Test entry point: every test runs in a fresh temporary directory as its
// current directory, so that whatever it writes there (logs, queue files) is
// removed with it and nothing lands in the build or source tree.
//
// Where the system allows it (as root), the program first takes namespaces
// and a root directory of its own (testsupport::takeRootOfItsOwn), before
// any thread starts, so that its threads and children share them: the
// System V semaphore sets of the libraries' inter-process locks, their
// marker files in "/" and the lock folder are then the program's alone, no
// other process on the machine (a CIM server, another test run) can hold
// them and stall a test, and no test touches the machine's.
//
// Each case has a guard against a hang (CaseGuard), which ends the program
// a little before CTest's time limit would, showing where it waited.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/CaseGuard.h"
#include "support/HangLimit.h"
#include "support/OwnRoot.h"
#include "support/TestUtil.h"

namespace testsupport {
std::chrono::milliseconds caseTimeLimit{std::chrono::seconds(TARNELL_TEST_TIME_LIMIT)};
} // namespace testsupport

namespace {

// Ends the program when a case has not ended within its time limit, as
// CTest gives it (testsupport::caseTimeLimit, scaled and capped:
// hangLimit), less a tenth of it, at most 30 seconds: it names the case and
// prints the stacks of this process's threads and of the processes it
// started, which it then kills, where CTest's own limit would kill the
// program without a word of where it waited. A timer, not a thread: a
// thread of its own would make every fork of a test one of a process with
// threads.
class CaseGuard : public ::testing::EmptyTestEventListener {
public:
    CaseGuard()
    {
        struct sigaction action = {};
        action.sa_handler = onHang;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGVTALRM, &action, nullptr);
        sigevent event = {};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGVTALRM;
        armed_ = timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
        const auto limit = testsupport::hangLimit(testsupport::caseTimeLimit);
        const auto wait = limit - std::min<std::chrono::milliseconds>(limit / 10, std::chrono::seconds(30));
        wait_.tv_sec = static_cast<time_t>(wait.count() / 1000);
        wait_.tv_nsec = static_cast<long>(wait.count() % 1000 * 1000000);
        snprintf(seconds_, sizeof seconds_, "%.1f", static_cast<double>(wait.count()) / 1000);
    }
    void OnTestStart(const ::testing::TestInfo& info) override
    {
        snprintf(why_, sizeof why_, "\nthe case %s.%s did not end within %s s: it is taken for hung\n",
                 info.test_suite_name(), info.name(), seconds_);
        set(wait_);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { set({0, 0}); }

private:
    void set(const timespec& after)
    {
        if (!armed_)
            return;
        itimerspec when = {};
        when.it_value = after;
        timer_settime(timer_, 0, &when, nullptr);
    }
    static void onHang(int) { testsupport::endHungProcess(why_); }

    timer_t timer_{};
    bool armed_ = false;
    timespec wait_{};
    char seconds_[32] = "";
    static char why_[512];
};

char CaseGuard::why_[512] = "";

class TempCwdListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { dir_ = std::make_unique<testsupport::TempCwd>(); }
    void OnTestEnd(const ::testing::TestInfo&) override { dir_.reset(); }

private:
    std::unique_ptr<testsupport::TempCwd> dir_;
};

} // namespace

int main(int argc, char** argv)
{
    testsupport::takeRootOfItsOwn();
    setenv("TZ", "UTC", 1);
    tzset();
    // The files a test writes for the libraries to read back (catalogues,
    // configuration files, snapshots) must not be group-writable, or the
    // libraries do not believe them, whatever the umask of whoever runs it.
    umask(022);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TempCwdListener);
    ::testing::UnitTest::GetInstance()->listeners().Append(new CaseGuard);
    return RUN_ALL_TESTS();
}
