// The configuration builder: its tree's life cycle, the empty snapshots, and
// what becomes of damaged snapshot files and of writes that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <sched.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "RaidLib/TarnellLib.h"
#include "RaidModel/Implementation/Tarnell/TarnellSimTree.h"
#include "RaidModel/Implementation/Tarnell/TarnellSystem.h"
#include "SnapshotTestUtil.h"
#include "monitor/NRMConfigBuilder.h"
#include "monitor/NRMProgress.h"
#include "monitor/NRMSystem.h"
#include "support/TestUtil.h"

using namespace snapshottest;
using testsupport::readFile;

namespace {

const char* const FILE_NAME = "WATCHTARNELLConfig.xml";

// The names in the directory that begin with prefix.
std::vector<std::string> filesNamed(const std::string& prefix, const std::string& directory = ".")
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(name);
    }
    return names;
}

TEST(NRMConfigBuilder, EmptySnapshots)
{
    NRMConfigBuilder builder(FILE_NAME);
    EXPECT_EQ(builder.nrmSystem, nullptr);

    // Nothing to copy: the root holds an empty task list, its only child.
    builder.build(nullptr, nullptr);
    ASSERT_NE(builder.nrmSystem, nullptr);
    ASSERT_EQ(builder.nrmSystem->getNumChildren(), 1u);
    EXPECT_TRUE(builder.nrmSystem->getChild(0)->isInstanceOf("ProgressCollection"));
    EXPECT_EQ(builder.nrmSystem->getChild(0)->getNumChildren(), 0u);
    builder.writeXML();
    EXPECT_EQ(builder.nrmSystem, nullptr);
    EXPECT_EQ(readFile(FILE_NAME), "<System>\n    <ProgressCollection/>\n</System>\n");

    // Without a tree an empty "System" is written.
    builder.writeXML();
    EXPECT_EQ(readFile(FILE_NAME), "<System/>\n");

    // Each of these reads as a root without children; so does a missing file.
    for (const char* text : {"", "<System/>", "<System></System>", "<System>\n</System>\n", "text\n<System/>"}) {
        SCOPED_TRACE(text);
        ASSERT_NE(readSnapshot(builder, text), nullptr);
        EXPECT_EQ(builder.nrmSystem->getNumChildren(), 0u);
    }
    std::filesystem::remove(FILE_NAME);
    builder.readXML();
    ASSERT_NE(builder.nrmSystem, nullptr);
    EXPECT_EQ(builder.nrmSystem->getNumChildren(), 0u);

    // No file name: nothing is written or read.
    NRMConfigBuilder nameless("");
    nameless.build(nullptr, nullptr);
    nameless.writeXML();
    nameless.readXML();
    ASSERT_NE(nameless.nrmSystem, nullptr);
    EXPECT_EQ(nameless.nrmSystem->getNumChildren(), 0u);
    EXPECT_EQ(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator());
}

TEST(NRMConfigBuilder, ResetTakesAnotherFile)
{
    NRMConfigBuilder builder("first.xml");
    builder.resetConfigFile("second.xml");
    builder.writeXML();
    EXPECT_FALSE(testsupport::fileExists("first.xml"));
    EXPECT_EQ(readFile("second.xml"), "<System/>\n");
}

class NRMConfigBuilderFiles : public tarnelltest::SimTest {
protected:
    // The snapshot of the default scenario's two controllers with the given
    // number of tasks, as written.
    std::string writeLiveSnapshot(NRMConfigBuilder& builder, int taskCount = 1)
    {
        NRMProgressCollection tasks;
        for (int i = 0; i < taskCount; ++i)
            tasks.addChild(new NRMProgress());
        builder.build(lib.getNewSystem(), &tasks);
        builder.writeXML();
        return readFile(builder.configFileName);
    }

    TarnellLib lib;
};

