// 64-bit file offsets and sizes in the 32-bit build as well.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif

#include "RaidLib/Util/StorLogFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Turns of a rollover that find the path, under the lock, naming another
// file than the one just locked: each means that writers of other processes
// rolled the file over or moved it away meanwhile. Many, so that a writer
// among many on a small file is not starved of its entry, yet bounded, so
// that a path that never stays put costs a bounded time.
const int MAX_TURNS = 100;

std::atomic<StorLogFile::RolloverHook> rolloverHook{nullptr};

// What flock answers on a file system that has no locks (NFS without its
// lock manager, some FUSE and network file systems), as opposed to a failure
// of this file.
bool noLocksHere(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS; }

bool sameFile(const struct stat& st, uint64_t device, uint64_t inode)
{
    return static_cast<uint64_t>(st.st_dev) == device && static_cast<uint64_t>(st.st_ino) == inode;
}

// A folder at the older name that a rollover leaves there (and so cannot
// roll over): any but another user's in a folder others may write.
bool blocking(const struct stat& st, bool sharedFolder)
{
    return S_ISDIR(st.st_mode) && (st.st_uid == geteuid() || !sharedFolder);
}

// What a file is.
struct Seen {
    uint64_t device = 0;
    uint64_t inode = 0;
    long long size = 0;
    mode_t mode = 0;
    uint64_t links = 0;
};

// What the name in the folder (AT_FDCWD: the current directory) is, a link
// being what it names; with AT_EMPTY_PATH and an empty name, the open file
// the descriptor `at` is. False when there is nothing. Asked of statx
// without the file's times: a look at a file's change time makes the kernel
// give the next write a fine-grained one, which costs that write an update
// of the inode on disk (file systems with multigrain time stamps).
bool lookAt(int at, const char* name, int flags, Seen& seen)
{
    static std::atomic<bool> noStatx{false};
    if (!noStatx.load(std::memory_order_relaxed)) {
        struct statx st;
        if (statx(at, name, flags | AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_SIZE | STATX_MODE | STATX_NLINK, &st) ==
            0) {
            seen.device = static_cast<uint64_t>(makedev(st.stx_dev_major, st.stx_dev_minor));
            seen.inode = st.stx_ino;
            seen.size = static_cast<long long>(st.stx_size);
            seen.mode = st.stx_mode;
            seen.links = st.stx_nlink;
            return true;
        }
        if (errno != ENOSYS)
            return false;
        noStatx = true;
    }
    struct stat st;
    if (fstatat(at, name, &st, flags) != 0)
        return false;
    seen.device = static_cast<uint64_t>(st.st_dev);
    seen.inode = static_cast<uint64_t>(st.st_ino);
    seen.size = static_cast<long long>(st.st_size);
    seen.mode = st.st_mode;
    seen.links = static_cast<uint64_t>(st.st_nlink);
    return true;
}

// The mode a writer leaves on the file it rolls over, which tells the
// writers that keep it open that it is no longer at its name.
const mode_t ROLLED_OVER_MODE = STOR_FILE_MODE & ~static_cast<mode_t>(0222);

} // namespace

// ---------------------------------------------------------------- log file

StorLogFile::~StorLogFile() { closeKept(); }

void StorLogFile::SetRolloverHook(RolloverHook hookIN) { rolloverHook = hookIN; }

bool StorLogFile::SetPath(const char* pPathIN, bool bFromHereIN)
{
    char here[PATH_MAX];
    char absolute[2 * PATH_MAX];
    if (pPathIN && bFromHereIN && pPathIN[0] != '/' && getcwd(here, sizeof here)) {
        snprintf(absolute, sizeof absolute, "%s%s%s", here, here[strlen(here) - 1] == '/' ? "" : "/", pPathIN);
        pPathIN = absolute;
    }
    if (pPathIN && !name.empty() && path == pPathIN)
        return true;
    closeKept();
    refused = false;
    path.clear();
    folderPath.clear();
    name.clear();
    char folderOf[PATH_MAX];
    const char* last = nullptr;
    if (!pPathIN || !StorSplitPath(pPathIN, folderOf, &last))
        return false;
    path = pPathIN;
    folderPath = folderOf;
    name = last;
    olderName = name + ".1";
    olderPath = path + ".1";
    return true;
}

void StorLogFile::SetBound(uint64_t maxSizeIN, AtBound atBoundIN)
{
    maxSize = maxSizeIN;
    atBound = atBoundIN;
}

