#include "RaidLib/Util/StorLogFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <unistd.h>

#include "RaidLib/Util/StorForkSafe.h"

namespace {

// The mode of a file a rollover took from <log>: no writer writes it.
const mode_t MARKED_MODE = 0400;

// How long a writer waits for a rollover's lock, at most.
const long long LOCK_WAIT_NS = 1000000000ll;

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

long long monotonicNs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000ll + now.tv_nsec;
}

// A look at what the name in the folder (AT_FDCWD: the current directory)
// is, a link being what it names; with AT_EMPTY_PATH and an empty name, at
// the open file the descriptor `at` is. Without the file's times, unless
// `what` asks for them: a look at a file's change time makes the kernel give
// the next write a fine-grained one, which costs that write an update of the
// inode on disk (file systems with multigrain time stamps). False when there
// is nothing.
bool lookAt(int at, const char* name, int flags, struct statx& seen,
            unsigned what = STATX_INO | STATX_SIZE | STATX_MODE | STATX_NLINK)
{
    return statx(at, name, flags | AT_STATX_SYNC_AS_STAT, what, &seen) == 0;
}

// Whether the file was read after it was last written: its access time is
// later than its modification time.
bool readSinceWritten(const struct statx& seen)
{
    const struct statx_timestamp &read = seen.stx_atime, &written = seen.stx_mtime;
    return read.tv_sec != written.tv_sec ? read.tv_sec > written.tv_sec : read.tv_nsec > written.tv_nsec;
}

dev_t deviceOf(const struct statx& seen) { return makedev(seen.stx_dev_major, seen.stx_dev_minor); }

// A file of the size that an entry of entrySize would take past maxSize.
bool full(long long size, size_t entrySize, uint64_t maxSize)
{
    return maxSize > 0 && size > 0 && static_cast<uint64_t>(size) + entrySize > maxSize;
}

// Where the line that begins at `at` ends, its line end included.
size_t lineEnd(const char* lines, size_t at, size_t size)
{
    const char* end = static_cast<const char*>(memchr(lines + at, '\n', size - at));
    return end ? static_cast<size_t>(end - lines) + 1 : size;
}

// The lines of the file's first `size` bytes (a last one without its line
// end counted), read through its descriptor.
unsigned long long linesOf(int fd, uint64_t size)
{
    char block[16384];
    unsigned long long lines = 0;
    char last = '\n';
    for (uint64_t at = 0; at < size;) {
        const ssize_t got = pread(fd, block, sizeof block, static_cast<off_t>(at));
        if (got <= 0)
            break;
        for (const char* p = block; (p = static_cast<const char*>(memchr(p, '\n', block + got - p))); ++p)
            ++lines;
        last = block[got - 1];
        at += static_cast<uint64_t>(got);
    }
    return lines + (last != '\n');
}

// The entries of data written as lines (each line one), or as one entry.
size_t entriesIn(const char* data, size_t size, bool lines)
{
    if (!lines || size == 0)
        return 1;
    size_t count = 0;
    for (const char* p = data; (p = static_cast<const char*>(memchr(p, '\n', data + size - p))); ++p)
        ++count;
    return count + (data[size - 1] != '\n');
}

// The writer's lines where the log sets no form of its own:
// "[<ctime>] [warn]  <text>".
void defaultNoticeForm(StorLogText& line, const char* text)
{
    char when[STOR_CTIME_SIZE];
    StorCtime(StorClockSeconds(), when);
    line.AddFormat("[%s] [warn]  %s\n", when, text);
}

// The forks this process comes from, counted in the child: a file a writer
// opened before a fork is that of the process it was opened in, its offset
// and lock included. So is an episode under way: the process forked from
// says its count, and a child's writer forgets it.
std::atomic<unsigned> forksSeen{0};
StorForkSafe forksCounted(nullptr, nullptr, [] { forksSeen.fetch_add(1, std::memory_order_relaxed); });

// How often an episode's count so far is said where its start was, at most:
// what a process that ends leaves unsaid.
const time_t COUNT_INTERVAL = 60;

