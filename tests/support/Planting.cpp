/*
 * Leaves files, links, FIFOs and folders at given paths as another user would, and tells
 * afterwards what became of them. The planting helpers hand a small action to a forked child that
 * drops root's ids; plantAsNobody runs the same action again in the calling process when the child
 * fails. Planted builds on them: its constructor keeps the target name or the open descriptor
 * through which changes() later compares text, owner and mode. LockedByNobody and runBounded use
 * child processes too, one to hold a lock beside the test, the other to run work under a time
 * limit.
 */
#include "support/Planting.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TestUtil.h"

namespace testsupport {

namespace {

const std::string ROOT_TEXT = "root's own file, not to be changed\n";
const std::string NOBODY_TEXT = "nobody's file, not to be changed\n";

// Runs the action in a forked child that has dropped to nobody's ids and no
// umask; the action's errno-like result, -1 when the child did not run it.
int asNobody(const std::function<int()>& action)
{
    const pid_t pid = fork();
    if (pid == 0) {
        umask(0);
        // The groups go before the user id, because a process that has given up uid 0 may no
        // longer change them. A failed drop exits with 126, which callers comparing with 0 take as
        // not done.
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY_GID) != 0 || setuid(NOBODY_UID) != 0)
            _exit(126);
        _exit(action() & 0x7F);
    }
    if (pid < 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// As nobody where nobody may, else as root, whose result then goes to nobody
// (not for a hard link, which is the same file as root's).
bool plantAsNobody(const std::string& path, const std::function<int()>& action, bool handOver = true)
{
    // The action may run twice, first in the child and then here, so it must not replace what it
    // finds. With O_EXCL, mkfifo, mkdir, symlink or link, a name that already exists fails both
    // times and stays untouched.
    if (asNobody(action) == 0)
        return true;
    const mode_t previous = umask(0);
    const bool made = action() == 0;
    umask(previous);
    // lchown changes the owner of a symbolic link itself; chown would follow it and give root's
    // target file to nobody.
    return made && (!handOver || lchown(path.c_str(), NOBODY_UID, NOBODY_GID) == 0);
}

// A short write fails without setting errno, so a failure with errno 0 becomes EIO: the result
// must not be 0 unless the work was done.
int errnoOr0(bool done) { return done ? 0 : (errno ? errno : EIO); }

std::string currentDirectory()
{
    char here[PATH_MAX];
    return getcwd(here, sizeof here) ? here : ".";
}

// A new name in the directory of the path (so that a hard link can reach
// it), absolute.
std::string newTargetName(const std::string& path, const char* what)
{
    static int counter = 0;
    const size_t slash = path.rfind('/');
    const std::string directory =
        slash == std::string::npos ? currentDirectory() : slash == 0 ? std::string() : path.substr(0, slash);
    // The process id keeps names of parallel test processes apart, the counter those of one
    // process. For the path "/x.log" the directory is empty and the name begins "/planted-"; for a
    // bare "x.log" it lies in the current directory.
    return directory + "/planted-" + what + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

bool makeRootFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // fchmod sets the mode whatever the umask took away, since changes() expects exactly 0600.
    const bool written = write(fd, ROOT_TEXT.data(), ROOT_TEXT.size()) == static_cast<ssize_t>(ROOT_TEXT.size()) &&
                         fchmod(fd, 0600) == 0;
    close(fd);
    return written;
}

// What differs between a file's state and the one expected of it.
std::string fileChanges(const char* what, const struct stat& st, const std::string& text, uid_t uid, mode_t mode,
                        const std::string& expected)
{
    std::string changes;
    if (text != expected)
        changes += std::string(what) + " now holds \"" + text + "\"; ";
    if (st.st_uid != uid)
        changes += std::string(what) + " now belongs to uid " + std::to_string(st.st_uid) + "; ";
    // The mask keeps the set-id and sticky bits in the comparison along with the permissions. The
    // message gives the mode in decimal: 0644 appears as 420.
    if ((st.st_mode & 07777) != mode)
        changes += std::string(what) + " now has mode " + std::to_string(st.st_mode & 07777) + "; ";
    return changes;
}

std::string readDescriptor(int fd)
{
    std::string text;
    char block[4096];
    ssize_t n;
    // pread takes its own offset and leaves the descriptor's alone, so the file is read from its
    // start however often this is called. A read error ends the loop as the end of the file does.
    for (off_t at = 0; (n = pread(fd, block, sizeof block, at)) > 0; at += n)
        text.append(block, static_cast<size_t>(n));
    return text;
}

} // namespace

const std::vector<Plant> ALL_PLANTS = {Plant::LinkToRootFile, Plant::LinkToNewPath, Plant::Fifo, Plant::NobodysFile,
                                       Plant::HardLinkToRootFile};

bool runningAsRoot() { return geteuid() == 0; }

void openToEveryone(const std::string& directory) { chmod(directory.c_str(), 0777); }

void shareWithEveryone(const std::string& directory) { chmod(directory.c_str(), 01777); }

bool writeAsNobody(const std::string& path, const std::string& text, mode_t mode)
{
    return plantAsNobody(path, [&] {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0)
            return errnoOr0(false);
        const bool done = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                          fchmod(fd, mode) == 0;
        // Taken before close, which could change errno.
        const int error = errnoOr0(done);
        close(fd);
        return error;
    });
}