// A damaged snapshot is no snapshot: whatever it held, the root has no
// children, nothing leaks, and the builder reads a good file afterwards.
TEST_F(NRMConfigBuilderFiles, DamagedFilesReadAsNoSnapshot)
{
    NRMConfigBuilder builder(FILE_NAME);
    const std::string good = writeLiveSnapshot(builder);
    ASSERT_GT(good.size(), 1000u);
    const uint32_t objectsBefore = globalRaidObjectCounter;

    std::vector<std::string> damaged;
    // Cut anywhere before the end of "System": every 37th byte, and each of
    // the last ones.
    const size_t end = good.rfind("</System>") + 8;
    for (size_t cut = 0; cut < end; cut += cut + 40 < end ? 97 : 1)
        damaged.push_back(good.substr(0, cut));
    // Garbage, and documents the parser refuses.
    std::mt19937 random(24);
    for (size_t length : {1, 100, 5000}) {
        std::string bytes(length, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        damaged.push_back(bytes);
    }
    damaged.push_back("<System><Controller controllerID=1/></System>");
    damaged.push_back("<System><Controller/x></System>");
    const size_t line = good.find('\n', good.size() / 2) + 1;
    damaged.push_back(good.substr(0, line) + "<Channel channelID=\"0\" /!>" + good.substr(line));

    for (const std::string& text : damaged) {
        SCOPED_TRACE(text.size());
        ASSERT_NE(readSnapshot(builder, text), nullptr);
        ASSERT_EQ(builder.nrmSystem->getNumChildren(), 0u);
    }
    builder.readXML();
    ASSERT_EQ(builder.nrmSystem->getNumChildren(), 0u) << "the last text is not read a second time";

    // A directory in the file's place.
    std::filesystem::remove(FILE_NAME);
    std::filesystem::create_directory(FILE_NAME);
    builder.readXML();
    ASSERT_NE(builder.nrmSystem, nullptr);
    EXPECT_EQ(builder.nrmSystem->getNumChildren(), 0u);
    std::filesystem::remove(FILE_NAME);

    EXPECT_EQ(readSnapshot(builder, good)->getNumAdapters(), 2u);
    // A good file read, then lost: its text is not parsed again.
    std::filesystem::remove(FILE_NAME);
    builder.readXML();
    EXPECT_EQ(builder.nrmSystem->getNumChildren(), 0u);

    builder.writeXML();
    EXPECT_EQ(globalRaidObjectCounter, objectsBefore);
}

// Runs f with files limited to limit bytes; a write beyond gives an error
// instead of the signal.
template <class F>
void withFileSizeLimit(rlim_t limit, F f)
{
    rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = limit;
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    f();
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, handler);
}

// A write that fails leaves the previous snapshot whole and no other file;
// the tree is gone all the same.
TEST_F(NRMConfigBuilderFiles, FailedWriteKeepsThePreviousSnapshot)
{
    NRMConfigBuilder builder(FILE_NAME);
    const std::string previous = writeLiveSnapshot(builder);

    for (rlim_t limit : {0, 100, 4096}) {
        SCOPED_TRACE(limit);
        withFileSizeLimit(limit, [this, &builder] { writeLiveSnapshot(builder, 2); });
        EXPECT_EQ(builder.nrmSystem, nullptr);
        EXPECT_EQ(readFile(FILE_NAME), previous);
        EXPECT_EQ(filesNamed(FILE_NAME), std::vector<std::string>{FILE_NAME});
    }
    // Within the limit the new snapshot replaces the old one.
    std::string replaced;
    withFileSizeLimit(previous.size() + 4096, [&] { replaced = writeLiveSnapshot(builder, 2); });
    EXPECT_GT(replaced.size(), previous.size());
    EXPECT_EQ(replaced.substr(0, 1000), previous.substr(0, 1000));

    // The snapshot's name taken by a directory: the rename is refused.
    NRMConfigBuilder blocked("blocked");
    std::filesystem::create_directory("blocked");
    blocked.build(nullptr, nullptr);
    blocked.writeXML();
    EXPECT_EQ(blocked.nrmSystem, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory("blocked"));
    EXPECT_EQ(filesNamed("blocked"), std::vector<std::string>{"blocked"});
}