// The last bytes of the file's first `size`, at most sizeof tail; how many.
size_t lastBytesOf(int fd, uint64_t size, char (&tail)[64])
{
    const size_t count = size < sizeof tail ? static_cast<size_t>(size) : sizeof tail;
    return pread(fd, tail, count, static_cast<off_t>(size - count)) == static_cast<ssize_t>(count) ? count : 0;
}

// The last byte of the file's first `size`; '\n' where there is none or it
// cannot be read.
char lastByteOf(int fd, uint64_t size)
{
    char tail[64];
    const size_t count = lastBytesOf(fd, size, tail);
    return count > 0 ? tail[count - 1] : '\n';
}

} // namespace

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
    Close();
    resting = false;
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
    olderPath = folderPath + "/" + olderName;
    return true;
}

void StorLogFile::OpenRolling(const char* pPathIN, Opening openingIN)
{
    Close();
    SetPath(pPathIN, true);
    SetBound(STOR_LOG_MAX_SIZE, ROLL_OVER);
    emptyAtOpen = openingIN == EMPTY_NOW;
    if (openingIN != AT_FIRST_ENTRY)
        Ready();
    // Emptied at this opening or never: a later one may find others'
    // entries in it.
    emptyAtOpen = false;
}

// ---------------------------------------------------------------- the file kept

void StorLogFile::unlock()
{
    // Explicitly: a process forked meanwhile shares the open file, and its
    // lock with it, until it closes its copy.
    if (locked && fd >= 0 && openedAtFork == forksSeen.load(std::memory_order_relaxed))
        flock(fd, LOCK_UN);
    locked = false;
}

void StorLogFile::closeFile()
{
    unlock();
    if (fd >= 0)
        close(fd);
    fd = -1;
    sizeSeen = -1;
    ownEnd = -1;
}

void StorLogFile::Close()
{
    // No entry of this writer will say what an episode under way lost.
    if (ownEpisode() && lostEntries > 0) {
        char text[320];
        lostText(text, "");
        StorSayNow(path.c_str(), text);
    }
    failing = false;
    closeFile();
}

long long StorLogFile::keptSize()
{
    struct statx seen;
    if (path[0] != '/') {
        // A relative path: the name in the current directory, wherever that
        // is, at every entry.
        return lookAt(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, seen) && deviceOf(seen) == device &&
                       seen.stx_ino == inode && (seen.stx_mode & 07777) == keptMode
                   ? static_cast<long long>(seen.stx_size)
                   : -1;
    }
    // The file itself: a rollover marks it, a removal takes its name.
    if (!lookAt(fd, "", AT_EMPTY_PATH, seen) || (seen.stx_mode & 07777) != keptMode)
        return -1;
    const time_t second = StorClockSeconds();
    if (second != namedSecond || seen.stx_nlink != links) {
        // Once a second, or when its names changed: the folder the path
        // names now, reached and checked as at an opening, and the name in
        // it. A file a tool moved away, or its folder, shows here.
        StorFolder current;
        struct statx named;
        if (!current.Open(folderPath.c_str(), path.c_str(), &lastOpen) ||
            !lookAt(current.Fd(), name.c_str(), AT_SYMLINK_NOFOLLOW, named) || deviceOf(named) != device ||
            named.stx_ino != inode)
            return lostItsNames();
        namedSecond = second;
        links = seen.stx_nlink;
        writtenSinceNamed = 0;
    }
    return static_cast<long long>(seen.stx_size);
}

long long StorLogFile::lostItsNames()
{
    // Lost, if at all, where it was written after it was last read (a tool
    // that compresses a file reads it whole before it removes it; the
    // writers' own reads leave its access time as it was, O_NOATIME).
    struct statx seen;
    if (writtenSinceNamed > 0 && lookAt(fd, "", AT_EMPTY_PATH, seen, STATX_NLINK | STATX_ATIME | STATX_MTIME) &&
        seen.stx_nlink == 0 && !readSinceWritten(seen)) {
        char when[STOR_CTIME_SIZE];
        StorCtime(namedSecond, when);
        char text[320];
        snprintf(text, sizeof text, "gone from every name while it was written (another tool removed it, or moved "
                 "it and then removed it, as a rotation that compresses it at once does): of the %llu %s written "
                 "to it since %s, those written after the tool read it are lost",
                 static_cast<unsigned long long>(writtenSinceNamed), writtenSinceNamed == 1 ? "entry" : "entries",
                 when);
        notice(text);
    }
    writtenSinceNamed = 0;
    return -1;
}

