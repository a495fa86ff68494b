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

// The mode of a file that a step is putting at <log> or taking from it
// (the header's rule): no writer writes it.
const mode_t MARKED_MODE = STOR_FILE_MODE & ~static_cast<mode_t>(0222);

// Turns of an opening or a rollover that find, each time, that another
// step changed the log's names meanwhile. Each means that other writers
// made progress; bounded so that a path that never stays put (a tool that
// replaces the file without end) costs a bounded time.
const int MAX_TURNS = 100;

std::atomic<StorLogFile::RolloverHook> rolloverHook{nullptr};

void hookAt(StorLogFile::RolloverStep step, const char* path)
{
    if (const StorLogFile::RolloverHook hook = rolloverHook.load())
        hook(step, path);
}

// What flock answers on a file system that has no locks (NFS without its
// lock manager, some FUSE and network file systems), as opposed to a failure
// of this file.
bool noLocksHere(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS; }

// Takes the lock of the open file, waiting for it; a wait that a signal
// ends early (a handler installed without SA_RESTART, as CIM servers
// install them) is resumed. True when held, or when the file system has no
// locks: the same steps then run unlocked.
bool lockFile(int fd)
{
    for (;;) {
        if (flock(fd, LOCK_EX) == 0)
            return true;
        if (errno != EINTR)
            return noLocksHere(errno);
    }
}

bool sameFile(const struct stat& st, uint64_t device, uint64_t inode)
{
    return static_cast<uint64_t>(st.st_dev) == device && static_cast<uint64_t>(st.st_ino) == inode;
}

bool sameFile(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The names a thing has: a folder, which cannot be linked, one.
nlink_t namesOf(const struct stat& st) { return S_ISDIR(st.st_mode) ? 1 : st.st_nlink; }

// What a file is, as the hot path sees it.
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

// A thing in words, for what is said of it: "another user's FIFO", "a file
// with more than one name (a hard link)".
void describe(const struct stat& st, char* text, size_t size)
{
    const char* kind = StorKindOf(st.st_mode);
    const bool many = namesOf(st) > 1;
    snprintf(text, size, "%s %s%s", st.st_uid != geteuid() ? "another user's" : strchr("aeiou", kind[0]) ? "an" : "a",
             kind, many ? " with more than one name (a hard link)" : "");
}

// Why a thing that is not used was refused, as the openers say it.
StorFileRefusal refusalOf(const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return STOR_FILE_LINK;
    if (!S_ISREG(st.st_mode))
        return STOR_FILE_NOT_REGULAR;
    if (st.st_uid != geteuid())
        return STOR_FILE_OTHER_OWNER;
    return namesOf(st) > 1 ? STOR_FILE_MANY_NAMES : STOR_FILE_UNAVAILABLE;
}

} // namespace

// ---------------------------------------------------------------- the rule

// The one table: what becomes of a thing that a step finds at <log> (where
// an opening looks, or what a step displaced from there), or displaces from
// <log>.1; decided by looking at the thing, never by what an open of it
// answered. "Ours": a regular file of the process's own user; "shared": a
// folder others may write (sticky), where another user may have made the
// name first, or linked a file of root's (a host key) there.
//
//   at <log>                                       fate
//   ours, marked (0400)                            WAIT for the step under way
//   ours, 0600, one name (any, not shared)         WRITE
//   ours, another mode, one name (any, not shared) ROLL_AT_ONCE: others may
//                                                  hold it open from before
//   ours, more names, shared                       TO_OLDER, its mode as it is
//   another user's, one name, shared               MOVE_ASIDE
//   anything else with more names, shared          DROP_NAME
//   anything else                                  NOT_USED
//   (In a shared folder a log written only while it exists takes no name
//   back: NOT_USED for what another user may have put there.)
//
//   at <log>.1, displaced by a step
//   more names                                     DROP_NAME
//   ours, not 0600: a generation                   REMOVE
//   ours, 0600: a log a tool moved there           MARK_AND_REMOVE: marked
//   ("mv x.log x.log.1", as logrotate does)        first, so that the writers
//                                                  that keep it leave it
//   anything else                                  MOVE_ASIDE
StorLogFile::Fate StorLogFile::decide(Where whereIN, const struct stat& stIN, bool bSharedIN, bool bMakeIN)
{
    const bool ours = S_ISREG(stIN.st_mode) && stIN.st_uid == geteuid();
    const mode_t mode = stIN.st_mode & 07777;
    const bool oneName = namesOf(stIN) == 1;
    if (whereIN == AT_OLDER) {
        if (!oneName)
            return DROP_NAME;
        if (ours)
            return mode == STOR_FILE_MODE ? MARK_AND_REMOVE : REMOVE;
        return MOVE_ASIDE;
    }
    if (ours && mode == MARKED_MODE)
        return WAIT;
    if (ours && (oneName || !bSharedIN))
        return mode == STOR_FILE_MODE ? WRITE : ROLL_AT_ONCE;
    if (!bSharedIN || !bMakeIN)
        return NOT_USED;
    if (ours)
        return TO_OLDER;
    if (!oneName)
        return DROP_NAME;
    return stIN.st_uid != geteuid() ? MOVE_ASIDE : NOT_USED;
}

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

