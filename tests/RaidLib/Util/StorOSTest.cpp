#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "RaidLib/Util/StorOS.h"
#include "storagedll/dll.h"
#include "support/Planting.h"
#include "support/TestUtil.h"

namespace {

// Another open file description of the same file tries the lock without
// waiting: true when nobody holds it.
bool lockIsFree(const char* path)
{
    int probe = open(path, O_RDONLY);
    if (probe < 0)
        return false;
    bool free = flock(probe, LOCK_EX | LOCK_NB) == 0;
    close(probe);
    return free;
}

// A fixed clock for the time tests, counting its readings.
struct timeval fixedTime;
int clockReadings;

int countingClock(struct timeval* tv, struct timezone* tz)
{
    ++clockReadings;
    *tv = fixedTime;
    if (tz) {
        tz->tz_minuteswest = -60;
        tz->tz_dsttime = 1;
    }
    return 0;
}

class FixedClock {
public:
    FixedClock(time_t seconds, long usec)
    {
        fixedTime.tv_sec = seconds;
        fixedTime.tv_usec = usec;
        clockReadings = 0;
        previous_ = StorSetClock(&countingClock);
    }
    ~FixedClock() { StorSetClock(previous_); }

private:
    StorClockFunc previous_;
};

StorTimeInfo utcAt(time_t seconds, long usec)
{
    FixedClock clock(seconds, usec);
    return StorTimeInfo(STOR_GMT_TIME);
}

const time_t JAN_1_2026 = 1767225600; // 2026-01-01 00:00:00 UTC

// While set, fchmodat in this process fails with EPERM (below).
std::atomic<bool> failFchmodat{false};

} // namespace

// The process's fchmodat, which the libraries call too: the system's, but
// failing while failFchmodat is set, as for a folder whose mode cannot be
// set.
extern "C" __attribute__((visibility("default"))) int fchmodat(int dirfd, const char* path, mode_t mode,
                                                               int flags) noexcept
{
    if (failFchmodat) {
        errno = EPERM;
        return -1;
    }
    using Fchmodat = int (*)(int, const char*, mode_t, int);
    static const Fchmodat system = reinterpret_cast<Fchmodat>(dlsym(RTLD_NEXT, "fchmodat"));
    return system(dirfd, path, mode, flags);
}

// A folder that StorFolder::Make makes gets exactly the mode asked, whatever
// the umask. One whose mode cannot be set keeps the mode the umask left,
// which gives others no more than asked: it is made and used, and that is
// said once on standard error.
TEST(StorFolder, MakeGivesExactlyTheModeOrSaysOnceThatItCannot)
{
    testsupport::TempCwd cwd;
    const mode_t previous = umask(027);
    StorFolder made;
    EXPECT_TRUE(made.Make("made/", 0755));
    struct stat st;
    ASSERT_EQ(0, stat("made", &st));
    EXPECT_EQ(0755u, st.st_mode & 07777);

    failFchmodat = true;
    ::testing::internal::CaptureStderr();
    StorFolder narrower;
    const bool madeNarrower = narrower.Make("narrower", 0755);
    const bool again = StorFolder().Make("narrower", 0755); // there already: nothing more said
    failFchmodat = false;
    const std::string said = ::testing::internal::GetCapturedStderr();
    umask(previous);
    EXPECT_TRUE(madeNarrower);
    EXPECT_TRUE(narrower.IsOpen());
    EXPECT_TRUE(again);
    ASSERT_EQ(0, stat("narrower", &st));
    EXPECT_EQ(0750u, st.st_mode & 07777);
    // One line, naming the folder by its absolute path.
    const std::string line = "/narrower: made, but its mode cannot be set to 0755 (Operation not permitted)\n";
    EXPECT_TRUE(said.size() > line.size() && said[0] == '/' && said.find('\n') == said.size() - 1 &&
                said.compare(said.size() - line.size(), line.size(), line) == 0)
        << said;
}

TEST(osThreadLocker, RecursiveHoldBlocksOtherThreadsUntilLastUnlock)
{
    osThreadLocker locker;
    locker.Lock();
    locker.Lock();

    auto otherThreadGets = [&] {
        bool got = false;
        std::thread t([&] {
            got = locker.TryLock();
            if (got)
                locker.UnLock();
        });
        t.join();
        return got;
    };
    EXPECT_FALSE(otherThreadGets());
    locker.UnLock();
    EXPECT_FALSE(otherThreadGets());
    locker.UnLock();
    EXPECT_TRUE(otherThreadGets());

    {
        osThreadLockerGrabber grab(locker);
        EXPECT_FALSE(otherThreadGets());
    }
    EXPECT_TRUE(otherThreadGets());
    osThreadLockerGrabber nothing(static_cast<osThreadLocker*>(nullptr));
}