void StorLogFile::OpenRolling(const char* pPathIN, bool bEmptyIN)
{
    Close();
    SetPath(pPathIN, true);
    SetBound(STOR_LOG_MAX_SIZE, ROLL_OVER);
    if (bEmptyIN)
        EmptyAtNextOpen();
    Ready();
}

void StorLogFile::keep(int fdIN, uint64_t deviceIN, uint64_t inodeIN, uint64_t linksIN)
{
    fd = fdIN;
    opener = getpid();
    namedSecond = StorClockSeconds();
    device = deviceIN;
    inode = inodeIN;
    links = linksIN;
}

void StorLogFile::unlock()
{
    // Explicitly: a process forked meanwhile shares the open file, and its
    // lock with it, until it closes its copy. That process, finding the lock
    // noted as held, leaves it to its holder.
    if (locked && fd >= 0 && opener == getpid())
        flock(fd, LOCK_UN);
    locked = false;
}

void StorLogFile::closeKept()
{
    unlock();
    if (fd >= 0)
        close(fd);
    fd = -1;
    device = 0;
    inode = 0;
    links = 0;
}

void StorLogFile::Close() { closeKept(); }

long long StorLogFile::Ready()
{
    if (name.empty())
        return -1;
    Seen seen;
    if (fd >= 0) {
        const auto named = [&](int at, const char* asked) {
            return lookAt(at, asked, AT_SYMLINK_NOFOLLOW, seen) && seen.device == device && seen.inode == inode &&
                   (seen.mode & 077) == 0;
        };
        bool atName;
        time_t second = 0;
        if (path[0] == '/') {
            // A path from "/": within the second of the last look at the
            // path, the file kept is looked at through its descriptor, and is
            // still at its name while no writer marked it rolled over and it
            // has as many names as then (none when it was removed).
            second = StorClockSeconds();
            if (second == namedSecond && lookAt(fd, "", AT_EMPTY_PATH, seen) && seen.links == links &&
                (seen.mode & 07777) == STOR_FILE_MODE)
                return seen.size;
            // Once in a second, or when its names changed: the folder the
            // path names now, reached and checked as at an opening, and the
            // name in it. A folder moved away or renamed (the file with it),
            // or another user's folder or link put in its place, shows here
            // as a moved file does.
            StorFolder current;
            atName = current.Open(folderPath.c_str(), false, path.c_str(), &lastOpen) &&
                     named(current.Fd(), name.c_str());
        } else {
            // A relative path, from the current directory, wherever that is.
            atName = named(AT_FDCWD, path.c_str());
        }
        if (atName) {
            // Given another name (a hard link: root's backup by `cp -al`, or
            // another user where the kernel lets them link root's files): it
            // is this writer's file still, written on and rolled over at its
            // bound; the other name keeps what it holds then.
            if (seen.links > links)
                StorSayOnce(path.c_str(), "given another name (a hard link) while written: written on and rolled "
                                          "over at its bound as always; the other name keeps what it holds then");
            links = seen.links;
            namedSecond = second;
            return seen.size;
        }
        // Rolled over, moved away (or its folder) or removed, opened to
        // others, or another current directory.
        closeKept();
    }
    // Refused in this second: tried again in a later one, so that a refused
    // log costs an entry no walk of its path.
    if (refused && StorClockSeconds() == refusedSecond)
        return -1;
    if (!make && !lookAt(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, seen)) {
        lastOpen = STOR_FILE_UNAVAILABLE;
        refused = false;
        return -1;
    }
    return open(make);
}

long long StorLogFile::failedOpen()
{
    refused = lastOpen != STOR_FILE_UNAVAILABLE && lastOpen != STOR_FILE_ACCEPTED;
    if (refused)
        refusedSecond = StorClockSeconds();
    return -1;
}