bool fifoAsNobody(const std::string& path)
{
    return plantAsNobody(path, [&] { return errnoOr0(mkfifo(path.c_str(), 0666) == 0); });
}

bool fillFolderAsNobody(const std::string& path)
{
    return asNobody([&] {
        if (mkdir(path.c_str(), 0755) != 0)
            return errnoOr0(false);
        const int fd = open((path + "/x").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const int error = errnoOr0(fd >= 0);
        if (fd >= 0)
            close(fd);
        return error;
    }) == 0;
}

bool makeFolderAsNobody(const std::string& path, mode_t mode)
{
    // On Linux mkdir ignores the set-id bits of its mode; the chmod puts them in place.
    return plantAsNobody(path,
                         [&] { return errnoOr0(mkdir(path.c_str(), mode) == 0 && chmod(path.c_str(), mode) == 0); });
}

bool symlinkAsNobody(const std::string& target, const std::string& path)
{
    return plantAsNobody(path, [&] { return errnoOr0(symlink(target.c_str(), path.c_str()) == 0); });
}

bool writeForAllToChange(const std::string& path, const std::string& text)
{
    return writeFile(path, text) && chmod(path.c_str(), 0666) == 0;
}

const char* plantName(Plant kind)
{
    switch (kind) {
    case Plant::LinkToRootFile:
        return "a link to a file of root's";
    case Plant::LinkToNewPath:
        return "a link to a new path";
    case Plant::Fifo:
        return "a FIFO";
    case Plant::NobodysFile:
        return "a file of nobody's";
    case Plant::HardLinkToRootFile:
        return "a hard link to a file of root's";
    }
    return "?";
}

Planted::Planted(Plant kindIN, std::string pathIN) : kind(kindIN), path(std::move(pathIN))
{
    switch (kind) {
    case Plant::LinkToRootFile:
        target = newTargetName(path, "root-file");
        ok = makeRootFile(target) && symlinkAsNobody(target, path);
        break;
    case Plant::LinkToNewPath:
        target = newTargetName(path, "nothing-yet");
        ok = symlinkAsNobody(target, path);
        break;
    case Plant::Fifo:
        ok = fifoAsNobody(path);
        break;
    case Plant::NobodysFile:
        ok = writeAsNobody(path, NOBODY_TEXT, 0666);
        // Opened while the path still names the planted file. O_NOFOLLOW refuses a link there, and
        // O_NONBLOCK keeps the open from waiting on a FIFO.
        heldFd = ok ? open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
        ok = heldFd >= 0;
        break;
    case Plant::HardLinkToRootFile:
        target = newTargetName(path, "root-file");
        ok = makeRootFile(target) &&
             plantAsNobody(path, [&] { return errnoOr0(link(target.c_str(), path.c_str()) == 0); }, false);
        break;
    }
}

Planted::~Planted()
{
    if (heldFd >= 0)
        close(heldFd);
    // Removes whatever file or link the path names by now, even when planting failed. Unlinking a
    // link leaves its target, which therefore goes separately.
    unlink(path.c_str());
    if (!target.empty())
        unlink(target.c_str());
}

std::string Planted::changes() const
{
    struct stat st;
    switch (kind) {
    case Plant::LinkToRootFile:
    case Plant::HardLinkToRootFile:
        // The target is looked at under its own name. A hard link shares its inode, so a change
        // made through the planted path shows here as well.
        if (lstat(target.c_str(), &st) != 0)
            return "root's file is gone";
        return fileChanges("root's file", st, readFile(target), 0, 0600, ROOT_TEXT);
    case Plant::LinkToNewPath:
        // lstat also notices a dangling link made at the target.
        return lstat(target.c_str(), &st) == 0 ? "a file was made where the link points" : "";
    case Plant::Fifo:
        // Nothing to hold: what matters is that no one waited on it.
        return "";
    case Plant::NobodysFile:
        if (fstat(heldFd, &st) != 0)
            return "nobody's file cannot be looked at";
        return fileChanges("nobody's file", st, readDescriptor(heldFd), NOBODY_UID, 0666, NOBODY_TEXT);
    }
    return "";
}

LockedByNobody::LockedByNobody(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 && (!writeFile(path, ROOT_TEXT) || chmod(path.c_str(), 0644) != 0))
        return;
    int ready[2];
    if (pipe(ready) != 0)
        return;
    holder = fork();
    if (holder == 0) {
        close(ready[0]);
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY_GID) != 0 || setuid(NOBODY_UID) != 0)
            _exit(126);
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        // flock needs no write access, so a read-only descriptor can take the exclusive lock. The
        // call waits while another process holds the lock, and the constructor waits with it. The
        // byte is sent only once the lock is held.
        if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(ready[1], "h", 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    // The parent's write end must be closed before the read: if the child exits without its byte,
    // the read then returns 0 and held stays false, instead of blocking for good.
    close(ready[1]);
    char mark = 0;
    held = holder > 0 && read(ready[0], &mark, 1) == 1;
    close(ready[0]);
}