TEST(osFileWriter, ClosedWriterDoesNothing)
{
    osFileWriter w;
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(w.SeekEnd(), 0u);
    EXPECT_EQ(w.Size(), 0u);
    EXPECT_EQ(w.Printf("%d", 1), 0);
    EXPECT_EQ(w.Write("x"), 0);
    w.Flush();
    w.Lock();
    w.UnLock();
    w.Close();

    EXPECT_FALSE(w.Open("missing/dir/file.txt", "r+"));
    EXPECT_FALSE(w.IsOpen());
    EXPECT_FALSE(testsupport::fileExists("missing"));

    // A lock guard of a closed writer holds and releases nothing.
    osFileLockGrabber none(w);
    osFileLockGrabber noWriter(static_cast<osFileWriter*>(nullptr));
    osFileLockGrabber noStream(static_cast<FILE*>(nullptr));
}

TEST(osFileWriter, WritesSizesAndExistence)
{
    uint64_t size = 77;
    EXPECT_FALSE(osFileWriter::Exists("absent.txt", &size));
    EXPECT_EQ(size, 77u);
    EXPECT_FALSE(osFileWriter::Exists(nullptr));
    EXPECT_EQ(osFileWriter::Size("absent.txt"), 0u);
    EXPECT_EQ(osFileWriter::Size(nullptr), 0u);

    osFileWriter w("log.txt", "w+");
    ASSERT_TRUE(w.IsOpen());
    EXPECT_EQ(w.Printf("%s-%d", "a", 5), 3);
    // Text handed to Write is never a format.
    EXPECT_EQ(w.Write("%s%n%d"), 6);
    w.Flush();
    EXPECT_EQ(w.Size(), 9u);
    EXPECT_EQ(w.SeekEnd(), 10u);
    EXPECT_TRUE(osFileWriter::Exists("log.txt", &size));
    EXPECT_EQ(size, 9u);
    w.Close();
    EXPECT_EQ(testsupport::readFile("log.txt"), "a-5%s%n%d");
}

TEST(osFileLockGrabber, HoldsTheLockForItsScope)
{
    osFileWriter w("locked.txt", "w+");
    {
        osFileLockGrabber grab(w);
        EXPECT_FALSE(lockIsFree("locked.txt"));
    }
    EXPECT_TRUE(lockIsFree("locked.txt"));
    {
        osFileLockGrabber grab(w.Fd());
        EXPECT_FALSE(lockIsFree("locked.txt"));
    }
    EXPECT_TRUE(lockIsFree("locked.txt"));
}

TEST(osFileLockGrabber, WriterClosedInScopeLeavesReusedDescriptorAlone)
{
    osFileWriter first("first.txt", "w+");
    osFileWriter second;
    {
        osFileLockGrabber grab(first);
        int fd = first.Fd();
        first.Close(); // releases the lock
        EXPECT_TRUE(lockIsFree("first.txt"));

        // The freed descriptor number now belongs to another file, locked by
        // its own writer.
        ASSERT_TRUE(second.Open("second.txt", "w+"));
        ASSERT_EQ(second.Fd(), fd);
        second.Lock();
    }
    EXPECT_FALSE(lockIsFree("second.txt"));
    second.UnLock();
    EXPECT_TRUE(lockIsFree("second.txt"));
}

TEST(StorTimeInfo, NamesAndOutOfRangeIndexes)
{
    StorTimeInfo t = utcAt(JAN_1_2026 + 3 * 86400, 0); // Sunday 4 January
    EXPECT_STREQ(t.MonthStr(), "January");
    EXPECT_STREQ(t.MonthAbbrev(), "Jan");
    EXPECT_STREQ(t.DayOfWeekStr(), "Sunday");
    EXPECT_STREQ(t.DayOfWeekAbbrev(), "Sun");
    t.month = 11;
    t.dayOfWeek = 6;
    EXPECT_STREQ(t.MonthStr(), "December");
    EXPECT_STREQ(t.DayOfWeekAbbrev(), "Sat");
    t.month = 12;
    t.dayOfWeek = 7;
    EXPECT_STREQ(t.MonthStr(), "???");
    EXPECT_STREQ(t.MonthAbbrev(), "???");
    EXPECT_STREQ(t.DayOfWeekStr(), "???");
    EXPECT_STREQ(t.DayOfWeekAbbrev(), "???");
}

