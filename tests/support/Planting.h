#ifndef TESTSUPPORT_PLANTING_H
#define TESTSUPPORT_PLANTING_H

// What another local user can leave where the libraries write or read, and
// whether root's process left it alone. The tests that use it run as root
// and plant as the user "nobody": a forked child that drops to its ids does
// the planting where nobody may write, and otherwise root plants and hands
// the result to nobody with lchown.

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

const uid_t NOBODY_UID = 65534;
const gid_t NOBODY_GID = 65534;

// Whether the test runs as root; planting as another user needs it.
bool runningAsRoot();

// Makes a directory writable by every user and not sticky, as a current
// directory shared with other users may be: the libraries write nothing
// into it.
void openToEveryone(const std::string& directory);
// Makes a directory writable by every user with the sticky bit, as /tmp:
// others may make names in it, but not remove or rename those of root. The
// libraries write nothing into it and believe nothing from it; they pass
// through it only on the way to a folder below that no other user may write.
void shareWithEveryone(const std::string& directory);

// Writes a file as nobody (owner nobody, the given mode whatever the umask);
// false when it could not be made.
bool writeAsNobody(const std::string& path, const std::string& text, mode_t mode);

// Makes a FIFO that no one reads as nobody (owner nobody, mode 0666); false
// when it could not be made.
bool fifoAsNobody(const std::string& path);

// Makes a folder at the path that holds a file "x", as nobody alone would
// with `mkdir <path>; touch <path>/x`; false where nobody may not (nothing
// is then made: root does not plant it instead).
bool fillFolderAsNobody(const std::string& path);

// Makes a folder as nobody (owner nobody, the given mode whatever the
// umask); false when it could not be made.
bool makeFolderAsNobody(const std::string& path, mode_t mode);

// Makes a symbolic link to the target as nobody (its owner nobody); false
// when it could not be made.
bool symlinkAsNobody(const std::string& target, const std::string& path);

// Writes a file of the test's own user that every user may write (mode
// 0666 whatever the umask), as a process started with umask 0 leaves its
// files; false when it could not be made.
bool writeForAllToChange(const std::string& path, const std::string& text);

enum class Plant {
    // A symbolic link to a file of root's with mode 0600.
    LinkToRootFile,
    // A symbolic link to a path where there is nothing yet.
    LinkToNewPath,
    // A FIFO that no one reads.
    Fifo,
    // A file nobody made, mode 0666, with text of nobody's.
    NobodysFile,
    // A second name of a file of root's (made by root itself where the
    // kernel does not let nobody link another user's file).
    HardLinkToRootFile,
};
extern const std::vector<Plant> ALL_PLANTS;
const char* plantName(Plant kind);

// A thing planted at a path, and what it must still be afterwards. The files
// of root's it points to lie in the path's directory (a relative path's:
// the current directory). The destructor removes the path and those files.
class Planted {
public:
    Planted(Plant kind, std::string path);
    ~Planted();
    Planted(const Planted&) = delete;
    Planted& operator=(const Planted&) = delete;

    // False when it could not be planted (the test then fails).
    bool planted() const { return ok; }
    // What changed of the planted thing or of what it points to: the text,
    // owner or mode of a file, a file made where a link pointed, a FIFO
    // gone; "" when nothing did.
    std::string changes() const;

private:
    Plant kind;
    std::string path;
    // The file of root's behind a link, or where a link points.
    std::string target;
    // The planted file itself, held open, so that it is found even once a
    // rename has put another file at the path.
    int heldFd = -1;
    bool ok = false;
};

// A file of root's that other users could open, as an earlier version made
// its files (0644), which a process of nobody's holds open and locked
// (flock, exclusively) while the object lives. The file is made with some
// text when missing.
class LockedByNobody {
public:
    explicit LockedByNobody(const std::string& path);
    ~LockedByNobody();
    LockedByNobody(const LockedByNobody&) = delete;
    LockedByNobody& operator=(const LockedByNobody&) = delete;

    // False when nobody could not open and lock it (the test then fails).
    bool holding() const { return held; }

private:
    pid_t holder = -1;
    bool held = false;
};

// What root's work gave in a child process (runBounded).
struct BoundedRun {
    // 0 when every round of the work was done, 1 when one was not, -1 when
    // the child did not end in time (it was killed), another value when it
    // crashed or could not start.
    int status = -2;
    // What the child wrote to its standard error.
    std::string errors;
};

// Runs the work the given number of rounds in a forked child whose standard
// error goes to a file, and waits at most `limit` (scaled: hangLimit) for
// it: a process of the libraries that blocks on what another user planted
// fails the test instead of hanging it. With privateIpc the child first moves to an IPC namespace
// of its own, so that the System V semaphores it makes are its own.
BoundedRun runBounded(const std::function<bool()>& work, int rounds, std::chrono::milliseconds limit,
                      bool privateIpc = false);

// How many lines of the text contain the name.
int linesNaming(const std::string& text, const std::string& name);
// What is said once of the file at the path ("": of any file) when it is
// refused for its folder, which other users may write; a '/' at the end of
// the folder is left out.
std::string refusedForTheFolder(const std::string& path, const std::string& folder);

// The absolute path of a name in the current directory.
std::string inCurrentDirectory(const std::string& name);

} // namespace testsupport

#endif
