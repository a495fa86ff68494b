/*
 * Gives tests a working folder, file and text helpers, counts read from /proc, command lines for
 * programs of the build, and forked children that cannot outlast their time. Both child runners
 * fork, let the child run the test's function, follow it through pipes and a waitpid that does not
 * block, and at the deadline print its stacks, kill it and reap it. Their limits pass through
 * hangLimit first. The command helpers all build on laneCommand, so they agree on whether an
 * emulator comes first.
 */
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace testsupport {

TempCwd::TempCwd()
{
    const char* base = getenv("TMPDIR");
    // An unset and an empty TMPDIR both give /tmp. mkdtemp replaces the X's in this string itself,
    // so afterwards it holds the real name.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tarnell-test-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    owner_ = getpid();
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

TempCwd::~TempCwd()
{
    // A destructor must not throw, so errors go into ec and are dropped. The process leaves the
    // folder before removing it; otherwise its current directory would be one that no longer
    // exists.
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    if (getpid() == owner_)
        std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing flushes what the stream still buffers, so a write that fails only then, as on a full
    // disk, is seen by fail() after it and not before.
    out.close();
    return !out.fail();
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // With an error code, a folder that cannot be opened gives the end iterator and the loop runs
    // zero times. The order of entries is unspecified, hence the sort.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string lineWith(const std::string& text, const std::string& needle)
{
    const size_t at = text.find(needle);
    if (at == std::string::npos)
        return "";
    // Searches back from the match for the line end before it. In "ab\ncd\nef" with the needle
    // "d", at is 4, rest 2, start 3 and end 5, which gives "cd". A first line has no line end
    // before it and starts at 0.
    const size_t rest = text.rfind('\n', at);
    const size_t start = rest == std::string::npos ? 0 : rest + 1;
    const size_t end = text.find('\n', at);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void writeFuzzSeeds(const std::vector<std::pair<std::string, std::string>>& seeds)
{
    const char* dir = getenv("TARNELL_SEED_DIR");
    if (!dir)
        return;
    for (const auto& seed : seeds) {
        const std::string path = std::string(dir) + "/" + seed.first;
        // The failure is recorded without leaving the loop, so the other seeds are still written.
        if (!writeFile(path, seed.second))
            ADD_FAILURE() << "the fuzz seed " << path << " cannot be written";
    }
}

namespace {

int procEntries(const char* dir)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++count;
    }
    return count;
}

} // namespace

int runningThreads() { return procEntries("/proc/self/task"); }

int openDescriptorsBesideLogs()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // A link that cannot be read gives an empty target, which has neither ending and is
        // therefore counted.
        std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        // A log removed or replaced meanwhile, kept until its next entry.
        const std::string deleted = " (deleted)";
        if (target.size() > deleted.size() && target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
            target.resize(target.size() - deleted.size());
        const auto endsWith = [&](const char* end) {
            const size_t length = strlen(end);
            return target.size() >= length && target.compare(target.size() - length, length, end) == 0;
        };
        count += !(endsWith(".log") || endsWith(".txt"));
    }
    return count;
}

int threadsSettlingTo(int expected)
{
    // Ten seconds: a guard for a loaded machine; the count is taken again
    // only while it is above the one expected.
    const auto giveUp = std::chrono::steady_clock::now() + hangLimit(std::chrono::seconds(10));
    int threads = runningThreads();
    // A count at or below the expected one returns at once. When time runs out, the last count is
    // returned as it is, for the caller to compare.
    while (threads > expected && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        threads = runningThreads();
    }
    return threads;
}

std::vector<int> standardDescriptorsTakenBy(const std::function<std::shared_ptr<void>()>& open)
{
    // Text still buffered would otherwise be flushed later into whatever open() had placed at 1 or
    // 2.
    fflush(stdout);
    fflush(stderr);
    int saved[3];
    // The copies are put at 3 or above, so they survive the closing of 0 to 2, and are
    // close-on-exec, so a program started by open() does not inherit them. A descriptor that was
    // already closed leaves -1 here.
    for (int fd = 0; fd < 3; fd++)
        saved[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    for (int fd = 0; fd < 3; fd++)
        close(fd);
    std::vector<int> taken;
    std::exception_ptr failure;
    try {
        // Lives only to the end of the try block: its descriptors are checked while it holds them,
        // and it lets go of them before 0 to 2 are restored. Released later, it could close a
        // restored one.
        std::shared_ptr<void> opened = open();
        for (int fd = 0; fd < 3; fd++)
            if (fcntl(fd, F_GETFD) != -1)
                taken.push_back(fd);
    } catch (...) {
        // Held back until the standard descriptors are in place again, so that the failure can be
        // reported on them.
        failure = std::current_exception();
    }
    for (int fd = 0; fd < 3; fd++) {
        // This one was closed before the call, so restoring it means closing whatever has taken
        // its number.
        if (saved[fd] < 0) {
            close(fd);
            continue;
        }
        dup2(saved[fd], fd);
        close(saved[fd]);
    }
    if (failure)
        std::rethrow_exception(failure);
    return taken;
}

std::string captureFile(const std::function<void(FILE*)>& write)
{
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    if (!f)
        throw std::runtime_error("open_memstream failed");
    write(f);
    // The buffer and its length are final only once the stream is closed. The buffer then belongs
    // to the caller, who frees it.
    fclose(f);
    std::string out(buf, len);
    free(buf);
    return out;
}

std::vector<std::string> laneCommand(const std::string& program)
{
    // CMake's emulator, a word a line: the program and its arguments, or none.
    std::vector<std::string> words;
    std::istringstream emulator(TARNELL_LANE_EMULATOR);
    for (std::string word; std::getline(emulator, word);)
        if (!word.empty())
            words.push_back(word);
    words.push_back(program);
    return words;
}

// Without an emulator the list holds just the program's word, even an empty one, so a second word
// can only come from the emulator.
bool underLaneEmulator() { return laneCommand("").size() > 1; }

std::string laneShellCommand(const std::string& program)
{
    std::string command;
    for (const std::string& word : laneCommand(program))
        command += (command.empty() ? "" : " ") + shellWord(word);
    return command;
}

std::string shellWord(const std::string& word)
{
    std::string quoted = "'";
    // Nothing is special to the shell inside single quotes except the quote itself, which is
    // written by closing, escaping and reopening: it's becomes 'it'\''s'. An empty word becomes ''
    // and remains an argument.
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ownProgram()
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    return length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string();
}

void execInLane(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> words = laneCommand(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    // Holds pointers into words, so it is filled only after the last insertion, which could move
    // the strings, and words must live until execv.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
}

void markChild(int markFd)
{
    const char m = 'm';
    // _Exit runs no exit handlers and flushes no stdio buffers, which in a forked child are copies
    // of the parent's.
    if (write(markFd, &m, 1) != 1)
        std::_Exit(126);
}

ChildEnd runChild(const std::function<void(int markFd)>& body, std::chrono::milliseconds toMark,
                  std::chrono::milliseconds toEnd)
{
    using Clock = std::chrono::steady_clock;
    toMark = hangLimit(toMark);
    toEnd = hangLimit(toEnd);
    ChildEnd end;
    int marks[2];
    // Being close-on-exec, the child's end also closes when it starts another program, which the
    // parent sees as the end of the pipe.
    if (pipe2(marks, O_CLOEXEC) != 0)
        return end;
    const pid_t pid = fork();
    if (pid == 0) {
        letParentShowStacks();
        close(marks[0]);
        body(marks[1]);
        // Reached only if body returned instead of ending the process; 125 shows that to the
        // caller.
        std::_Exit(125);
    }
    // While the parent held a writing end, the pipe could not end, and a child that died without
    // marking would cost the whole of toMark.
    close(marks[1]);
    if (pid < 0) {
        close(marks[0]);
        return end;
    }
    // The mark, or the end of the pipe: the child ended without marking.
    pollfd p = {marks[0], POLLIN, 0};
    int ready;
    while ((ready = poll(&p, 1, static_cast<int>(toMark.count()))) < 0 && errno == EINTR) {
    }
    char m;
    // poll also reports a closed pipe as ready, but read then gives 0, so only a real byte counts
    // as the mark.
    end.marked = ready > 0 && read(marks[0], &m, 1) == 1;
    close(marks[0]);
    const Clock::time_point started = Clock::now();
    int status = 0;
    for (;;) {
        // Asked before the time is checked, so a child that has already ended keeps its own
        // status. One ended by signal 9 gives 128 + 9 = 137.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        // When ready is 0 the time to mark has run out, and the child is killed without being
        // granted toEnd as well.
        if (ready <= 0 || Clock::now() >= started + toEnd) {
            printStacksOfTree(pid);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            end.status = -1;
            break;
        }
        usleep(2000);
    }
    return end;
}

std::vector<std::string> runChildrenAtOnce(const std::vector<std::function<std::string()>>& bodies,
                                           std::chrono::milliseconds toEnd)
{
    using Clock = std::chrono::steady_clock;
    toEnd = hangLimit(toEnd);
    // A child, the ends of its answer and of its standard error, and what
    // came through each.
    struct Child {
        // A pid of -1 means never started. Index 0 of fds and texts is the answer, 1 the standard
        // error; an fd of -1 is closed. The status is as waitpid gives it, or -1 after a timeout.
        pid_t pid = -1;
        int fds[2] = {-1, -1};
        std::string texts[2];
        bool ended = false;
        int status = 0;
    };
    // One entry for each body from the start, so a child that fails to start still has its place
    // and the answers keep the order of the bodies.
    std::vector<Child> children(bodies.size());
    for (size_t i = 0; i < bodies.size(); i++) {
        int answer[2], error[2];
        if (pipe2(answer, O_CLOEXEC) != 0)
            continue;
        if (pipe2(error, O_CLOEXEC) != 0) {
            close(answer[0]);
            close(answer[1]);
            continue;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            letParentShowStacks();
            close(answer[0]);
            close(error[0]);
            dup2(error[1], 2);
            std::string text;
            try {
                text = bodies[i]();
            } catch (const std::exception& e) {
                text = std::string("threw: ") + e.what();
            }
            // "." ahead of the text tells a body's answer from a child that died.
            text.insert(0, ".");
            // A pipe may take only part of the text, or a signal may interrupt the write, so at
            // advances by what was really taken.
            for (size_t at = 0; at < text.size();) {
                const ssize_t n = write(answer[1], text.data() + at, text.size() - at);
                if (n <= 0 && errno != EINTR)
                    std::_Exit(126);
                at += n > 0 ? static_cast<size_t>(n) : 0;
            }
            std::_Exit(0);
        }
        // Closed before the next fork, so no later child inherits a writing end that would keep
        // this pipe from ending.
        close(answer[1]);
        close(error[1]);
        if (pid < 0) {
            close(answer[0]);
            close(error[0]);
            continue;
        }
        Child& c = children[i];
        c.pid = pid;
        c.fds[0] = answer[0];
        c.fds[1] = error[0];
        // Read as it comes, without waiting on a child that has not written.
        for (int fd : c.fds)
            fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    const Clock::time_point deadline = Clock::now() + toEnd;
    for (;;) {
        std::vector<pollfd> open;
        for (const Child& c : children)
            for (int fd : c.fds)
                if (fd >= 0)
                    open.push_back({fd, POLLIN, 0});
        // Waits at most 10 ms, so that ended children and the deadline are looked at even when
        // nothing is written.
        if (!open.empty())
            poll(open.data(), open.size(), 10);
        bool running = false;
        for (Child& c : children) {
            if (c.pid < 0)
                continue;
            for (int k = 0; k < 2; k++) {
                char buffer[4096];
                // Starts at -1 so that a descriptor already closed, for which read is not called,
                // is not mistaken below for one that has just ended with 0.
                ssize_t n = -1;
                while (c.fds[k] >= 0 && ((n = read(c.fds[k], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
                    if (n > 0)
                        c.texts[k].append(buffer, static_cast<size_t>(n));
                if (n == 0) {
                    close(c.fds[k]);
                    c.fds[k] = -1;
                }
            }
            if (!c.ended && waitpid(c.pid, &c.status, WNOHANG) == c.pid)
                c.ended = true;
            // A child is done only when it has been reaped and both pipes have ended, so what it
            // wrote just before exiting is not lost.
            running = running || !c.ended || c.fds[0] >= 0 || c.fds[1] >= 0;
        }
        if (!running)
            break;
        if (Clock::now() >= deadline) {
            for (Child& c : children) {
                // A child that ended by itself keeps its status here; only its pipes are given up,
                // which a process it started may still hold open.
                if (c.pid >= 0 && !c.ended) {
                    printStacksOfTree(c.pid);
                    kill(c.pid, SIGKILL);
                    waitpid(c.pid, &c.status, 0);
                    c.status = -1;
                    c.ended = true;
                }
                for (int& fd : c.fds)
                    if (fd >= 0) {
                        close(fd);
                        fd = -1;
                    }
            }
            break;
        }
    }
    std::vector<std::string> answers;
    for (const Child& c : children) {
        std::string answer;
        if (c.pid < 0)
            answer = "the child could not be started";
        else if (c.status == -1)
            answer = "did not end within " + std::to_string(toEnd.count()) + " ms";
        else if (!WIFEXITED(c.status) || WEXITSTATUS(c.status) != 0 || c.texts[0].empty() || c.texts[0][0] != '.')
            answer = "ended with status " +
                     std::to_string(WIFEXITED(c.status) ? WEXITSTATUS(c.status) : 128 + WTERMSIG(c.status)) +
                     " without an answer";
        else
            answer = c.texts[0].substr(1);
        // A sanitizer that reports and lets the child go on (ThreadSanitizer)
        // fails it too.
        if (c.texts[1].find("Sanitizer") != std::string::npos || (!answer.empty() && !c.texts[1].empty()))
            answer += (answer.empty() ? "" : "\n") + std::string("standard error:\n") + c.texts[1];
        answers.push_back(answer);
    }
    return answers;
}

OpenWatch::OpenWatch(const std::string& path)
{
    // If either call fails, watch is negative and watching() says so. Without blocking, opened()
    // can read until nothing is left and return.
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd >= 0)
        watch = inotify_add_watch(fd, path.c_str(), IN_OPEN | IN_DONT_FOLLOW);
}

OpenWatch::~OpenWatch()
{
    if (fd >= 0)
        close(fd);
}

bool OpenWatch::opened()
{
    alignas(struct inotify_event) char events[4096];
    ssize_t got;
    while (fd >= 0 && (got = read(fd, events, sizeof events)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const struct inotify_event* event = reinterpret_cast<const struct inotify_event*>(events + at);
            // Records vary in length: each is followed by len bytes of name, so the next one
            // starts after both.
            at += static_cast<ssize_t>(sizeof *event + event->len);
            // Reading takes the events out of the queue, so seen keeps the answer for later calls
            // and is never reset.
            seen = seen || (event->wd == watch && (event->mask & IN_OPEN));
        }
    }
    return seen;
}

} // namespace testsupport