TEST(StorTimeInfo, OneClockReadingGivesDateAndMilliseconds)
{
    // The last microsecond of 2026: date, time and milliseconds all come from
    // this one reading.
    FixedClock clock(JAN_1_2026 + 365 * 86400 - 1, 999999);
    StorTimeInfo t(STOR_GMT_TIME);
    EXPECT_EQ(clockReadings, 1);
    EXPECT_EQ(t.year, 2026u);
    EXPECT_EQ(t.month, 11u);
    EXPECT_EQ(t.dayOfMonth, 31u);
    EXPECT_EQ(t.dayOfWeek, 4u);
    EXPECT_EQ(t.hour, 23u);
    EXPECT_EQ(t.minute, 59u);
    EXPECT_EQ(t.second, 59u);
    EXPECT_EQ(t.msecs, 999u);
    EXPECT_EQ(static_cast<int32_t>(t.timeZone), -60);
    EXPECT_TRUE(t.bDST);

    StorTimeInfo local(STOR_LOCAL_TIME); // TZ=UTC in the tests
    EXPECT_EQ(local.BigTime(), t.BigTime());
}

TEST(StorTimeInfo, BigTimePacksFieldsInOrder)
{
    StorTimeInfo first = utcAt(JAN_1_2026, 0);
    EXPECT_EQ(first.BigTime(), (2026ULL << 48) | (1ULL << 36));

    StorTimeInfo last = utcAt(JAN_1_2026 + 365 * 86400 - 1, 999000);
    EXPECT_EQ(last.BigTime(), (2026ULL << 48) | (11ULL << 44) | (31ULL << 36) | (23ULL << 28) | (59ULL << 20) |
                                  (59ULL << 12) | 999ULL);

    // Each later instant gives a larger key.
    const time_t steps[][2] = {{0, 1000}, {1, 0}, {60, 0}, {3600, 0}, {86400, 0}, {31 * 86400, 0}};
    for (const auto& step : steps) {
        StorTimeInfo later = utcAt(JAN_1_2026 + 40 * 86400 + step[0], static_cast<long>(step[1]));
        StorTimeInfo earlier = utcAt(JAN_1_2026 + 40 * 86400, 0);
        EXPECT_GT(later.BigTime(), earlier.BigTime()) << step[0] << "s " << step[1] << "us";
    }
    EXPECT_GT(utcAt(JAN_1_2026 + 365 * 86400, 0).BigTime(), last.BigTime());
}

// A wait is at least as long as asked (load can only lengthen it, so the
// lower bound holds on any machine); none or a negative one returns. The
// upper bounds are guards against a hang, generous for a loaded machine; a
// wait counted in seconds instead of milliseconds (120 s) still fails them.
TEST(MilliSleep, WaitsTheGivenMilliseconds)
{
    using clock = std::chrono::steady_clock;
    const auto guard = std::chrono::seconds(30);
    auto start = clock::now();
    MilliSleep(0);
    MilliSleep(-5);
    EXPECT_LT(clock::now() - start, guard);

    start = clock::now();
    MilliSleep(120);
    auto waited = clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(120));
    EXPECT_LT(waited, guard);
}

// What a caller names (a firmware image; a library to load by its path, as
// the legacy Java bridge does) and is not a regular file is refused at once
// and never opened: a FIFO (an open lets its writer go, and the loader's
// blocking open waits for ever on one without a writer), a device (an open
// can have effects: a tape rewinds), a folder, a socket, and a link to any of
// them. A regular file, and a link to one, are opened: the watch sees that.
// Each opener runs in a child that must end within a generous limit, so
// that one that waits fails the test instead of hanging it.
TEST(StorOpenInputFd, WhatIsNotARegularFileIsRefusedWithoutBeingOpened)
{
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    ASSERT_EQ(mkdir("folder", 0700), 0);
    ASSERT_TRUE(testsupport::writeFile("file", "firmware"));
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, "socket");
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // A device like /dev/null, where this process may make one.
    const bool device = mknod("device", S_IFCHR | 0600, makedev(1, 3)) == 0;
    for (const char* target : {"fifo", "folder", "file", "socket", "device"})
        ASSERT_EQ(symlink(target, (std::string("to-") + target).c_str()), 0);

    const struct {
        const char* name;
        const char* watched;
        bool regular;
    } cases[] = {
        {"fifo", "fifo", false},         {"to-fifo", "fifo", false},     {"folder", "folder", false},
        {"to-folder", "folder", false},  {"socket", "socket", false},    {"to-socket", "socket", false},
        {"device", "device", false},     {"to-device", "device", false}, {"file", "file", true},
        {"to-file", "file", true},
    };
    const struct {
        const char* what;
        std::function<bool(const std::string& path, bool regular)> opens;
    } openers[] = {
        {"StorOpenInputFd",
         [](const std::string& path, bool regular) {
             errno = 0;
             const int fd = StorOpenInputFd(path.c_str());
             const bool answered = regular ? fd > STDERR_FILENO : fd == -1 && errno == ENXIO;
             if (fd >= 0)
                 close(fd);
             return answered;
         }},
        {"StorOpenInputFile",
         [](const std::string& path, bool regular) {
             FILE* file = StorOpenInputFile(path.c_str());
             const bool answered = (file != nullptr) == regular;
             if (file)
                 fclose(file);
             return answered;
         }},
        // A file that is not a library fails to load either way: only the
        // watch and the time tell a refusal from a load that failed.
        {"DynamicLinkLibKrna",
         [](const std::string& path, bool) { return !DynamicLinkLibKrna(path.c_str()).isOpen(); }},
    };
    for (const auto& opener : openers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(opener.what) + " of " + c.name);
            if (!device && std::string(c.watched) == "device")
                continue;
            testsupport::OpenWatch watch(c.watched);
            ASSERT_TRUE(watch.watching());
            const std::string path = std::string("./") + c.name;
            const testsupport::BoundedRun run =
                testsupport::runBounded([&] { return opener.opens(path, c.regular); }, 1, std::chrono::seconds(30));
            EXPECT_EQ(run.status, 0) << (run.status == -1 ? "the call waited until it was stopped" : run.errors);
            EXPECT_EQ(watch.opened(), c.regular);
        }
    }
    close(listening);
}