long long StorLogFile::open(bool makeIN)
{
    lastOpen = STOR_FILE_UNAVAILABLE;
    refused = false;
    // A turn for the name taken back, one for a file others could open
    // replaced, and the file opened then.
    for (int turn = 0; turn < 3; ++turn) {
        StorFolder folder;
        if (!folder.Open(folderPath.c_str(), false, path.c_str(), &lastOpen))
            return failedOpen();
        mode_t before = 0;
        int opened;
        do
            opened = StorOpenFdAt(folder, name.c_str(), path.c_str(), O_WRONLY | O_APPEND | (makeIN ? O_CREAT : 0),
                                  STOR_FILE_MODE, &lastOpen, STOR_OPEN_KEEP_MODE | STOR_OPEN_UNSAID, &before);
        while (opened < 0 && errno == EINTR);
        if (opened < 0) {
            if (lastOpen == STOR_FILE_UNAVAILABLE)
                return failedOpen();
            // Another user's thing, or a file with a second name, at the
            // name in a folder others may write: a log that is made when
            // missing takes its name back. A log written only while it
            // exists is not made by what another user put there.
            if (makeIN && folder.OthersMayWrite()) {
                const StorFileRefusal why = lastOpen;
                if (takeNameBack(folder))
                    continue;
                lastOpen = why;
                return failedOpen();
            }
            StorSayRefusal(path.c_str(), lastOpen);
            return failedOpen();
        }
        struct stat st;
        if (fstat(opened, &st) != 0) {
            close(opened);
            lastOpen = STOR_FILE_UNAVAILABLE;
            return -1;
        }
        if ((before & 077) == 0) {
            if (emptyAtOpen && st.st_size != 0) {
                if (ftruncate(opened, 0) != 0) {
                    close(opened);
                    lastOpen = STOR_FILE_UNAVAILABLE;
                    return -1;
                }
                st.st_size = 0;
            }
            emptyAtOpen = false;
            // Exactly its mode, so that a rollover's mark shows.
            if ((st.st_mode & 07777) != STOR_FILE_MODE)
                fchmod(opened, STOR_FILE_MODE);
            keep(opened, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                 static_cast<uint64_t>(st.st_nlink));
            return st.st_size;
        }
        // Others could open it, and may hold it open from before: it takes
        // no entry, and a new file takes its place, made even for a file
        // that is written only while it exists.
        const bool replaced = replaceAtOnce(folder, opened, static_cast<uint64_t>(st.st_dev),
                                            static_cast<uint64_t>(st.st_ino),
                                            "other users could open it (an earlier version made it so)");
        // What it holds stays, for its owner alone now, marked as every file
        // rolled over is.
        if (replaced)
            fchmod(opened, ROLLED_OVER_MODE);
        close(opened);
        if (!replaced) {
            lastOpen = STOR_FILE_OPEN_TO_OTHERS;
            return failedOpen();
        }
        makeIN = true;
    }
    return -1;
}

bool StorLogFile::takeNameBack(const StorFolder& folderIN)
{
    struct stat held;
    if (fstatat(folderIN.Fd(), name.c_str(), &held, AT_SYMLINK_NOFOLLOW) != 0)
        // Gone meanwhile: the name is free.
        return errno == ENOENT;
    char heldBy[128];
    if (held.st_uid != geteuid())
        snprintf(heldBy, sizeof heldBy, "another user's %s", StorKindOf(held.st_mode));
    else if (S_ISREG(held.st_mode) && held.st_nlink > 1)
        snprintf(heldBy, sizeof heldBy, "a file with more than one name (a hard link)");
    else {
        // The process's own user's link, folder or FIFO: left as it is.
        StorSayRefusal(path.c_str(), lastOpen);
        return false;
    }
    StorNewFile taken(path.c_str(), STOR_FILE_MODE);
    return taken.TakeName(heldBy);
}