long long StorLogFile::failed(int errorIN)
{
    resting = true;
    restSecond = StorClockSeconds();
    if (!ownEpisode()) {
        startEpisode(errorIN);
        // (A refusal the opener has said.)
        if (lastOpen == STOR_FILE_UNAVAILABLE && errorIN != 0) {
            char text[160];
            snprintf(text, sizeof text, "not used: it cannot be opened (%s); tried again once a second",
                     strerror(errorIN));
            StorSayForPath(path.c_str(), text);
        }
    }
    return -1;
}

void StorLogFile::startEpisode(int errorIN)
{
    failing = true;
    countSaidSecond = StorClockSeconds();
    StorCtime(countSaidSecond, lostWhen);
    // Why: a refusal in its words, else the error.
    const bool refused = lastOpen != STOR_FILE_UNAVAILABLE && lastOpen != STOR_FILE_ACCEPTED;
    snprintf(lostWhy, sizeof lostWhy, "%s", refused ? StorRefusalText(lastOpen) : errorIN ? strerror(errorIN) : "");
    lostEntries = 0;
    episodeFork = forksSeen.load(std::memory_order_relaxed);
}

bool StorLogFile::ownEpisode()
{
    // The process forked from says its own.
    if (failing && episodeFork != forksSeen.load(std::memory_order_relaxed))
        failing = false;
    return failing;
}

bool StorLogFile::lineLeftOpen() const
{
    // Not where the file ends with the writer's own last write, whole.
    if (!lines || sizeSeen <= 0 || sizeSeen == ownEnd || lastByteOf(fd, static_cast<uint64_t>(sizeSeen)) == '\n')
        return false;
    // A size seen in the middle of another's write (its pages copied one at
    // a time) is no piece: a write of nothing waits for a write under way
    // (it takes the file's write lock, as every write does), after which
    // such a file is seen to have grown.
    ssize_t none;
    do
        none = ::write(fd, "", 0);
    while (none < 0 && errno == EINTR);
    struct statx now;
    return lookAt(fd, "", AT_EMPTY_PATH, now) && static_cast<long long>(now.stx_size) == sizeSeen;
}

void StorLogFile::formLine(StorLogText& lineOUT, const char* pTextIN) const
{
    char text[512];
    snprintf(text, sizeof text, "%s: %s", name.c_str(), pTextIN);
    (noticeForm ? noticeForm : defaultNoticeForm)(lineOUT, text);
}

void StorLogFile::lostText(char (&textOUT)[320], const char* pAfterIN) const
{
    snprintf(textOUT, sizeof textOUT, "%llu %s could not be written since %s%s%s%s%s",
             static_cast<unsigned long long>(lostEntries), lostEntries == 1 ? "entry" : "entries", lostWhen,
             lostWhy[0] ? " (" : "", lostWhy, lostWhy[0] ? ")" : "", pAfterIN);
}

