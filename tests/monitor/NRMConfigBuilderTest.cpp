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
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "RaidLib/TarnellLib.h"
#include "RaidLib/Util/StorOS.h"
#include "RaidModel/Implementation/Tarnell/TarnellSimTree.h"
#include "RaidModel/Implementation/Tarnell/TarnellSystem.h"
#include "SnapshotTestUtil.h"
#include "monitor/NRMConfigBuilder.h"
#include "monitor/NRMProgress.h"
#include "monitor/NRMSystem.h"
#include "support/Planting.h"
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

    // The snapshot's name taken by a directory that holds something: the
    // rename is refused, and said once however often it is tried; once the
    // directory is empty, it is removed and the snapshot takes the name.
    NRMConfigBuilder blocked("blocked");
    std::filesystem::create_directory("blocked");
    ASSERT_TRUE(testsupport::writeFile("blocked/kept", "kept"));
    ::testing::internal::CaptureStderr();
    for (int write = 0; write < 3; ++write) {
        blocked.build(nullptr, nullptr);
        blocked.writeXML();
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, testsupport::inCurrentDirectory("blocked") +
                        ": not written: a folder that is not empty holds its name (Is a directory)\n");
    EXPECT_EQ(blocked.nrmSystem, nullptr);
    EXPECT_EQ(readFile("blocked/kept"), "kept");
    EXPECT_EQ(filesNamed("blocked"), std::vector<std::string>{"blocked"});
    std::filesystem::remove("blocked/kept");
    blocked.writeXML();
    EXPECT_EQ(readFile("blocked"), "<System/>\n");
}