namespace {

// The change of the name "input" that a test makes at one step of its
// opening (StorSetInputHookForTest): it then names the replacement.
StorInputStep changeAt = STOR_INPUT_LOOKED;
const char* replacement = nullptr;

void changeTheName(StorInputStep step, const char*)
{
    if (step == changeAt && replacement) {
        rename(replacement, "input");
        replacement = nullptr;
    }
}

} // namespace

// A firmware image is opened as the file checked, never by its name again:
// a name changed after it was looked at, or after its file was held by a
// descriptor, to another file or to a FIFO opens the file held, or is
// refused; the FIFO is never opened. Without the descriptors' names (no
// /proc, as in a chroot; through the seam) the file held can be opened by
// its name alone, and is refused. Each opening runs in a child bounded in
// time, so that one that waits on the FIFO fails instead of hanging.
TEST(StorOpenInputFd, ANameChangedAfterItsCheckOpensOnlyTheFileChecked)
{
    const std::string refusedNotRegular = std::string("refused: ") + strerror(ENXIO);
    const std::string refusedWithoutProc = std::string("refused: ") + strerror(EOPNOTSUPP);
    const struct {
        const char* what;
        StorInputStep step;
        const char* replacement; // "other" or "fifo"
        bool withoutProc;
        std::string opened; // what was read, or why it was refused
    } cases[] = {
        {"a file held, then another file at its name", STOR_INPUT_HELD, "other", false, "checked"},
        {"a file held, then a FIFO at its name", STOR_INPUT_HELD, "fifo", false, "checked"},
        {"a file looked at, then a FIFO at its name", STOR_INPUT_LOOKED, "fifo", false, refusedNotRegular},
        {"a file held without /proc, then a FIFO at its name", STOR_INPUT_HELD, "fifo", true, refusedWithoutProc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"input", "other", "fifo"})
            unlink(name);
        ASSERT_TRUE(testsupport::writeFile("input", "checked"));
        ASSERT_TRUE(testsupport::writeFile("other", "other"));
        ASSERT_EQ(0, mkfifo("fifo", 0600));
        testsupport::OpenWatch fifo("fifo");
        ASSERT_TRUE(fifo.watching());
        changeAt = c.step;
        replacement = c.replacement;
        StorSetInputHookForTest(changeTheName);
        StorSetDescriptorFolderForTest(c.withoutProc ? "./no-proc" : nullptr);
        const testsupport::BoundedRun run = testsupport::runBounded(
            [&] {
                std::string opened;
                if (FILE* file = StorOpenInputFile("./input")) {
                    char text[16] = "";
                    opened = fgets(text, sizeof text, file) ? text : "";
                    fclose(file);
                } else {
                    opened = std::string("refused: ") + strerror(errno);
                }
                if (opened != c.opened)
                    fprintf(stderr, "opened: %s\n", opened.c_str());
                return opened == c.opened;
            },
            1, std::chrono::seconds(30));
        StorSetInputHookForTest(nullptr);
        StorSetDescriptorFolderForTest(nullptr);
        EXPECT_EQ(run.status, 0) << (run.status == -1 ? "the opening waited until it was stopped" : run.errors);
        EXPECT_FALSE(fifo.opened());
    }
}