long long StorLogFile::open(bool bMakeIN)
{
    if (Resting())
        return -1;
    resting = false;
    lastOpen = STOR_FILE_UNAVAILABLE;
    // A log written only while its file exists: one look at the name first,
    // whatever its folder (a missing file is a log switched off).
    struct statx seen;
    if (!bMakeIN && !lookAt(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, seen))
        return -1;
    hookAt(OPENING, path.c_str());
    StorFolder folder;
    if (!folder.Open(folderPath.c_str(), path.c_str(), &lastOpen))
        return failed(errno);
    int opened;
    do
        opened = StorOpenFdAt(folder, name.c_str(), path.c_str(), O_RDWR | O_APPEND | (bMakeIN ? O_CREAT : 0),
                              STOR_FILE_MODE, &lastOpen, STOR_OPEN_KEEP_MODE);
    while (opened < 0 && errno == EINTR);
    if (opened < 0)
        return failed(errno);
    struct stat st;
    bool usable = fstat(opened, &st) == 0;
    // An empty file of one name that lacks no more than its owner's bits
    // holds nothing and was open to no one: made 0600 (its maker's umask
    // took them).
    if (usable && (st.st_mode & 07777) != STOR_FILE_MODE && (st.st_mode & 077) == 0 && st.st_size == 0 &&
        st.st_nlink == 1 && fchmod(opened, STOR_FILE_MODE) == 0)
        st.st_mode = (st.st_mode & ~07777) | STOR_FILE_MODE;
    if (usable && (st.st_mode & 07777) == STOR_FILE_MODE && emptyAtOpen && st.st_size != 0) {
        usable = ftruncate(opened, 0) == 0;
        st.st_size = 0;
    }
    if (!usable) {
        const int error = errno;
        close(opened);
        return failed(error);
    }
    // Its reads (of its last bytes) leave its access time to other readers,
    // such as a tool that compresses it (lostItsNames).
    const int flags = fcntl(opened, F_GETFL);
    if (flags >= 0)
        fcntl(opened, F_SETFL, flags | O_NOATIME);
    fd = opened;
    sizeSeen = st.st_size;
    ownEnd = -1;
    writtenSinceNamed = 0;
    openedAtFork = forksSeen.load(std::memory_order_relaxed);
    namedSecond = StorClockSeconds();
    device = st.st_dev;
    inode = st.st_ino;
    links = st.st_nlink;
    keptMode = st.st_mode & 07777;
    lastOpen = STOR_FILE_ACCEPTED;
    // A rollover paused is that of the file kept before.
    paused = false;
    return static_cast<long long>(st.st_size);
}

long long StorLogFile::Ready()
{
    if (name.empty())
        return -1;
    // A file opened before a fork is that of the process forked from.
    if (fd >= 0 && openedAtFork != forksSeen.load(std::memory_order_relaxed))
        closeFile();
    long long size = fd >= 0 ? keptSize() : -1;
    if (size < 0)
        closeFile();
    // A file that is not 0600 is rolled over at once, even where the writer
    // makes no file (each turn is another writer's progress: it rolled the
    // file over as it was opened).
    for (int turn = 0; turn < 8; ++turn) {
        if (fd < 0)
            size = open(make || turn > 0);
        if (size < 0 || keptMode == STOR_FILE_MODE || !rollOver(0, true))
            return seen(size);
        closeFile();
    }
    lastOpen = STOR_FILE_OPEN_TO_OTHERS;
    return failed(0);
}

// ---------------------------------------------------------------- the rollover

bool StorLogFile::lock(bool bWaitIN)
{
    const long long end = monotonicNs() + (bWaitIN ? LOCK_WAIT_NS : 0);
    for (long long pause = 50000;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return locked = true;
        // On a file system without locks the same steps run unlocked.
        if (errno != EWOULDBLOCK)
            return noLocksHere(errno);
        if (pause == 50000)
            hookAt(WAITING, path.c_str());
        const long long left = end - monotonicNs();
        if (left <= 0)
            return false;
        const struct timespec nap = {0, static_cast<long>(pause < left ? pause : left)};
        nanosleep(&nap, nullptr);
        pause = pause * 2 < 10000000 ? pause * 2 : 10000000;
    }
}