// The snapshot's folder removed: a builder of a folder of its own (the
// packages' state folder) makes it again, root's with mode 0755 whatever
// the umask, and writes the snapshot; another builder's write is lost, and
// that is said once.
TEST_F(NRMConfigBuilderFiles, ARemovedStateFolderIsMadeAgainByItsBuilder)
{
    const std::string snapshot = std::string("state/") + FILE_NAME;
    NRMConfigBuilder own(snapshot, true);
    NRMConfigBuilder other(snapshot);
    ASSERT_TRUE(std::filesystem::create_directory("state"));
    const std::string written = writeLiveSnapshot(own);
    ASSERT_GT(written.size(), 1000u);

    std::filesystem::remove_all("state");
    ::testing::internal::CaptureStderr();
    for (int write = 0; write < 2; ++write)
        writeLiveSnapshot(other);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(testsupport::fileExists("state"));
    EXPECT_EQ(said, testsupport::inCurrentDirectory(snapshot) +
                        ": not written: its folder cannot be opened (No such file or directory)\n");

    const mode_t previous = umask(077);
    EXPECT_TRUE(writeLiveSnapshot(own) == written);
    umask(previous);
    struct stat st;
    ASSERT_EQ(lstat("state", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(st.st_uid, geteuid());
    own.readXML();
    ASSERT_NE(own.nrmSystem, nullptr);
    EXPECT_EQ(own.nrmSystem->getNumAdapters(), 2u);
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
        {"its mode changed", [] { chmod(FILE_NAME, 0640); }},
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

// A writer killed between naming its file and renaming it leaves that file
// beside the snapshot: the reading at the next start removes the temporary
// files of its own user, whatever process their names carry, and nothing
// else.
TEST_F(NRMConfigBuilderFiles, ReadingRemovesTheTemporaryFilesWritersLeft)
{
    std::filesystem::create_directory("lib");
    NRMConfigBuilder builder(std::string("lib/") + FILE_NAME);
    writeLiveSnapshot(builder);
    const std::string temporary = std::string(FILE_NAME) + ".tmp";
    const std::vector<std::string> abandoned = {temporary + "1234-0", temporary + "1234-17",
                                                temporary + std::to_string(getpid()) + "-18446744073709551615"};
    const std::vector<std::string> otherNames = {
        temporary + "0-0", temporary + "1234", temporary + "1234-", temporary + "1234-1x",
        temporary + "x1234-0", "Other.xml.tmp1234-0"};
    for (const std::vector<std::string>* names : {&abandoned, &otherNames})
        for (const std::string& name : *names)
            writeText("lib/" + name, "<System><Contr");

    builder.readXML();
    ASSERT_NE(builder.nrmSystem, nullptr);
    EXPECT_EQ(builder.nrmSystem->getNumAdapters(), 2u);
    std::vector<std::string> expected = otherNames;
    expected.push_back(FILE_NAME);
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> left = filesNamed("", "lib");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, expected);
}

// A reader that starts while another writer's file has its temporary name
// (two monitors that share a folder) leaves that file alone, at every write:
// the writer's first file takes its place. That holds for a file named only
// once complete and for one named from the start (a file system without
// unnamed files), whose reader comes while it is written.
TEST_F(NRMConfigBuilderFiles, AReaderLeavesALiveWritersFileAlone)
{
    const struct {
        const char* what;
        bool namedFromTheStart;
        nrmsnapshot::WriteStep step;
    } cases[] = {
        {"named once complete", false, nrmsnapshot::WRITE_LINKED},
        {"named from the start", true, nrmsnapshot::WRITE_CREATED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(FILE_NAME);
        NRMConfigBuilder builder(FILE_NAME);
        const std::string before = writeLiveSnapshot(builder);
        NRMConfigBuilder reader(FILE_NAME);
        StorNewFile::setNamedFromTheStartForTest(c.namedFromTheStart);
        int named = 0, kept = 0;
        std::string written;
        {
            WriteStepAction readerBetween(c.step, [&](const std::string& path) {
                ++named;
                reader.readXML();
                kept += !path.empty() && testsupport::fileExists(path);
            });
            written = writeLiveSnapshot(builder, 2);
        }
        StorNewFile::setNamedFromTheStartForTest(false);
        EXPECT_EQ(named, 1);
        EXPECT_EQ(kept, 1);
        EXPECT_FALSE(written == before);
        EXPECT_NE(written.find("<ProgressCollection>"), std::string::npos);
        EXPECT_EQ(filesNamed(FILE_NAME), std::vector<std::string>{FILE_NAME});
    }
}

// The file of a writer that ended between naming its file and renaming it
// (killed there) is abandoned with its writer's lock: the next reading
// removes it.
TEST_F(NRMConfigBuilderFiles, AWriterThatEndedBeforeItsRenameLeavesAFileTheNextReadingRemoves)
{
    NRMConfigBuilder builder(FILE_NAME);
    const std::string before = writeLiveSnapshot(builder);
    NRMProgressCollection tasks;
    builder.build(lib.getNewSystem(), &tasks);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        nrmsnapshot::setWriteHookForTest([](nrmsnapshot::WriteStep step, const std::string&) {
            if (step == nrmsnapshot::WRITE_LINKED)
                _exit(0);
        });
        builder.writeXML();
        _exit(1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer did not end at the naming";
    std::vector<std::string> left = filesNamed(FILE_NAME);
    ASSERT_EQ(left.size(), 2u);

    NRMConfigBuilder reader(FILE_NAME);
    reader.readXML();
    EXPECT_EQ(filesNamed(FILE_NAME), std::vector<std::string>{FILE_NAME});
    EXPECT_TRUE(readFile(FILE_NAME) == before);
}

// A writer whose complete file is removed between its naming and its rename
// (by hand, or by a reader of an earlier version, which took every
// temporary file for a dead writer's) loses nothing: it writes another.
TEST_F(NRMConfigBuilderFiles, WriterWhoseNamedFileIsRemovedBeforeItsRenameWritesAnother)
{
    NRMConfigBuilder builder(FILE_NAME);
    const std::string before = writeLiveSnapshot(builder);
    int removals = 0;
    {
        // The first file only: a removal at every naming would leave the
        // writer none (it gives up after a few).
        WriteStepAction removalBetween(nrmsnapshot::WRITE_LINKED, [&](const std::string& path) {
            if (removals > 0)
                return;
            removals += unlink(path.c_str()) == 0;
        });
        const std::string written = writeLiveSnapshot(builder, 2);
        EXPECT_FALSE(written == before);
        EXPECT_NE(written.find("<ProgressCollection>"), std::string::npos);
    }
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(filesNamed(FILE_NAME), std::vector<std::string>{FILE_NAME});
}

// The new file has no name while it is written, so no one can open, hold
// or remove it then; it is named only once complete, under a name of 64
// random bits.
TEST_F(NRMConfigBuilderFiles, ANewSnapshotHasNoNameUntilItIsComplete)
{
    NRMConfigBuilder builder(FILE_NAME);
    writeLiveSnapshot(builder);
    // What the folder holds when the file is made, and the name it is given.
    static std::vector<std::string> namesWhileWritten;
    static std::string created = "?";
    static std::string named;
    const nrmsnapshot::WriteHook previous =
        nrmsnapshot::setWriteHookForTest([](nrmsnapshot::WriteStep step, const std::string& path) {
            if (step == nrmsnapshot::WRITE_CREATED) {
                created = path;
                namesWhileWritten = filesNamed(FILE_NAME);
            } else if (step == nrmsnapshot::WRITE_LINKED) {
                named = path;
            }
        });
    writeLiveSnapshot(builder, 2);
    nrmsnapshot::setWriteHookForTest(previous);
    EXPECT_EQ(created, "");
    EXPECT_EQ(namesWhileWritten, std::vector<std::string>{FILE_NAME});
    EXPECT_TRUE(StorIsTemporaryName(named.c_str(), FILE_NAME)) << named;
    EXPECT_GT(named.size(), std::string(FILE_NAME).size() + 4 + std::to_string(getpid()).size() + 10) << named;
    EXPECT_EQ(filesNamed(FILE_NAME), std::vector<std::string>{FILE_NAME});
}

} // namespace
