#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "RaidLib/Util/StorFileOpening.h"
#include "RaidLib/Util/StorNewFile.h"
#include "storagedll/dll.h"
#include "support/Planting.h"
#include "support/TestUtil.h"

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