long long StorLogFile::keep(int fdIN)
{
    struct stat st;
    if (fstat(fdIN, &st) != 0) {
        close(fdIN);
        return -1;
    }
    fd = fdIN;
    opener = getpid();
    namedSecond = StorClockSeconds();
    device = static_cast<uint64_t>(st.st_dev);
    inode = static_cast<uint64_t>(st.st_ino);
    links = static_cast<uint64_t>(st.st_nlink);
    lastOpen = STOR_FILE_ACCEPTED;
    refused = false;
    emptyAtOpen = false;
    return static_cast<long long>(st.st_size) + writeNotices(st.st_size);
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
        // Still the file at the path, and unmarked: a step that took it
        // from the name marked it first.
        const auto named = [&](int at, const char* asked) {
            return lookAt(at, asked, AT_SYMLINK_NOFOLLOW, seen) && seen.device == device && seen.inode == inode &&
                   (seen.mode & 07777) == STOR_FILE_MODE;
        };
        bool atName;
        time_t second = 0;
        if (path[0] == '/') {
            // A path from "/": within the second of the last look at the
            // path, the file kept is looked at through its descriptor, and is
            // still at its name while no step marked it and it has as many
            // names as then (none when it was removed).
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
        // Taken from its name by a step, moved away (or its folder) or
        // removed, or another current directory.
        closeKept();
    }
    // Not used in this second: tried again in a later one, so that such a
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
    noticesSize = 0;
    // (One that cannot be opened at all, missing or without permission, is
    // tried again at the next entry, as any file the libraries open.)
    refused = lastOpen != STOR_FILE_UNAVAILABLE && lastOpen != STOR_FILE_ACCEPTED;
    if (refused)
        refusedSecond = StorClockSeconds();
    return -1;
}