// The same text as last written leaves the file alone; another text, or a
// file that was removed, replaced or changed since, is written again whole.
TEST_F(NRMConfigBuilderFiles, UnchangedSnapshotLeavesItsFileAlone)
{
    const auto inode = [] {
        struct stat st {};
        return stat(FILE_NAME, &st) == 0 ? st.st_ino : ino_t(0);
    };
    NRMConfigBuilder builder(FILE_NAME);
    const std::string one = writeLiveSnapshot(builder);
    const ino_t written = inode();
    EXPECT_TRUE(writeLiveSnapshot(builder) == one);
    EXPECT_EQ(inode(), written) << "the same text is not written again";

    const std::string two = writeLiveSnapshot(builder, 2);
    EXPECT_FALSE(two == one);
    EXPECT_NE(inode(), written);

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"removed", [] { std::filesystem::remove(FILE_NAME); }},
        {"written over in place", [&] { writeText(FILE_NAME, std::string(two.size(), 'x')); }},
        {"replaced by a copy", [&] {
             writeText("copy.xml", two);
             std::filesystem::rename("copy.xml", FILE_NAME);
         }},
        {"its mode changed", [] { chmod(FILE_NAME, 0600); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        const ino_t before = inode();
        EXPECT_TRUE(writeLiveSnapshot(builder, 2) == two);
        EXPECT_NE(inode(), before);
        const ino_t rewritten = inode();
        EXPECT_TRUE(writeLiveSnapshot(builder, 2) == two);
        EXPECT_EQ(inode(), rewritten);
    }

    // Another file name forgets the text written to the first.
    builder.resetConfigFile("second.xml");
    writeLiveSnapshot(builder, 2);
    builder.resetConfigFile(FILE_NAME);
    const ino_t before = inode();
    EXPECT_TRUE(writeLiveSnapshot(builder, 2) == two);
    EXPECT_NE(inode(), before);
}

// Runs the action at the given step of every snapshot write while it lives.
class WriteStepAction {
public:
    WriteStepAction(nrmsnapshot::WriteStep step, std::function<void(const std::string&)> action)
    {
        current() = Entry{step, std::move(action)};
        previous = nrmsnapshot::setWriteHookForTest(&WriteStepAction::hook);
    }
    ~WriteStepAction()
    {
        nrmsnapshot::setWriteHookForTest(previous);
        current() = Entry{};
    }
    WriteStepAction(const WriteStepAction&) = delete;
    WriteStepAction& operator=(const WriteStepAction&) = delete;

private:
    struct Entry {
        nrmsnapshot::WriteStep step = nrmsnapshot::WRITE_CREATED;
        std::function<void(const std::string&)> action;
    };
    static Entry& current()
    {
        static Entry entry;
        return entry;
    }
    static void hook(nrmsnapshot::WriteStep step, const std::string& temporary)
    {
        if (step == current().step && current().action)
            current().action(temporary);
    }
    nrmsnapshot::WriteHook previous;
};

// Another writer's snapshot renamed over the file right after this
// builder's rename is not taken for the file this builder wrote: the next
// write of the same text replaces it.
TEST_F(NRMConfigBuilderFiles, UnchangedCheckKeepsTheIdentityOfTheFileItWrote)
{
    NRMConfigBuilder builder(FILE_NAME);
    writeLiveSnapshot(builder);
    const std::string others = "<System/>\n";
    {
        WriteStepAction otherWriter(nrmsnapshot::WRITE_RENAMED, [&](const std::string&) {
            writeText("other.xml", others);
            std::filesystem::rename("other.xml", FILE_NAME);
        });
        EXPECT_EQ(writeLiveSnapshot(builder, 2), others);
    }
    const std::string own = writeLiveSnapshot(builder, 2);
    EXPECT_NE(own, others);
    EXPECT_NE(own.find("<ProgressCollection>"), std::string::npos);
}

