#include "support/OwnRoot.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace testsupport {

namespace {

bool ownRoot = false;

// Fills the new root, a fresh file system mounted over /tmp (so that
// nothing is made on the machine's own file systems), with the machine's
// folders and links of "/": each folder mounted there with what is mounted
// below it, /tmp from `tmp`, a descriptor of the machine's /tmp taken before
// the new root covered it. Its files are left out: what a program makes in
// "/" is its own.
bool fillRoot(int tmp)
{
    struct stat machineTmp, newRoot, seen;
    if (fstat(tmp, &machineTmp) != 0 || stat("/tmp", &newRoot) != 0)
        return false;
    DIR* top = opendir("/");
    if (!top)
        return false;
    bool filled = true;
    while (const dirent* entry = readdir(top)) {
        const std::string name = entry->d_name;
        const std::string from = "/" + name, to = "/tmp/" + name;
        struct stat st;
        if (name == "." || name == "..")
            continue;
        if (name == "tmp") {
            const std::string machine = "/proc/self/fd/" + std::to_string(tmp);
            filled = filled && mkdir(to.c_str(), 0755) == 0 &&
                     mount(machine.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
        } else if (lstat(from.c_str(), &st) != 0) {
            continue;
        } else if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            const ssize_t length = readlink(from.c_str(), target, sizeof target - 1);
            filled = filled && length > 0 &&
                     symlink(std::string(target, static_cast<size_t>(length)).c_str(), to.c_str()) == 0;
        } else if (S_ISDIR(st.st_mode)) {
            filled = filled && mkdir(to.c_str(), 0755) == 0 &&
                     mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
        }
    }
    closedir(top);
    // The machine's /tmp came with the new root mounted over it: that copy
    // goes, so that /tmp is the machine's there.
    while (filled && stat("/tmp/tmp", &seen) == 0 && seen.st_dev == newRoot.st_dev)
        filled = umount2("/tmp/tmp", MNT_DETACH) == 0;
    return filled && stat("/tmp/tmp", &seen) == 0 && seen.st_dev == machineTmp.st_dev &&
           seen.st_ino == machineTmp.st_ino;
}

} // namespace

bool takeRootOfItsOwn()
{
    if (unshare(CLONE_NEWIPC | CLONE_NEWNS) != 0) {
        unshare(CLONE_NEWIPC); // without the privilege, the machine's namespace
        return false;
    }
    // Nothing mounted from here on reaches the machine's namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    char cwd[PATH_MAX], lockFolder[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        return false;
    const bool hasLockFolder = realpath("/var/lock", lockFolder) != nullptr;
    const int tmp = open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (tmp < 0)
        return false;
    if (mount("tarnell-test-root", "/tmp", "tmpfs", 0, "mode=0755") != 0) {
        close(tmp);
        return false;
    }
    const bool filled = fillRoot(tmp);
    close(tmp);
    if (!filled || chroot("/tmp") != 0) {
        umount2("/tmp", MNT_DETACH);
        return false;
    }
    // The lock folder of its own too, open to all as the machine's is.
    if (hasLockFolder)
        mount("tarnell-test-locks", lockFolder, "tmpfs", 0, "mode=1777");
    ownRoot = chdir(cwd) == 0;
    return ownRoot;
}

bool hasRootOfItsOwn() { return ownRoot; }

} // namespace testsupport