// ROLL OVER, the one step that changes a log's names (the rule in the .h).
// Its last looks come under the lock, just before the rename: what lies at
// .1, then the file, still at <log> in the folder the path names now and
// still to be rolled over (not rolled over, moved or emptied meanwhile).
bool StorLogFile::rollOver(size_t entrySizeIN, bool bForceIN)
{
    const time_t now = StorClockSeconds();
    if (paused && now == pausedSecond)
        return false;
    const bool wasPaused = paused;
    const auto pauseFor = [&](const char* pWhy) {
        paused = true;
        pausedSecond = now;
        char text[256];
        snprintf(text, sizeof text, "written on past its bound: %s (tried again once a second)", pWhy);
        if (!wasPaused)
            notice(text);
        return false;
    };
    if (!lock(!wasPaused))
        return pauseFor("another writer has held its lock for more than a second");
    paused = false;
    hookAt(LOCKED, path.c_str());
    // The folder the path names now: where it cannot be reached, the file is
    // not found at the name below, and the writer opens the path anew.
    StorFolder folder;
    folder.Open(folderPath.c_str(), path.c_str(), &lastOpen);
    // A log that a tool moved to <log>.1 (logrotate's "mv") may still be
    // kept by writers that have not looked at its name since: marked, so
    // that they leave it at their next entry. A file there that has other
    // names lives on under them, beyond the bound.
    const int older = openat(folder.Fd(), olderName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    const bool seen = older >= 0 && fstat(older, &st) == 0 && S_ISREG(st.st_mode);
    const bool namedElsewhere = seen && st.st_nlink > 1;
    if (seen && !namedElsewhere && st.st_uid == geteuid() && (st.st_mode & 07777) == STOR_FILE_MODE &&
        fchmod(older, MARKED_MODE) != 0) {
        // Its writers then leave it once they see it lose its name.
    }
    if (older >= 0)
        close(older);
    // Then the file, and its last bytes: a tool that empties it from now on
    // changes them, whatever size it grows to again.
    struct statx at, kept, after;
    const bool atName = lookAt(folder.Fd(), name.c_str(), AT_SYMLINK_NOFOLLOW, at) && deviceOf(at) == device &&
                        at.stx_ino == inode && lookAt(fd, "", AT_EMPTY_PATH, kept);
    if (!atName || (!bForceIN && keptMode == STOR_FILE_MODE &&
                    !full(static_cast<long long>(kept.stx_size), entrySizeIN, maxSize))) {
        unlock();
        return !atName;
    }
    char lastBytes[64], lastBytesAfter[64];
    const size_t lastCount = lastBytesOf(fd, kept.stx_size, lastBytes);
    hookAt(REPLACING, olderPath.c_str());
    // The last look before the rename: a tool that moved the file to
    // <log>.1 (and made a file at <log>) has the rename put that file over it.
    struct statx atOlder;
    const bool movedToOlder = lookAt(folder.Fd(), olderName.c_str(), AT_SYMLINK_NOFOLLOW, atOlder) &&
                              deviceOf(atOlder) == device && atOlder.stx_ino == inode;
    const bool renamed = renameat(folder.Fd(), name.c_str(), folder.Fd(), olderName.c_str()) == 0;
    const int error = errno;
    if (!renamed && error != ENOENT) {
        // (A folder at <log>.1, a log that is a mount point.)
        unlock();
        char why[160];
        snprintf(why, sizeof why, "it cannot be rolled over to %s (%s)", olderName.c_str(), strerror(error));
        return pauseFor(why);
    }
    // Gone from its name since the look (ENOENT): a tool moved or removed
    // it. Emptied since then (a tool's "copytruncate"): the rename replaced
    // the tool's copy. Left with no name: a tool took its last (a removal,
    // or a move and a removal, as a rotation that compresses it does; or a
    // move and a file made at <log>, which the rename put over it); what it
    // held is reachable from its descriptor alone, and goes as it is closed.
    const bool lookedAfter = lookAt(fd, "", AT_EMPTY_PATH, after);
    const bool emptied = renamed && lastCount > 0 &&
                         (lastBytesOf(fd, kept.stx_size, lastBytesAfter) != lastCount ||
                          memcmp(lastBytes, lastBytesAfter, lastCount) != 0);
    const bool nameless = lookedAfter && after.stx_nlink == 0;
    const unsigned long long namelessLines = nameless ? linesOf(fd, after.stx_size) : 0;
    if (renamed) {
        hookAt(ROLLED, olderPath.c_str());
        if (keptMode == STOR_FILE_MODE && fchmod(fd, MARKED_MODE) != 0) {
            // Its writers then find it gone from its name within a second.
        }
    }
    unlock();
    closeFile();
    char text[320];
    if (renamed && (keptMode & 077)) {
        snprintf(text, sizeof text, "rolled over at once to %s: other users could open it (mode %04o)",
                 olderName.c_str(), static_cast<unsigned>(keptMode));
        notice(text);
    }
    if (renamed && namedElsewhere) {
        snprintf(text, sizeof text, "rolled over to %s over a file that has other names: it lives on under them, "
                 "outside the bound", olderName.c_str());
        notice(text);
    }
    if (emptied) {
        snprintf(text, sizeof text, "emptied by another tool as it was rolled over: the copy it made at %s was "
                 "replaced", olderName.c_str());
        notice(text);
    }
    if (nameless && renamed && movedToOlder) {
        snprintf(text, sizeof text, "moved to %s by another tool as it was rolled over, then replaced there by the "
                 "file made at its name, which the rollover's rename put over it (%llu bytes, %llu lines lost)",
                 olderName.c_str(), static_cast<unsigned long long>(after.stx_size), namelessLines);
        notice(text);
    } else if (nameless) {
        snprintf(text, sizeof text, "gone from every name as it was rolled over (%llu bytes, %llu lines): another "
                 "tool removed it, or moved it and then removed it (as a rotation that compresses it does)",
                 static_cast<unsigned long long>(after.stx_size), namelessLines);
        notice(text);
    } else if (!renamed) {
        notice("gone from its name as it was rolled over (another tool moved it)");
    }
    return true;
}

long long StorLogFile::makeRoom(size_t entrySizeIN, bool bForceIN)
{
    if (rollOver(entrySizeIN, bForceIN)) {
        closeFile();
        return Ready();
    }
    struct statx now;
    return seen(lookAt(fd, "", AT_EMPTY_PATH, now) ? static_cast<long long>(now.stx_size) : -1);
}

// ---------------------------------------------------------------- entries

void StorLogFile::notice(const char* pTextIN)
{
    StorSayOnce(path.c_str(), pTextIN);
    StorLogText line;
    formLine(line, pTextIN);
    if (line.Size() <= sizeof notices - noticesSize) {
        memcpy(notices + noticesSize, line.Data(), line.Size());
        noticesSize += line.Size();
    }
}

void StorLogFile::lose(size_t entriesIN, int errorIN)
{
    if (!ownEpisode()) {
        startEpisode(errorIN);
        char text[160];
        snprintf(text, sizeof text, "an entry could not be written (%s); tried again once a second",
                 strerror(errorIN));
        StorSayForPath(path.c_str(), text);
    }
    lostEntries += entriesIN;
    const time_t now = StorClockSeconds();
    if (now - countSaidSecond >= COUNT_INTERVAL || now < countSaidSecond) {
        char text[320];
        lostText(text, " so far (said each minute while entries are lost)");
        StorSayNow(path.c_str(), text);
        countSaidSecond = now;
    }
}

bool StorLogFile::write(const char* pDataIN, size_t sizeIN, bool bLinesIN)
{
    if (fd < 0)
        return false;
    // What the writer has to say first, each its own part of the one write: a
    // line end where the file's last byte is none, the count of the episode
    // that this entry ends, then its notices.
    const bool episode = ownEpisode();
    StorLogText count;
    if (episode && lostEntries > 0) {
        char text[320];
        lostText(text, "");
        formLine(count, text);
    }
    const size_t lead = lineLeftOpen() ? 1 : 0;
    const struct iovec parts[4] = {{const_cast<char*>("\n"), lead},
                                   {const_cast<char*>(count.Data()), count.Size()},
                                   {notices, noticesSize},
                                   {const_cast<char*>(pDataIN), sizeIN}};
    const size_t said = lead + count.Size() + noticesSize;
    ssize_t n;
    do
        n = ::writev(fd, parts, 4);
    while (n < 0 && errno == EINTR);
    const int error = errno;
    const size_t done = n > 0 ? static_cast<size_t>(n) : 0;
    // Each part written whole is said. An episode ends with its count
    // written, or, with none to say, with the entry.
    if (episode && (count.Size() > 0 ? done >= lead + count.Size() : done == said + sizeIN)) {
        failing = false;
        lostEntries = 0;
    }
    if (done >= said)
        noticesSize = 0;
    if (done == said + sizeIN) {
        if (sizeSeen >= 0)
            ownEnd = sizeSeen += static_cast<long long>(done);
        writtenSinceNamed += entriesIn(pDataIN, sizeIN, bLinesIN);
        return true;
    }
    if (done > 0)
        hookAt(CUT_SHORT, path.c_str());
    // The entries not written whole: the entry, or the lines after the last
    // line end written.
    size_t whole = 0;
    for (size_t i = done > said ? done - said : 0; bLinesIN && i > 0 && whole == 0; --i)
        if (pDataIN[i - 1] == '\n')
            whole = i;
    if (whole > 0)
        writtenSinceNamed += entriesIn(pDataIN, whole, true);
    // A write cut short is a full disk.
    lose(entriesIn(pDataIN + whole, sizeIN - whole, bLinesIN), done > 0 ? ENOSPC : error);
    // A file that takes no more (a full disk, an I/O error): the log rests
    // until a later second.
    closeFile();
    failed(0);
    return false;
}

bool StorLogFile::Write(const void* pDataIN, size_t sizeIN)
{
    return write(static_cast<const char*>(pDataIN), sizeIN, false);
}

bool StorLogFile::Drop(size_t entriesIN)
{
    // Counted while the log cannot be used (not while it is switched off).
    if (ownEpisode())
        lose(entriesIN, 0);
    return false;
}

bool StorLogFile::Append(const void* pDataIN, size_t sizeIN)
{
    long long size = Ready();
    if (size < 0)
        return Drop(1);
    if (atBound == STOP) {
        if (maxSize > 0 && static_cast<uint64_t>(size) >= maxSize)
            return false;
    } else if (full(size, sizeIN, maxSize) && makeRoom(sizeIN, false) < 0) {
        return Drop(1);
    }
    return write(static_cast<const char*>(pDataIN), sizeIN, false);
}

bool StorLogFile::AppendLines(const char* pLinesIN, size_t sizeIN)
{
    // One line is one entry.
    if (atBound == STOP || maxSize == 0 || (sizeIN > 0 && memchr(pLinesIN, '\n', sizeIN) == pLinesIN + sizeIN - 1))
        return Append(pLinesIN, sizeIN);
    while (sizeIN > 0) {
        long long size = Ready();
        if (size < 0)
            return Drop(entriesIn(pLinesIN, sizeIN, true));
        // The whole lines that fit below the bound (all of them without a
        // look at each when they fit); at least the first one into an empty
        // file.
        const uint64_t room = static_cast<uint64_t>(size) < maxSize ? maxSize - static_cast<uint64_t>(size) : 0;
        size_t part = sizeIN <= room ? sizeIN : 0;
        while (part < sizeIN) {
            const size_t next = lineEnd(pLinesIN, part, sizeIN);
            if (next > room && (part > 0 || size > 0))
                break;
            part = next;
        }
        if (part == 0) {
            // Not one more line: the file is rolled over first; one that
            // cannot be now takes the lines past its bound.
            const size_t first = lineEnd(pLinesIN, 0, sizeIN);
            size = makeRoom(first, false);
            if (size < 0)
                return Drop(entriesIn(pLinesIN, sizeIN, true));
            if (!full(size, first, maxSize))
                continue;
            part = sizeIN;
        }
        if (!write(pLinesIN, part, true)) {
            // Those after the part, not tried.
            if (part < sizeIN)
                Drop(entriesIn(pLinesIN + part, sizeIN - part, true));
            return false;
        }
        pLinesIN += part;
        sizeIN -= part;
    }
    return true;
}

void StorLogFile::RollOver()
{
    struct statx seen;
    if (!name.empty() && lookAt(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, seen) && Ready() >= 0)
        makeRoom(0, true);
}