// The lock a writer holds on its temporary file while writing it, as an open
// file of its own; -1 when it cannot be had.
int holdLock(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The number of a process that does not exist here, as the process of a
// writer in another pid namespace reads from this one.
pid_t goneProcess()
{
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    if (gone > 0)
        waitpid(gone, nullptr, 0);
    return gone;
}

// A writer killed while it wrote leaves its temporary file beside the
// snapshot: the reading at the next start removes the temporary files that
// no writer holds, whatever process their names carry, and keeps those of
// the writers that hold them, also when the process their names carry does
// not exist here (a writer in another pid namespace).
TEST_F(NRMConfigBuilderFiles, ReadingRemovesOnlyTheTemporaryFilesNoWriterHolds)
{
    std::filesystem::create_directory("lib");
    NRMConfigBuilder builder(std::string("lib/") + FILE_NAME);
    writeLiveSnapshot(builder);
    const pid_t gone = goneProcess();
    ASSERT_GT(gone, 0);

    const std::string temporary = std::string(FILE_NAME) + ".tmp";
    const std::string ofGone = temporary + std::to_string(gone);
    const std::vector<std::string> abandoned = {ofGone + "-0", ofGone + "-17",
                                                temporary + std::to_string(getpid()) + "-3",
                                                temporary + std::to_string(getppid()) + "-0"};
    const std::vector<std::string> held = {ofGone + "-1", temporary + std::to_string(getpid()) + "-4",
                                           temporary + std::to_string(getppid()) + "-1"};
    const std::vector<std::string> otherNames = {
        temporary + "0-0", ofGone, ofGone + "-", ofGone + "-1x", temporary + "x" + std::to_string(gone) + "-0",
        "Other.xml.tmp" + std::to_string(gone) + "-0"};
    for (const std::vector<std::string>* names : {&abandoned, &held, &otherNames})
        for (const std::string& name : *names)
            writeText("lib/" + name, "<System><Contr");
    std::vector<int> locks;
    for (const std::string& name : held) {
        locks.push_back(holdLock("lib/" + name));
        ASSERT_GE(locks.back(), 0) << name;
    }

    builder.readXML();
    ASSERT_NE(builder.nrmSystem, nullptr);
    EXPECT_EQ(builder.nrmSystem->getNumAdapters(), 2u);
    std::vector<std::string> expected = held;
    expected.insert(expected.end(), otherNames.begin(), otherNames.end());
    expected.push_back(FILE_NAME);
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> left = filesNamed("", "lib");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, expected);

    // Once their writers have gone, they go too.
    for (int fd : locks)
        close(fd);
    builder.readXML();
    expected = otherNames;
    expected.push_back(FILE_NAME);
    std::sort(expected.begin(), expected.end());
    left = filesNamed("", "lib");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, expected);
}

// A reader that removes a writer's file between its creation and its lock
// (the file was no one's yet) costs the writer nothing: it writes another.
TEST_F(NRMConfigBuilderFiles, WriterWhoseNewFileIsRemovedBeforeItsLockWritesAnother)
{
    NRMConfigBuilder builder(FILE_NAME);
    const std::string before = writeLiveSnapshot(builder);
    NRMConfigBuilder reader(FILE_NAME);
    int removals = 0;
    {
        // The first file only: a reader at every creation would leave the
        // writer none (it gives up after a few).
        WriteStepAction readerBetween(nrmsnapshot::WRITE_CREATED, [&](const std::string& path) {
            if (removals > 0)
                return;
            const bool present = testsupport::fileExists(path);
            reader.readXML();
            removals += present && !testsupport::fileExists(path);
        });
        const std::string written = writeLiveSnapshot(builder, 2);
        EXPECT_FALSE(written == before);
        EXPECT_NE(written.find("<ProgressCollection>"), std::string::npos);
    }
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(filesNamed(FILE_NAME), std::vector<std::string>{FILE_NAME});
}