bool StorLogFile::replaceAtOnce(const StorFolder& folderIN, int fdIN, uint64_t deviceIN, uint64_t inodeIN,
                                const char* pWhyIN)
{
    const int folderFd = folderIN.Fd();
    // Never locked: whoever holds it open could hold its lock for ever. Two
    // writers that find it at once both roll it over; the rule of toOlder
    // lets neither remove what the other rolled over.
    char text[2 * NAME_MAX + 256];
    switch (toOlder(folderIN, fdIN, deviceIN, inodeIN)) {
    case ROLLED:
        snprintf(text, sizeof text, "rolled over at once: %s", pWhyIN);
        StorSayOnce(path.c_str(), text);
        return true;
    case MOVED_AWAY:
        return true;
    case OLDER_BLOCKED:
        break;
    }
    // The older name cannot take it (a folder, maybe another user's in a
    // folder shared with everyone, lies there): it is moved aside to a name
    // of its own instead, whole, as long as it is still the file found, so
    // that a new file takes the path.
    const int error = errno;
    struct stat at;
    char moved[NAME_MAX + 1];
    if (fstatat(folderFd, name.c_str(), &at, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(at, deviceIN, inodeIN))
        return true;
    if (StorMoveAside(folderFd, name.c_str(), name.c_str(), moved, sizeof moved)) {
        // Another writer's new file, put at the name between the look and
        // the move, goes back where it was.
        if (fstatat(folderFd, moved, &at, AT_SYMLINK_NOFOLLOW) == 0 && !sameFile(at, deviceIN, inodeIN))
            StorRenameNoReplace(folderFd, moved, name.c_str());
        snprintf(text, sizeof text, "moved aside at once to %s in its folder: %s, and %s cannot take it (%s)", moved,
                 pWhyIN, olderName.c_str(), strerror(error));
        StorSayOnceKeyed(path.c_str(), "moved aside at once", text);
        return true;
    }
    if (errno == ENOENT)
        return true;
    snprintf(text, sizeof text, "not used: %s, and %s cannot take it (%s), nor can it be moved aside (%s)", pWhyIN,
             olderName.c_str(), strerror(error), strerror(errno));
    StorSayOnce(path.c_str(), text);
    return false;
}

StorLogFile::Rolled StorLogFile::toOlder(const StorFolder& folderIN, int fdIN, uint64_t deviceIN, uint64_t inodeIN)
{
    const int folderFd = folderIN.Fd();
    const bool shared = folderIN.OthersMayWrite();
    const RolloverHook hook = rolloverHook.load();
    if (hook)
        hook(ROLLING, olderPath.c_str());
    // A folder at the older name takes no file; but another user's in a
    // folder others may write (made there first) is moved aside below, as
    // any thing of theirs there is, so that it cannot keep the log from
    // rolling over.
    struct stat older;
    if (fstatat(folderFd, olderName.c_str(), &older, AT_SYMLINK_NOFOLLOW) == 0 && blocking(older, shared)) {
        errno = EISDIR;
        return OLDER_BLOCKED;
    }
    // The older file is moved aside, to a name no one can guess, rather
    // than removed or renamed over: what lies at the older name may have
    // come there a moment ago (the file to roll over itself, moved by a
    // tool). A rename that replaces a file would besides make ext4 write the
    // renamed one to disk at once (its auto_da_alloc), a cost each rollover
    // would pay.
    char aside[NAME_MAX + 1] = "";
    if (StorMoveAside(folderFd, olderName.c_str(), olderName.c_str(), aside, sizeof aside)) {
        if (fstatat(folderFd, aside, &older, AT_SYMLINK_NOFOLLOW) != 0) {
            aside[0] = '\0';
        } else if (sameFile(older, deviceIN, inodeIN) || blocking(older, shared)) {
            // The file to roll over, moved to the older name meanwhile, or a
            // folder that takes no file put there since the look: back where
            // it lay.
            putOlderBack(folderFd, aside);
            if (!S_ISDIR(older.st_mode))
                return MOVED_AWAY;
            errno = EISDIR;
            return OLDER_BLOCKED;
        }
    } else if (errno != ENOENT) {
        return OLDER_BLOCKED;
    }
    if (hook)
        hook(OLDER_ASIDE, olderPath.c_str());
    // Renamed without replacing what may have come to the older name since.
    // A file system without RENAME_NOREPLACE (EINVAL) renames over it, as
    // the rollover of before did: a file that another process put there
    // between the move aside and this rename is then lost.
    bool renamed;
    do
        renamed = renameat2(folderFd, name.c_str(), folderFd, olderName.c_str(), RENAME_NOREPLACE) == 0;
    while (!renamed && errno == EINTR);
    if (!renamed && errno == EINVAL)
        renamed = renameat(folderFd, name.c_str(), folderFd, olderName.c_str()) == 0;
    const int error = renamed ? 0 : errno;
    if (hook)
        hook(RENAMED, olderPath.c_str());
    struct stat at;
    const bool inPlace = fstatat(folderFd, olderName.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0 &&
                         sameFile(at, deviceIN, inodeIN);
    // No longer at the name: marked, so that the writers that keep it open
    // find it rolled over at their next entry, and those that wait for its
    // lock find the path moved.
    if (renamed || inPlace)
        fchmod(fdIN, ROLLED_OVER_MODE);
    // The older file is removed only when a rollover made it older (it bears
    // the mark: a file a tool moved there may still be written by writers
    // that have not looked at the path since) and the file rolled over lies
    // at the older name in its place (renamed here, or moved there by
    // another meanwhile). Otherwise it goes back, or, when the file rolled
    // over took its place, is kept aside: a file of the log's that a tool
    // moved there, another user's thing.
    const bool ours =
        S_ISREG(older.st_mode) && older.st_uid == geteuid() && (older.st_mode & 07777) == ROLLED_OVER_MODE;
    if (aside[0] && inPlace && ours) {
        unlinkat(folderFd, aside, 0);
    } else if (aside[0] && inPlace) {
        char text[2 * NAME_MAX + 128];
        snprintf(text, sizeof text, "%s %s that no rollover made older lay at %s: moved aside to %s in its folder",
                 older.st_uid != geteuid() ? "another user's" : "a", StorKindOf(older.st_mode), olderName.c_str(),
                 aside);
        StorSayOnceKeyed(path.c_str(), "older name held", text);
    } else if (aside[0]) {
        putOlderBack(folderFd, aside);
    }
    if (renamed || inPlace)
        return ROLLED;
    errno = error;
    // Gone from the name (ENOENT), or something came to the older name
    // (EEXIST): the path is looked at again.
    return error == ENOENT || error == EEXIST ? MOVED_AWAY : OLDER_BLOCKED;
}

void StorLogFile::putOlderBack(int folderFd, const char* pAsideIN)
{
    if (StorRenameNoReplace(folderFd, pAsideIN, olderName.c_str()))
        return;
    char text[2 * NAME_MAX + 128];
    snprintf(text, sizeof text, "the file that lay at %s is kept as %s in its folder: another took %s meanwhile",
             olderName.c_str(), pAsideIN, olderName.c_str());
    StorSayOnceKeyed(path.c_str(), "older file kept aside", text);
}

bool StorLogFile::lockKept()
{
    for (;;) {
        if (flock(fd, LOCK_EX) == 0) {
            locked = true;
            return true;
        }
        // A signal handler installed without SA_RESTART (as CIM servers
        // install them) ends the wait early; the lock is not held then.
        if (errno != EINTR)
            return noLocksHere(errno);
    }
}

namespace {

// A file of the size that an entry of entrySize would take past maxSize.
bool full(long long size, size_t entrySize, uint64_t maxSize)
{
    return maxSize > 0 && size > 0 && static_cast<uint64_t>(size) + entrySize > maxSize;
}

} // namespace

// Rolls the file kept over when an entry of entrySizeIN would take it past
// the bound (or, forced, whatever its size), and leaves the file then at the
// path kept; false when there is none to write to. Nothing here allocates
// while the file is locked: a failed allocation would leave it locked for
// every other writer.
bool StorLogFile::rollOver(size_t entrySizeIN, bool bForceIN)
{
    // Opens the file at the path now in place of the one kept: NONE when
    // there is none, ROOM when the entry fits into it, else FULL.
    enum Reopened { NONE, ROOM, FULL };
    const auto reopen = [&] {
        closeKept();
        const long long size = open(true);
        return size < 0 ? NONE : !bForceIN && !full(size, entrySizeIN, maxSize) ? ROOM : FULL;
    };
    for (int turn = 0; turn < MAX_TURNS; ++turn) {
        // Opened by the process this one was forked from: a lock on that
        // open file would be the other process's lock too.
        if (opener != getpid()) {
            const Reopened reopened = reopen();
            if (reopened != FULL)
                return reopened == ROOM;
        }
        if (!lockKept()) {
            closeKept();
            return false;
        }
        // The folder the path names now, checked as at an open, in which the
        // name must still be the file locked.
        StorFolder current;
        if (!current.Open(folderPath.c_str(), false, path.c_str(), &lastOpen)) {
            closeKept();
            return false;
        }
        struct stat at;
        if (fstatat(current.Fd(), name.c_str(), &at, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(at, device, inode)) {
            // Rolled over, moved away or removed while this writer waited:
            // the file at the path now.
            const Reopened reopened = reopen();
            if (reopened != FULL)
                return reopened == ROOM;
            continue;
        }
        if (!bForceIN && !full(at.st_size, entrySizeIN, maxSize)) {
            unlock();
            return true;
        }
        const Rolled rolled = toOlder(current, fd, device, inode);
        if (rolled == ROLLED) {
            closeKept();
            return open(true) >= 0;
        }
        if (rolled == MOVED_AWAY) {
            // Moved away by someone who does not lock: the path again.
            const Reopened reopened = reopen();
            if (reopened != FULL)
                return reopened == ROOM;
            continue;
        }
        // The older name cannot be taken. A folder of this user's lies
        // there: the file is emptied, so that it keeps its bound. Any other
        // failure of the rename loses no entry: the file is written on past
        // its bound, and the next entry tries again.
        const int error = errno;
        char text[NAME_MAX + 128];
        const bool folder = error == EISDIR;
        snprintf(text, sizeof text, "%s: %s cannot take it (%s)",
                 folder ? "emptied at its bound" : "written on past its bound", olderName.c_str(), strerror(error));
        StorSayOnce(path.c_str(), text);
        const bool emptied = !folder || ftruncate(fd, 0) == 0;
        unlock();
        if (!emptied)
            closeKept();
        return emptied;
    }
    closeKept();
    return false;
}

bool StorLogFile::Write(const void* pDataIN, size_t sizeIN) { return fd >= 0 && StorWriteAll(fd, pDataIN, sizeIN); }

bool StorLogFile::Append(const void* pDataIN, size_t sizeIN)
{
    const long long size = Ready();
    if (size < 0)
        return false;
    if (atBound == STOP) {
        if (maxSize > 0 && static_cast<uint64_t>(size) >= maxSize)
            return false;
    } else if (full(size, sizeIN, maxSize) && !rollOver(sizeIN, false)) {
        return false;
    }
    return Write(pDataIN, sizeIN);
}

bool StorLogFile::AppendLines(const char* pLinesIN, size_t sizeIN)
{
    // One line is one entry.
    if (atBound == STOP || maxSize == 0 || (sizeIN > 0 && memchr(pLinesIN, '\n', sizeIN) == pLinesIN + sizeIN - 1))
        return Append(pLinesIN, sizeIN);
    while (sizeIN > 0) {
        const long long size = Ready();
        if (size < 0)
            return false;
        // The whole lines that fit below the bound (all of them without a
        // look at each when they fit); at least the first one into an empty
        // file.
        const uint64_t room = static_cast<uint64_t>(size) < maxSize ? maxSize - static_cast<uint64_t>(size) : 0;
        size_t part = sizeIN <= room ? sizeIN : 0;
        for (size_t at = part; at < sizeIN && (at < room || part == 0);) {
            const char* end = static_cast<const char*>(memchr(pLinesIN + at, '\n', sizeIN - at));
            const size_t next = end ? static_cast<size_t>(end - pLinesIN) + 1 : sizeIN;
            if (next > room && (part > 0 || size > 0))
                break;
            part = next;
            at = next;
        }
        if (part == 0) {
            // Not one more line: the file is rolled over first.
            const char* end = static_cast<const char*>(memchr(pLinesIN, '\n', sizeIN));
            if (!rollOver(end ? static_cast<size_t>(end - pLinesIN) + 1 : sizeIN, false))
                return false;
            continue;
        }
        if (!Write(pLinesIN, part))
            return false;
        pLinesIN += part;
        sizeIN -= part;
    }
    return true;
}

void StorLogFile::RollOver()
{
    struct stat st;
    if (name.empty() || fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (Ready() >= 0)
        rollOver(0, true);
}

// ---------------------------------------------------------------- entry text

StorLogText::~StorLogText()
{
    if (data != small)
        delete[] data;
}

void StorLogText::reserve(size_t moreIN)
{
    if (capacity - size >= moreIN)
        return;
    size_t wanted = capacity * 2;
    if (wanted < size + moreIN)
        wanted = size + moreIN;
    char* grown = new char[wanted];
    memcpy(grown, data, size);
    if (data != small)
        delete[] data;
    data = grown;
    capacity = wanted;
}

void StorLogText::addBeyond(const char* pDataIN, size_t sizeIN)
{
    reserve(sizeIN);
    memcpy(data + size, pDataIN, sizeIN);
    size += sizeIN;
}

void StorLogText::Add(const char* pTextIN)
{
    if (pTextIN)
        Add(pTextIN, strlen(pTextIN));
}

void StorLogText::AddRepeated(char charIN, size_t countIN)
{
    if (countIN == 0)
        return;
    reserve(countIN);
    memset(data + size, charIN, countIN);
    size += countIN;
}

void StorLogText::AddFormatV(const char* pFormatIN, va_list argsIN)
{
    if (!pFormatIN)
        return;
    va_list copy;
    va_copy(copy, argsIN);
    const int n = vsnprintf(data + size, capacity - size, pFormatIN, copy);
    va_end(copy);
    if (n < 0)
        return;
    const size_t length = static_cast<size_t>(n);
    if (length >= capacity - size) {
        // The terminating NUL of vsnprintf needs a place too.
        reserve(length + 1);
        vsnprintf(data + size, capacity - size, pFormatIN, argsIN);
    }
    size += length;
}

void StorLogText::AddFormat(const char* pFormatIN, ...)
{
    va_list args;
    va_start(args, pFormatIN);
    AddFormatV(pFormatIN, args);
    va_end(args);
}
