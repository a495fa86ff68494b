// The hang guard kills the processes it listed below a hung one, and no
// other: a process that ended after the listing, whose number another
// process then took, is not killed in its stead. Shown in a process
// namespace of the test's own, whose next number it sets (as root), so
// that the number comes again at once instead of after a lap of pid_max.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/HangLimit.h"

namespace {

// One byte through the pipe; false at its end.
bool take(int fd)
{
    char byte;
    return read(fd, &byte, 1) == 1;
}
void give(int fd)
{
    const char byte = 1;
    if (write(fd, &byte, 1) != 1)
        _exit(90);
}

// As the first process of the namespace: a process R with a child G, G
// listed below R, G ended and reaped by R, its number taken by V, a child of
// this process's, outside R's tree; then the listed are killed. 0 when V
// was left alone.
int inNamespace()
{
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("proc", "/proc", "proc", 0, nullptr) != 0)
        return 77;
    int ready[2], end[2], reaped[2], release[2];
    if (pipe(ready) != 0 || pipe(end) != 0 || pipe(reaped) != 0 || pipe(release) != 0)
        return 80;
    const pid_t r = fork();
    if (r == 0) {
        const pid_t g = fork();
        if (g == 0) {
            give(ready[1]);
            take(end[0]);
            _exit(0);
        }
        waitpid(g, nullptr, 0);
        give(reaped[1]);
        for (;;)
            pause();
    }
    if (r < 0 || !take(ready[0]))
        return 81;
    pid_t listed[32];
    int fds[32];
    const int count = testsupport::descendantsOf(r, listed, fds, 32);
    if (count != 1)
        return 82;
    give(end[1]);
    if (!take(reaped[0]))
        return 83;
    FILE* last = fopen("/proc/sys/kernel/ns_last_pid", "w");
    if (!last || fprintf(last, "%d", static_cast<int>(listed[0] - 1)) < 0 || fclose(last) != 0)
        return 77;
    const pid_t v = fork();
    if (v == 0)
        _exit(take(release[0]) ? 0 : 1);
    if (v != listed[0])
        return 84;
    testsupport::killListed(listed, fds, count);
    give(release[1]);
    int status = 0;
    waitpid(v, &status, 0);
    kill(r, SIGKILL);
    waitpid(r, nullptr, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 85;
}

} // namespace

TEST(HangGuard, KillsOnlyTheProcessesItListed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a process namespace's next number is set as root";
    const pid_t outer = fork();
    if (outer == 0) {
        if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0)
            _exit(77);
        const pid_t first = fork();
        if (first == 0)
            _exit(inNamespace());
        int status = 0;
        waitpid(first, &status, 0);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 99);
    }
    ASSERT_GT(outer, 0);
    int status = 0;
    ASSERT_EQ(waitpid(outer, &status, 0), outer);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no process namespace of its own, or its next number cannot be set";
    // 85: the process that took the number of one listed was killed.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