// A writer in another pid namespace, whose process number does not exist
// here, holds its temporary file while it writes: a reader here leaves it,
// and the writer's snapshot replaces the file. Skipped where no pid
// namespace can be made (it takes root).
TEST_F(NRMConfigBuilderFiles, WriterInAnotherPidNamespaceKeepsItsFile)
{
    const std::string path = std::string("lib/") + FILE_NAME;
    std::filesystem::create_directory("lib");
    NRMConfigBuilder builder(path);
    writeLiveSnapshot(builder);
    // The process numbers free here: the writer takes the first of them
    // that the new namespace gives out.
    const pid_t LIMIT = 4000;
    std::vector<bool> freeHere(LIMIT, false);
    for (pid_t p = 2; p < LIMIT; ++p)
        freeHere[p] = kill(p, 0) != 0 && errno == ESRCH;

    int toTest[2];
    int toWriter[2];
    ASSERT_EQ(pipe(toTest), 0);
    ASSERT_EQ(pipe(toWriter), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The namespace's first process (number 1 there) makes processes
        // until one has a number free here: the writer. The others end at
        // once.
        if (unshare(CLONE_NEWPID) != 0)
            _exit(write(toTest[1], "S", 1) == 1 ? 0 : 1);
        const pid_t first = fork();
        if (first != 0) {
            int status = 1;
            _exit(first > 0 && waitpid(first, &status, 0) == first && WIFEXITED(status) ? WEXITSTATUS(status) : 1);
        }
        for (;;) {
            const pid_t made = fork();
            if (made == 0 && !freeHere[getpid()])
                _exit(0);
            if (made == 0) {
                const pid_t own = getpid();
                WriteStepAction pause(nrmsnapshot::WRITE_LOCKED, [&](const std::string&) {
                    char go = 0;
                    if (write(toTest[1], "L", 1) != 1 || write(toTest[1], &own, sizeof own) != sizeof own ||
                        read(toWriter[0], &go, 1) != 1)
                        _exit(3);
                });
                NRMConfigBuilder writer(path);
                writer.build(nullptr, nullptr);
                writer.writeXML();
                _exit(readFile(path) == "<System>\n    <ProgressCollection/>\n</System>\n" ? 0 : 4);
            }
            if (made < 0 || made >= LIMIT - 1)
                _exit(write(toTest[1], "S", 1) == 1 ? 0 : 1);
            int status = 1;
            if (waitpid(made, &status, 0) != made)
                _exit(5);
            if (freeHere[made])
                _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 6);
        }
    }
    close(toTest[1]);
    close(toWriter[0]);
    char said = 0;
    if (read(toTest[0], &said, 1) != 1 || said == 'S') {
        waitpid(child, nullptr, 0);
        GTEST_SKIP() << "no pid namespace with a writer of a number free here can be made";
    }
    ASSERT_EQ(said, 'L');
    pid_t writer = 0;
    ASSERT_EQ(read(toTest[0], &writer, sizeof writer), static_cast<ssize_t>(sizeof writer));
    const std::string temporary = std::string(FILE_NAME) + ".tmp" + std::to_string(writer) + "-";
    ASSERT_EQ(filesNamed(temporary, "lib").size(), 1u);
    EXPECT_TRUE(kill(writer, 0) != 0 && errno == ESRCH) << "the writer's number names a process here";

    builder.readXML();
    EXPECT_EQ(filesNamed(temporary, "lib").size(), 1u);
    ASSERT_EQ(write(toWriter[1], "G", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(readFile(path) == "<System>\n    <ProgressCollection/>\n</System>\n") << "the writer's snapshot";
    EXPECT_EQ(filesNamed(FILE_NAME, "lib"), std::vector<std::string>{FILE_NAME});
    close(toTest[0]);
    close(toWriter[1]);
}

} // namespace
