#ifndef TESTSUPPORT_TESTUTIL_H
#define TESTSUPPORT_TESTUTIL_H

#include <chrono>
#include <cstdio>
#include <sys/types.h>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/HangLimit.h"

namespace testsupport {

// A fresh directory under the system's temporary directory that is made the
// current directory for the object's lifetime and removed afterwards.
class TempCwd {
public:
    TempCwd();
    ~TempCwd();
    TempCwd(const TempCwd&) = delete;
    TempCwd& operator=(const TempCwd&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
    // The process that made it: a child forked from it that ends by exit
    // leaves the folder to that process.
    pid_t owner_;
};

// Reads a whole file; an empty string when it cannot be opened.
std::string readFile(const std::string& path);
// Writes the text as the whole file; false when it cannot be written.
bool writeFile(const std::string& path, const std::string& text);
bool fileExists(const std::string& path);
// The names in a folder, sorted; none when it cannot be read.
std::vector<std::string> namesIn(const std::string& folder);
// The line of the text that holds the needle, without its line end; "" when
// none does.
std::string lineWith(const std::string& text, const std::string& needle);

// When TARNELL_SEED_DIR is set (renewing the fuzz seeds, docs/testing.md),
// writes each text as the seed file of that name in the folder it names; a
// seed that cannot be written fails the calling test, naming its path.
void writeFuzzSeeds(const std::vector<std::pair<std::string, std::string>>& seeds);

// The threads of this process: the entries of /proc/self/task.
int runningThreads();
// The descriptors this process has open (the entries of /proc/self/fd,
// counting the one that reads it) but those of the logs, whose names end in
// ".log" or ".txt": the libraries keep a log open between its entries from
// the first one on, which a request may be the first to write.
int openDescriptorsBesideLogs();

// The threads of this process once no more than `expected` are left, or
// after ten seconds (hangLimit): a thread that has been joined stays in /proc/self/task
// for a moment after the join returns (the kernel wakes the joiner before
// it reaps the thread), so a count above `expected` is taken again until
// then. A thread that goes on running is still counted; one that was never
// joined but has ended is not (the provider framework's own counts of
// started and joined threads show that).
int threadsSettlingTo(int expected);

// Runs open() with descriptors 0, 1 and 2 closed, as in a program started
// with its standard input, output and error closed, and returns those of
// them that are open when it has returned, while what it returned (which
// holds what it opened) is alive; 0-2 are then put back as they were.
std::vector<int> standardDescriptorsTakenBy(const std::function<std::shared_ptr<void>()>& open);

// How a child process ended (runChild).
struct ChildEnd {
    // Its exit status; 128 + the signal when a signal ended it; -1 when it
    // did not end in time (it was then killed), -2 when it could not start.
    int status = -2;
    bool marked = false;
};

// Runs `body` in a forked copy of this process; body ends the process itself
// (exit, exec...). It is given a descriptor (close-on-exec) on which the
// child marks, with one byte (markChild), where the time allowed to end
// starts: the child must mark, or close it, within `toMark`, and end within
// `toEnd` of that (both scaled: hangLimit), or it is killed, its stacks
// printed first (printStacksOfTree).
ChildEnd runChild(const std::function<void(int markFd)>& body, std::chrono::milliseconds toMark,
                  std::chrono::milliseconds toEnd);
// Writes the mark; a child that cannot ends with 126.
void markChild(int markFd);

// Runs each body in a forked copy of this process, all of them at once, and
// answers, in the same order, what each body answered ("" when nothing went
// wrong), or why its child failed: it did not end within `toEnd` of the
// start (scaled: hangLimit; its stacks are then printed and it is killed)
// or ended otherwise than by its body's return. A child ends with _Exit
// once its body returned. What a child writes to its standard error is
// added to a failure, and fails a child whose text names a sanitizer.
std::vector<std::string> runChildrenAtOnce(const std::vector<std::function<std::string()>>& bodies,
                                           std::chrono::milliseconds toEnd);

// The words that start a program of this build as the build's lane starts
// its programs: under the lane's emulator where it has one (CMake's
// CMAKE_CROSSCOMPILING_EMULATOR, qemu-i386 in the 32-bit lane), so that a
// test that starts one runs wherever its lane runs, whether or not the host
// can run the program itself; the program alone otherwise.
std::vector<std::string> laneCommand(const std::string& program);
// The same as text for a shell command line, each word quoted.
std::string laneShellCommand(const std::string& program);
// The word quoted for a shell command line, whatever it holds.
std::string shellWord(const std::string& word);
// Whether this build's programs run under the lane's emulator.
bool underLaneEmulator();
// The path of this test program (under an emulator too).
std::string ownProgram();
// Replaces this process with the program, given the arguments, started as
// laneCommand says; returns only when it could not be started.
void execInLane(const std::string& program, const std::vector<std::string>& arguments);

// What a function writes to a FILE*, as a string.
std::string captureFile(const std::function<void(FILE*)>& write);

// Watches a file, FIFO, device or folder (inotify) for opens of it by any
// process, from its construction on; the path's last name is not followed
// when it is a link (so the link's target is watched through its own path).
// opened() reads what has been seen so far: an open is seen once it has
// happened, without waiting. An open without access (O_PATH) is not an open.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& path);
    ~OpenWatch();
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // False when the watch could not be set (the test then fails).
    bool watching() const { return watch >= 0; }
    // Whether the path was opened since the watch was set.
    bool opened();

private:
    int fd = -1;
    int watch = -1;
    bool seen = false;
};

} // namespace testsupport

#endif