long long StorLogFile::open(bool makeIN)
{
    lastOpen = STOR_FILE_UNAVAILABLE;
    StorFolder folder;
    if (!folder.Open(folderPath.c_str(), false, path.c_str(), &lastOpen))
        return failedOpen();
    for (int turn = 0; turn < MAX_TURNS; ++turn) {
        struct stat seen;
        if (fstatat(folder.Fd(), name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !makeIN)
                return failedOpen();
            // MAKE: a new file where there is none.
            long long size = -1;
            const Placed placed = putNewFile(folder, nullptr, WRITE, makeIN, &size);
            if (placed == FAILED)
                return failedOpen();
            if (placed == PLACED)
                return size;
            continue;
        }
        const Fate fate = decide(AT_LOG, seen, folder.OthersMayWrite(), makeIN);
        if (fate == WRITE) {
            const long long size = openToWrite(folder, seen);
            if (size >= 0)
                return size;
            // Not that another step changed it meanwhile: it cannot be
            // opened (a file system mounted read-only, say).
            struct stat now;
            if (lastOpen != STOR_FILE_ACCEPTED && fstatat(folder.Fd(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                sameFile(now, seen) && now.st_mode == seen.st_mode)
                return failedOpen();
        } else if (fate == WAIT) {
            waitForStep(folder, seen);
        } else if (fate == NOT_USED) {
            lastOpen = refusalOf(seen);
            StorSayRefusal(path.c_str(), lastOpen);
            return failedOpen();
        } else {
            // TAKE THE NAME BACK.
            long long size = -1;
            const Placed placed = putNewFile(folder, &seen, fate, makeIN, &size);
            if (placed == PLACED)
                return size;
            if (placed == FAILED) {
                char text[256];
                snprintf(text, sizeof text, "not used: its name cannot be taken back (%s)", strerror(errno));
                StorSayOnce(path.c_str(), text);
                lastOpen = fate == ROLL_AT_ONCE ? STOR_FILE_OPEN_TO_OTHERS : refusalOf(seen);
                return failedOpen();
            }
        }
    }
    StorSayOnce(path.c_str(), "not used: its name changed at each look, tried again in a later second");
    return failedOpen();
}

long long StorLogFile::openToWrite(const StorFolder& folderIN, const struct stat& seenIN)
{
    int opened;
    do
        opened = StorOpenFdAt(folderIN, name.c_str(), path.c_str(), O_WRONLY | O_APPEND, STOR_FILE_MODE, &lastOpen,
                              STOR_OPEN_KEEP_MODE | STOR_OPEN_UNSAID);
    while (opened < 0 && errno == EINTR);
    if (opened < 0)
        return -1;
    // The file looked at, and not marked since by a step that takes it.
    struct stat st;
    if (fstat(opened, &st) != 0 || !sameFile(st, seenIN) || (st.st_mode & 07777) != STOR_FILE_MODE ||
        (emptyAtOpen && st.st_size != 0 && ftruncate(opened, 0) != 0)) {
        close(opened);
        return -1;
    }
    return keep(opened);
}

void StorLogFile::waitForStep(const StorFolder& folderIN, const struct stat& seenIN)
{
    hookAt(WAITING, path.c_str());
    // Read-only: its owner may open a file of mode 0400 so, and lock it.
    const int held = openat(folderIN.Fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (held < 0)
        return;
    struct stat st, now;
    if (fstat(held, &st) == 0 && sameFile(st, seenIN) && lockFile(held)) {
        // Still at the name and still marked once its lock is free: the
        // writer that put it there ended in the middle of its step.
        if (fstatat(folderIN.Fd(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, st) &&
            (now.st_mode & 07777) == MARKED_MODE)
            fchmod(held, STOR_FILE_MODE);
        flock(held, LOCK_UN);
    }
    close(held);
}

void StorLogFile::say(const char* pWhatIN, const char* pThingIN, const char* pTextIN)
{
    // Once per path, what happened and to what kind of thing, whatever the
    // names in the text.
    char key[256];
    snprintf(key, sizeof key, "%s: %s", pWhatIN, pThingIN);
    StorSayOnceKeyed(path.c_str(), key, pTextIN);
    // The same line for the log itself, with the path as said.
    char here[PATH_MAX] = "";
    if (path[0] != '/' && !getcwd(here, sizeof here))
        here[0] = '\0';
    const char* separator = here[0] && here[strlen(here) - 1] != '/' ? "/" : "";
    const size_t room = sizeof notices - noticesSize;
    const int n = snprintf(notices + noticesSize, room, "%s%s%s: %s\n", here, separator, path.c_str(), pTextIN);
    if (n > 0 && static_cast<size_t>(n) < room)
        noticesSize += static_cast<size_t>(n);
}

size_t StorLogFile::writeNotices(long long sizeIN)
{
    const size_t size = noticesSize;
    noticesSize = 0;
    // A log that stops at its bound takes none once there.
    if (size == 0 || (atBound == STOP && maxSize > 0 && static_cast<uint64_t>(sizeIN) >= maxSize))
        return 0;
    return StorWriteAll(fd, notices, size) ? size : 0;
}

void StorLogFile::removeName(int folderFdIN, const char* pNameIN)
{
    char named[2 * PATH_MAX];
    snprintf(named, sizeof named, "%s/%s", folderPath.c_str(), pNameIN);
    hookAt(REMOVING, named);
    unlinkat(folderFdIN, pNameIN, 0);
}

bool StorLogFile::toOlder(int folderFdIN, const char* pFromIN, bool bSharedIN)
{
    char out[NAME_MAX + 1];
    const bool moved = StorPutAtName(folderFdIN, pFromIN, olderName.c_str(), out, sizeof out);
    char named[2 * PATH_MAX] = "";
    if (out[0])
        snprintf(named, sizeof named, "%s/%s", folderPath.c_str(), out);
    if (moved)
        hookAt(OLDER_OUT, named);
    if (!out[0])
        return moved;
    struct stat st;
    if (fstatat(folderFdIN, out, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return moved;
    char thing[160];
    char text[2 * NAME_MAX + 256];
    describe(st, thing, sizeof thing);
    switch (decide(AT_OLDER, st, bSharedIN, true)) {
    case REMOVE:
        // A rollover's own older generation: its plain end, not said.
        removeName(folderFdIN, out);
        break;
    case MARK_AND_REMOVE:
        // Marked first, so that a writer that still holds it leaves it; the
        // name goes even where the mark could not be set.
        if (fchmodat(folderFdIN, out, MARKED_MODE, 0) != 0) {
        }
        removeName(folderFdIN, out);
        snprintf(text, sizeof text,
                 "%s, a file that no rollover made older (a tool moved the log there, as logrotate does), removed at "
                 "a rollover",
                 olderName.c_str());
        say("tool's older file removed", thing, text);
        break;
    case DROP_NAME:
        removeName(folderFdIN, out);
        snprintf(text, sizeof text, "%s, %s, lost that name at a rollover; its other names keep it",
                 olderName.c_str(), thing);
        say("older name removed", thing, text);
        break;
    default: {
        char aside[NAME_MAX + 1];
        if (!StorMoveAside(folderFdIN, out, olderName.c_str(), aside, sizeof aside))
            snprintf(aside, sizeof aside, "%s", out);
        snprintf(text, sizeof text, "%s lay at %s: moved aside to %s in its folder", thing, olderName.c_str(), aside);
        say("older name held", thing, text);
        break;
    }
    }
    return moved;
}

bool StorLogFile::dispose(int folderFdIN, const char* pDisplacedIN, const struct stat& stIN, Fate fateIN,
                          bool bSharedIN)
{
    char thing[160];
    char text[2 * NAME_MAX + 256];
    describe(stIN, thing, sizeof thing);
    switch (fateIN) {
    case ROLL_FULL:
    case ROLL_AT_ONCE:
        // What it holds stays, for its owner alone, marked as every file
        // rolled over is, so that the writers that keep it leave it.
        if (fchmodat(folderFdIN, pDisplacedIN, MARKED_MODE, 0) != 0)
            return false;
        if (!toOlder(folderFdIN, pDisplacedIN, bSharedIN)) {
            const int error = errno;
            // Unmarked again; where even that fails, the next writer that
            // finds it marked with no step under way unmarks it.
            if (fchmodat(folderFdIN, pDisplacedIN, stIN.st_mode & 07777, 0) != 0) {
            }
            errno = error;
            return false;
        }
        if (fateIN == ROLL_FULL)
            return true;
        snprintf(text, sizeof text,
                 "rolled over at once to %s: other users could open it (an earlier version made it so)",
                 olderName.c_str());
        say("rolled over at once", thing, text);
        return true;
    case TO_OLDER:
        // Neither written nor marked: its other name may be a file of
        // root's (a host key) whose mode must not change.
        if (!toOlder(folderFdIN, pDisplacedIN, bSharedIN))
            return false;
        snprintf(text, sizeof text, "%s held its name: rolled over to %s, and a new file written", thing,
                 olderName.c_str());
        say("file of two names rolled over", thing, text);
        return true;
    case MOVE_ASIDE: {
        char aside[NAME_MAX + 1];
        if (!StorMoveAside(folderFdIN, pDisplacedIN, name.c_str(), aside, sizeof aside))
            snprintf(aside, sizeof aside, "%s", pDisplacedIN);
        snprintf(text, sizeof text, "%s held its name: moved aside to %s in its folder, and the file written", thing,
                 aside);
        say("moved aside", thing, text);
        return true;
    }
    case DROP_NAME:
        removeName(folderFdIN, pDisplacedIN);
        snprintf(text, sizeof text,
                 "%s held its name: that name removed (its other names keep it), and the file written", thing);
        say("name removed", thing, text);
        return true;
    default:
        return false;
    }
}

StorLogFile::Placed StorLogFile::putNewFile(const StorFolder& folderIN, const struct stat* pExpectedIN,
                                            Fate expectedFateIN, bool bMakeIN, long long* pSizeOUT)
{
    const int folderFd = folderIN.Fd();
    const bool shared = folderIN.OthersMayWrite();
    StorNewFile made(folderIN, name.c_str(), path.c_str(), MARKED_MODE);
    if (!made.IsOpen())
        return FAILED;
    // What was looked at is still there (it may be another user's, who can
    // change it at any moment; an unlocked step looks as late as it can).
    struct stat there;
    if (pExpectedIN && (fstatat(folderFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
                        !sameFile(there, *pExpectedIN)))
        return AGAIN;
    // MAKE puts its file only where the name is still free.
    char displaced[NAME_MAX + 1];
    const bool placed = made.PutAtName(displaced, sizeof displaced, !pExpectedIN);
    // Something came to a free name meanwhile: looked at again.
    if (!placed && !(errno == EEXIST && displaced[0]))
        return errno == EEXIST ? AGAIN : FAILED;
    struct stat out;
    if (displaced[0] && fstatat(folderFd, displaced, &out, AT_SYMLINK_NOFOLLOW) == 0) {
        char named[2 * PATH_MAX];
        snprintf(named, sizeof named, "%s/%s", folderPath.c_str(), displaced);
        hookAt(EXCHANGED, named);
        // What the step looked at goes where the step meant it to go.
        // Anything else came to the name meanwhile (renames that take no
        // lock, as a tool's, or another writer's step): a file of the log's
        // is rolled over with it (marked, to <log>.1: its writers go on in
        // the new file at their next entry); what may not be used goes
        // aside whole. Nothing is put back: a second exchange could meet
        // yet another rename.
        Fate fate = expectedFateIN;
        if (!pExpectedIN || !sameFile(out, *pExpectedIN)) {
            fate = decide(AT_LOG, out, shared, bMakeIN);
            if (fate == WRITE || fate == WAIT)
                fate = ROLL_FULL;
            else if (fate == NOT_USED)
                fate = MOVE_ASIDE;
        }
        if (!dispose(folderFd, displaced, out, fate, shared)) {
            // <log>.1 cannot take it (errno set): back where it lay, and
            // the new file, marked the whole time, goes.
            const int error = errno;
            char back[NAME_MAX + 1];
            struct stat ours, mine;
            if (!placed) {
                StorRenameNoReplace(folderFd, displaced, name.c_str());
            } else if (StorPutAtName(folderFd, displaced, name.c_str(), back, sizeof back) && back[0] &&
                       fstatat(folderFd, back, &ours, AT_SYMLINK_NOFOLLOW) == 0 && fstat(made.Fd(), &mine) == 0 &&
                       sameFile(ours, mine)) {
                unlinkat(folderFd, back, 0);
            }
            errno = error;
            return FAILED;
        }
    }
    // Without exchanges, another writer made its file while the name was
    // free: that file is the log's, this one goes. So does one that a tool
    // moved away meanwhile (renames that take no lock, as logrotate's):
    // marked the whole time, it holds nothing.
    struct stat mine, named;
    if (!placed || fstat(made.Fd(), &mine) != 0 ||
        fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(mine, named))
        return AGAIN;
    // Done: unmarked, its lock let go, and kept. The file it replaced (a
    // rollover's, kept until now) is let go first.
    const int fresh = made.TakeFd();
    fcntl(fresh, F_SETFL, O_APPEND);
    fchmod(fresh, STOR_FILE_MODE);
    closeKept();
    flock(fresh, LOCK_UN);
    *pSizeOUT = keep(fresh);
    return *pSizeOUT < 0 ? FAILED : PLACED;
}

bool StorLogFile::lockKept()
{
    locked = lockFile(fd);
    return locked;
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
// while a lock is held: a failed allocation would leave it locked for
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
        // Under the lock, the file is still at the name in the folder the
        // path names now (checked as at an opening), unmarked, and full.
        StorFolder current;
        if (!current.Open(folderPath.c_str(), false, path.c_str(), &lastOpen)) {
            closeKept();
            return false;
        }
        struct stat at;
        if (fstatat(current.Fd(), name.c_str(), &at, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(at, device, inode) ||
            (at.st_mode & 07777) != STOR_FILE_MODE) {
            // Another writer's step took it while this one waited, or a tool
            // moved it: the file at the path now.
            const Reopened reopened = reopen();
            if (reopened != FULL)
                return reopened == ROOM;
            continue;
        }
        if (!bForceIN && !full(at.st_size, entrySizeIN, maxSize)) {
            unlock();
            return true;
        }
        // ROLL OVER: marked, so that the writers that keep it leave it at
        // their next entry, and those that open it wait for this step.
        fchmod(fd, MARKED_MODE);
        hookAt(MARKED, path.c_str());
        long long size = -1;
        const Placed placed = putNewFile(current, &at, ROLL_FULL, true, &size);
        if (placed == PLACED)
            return true;
        if (placed == FAILED) {
            // Still at its name (the log is a mount point, say): written on
            // past its bound, and the next entry tries again.
            const int error = errno;
            fchmod(fd, STOR_FILE_MODE);
            unlock();
            char text[256];
            snprintf(text, sizeof text, "written on past its bound: it cannot be rolled over (%s)", strerror(error));
            StorSayOnce(path.c_str(), text);
            return true;
        }
        // No longer at its name when the new file came: the file there now.
        const Reopened reopened = reopen();
        if (reopened != FULL)
            return reopened == ROOM;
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