LockedByNobody::~LockedByNobody()
{
    // The holder is -1 when the constructor gave up early or fork failed, and kill with -1 would
    // signal every process this one may signal.
    if (holder <= 0)
        return;
    // The kernel drops the lock when the killed process's descriptor is closed; waiting for it
    // also leaves no zombie.
    kill(holder, SIGKILL);
    while (waitpid(holder, nullptr, 0) < 0 && errno == EINTR) {
    }
}

BoundedRun runBounded(const std::function<bool()>& work, int rounds, std::chrono::milliseconds limit,
                      bool privateIpc)
{
    static int counter = 0;
    const std::string errorsFile = inCurrentDirectory("child-errors-" + std::to_string(++counter));
    BoundedRun run;
    const ChildEnd end = runChild(
        [&](int markFd) {
            const int fd = open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || dup2(fd, STDERR_FILENO) < 0)
                std::_Exit(124);
            if (privateIpc && unshare(CLONE_NEWIPC) != 0)
                std::_Exit(123);
            markChild(markFd);
            bool done = true;
            for (int round = 0; round < rounds; ++round)
                done = work() && done;
            std::_Exit(done ? 0 : 1);
        },
        limit, limit);
    run.status = end.status;
    run.errors = readFile(errorsFile);
    unlink(errorsFile.c_str());
    return run;
}

int linesNaming(const std::string& text, const std::string& name)
{
    int count = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Adds 1 for a line however often it holds the name: "a x\nx x\nb" gives 2 for "x". A last
        // line without a line end counts too.
        count += text.substr(start, end - start).find(name) != std::string::npos;
        start = end + 1;
    }
    return count;
}

std::string refusedForTheFolder(const std::string& path, const std::string& folder)
{
    return path + ": not used: the folder " + folder.substr(0, folder.find_last_not_of('/') + 1) +
           " may be written by other users";
}

std::string inCurrentDirectory(const std::string& name) { return currentDirectory() + "/" + name; }

} // namespace testsupport
