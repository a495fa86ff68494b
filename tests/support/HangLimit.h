#ifndef TESTSUPPORT_HANGLIMIT_H
#define TESTSUPPORT_HANGLIMIT_H

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace testsupport {

// The longest a guard against a hang waits however large the scale: ten
// minutes, as every case's time limit (cmake/TestTimeLimits.cmake). A
// program that checks the guards themselves lowers it.
inline std::chrono::milliseconds hangCap{std::chrono::minutes(10)};

// How long a guard against a hang waits: the time given, which a quiet
// machine needs a small part of, multiplied by TARNELL_TEST_TIME_SCALE as
// every test's time limit is (cmake/TestTimeLimits.cmake), 1 when it is
// unset or no whole number from 1 to 100; at most hangCap (a time given
// above it stays as given). Header-only, for the programs the tests start
// without the test framework too (server_stop_child).
inline std::chrono::milliseconds hangLimit(std::chrono::milliseconds base)
{
    const char* given = getenv("TARNELL_TEST_TIME_SCALE");
    long scale = 1;
    if (given && *given >= '0' && *given <= '9') {
        char* end = nullptr;
        errno = 0;
        const long read = strtol(given, &end, 10);
        if (*end == '\0' && errno == 0 && read >= 1 && read <= 100)
            scale = read;
    }
    return std::min(base * scale, std::max(base, hangCap));
}

// What a guard does before it ends a process it takes for hung: it prints
// the stacks of its threads, so that the failure shows where it waited.
// These functions take no lock and allocate nothing (a hung thread may
// hold the allocator's lock), and may be called from a signal handler.
namespace hangdetail {

inline void say(const char* text)
{
    size_t length = 0;
    while (text[length])
        ++length;
    while (length > 0) {
        const ssize_t n = write(STDERR_FILENO, text, length);
        if (n <= 0)
            return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

// `number` in decimal into `text` (16 bytes); answers `text`.
inline char* decimal(long number, char* text)
{
    char digits[16];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0 && n < 15);
    int at = 0;
    while (n > 0)
        text[at++] = digits[--n];
    text[at] = '\0';
    return text;
}

// The parent of `pid` from /proc/<pid>/stat, -1 when it cannot be read.
inline pid_t parentOf(pid_t pid)
{
    char path[40] = "/proc/";
    char number[16];
    decimal(pid, number);
    int at = 6;
    for (const char* c = number; *c;)
        path[at++] = *c++;
    for (const char* c = "/stat"; *c;)
        path[at++] = *c++;
    path[at] = '\0';
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[512];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return -1;
    // "pid (name) state ppid ...": the name may hold spaces and brackets.
    ssize_t close_at = n - 1;
    while (close_at > 0 && text[close_at] != ')')
        --close_at;
    ssize_t i = close_at + 4; // past ") S "
    if (close_at <= 0 || i >= n)
        return -1;
    long parent = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        parent = parent * 10 + (text[i] - '0');
    return static_cast<pid_t>(parent);
}

} // namespace hangdetail

// A descriptor that names the process `pid` (pidfd_open) and goes on naming
// it however its number is taken again once it has ended; -1 where the
// system has none (before Linux 5.3).
inline int processDescriptor(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// The processes below `root` (its children, theirs...), at most `max`, in
// `found`, each with its descriptor (processDescriptor) in `fds`; answers
// how many. A number is taken only when its process still stands below
// `root` once its descriptor is open: a process found that ended and whose
// number another took in between is left out.
inline int descendantsOf(pid_t root, pid_t* found, int* fds, int max)
{
    int count = 0;
    bool grew = true;
    const auto listed = [&](pid_t pid) { return std::find(found, found + count, pid) != found + count; };
    const auto below = [&](pid_t pid) {
        const pid_t parent = hangdetail::parentOf(pid);
        return parent == root || listed(parent);
    };
    // Passes over /proc until no process is added: a child listed before
    // its parent was found is taken on the next.
    while (grew && count < max) {
        grew = false;
        const int dir = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            return count;
        alignas(8) char entries[4096];
        long n;
        while ((n = syscall(SYS_getdents64, dir, entries, sizeof entries)) > 0) {
            for (long at = 0; at < n;) {
                const char* name = entries + at + 19; // d_name of struct linux_dirent64
                const unsigned short length = *reinterpret_cast<const unsigned short*>(entries + at + 16);
                at += length;
                if (*name < '1' || *name > '9')
                    continue;
                pid_t pid = 0;
                for (const char* c = name; *c >= '0' && *c <= '9'; ++c)
                    pid = pid * 10 + (*c - '0');
                if (pid == root || count == max || listed(pid) || !below(pid))
                    continue;
                const int fd = processDescriptor(pid);
                if (fd >= 0 && !below(pid)) {
                    close(fd);
                    continue;
                }
                fds[count] = fd;
                found[count++] = pid;
                grew = true;
            }
        }
        close(dir);
    }
    return count;
}

// Whether a process listed by descendantsOf has not ended (by its
// descriptor; one without is taken as living).
inline bool listedLives(int fd) { return fd < 0 || syscall(SYS_pidfd_send_signal, fd, 0, nullptr, 0) == 0; }

// Kills the processes descendantsOf listed, through their descriptors, so
// that a number that another process took after one of them ended (with
// pid_max at 32768 that comes soon) is not killed; by number only where the
// system gave no descriptor. Closes the descriptors.
inline void killListed(const pid_t* found, const int* fds, int count)
{
    for (int i = 0; i < count; ++i) {
        if (fds[i] < 0) {
            kill(found[i], SIGKILL);
            continue;
        }
        syscall(SYS_pidfd_send_signal, fds[i], SIGKILL, nullptr, 0);
        close(fds[i]);
    }
}

// Prints the stacks of every thread of process `pid` to the standard error,
// with eu-stack (elfutils), or gdb where that is missing; the tool has at
// most 30 seconds.
inline void printStacks(pid_t pid)
{
    char number[16];
    hangdetail::decimal(pid, number);
    char euStack[] = "/usr/bin/eu-stack", gdb[] = "/usr/bin/gdb", p[] = "-p", batch[] = "-batch", nx[] = "-nx",
         ex[] = "-ex", all[] = "thread apply all bt";
    char* withEuStack[] = {euStack, p, number, nullptr};
    char* withGdb[] = {gdb, batch, nx, p, number, ex, all, nullptr};
    char** command = access(euStack, X_OK) == 0 ? withEuStack : access(gdb, X_OK) == 0 ? withGdb : nullptr;
    hangdetail::say("the stacks of process ");
    hangdetail::say(number);
    hangdetail::say(":\n");
    if (!command) {
        hangdetail::say("(neither eu-stack nor gdb is installed to print them)\n");
        return;
    }
    // The tool traces this process, or one of its children: where the
    // system lets only a parent trace (Yama), this process allows it.
    if (pid == getpid())
        prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const pid_t tool = vfork();
    if (tool == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execv(command[0], command);
        _exit(127);
    }
    if (tool < 0) {
        hangdetail::say("(the tool could not be started)\n");
        return;
    }
    int status = 0;
    for (int waited = 0; waitpid(tool, &status, WNOHANG) == 0; ++waited) {
        if (waited == 3000) {
            kill(tool, SIGKILL);
            waitpid(tool, &status, 0);
            hangdetail::say("(the tool did not end within 30 seconds)\n");
            break;
        }
        const timespec moment = {0, 10000000};
        nanosleep(&moment, nullptr);
    }
}

// Called in a forked child: where the system lets only a parent trace
// (Yama), the tool that printStacks starts from the parent may trace it.
inline void letParentShowStacks() { prctl(PR_SET_PTRACER, getppid(), 0, 0, 0); }

// Prints the stacks of `pid` and of the processes below it: a guard's
// last look at a child before it kills it.
inline void printStacksOfTree(pid_t pid)
{
    pid_t below[32];
    int fds[32];
    const int count = descendantsOf(pid, below, fds, 32);
    printStacks(pid);
    for (int i = 0; i < count; ++i) {
        if (listedLives(fds[i]))
            printStacks(below[i]);
        if (fds[i] >= 0)
            close(fds[i]);
    }
}

// Ends this process as hung: says `why`, prints the stacks of its threads
// and of every process below it, kills those, and exits with status 1.
[[noreturn]] inline void endHungProcess(const char* why)
{
    hangdetail::say(why);
    pid_t below[32];
    int fds[32];
    const int count = descendantsOf(getpid(), below, fds, 32);
    printStacks(getpid());
    for (int i = 0; i < count; ++i)
        if (listedLives(fds[i]))
            printStacks(below[i]);
    killListed(below, fds, count);
    _exit(1);
}

} // namespace testsupport

#endif
