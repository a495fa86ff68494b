// A process that a server stops with signals whose handlers call exit(0),
// for StorLogFile.AProcessEndsAtOnceWhateverItsLogsAreDoing: one thread writes
// to a log that cannot be used (an episode under way; the core's clock moved
// on ten seconds an entry, so that the count so far is said each sixth
// entry), another allocates and frees without end, and a third holds the
// process-wide lock that the debug logs are written under, as a write of
// one that never returns would. Arguments: the test's folder, and
// "absolute" (the log's path absolute) or "relative" (the log's path
// relative, the current folder some 5,000 characters deep, more than a
// getcwd system call can give). Standard error goes to <folder>/said.txt.
// Once the count so far has been said, it writes "<writer's id>
// <allocator's id>" to <folder>/ready; <folder>/attempted holds the entries
// tried so far (a binary unsigned long long, kept in a shared mapping of
// it). Exit status 2 when it cannot set itself up.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "RaidLib/Util/StorDebug.h"
#include "RaidLib/Util/StorLogFile.h"
#include "RaidLib/Util/StorThreadLocker.h"
#include "support/LogClock.h"

namespace {

extern "C" void exitAtTheSignal(int) { exit(0); }

[[noreturn]] void fail(const char* what)
{
    fprintf(stderr, "exit_at_a_signal: %s: %s\n", what, strerror(errno));
    _exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        fail("usage: exit_at_a_signal FOLDER absolute|relative");
    const std::string folder = argv[1];
    const bool relative = strcmp(argv[2], "relative") == 0;
    if (chdir(folder.c_str()) != 0)
        fail("chdir");
    const int said = open("said.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int counted = open("attempted", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (said < 0 || counted < 0 || dup2(said, STDERR_FILENO) < 0 || ftruncate(counted, 4096) != 0)
        fail("said.txt or attempted");
    auto* attempted = static_cast<std::atomic<unsigned long long>*>(
        mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, counted, 0));
    if (attempted == MAP_FAILED)
        fail("mmap");
    // Others may write the log's folder: the log is refused, an episode.
    std::string path = folder + "/logs/x.log";
    if (relative) {
        const std::string name(99, 'd');
        for (int depth = 0; depth < 50; ++depth)
            if ((mkdir(name.c_str(), 0755) != 0 && errno != EEXIST) || chdir(name.c_str()) != 0)
                fail("a deep folder");
        path = "logs/x.log";
    }
    if ((mkdir("logs", 0777) != 0 && errno != EEXIST) || chmod("logs", 0777) != 0)
        fail("logs");
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = exitAtTheSignal;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGUSR1, &action, nullptr) != 0)
        fail("sigaction");
    const testsupport::HeldLogClock clock;
    std::atomic<pid_t> allocating{0};
    std::thread([&allocating] {
        allocating = gettid();
        for (size_t n = 0;; ++n)
            free(malloc(16 + n % 4096));
    }).detach();
    std::atomic<bool> holding{false};
    std::thread([&holding] {
        osThreadLockerGrabber held(pStorLibGlobalThreadLocker);
        holding = true;
        for (;;)
            pause();
    }).detach();
    static StorLogFile& log = *new StorLogFile;
    log.SetPath(path.c_str());
    std::thread([&] {
        bool ready = false;
        for (;;) {
            testsupport::HeldLogClock::Step(10);
            log.Append("an entry\n", 9);
            attempted->fetch_add(1);
            // Once ready, an entry about every millisecond.
            if (ready)
                usleep(1000);
            if (!ready && attempted->load() > 6 && allocating.load() != 0 && holding) {
                ready = true;
                const std::string ids = std::to_string(gettid()) + " " + std::to_string(allocating.load());
                const int fd = open((folder + "/ready.new").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                if (fd < 0 || write(fd, ids.data(), ids.size()) != static_cast<ssize_t>(ids.size()) || close(fd) != 0 ||
                    rename((folder + "/ready.new").c_str(), (folder + "/ready").c_str()) != 0)
                    fail("ready");
            }
        }
    }).detach();
    for (;;)
        pause();
}
