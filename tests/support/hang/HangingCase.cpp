// A case that hangs, for the check of the case guard (check-hang-guard.sh):
// it forks a child that never ends and waits for it. The guard's times are
// lowered to seconds here (a case's limit 3 s, the cap 5 s instead of five
// and ten minutes), so that the check shows in seconds what the guard does
// to a hung case of the test programs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include "support/CaseGuard.h"
#include "support/HangLimit.h"

namespace {

// Before main, which arms the guard for each case.
const bool lowered = [] {
    testsupport::caseTimeLimit = std::chrono::seconds(3);
    testsupport::hangCap = std::chrono::seconds(5);
    return true;
}();

[[gnu::noinline]] void childWaitsForever()
{
    for (;;)
        pause();
}

[[gnu::noinline]] void waitsForItsChild(pid_t child) { waitpid(child, nullptr, 0); }

} // namespace

TEST(Hanging, WaitsForAChildThatHangs)
{
    ASSERT_TRUE(lowered);
    const pid_t child = fork();
    if (child == 0)
        childWaitsForever();
    ASSERT_GT(child, 0);
    printf("child %d\n", static_cast<int>(child));
    fflush(stdout);
    waitsForItsChild(child);
}