// What an open of the libraries' files does with each of the open(2) flags
// it takes, on a file that is there and on one that is not: the descriptor
// it gives blocks, as a regular file's does, and appends only when asked.
TEST(StorOpenFd, TakesTheFlagsAsOpenDoesAndGivesABlockingDescriptor)
{
    testsupport::TempCwd cwd;
    struct Case {
        const char* name;
        bool there;
        int flags;
        int error; // 0: opened
        const char* after; // the text in the file afterwards; null: no file
        mode_t modeBefore;
    };
    const Case cases[] = {
        {"made", false, O_WRONLY | O_CREAT | O_APPEND, 0, "", 0},
        {"appended to", true, O_WRONLY | O_CREAT | O_APPEND, 0, "old", 0640},
        {"opened for reading", true, O_RDONLY, 0, "old", 0640},
        {"made for reading", false, O_RDONLY | O_CREAT, 0, "", 0},
        {"emptied", true, O_RDWR | O_CREAT | O_TRUNC, 0, "", 0640},
        {"not made without O_CREAT", false, O_WRONLY, ENOENT, nullptr, 0},
        {"not taken when there with O_EXCL", true, O_WRONLY | O_CREAT | O_EXCL, EEXIST, "old", 0},
        {"made with O_EXCL", false, O_WRONLY | O_CREAT | O_EXCL, 0, "", 0},
        {"opened as there with O_EXCL alone", true, O_WRONLY | O_EXCL, 0, "old", 0640},
    };
    StorFolder folder;
    ASSERT_TRUE(folder.Open("."));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink("f");
        if (c.there) {
            ASSERT_TRUE(testsupport::writeFile("f", "old"));
            ASSERT_EQ(0, chmod("f", 0640));
        }
        mode_t before = 077;
        const int fd = StorOpenFdAt(folder, "f", "f", c.flags, STOR_FILE_MODE, nullptr, STOR_OPEN_KEEP_MODE, &before);
        if (c.error) {
            EXPECT_EQ(-1, fd);
            EXPECT_EQ(c.error, errno);
        } else {
            ASSERT_GE(fd, 0);
            const int status = fcntl(fd, F_GETFL);
            EXPECT_EQ(0, status & O_NONBLOCK);
            EXPECT_EQ(c.flags & O_ACCMODE, status & O_ACCMODE);
            EXPECT_EQ(c.flags & O_APPEND, status & O_APPEND);
            EXPECT_EQ(c.modeBefore, before);
            struct stat st;
            ASSERT_EQ(0, fstat(fd, &st));
            EXPECT_EQ(c.there ? 0640u : STOR_FILE_MODE, st.st_mode & 07777);
            close(fd);
        }
        if (c.after)
            EXPECT_EQ(c.after, testsupport::readFile("f"));
        else
            EXPECT_FALSE(testsupport::fileExists("f"));
    }
}

// A file removed, and another made in its place, while it is opened: the
// open takes whichever file it finds, or makes one, and is never refused;
// the mode it reports from before tells exactly whether it made the file.
// Many rounds, so that the replacement falls now and then between the
// opener's system calls.
TEST(StorOpenFd, AFileReplacedWhileItIsOpenedIsTakenOrMadeAndToldApart)
{
    testsupport::TempCwd cwd;
    StorFolder folder;
    ASSERT_TRUE(folder.Open("."));
    const int rounds = 2000;
    // The round both sides are at: the opener starts one, the replacer
    // answers it when its replacement is done.
    std::atomic<int> started{0}, replaced{0};
    std::atomic<int> replacement{-1};
    std::thread replacer([&] {
        for (int round = 1; round <= rounds; ++round) {
            while (started.load() < round)
                std::this_thread::yield();
            unlink("f");
            replacement = open("f", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            replaced = round;
        }
    });
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE(round);
        unlink("f");
        // Held open through the round, so that no new file takes its inode.
        const int old = open("f", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        fchmod(old, 0640);
        started = round;
        mode_t before = 077;
        const int fd = StorOpenFdAt(folder, "f", "f", O_WRONLY | O_APPEND | O_CREAT, STOR_FILE_MODE, nullptr,
                                    STOR_OPEN_KEEP_MODE, &before);
        while (replaced.load() < round)
            std::this_thread::yield();
        struct stat got = {}, oldSt = {}, replacementSt = {};
        EXPECT_GE(fd, 0);
        EXPECT_EQ(0, fstat(old, &oldSt));
        if (fd >= 0 && fstat(fd, &got) == 0) {
            if (replacement >= 0) {
                EXPECT_EQ(0, fstat(replacement, &replacementSt));
            }
            if (got.st_ino == oldSt.st_ino)
                EXPECT_EQ(0640u, before);
            else if (replacement >= 0 && got.st_ino == replacementSt.st_ino)
                EXPECT_EQ(0600u, before);
            else
                EXPECT_EQ(0u, before);
        }
        for (int held : {fd, old, replacement.load()})
            if (held >= 0)
                close(held);
    }
    replacer.join();
}

// A folder in the middle of the way to a file is checked as the file's own
// folder is: another user's folder there, or one that others may write
// without the sticky bit, lets them swap the folders below it (and with
// them the file) for their own, however well the folders below are kept.
TEST(StorOpenFd, AFolderInTheMiddleOfTheWayIsCheckedAsTheLastOne)
{
    const struct {
        const char* name;
        bool needsRoot;
        std::function<bool(const char* folder)> plant;
        StorFileRefusal why;
        const char* said;
    } cases[] = {
        {"a folder of another user's", true,
         [](const char* folder) {
             return mkdir(folder, 0755) == 0 && chown(folder, testsupport::NOBODY_UID, testsupport::NOBODY_GID) == 0;
         },
         STOR_FOLDER_OTHER_OWNER, "belongs to another user"},
        {"a folder others may write, not sticky", false,
         [](const char* folder) { return mkdir(folder, 0755) == 0 && chmod(folder, 0777) == 0; },
         STOR_FOLDER_OTHERS_WRITE, "may be written by other users"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !testsupport::runningAsRoot())
            continue;
        // <top>/middle/inner/file: the top and the inner folder are the
        // test's own, 0755; the middle one is planted.
        const std::string top = "case" + std::to_string(++round);
        ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
        const std::string middle = top + "/middle";
        ASSERT_TRUE(c.plant(middle.c_str()));
        ASSERT_EQ(mkdir((middle + "/inner").c_str(), 0755), 0);
        const std::string file = middle + "/inner/file";
        ::testing::internal::CaptureStderr();
        StorFileRefusal why = STOR_FILE_ACCEPTED;
        EXPECT_EQ(StorOpenFd(file.c_str(), O_WRONLY | O_CREAT, STOR_FILE_MODE, &why), -1);
        EXPECT_EQ(why, c.why);
        StorNewFile whole(file.c_str());
        EXPECT_FALSE(whole.Commit());
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(testsupport::fileExists(file));
        EXPECT_EQ(said, testsupport::inCurrentDirectory(file) + ": not used: the folder " +
                            testsupport::inCurrentDirectory(middle) + " " + c.said + "\n");
    }
}

// The folder a file lies in may be written by no one but its owner, sticky
// or not: a file is neither made, written, replaced nor believed there. A
// sticky folder on the way to it (as /tmp) is no harm: no one else can
// rename root's folder out of it, and the file is opened.
TEST(StorOpenFd, AFileIsNeitherWrittenNorBelievedInAFolderOthersMayWrite)
{
    const struct {
        const char* name;
        mode_t folderMode;
        mode_t aboveMode;
        bool used;
    } cases[] = {
        {"its folder sticky, as /tmp", 01777, 0755, false},
        {"its folder writable by all", 0777, 0755, false},
        {"its folder writable by its group", 0775, 0755, false},
        {"a sticky folder on the way", 0755, 01777, true},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string above = "case" + std::to_string(++round);
        const std::string folder = above + "/folder";
        const std::string file = folder + "/file";
        ASSERT_EQ(mkdir(above.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ASSERT_TRUE(testsupport::writeFile(folder + "/believed", "root's\n"));
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        ASSERT_EQ(chmod(above.c_str(), c.aboveMode), 0);
        ::testing::internal::CaptureStderr();
        StorFileRefusal why = STOR_FILE_ACCEPTED;
        const int fd = StorOpenFd(file.c_str(), O_WRONLY | O_CREAT, STOR_FILE_MODE, &why);
        StorNewFile whole((folder + "/whole").c_str());
        const bool committed = whole.Commit();
        const int believed = StorOpenTrustedFd((folder + "/believed").c_str());
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(fd >= 0, c.used);
        EXPECT_EQ(committed, c.used);
        EXPECT_EQ(believed >= 0, c.used);
        EXPECT_EQ(testsupport::fileExists(file), c.used);
        EXPECT_EQ(why, c.used ? STOR_FILE_ACCEPTED : STOR_FOLDER_OTHERS_WRITE);
        const std::string refused = testsupport::refusedForTheFolder("", testsupport::inCurrentDirectory(folder));
        EXPECT_EQ(testsupport::linesNaming(said, refused), c.used ? 0 : 3) << said;
        for (const int opened : {fd, believed})
            if (opened >= 0)
                close(opened);
    }
}

// A link of root's on the way, in a folder that others may write (sticky,
// as /tmp), is followed only while it has one name: a second name there is
// one that another user may have given root's link, where the kernel lets
// them link what is not theirs (fs.protected_hardlinks=0), to lead root's
// way where it points. In a folder of root's alone no one else made it.
TEST(StorOpenFd, ALinkWithASecondNameInAFolderOthersMayWriteIsNotFollowed)
{
    ASSERT_EQ(mkdir("target", 0755), 0);
    const struct {
        const char* name;
        mode_t folderMode;
        bool secondName;
        bool followed;
    } cases[] = {
        {"one name, in a sticky folder", 01777, false, true},
        {"a second name, in a sticky folder", 01777, true, false},
        {"a second name, in a folder of root's alone", 0755, true, true},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = "case" + std::to_string(++round);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(symlink("../target", (folder + "/link").c_str()), 0);
        // The link itself linked (no AT_SYMLINK_FOLLOW): its second name.
        if (c.secondName) {
            ASSERT_EQ(linkat(AT_FDCWD, (folder + "/link").c_str(), AT_FDCWD, (folder + "/other").c_str(), 0), 0);
        }
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        const std::string file = "file" + std::to_string(round);
        const std::string path = folder + (c.secondName ? "/other/" : "/link/") + file;
        ::testing::internal::CaptureStderr();
        StorFileRefusal why = STOR_FILE_ACCEPTED;
        const int fd = StorOpenFd(path.c_str(), O_WRONLY | O_CREAT, STOR_FILE_MODE, &why);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(fd >= 0, c.followed);
        EXPECT_EQ(testsupport::fileExists("target/" + file), c.followed);
        EXPECT_EQ(why, c.followed ? STOR_FILE_ACCEPTED : STOR_FOLDER_LINK);
        EXPECT_EQ(said, c.followed ? ""
                                   : testsupport::inCurrentDirectory(path) + ": not used: the way to it passes " +
                                         testsupport::inCurrentDirectory(folder + "/other") +
                                         ", a link of another user\n");
        if (fd >= 0)
            close(fd);
    }
}

namespace {

// A socket that stands for the system log (StorSetSystemLogForTest) while
// the object lives.
struct SystemLogStandIn {
    SystemLogStandIn() : path(testsupport::inCurrentDirectory("log.socket"))
    {
        fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        snprintf(at.sun_path, sizeof at.sun_path, "%s", path.c_str());
        bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
        StorSetSystemLogForTest(path.c_str());
    }
    ~SystemLogStandIn()
    {
        StorSetSystemLogForTest(nullptr);
        if (fd >= 0)
            close(fd);
        unlink(path.c_str());
    }
    // The datagrams received so far, one per line.
    std::string received()
    {
        std::string all;
        char message[8192];
        for (ssize_t n; (n = recv(fd, message, sizeof message, MSG_DONTWAIT)) > 0;)
            all += std::string(message, static_cast<size_t>(n)) + "\n";
        return all;
    }

    std::string path;
    int fd = -1;
    bool bound = false;
};

} // namespace

// What the libraries say once goes to standard error, or, where that goes
// nowhere (closed, or /dev/null, as in OpenPegasus's provider agents), to
// the system log, as a warning of the daemons, where an administrator
// finds it.
TEST(StorSayOnce, GoesToTheSystemLogWhereStandardErrorGoesNowhere)
{
    // What an earlier run of this test in the process said is said anew.
    StorForgetSaidForTest();
    SystemLogStandIn systemLog;
    ASSERT_TRUE(systemLog.bound);
    const int kept = dup(STDERR_FILENO);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(devNull, 0);
    const struct {
        const char* what;
        std::function<void()> redirect;
        bool toSystemLog;
    } errors[] = {
        {"standard error on /dev/null", [&] { dup2(devNull, STDERR_FILENO); }, true},
        {"standard error closed", [] { close(STDERR_FILENO); }, true},
        {"standard error a file",
         [] {
             const int file = open("said", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
             dup2(file, STDERR_FILENO);
             close(file);
         },
         false},
    };
    int round = 0;
    for (const auto& c : errors) {
        SCOPED_TRACE(c.what);
        const std::string text = "said in round " + std::to_string(++round);
        c.redirect();
        EXPECT_TRUE(StorSayOnce("/var/log/tarnell/x.log", text.c_str()));
        EXPECT_FALSE(StorSayOnce("/var/log/tarnell/x.log", text.c_str()));
        dup2(kept, STDERR_FILENO);
        const std::string logged = systemLog.received();
        const std::string line = "[" + std::to_string(getpid()) + "]: /var/log/tarnell/x.log: " + text + "\n";
        if (c.toSystemLog) {
            EXPECT_EQ(logged.compare(0, 4, "<28>"), 0) << logged;
            EXPECT_EQ(testsupport::linesNaming(logged, line.substr(0, line.size() - 1)), 1) << logged;
            EXPECT_EQ(logged.size() - logged.find(line), line.size()) << logged;
        } else {
            EXPECT_EQ(logged, "");
            EXPECT_EQ(testsupport::readFile("said"), "/var/log/tarnell/x.log: " + text + "\n");
        }
    }
    close(devNull);
    close(kept);
}

// What is said names other users' folders, whose names may hold any byte
// but '/' and NUL: one named to clear root's screen, set its title, forge a
// line of its own or reorder what a terminal shows prints none of that on
// standard error nor in the system log. C0 and C1 controls, DEL, bytes that
// are not UTF-8 and the bidirectional controls are said as "\xHH", a
// backslash as "\\"; a name in another language stays readable.
TEST(StorSayOnce, SaysTheControlBytesOfANameEscaped)
{
    SystemLogStandIn systemLog;
    ASSERT_TRUE(systemLog.bound);
    const struct {
        const char* what;
        std::string name, escaped;
    } names[] = {
        {"C0 controls, DEL and a backslash", "\x1b[2J\x1b]0;title\x07\x1b[1A\nroot: forged\tline\x7f\\",
         "\\x1b[2J\\x1b]0;title\\x07\\x1b[1A\\x0aroot: forged\\x09line\\x7f\\\\"},
        {"C1 CSI as UTF-8 (U+009B)", "\xc2\x9b" "2J\xc2\x9bH", "\\xc2\\x9b2J\\xc2\\x9bH"},
        {"a lone 0x9b", "\x9b" "2J", "\\x9b2J"},
        {"right-to-left override (U+202E)", "gol.\xe2\x80\xae" "txt", "gol.\\xe2\\x80\\xaetxt"},
        {"isolates (U+2066, U+2069)", "\xe2\x81\xa6" "a\xe2\x81\xa9", "\\xe2\\x81\\xa6a\\xe2\\x81\\xa9"},
        {"bytes that are not UTF-8", "\xff\xfe" "a\xc0\xaf\xed\xa0\x80\xe6\x97", "\\xff\\xfea\\xc0\\xaf\\xed\\xa0\\x80\\xe6\\x97"},
        {"names in other languages", "r\xc3\xa9sum\xc3\xa9-\xe6\x97\xa5\xe6\x9c\xac-\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d-\xf0\x9f\x93\x81",
         "r\xc3\xa9sum\xc3\xa9-\xe6\x97\xa5\xe6\x9c\xac-\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d-\xf0\x9f\x93\x81"},
    };
    const auto saidOf = [](const std::string& escaped, const std::string& file) {
        const std::string folder = testsupport::inCurrentDirectory(escaped);
        return folder + "/" + file + ": not used: the folder " + folder + " may be written by other users";
    };
    // Control bytes as a terminal takes them: C0, DEL, and C1 as UTF-8 or
    // as a lone byte.
    const auto controls = [](const std::string& text) {
        int count = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const unsigned char byte = static_cast<unsigned char>(text[i]);
            const unsigned char before = i > 0 ? static_cast<unsigned char>(text[i - 1]) : 0;
            count += byte < 0x20 || byte == 0x7f || (byte >= 0x80 && byte <= 0x9f && (before == 0xc2 || before < 0x80));
        }
        return count;
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.what);
        ASSERT_EQ(mkdir(n.name.c_str(), 0755), 0);
        ASSERT_EQ(chmod(n.name.c_str(), 0777), 0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(StorOpenFd((n.name + "/a").c_str(), O_WRONLY | O_CREAT), -1);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, saidOf(n.escaped, "a") + "\n");
        EXPECT_EQ(controls(said), 1) << said;
        // Standard error on /dev/null: the system log.
        const int kept = dup(STDERR_FILENO);
        const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(devNull, 0);
        dup2(devNull, STDERR_FILENO);
        EXPECT_EQ(StorOpenFd((n.name + "/b").c_str(), O_WRONLY | O_CREAT), -1);
        dup2(kept, STDERR_FILENO);
        close(devNull);
        close(kept);
        const std::string logged = systemLog.received();
        EXPECT_EQ(logged.size() - logged.find("]: " + saidOf(n.escaped, "b") + "\n"), saidOf(n.escaped, "b").size() + 4)
            << logged;
        EXPECT_EQ(controls(logged), 1) << logged;
    }
}
