#include "support/LogChecks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "support/Planting.h"
#include "support/TestUtil.h"

namespace testsupport {

namespace {

long long sizeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

mode_t modeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The names in the folder of the path that begin with its last name.
std::vector<std::string> generationsOf(const std::string& path)
{
    const std::filesystem::path file(path);
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const std::string base = file.filename().string();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, base.size(), base) == 0)
            names.push_back(name);
    }
    return names;
}

// A log that takes entries only while it exists is made, as the library
// makes its logs.
void makeWhenMissing(const LogUnderTest& log)
{
    if (log.onlyWhileItExists && sizeOf(log.path) < 0) {
        ASSERT_TRUE(writeFile(log.path, ""));
        ASSERT_EQ(chmod(log.path.c_str(), 0600), 0);
    }
}

void openLog(const LogUnderTest& log)
{
    makeWhenMissing(log);
    if (log.open)
        log.open();
}

// The text of entry n of process p: "{size:p:n:", a fill of the process's
// own letter, "}".
std::string entryText(int process, int number, size_t size)
{
    const std::string head =
        "{" + std::to_string(size) + ":" + std::to_string(process) + ":" + std::to_string(number) + ":";
    return head + std::string(size > head.size() + 1 ? size - head.size() - 1 : 0, static_cast<char>('a' + process)) +
           "}";
}

// A process of nobody's that opened the file at the path and read it to its
// end, as another user could while an earlier version left it open to them,
// and keeps the descriptor: asked, it reads on and tells how many bytes it
// read.
class ReaderAsNobody {
public:
    explicit ReaderAsNobody(const std::string& path)
    {
        int ask[2], answer[2];
        if (pipe2(ask, O_CLOEXEC) != 0)
            return;
        if (pipe2(answer, O_CLOEXEC) != 0) {
            close(ask[0]);
            close(ask[1]);
            return;
        }
        pid = fork();
        if (pid == 0) {
            close(ask[1]);
            close(answer[0]);
            if (setgroups(0, nullptr) != 0 || setgid(NOBODY_GID) != 0 || setuid(NOBODY_UID) != 0)
                _exit(126);
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            long long count = fd >= 0 ? readOn(fd) : -1;
            char asked;
            while (::write(answer[1], &count, sizeof count) == sizeof count && ::read(ask[0], &asked, 1) == 1)
                count = readOn(fd);
            _exit(0);
        }
        close(ask[0]);
        close(answer[1]);
        askFd = ask[1];
        answerFd = answer[0];
        reading = pid > 0 && receive() >= 0;
    }
    ~ReaderAsNobody()
    {
        close(askFd);
        close(answerFd);
        if (pid > 0)
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
    }
    ReaderAsNobody(const ReaderAsNobody&) = delete;
    ReaderAsNobody& operator=(const ReaderAsNobody&) = delete;

    // The bytes nobody reads now, past those read before; -1 when it cannot
    // tell.
    long long readNow()
    {
        const char ask = 'r';
        return ::write(askFd, &ask, 1) == 1 ? receive() : -1;
    }

    bool reading = false;

private:
    static long long readOn(int fd)
    {
        long long total = 0;
        char block[4096];
        ssize_t n;
        while ((n = ::read(fd, block, sizeof block)) > 0)
            total += n;
        return n < 0 ? -1 : total;
    }
    long long receive()
    {
        long long value = -1;
        return ::read(answerFd, &value, sizeof value) == sizeof value ? value : -1;
    }

    pid_t pid = -1;
    int askFd = -1;
    int answerFd = -1;
};

} // namespace

void expectBounded(const LogUnderTest& log, size_t size)
{
    SCOPED_TRACE(std::string(log.name) + ", entries of " + std::to_string(size));
    openLog(log);
    const std::string older = log.path + ".1";
    const long long most = static_cast<long long>(log.bound + size + ENTRY_OVERHEAD);
    const std::string text(size, 'b');
    int entries = 0;
    for (uint64_t offered = 0; offered < 2 * log.bound; offered += size) {
        log.write(text);
        ++entries;
        ASSERT_LE(sizeOf(log.path), most) << "after " << entries << " entries";
        if (log.rollsOver) {
            ASSERT_LE(sizeOf(older), most) << "after " << entries << " entries";
        } else {
            ASSERT_EQ(sizeOf(older), -1) << "rolled over after " << entries << " entries";
        }
    }
    for (const std::string& name : generationsOf(log.path)) {
        const std::string base = std::filesystem::path(log.path).filename().string();
        EXPECT_TRUE(name == base || (log.rollsOver && name == base + ".1")) << name;
    }
    if (log.rollsOver)
        EXPECT_GT(sizeOf(older), static_cast<long long>(log.bound - size - ENTRY_OVERHEAD)) << "not rolled over full";
    else
        EXPECT_GE(sizeOf(log.path), static_cast<long long>(log.bound)) << "never reached its bound";
}

void expectEntriesWhole(const LogUnderTest& log, int processes, size_t size)
{
    SCOPED_TRACE(std::string(log.name) + ", entries of " + std::to_string(size));
    // From an empty log, which they do not fill.
    unlink(log.path.c_str());
    unlink((log.path + ".1").c_str());
    openLog(log);
    const int entries = std::max(1, static_cast<int>(800000 / (static_cast<size_t>(processes) * size)));
    // The processes start writing together.
    void* shared = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    std::atomic<int>* started = new (shared) std::atomic<int>(0);
    std::vector<std::function<std::string()>> bodies;
    for (int p = 0; p < processes; p++)
        bodies.push_back([&, p] {
            started->fetch_add(1);
            while (started->load() < processes)
                sched_yield();
            for (int n = 0; n < entries; n++)
                log.write(entryText(p, n, size));
            return std::string();
        });
    for (const std::string& end : runChildrenAtOnce(bodies, std::chrono::seconds(120)))
        EXPECT_EQ(end, "");
    munmap(shared, sizeof(std::atomic<int>));

    // Every head of an entry of this size found, whole or not.
    const std::string text = readFile(log.path);
    std::map<std::pair<int, int>, int> whole, cut;
    for (size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1)) {
        size_t ofSize = 0;
        int p = -1, n = -1;
        if (sscanf(text.c_str() + at, "{%zu:%d:%d:", &ofSize, &p, &n) != 3 || ofSize != size || p < 0 ||
            p >= processes || n < 0 || n >= entries)
            continue;
        const std::string expected = entryText(p, n, size);
        (text.compare(at, expected.size(), expected) == 0 ? whole : cut)[{p, n}]++;
    }
    int missing = 0, repeated = 0;
    for (int p = 0; p < processes; p++)
        for (int n = 0; n < entries; n++) {
            const auto found = whole.find({p, n});
            missing += found == whole.end();
            repeated += found != whole.end() && found->second > 1;
        }
    EXPECT_EQ(cut.size(), 0u) << "entries cut";
    EXPECT_EQ(missing, 0) << "entries not found whole";
    EXPECT_EQ(repeated, 0) << "entries written twice";
}

namespace {

// The folder of a log's path, "." for a name alone.
std::string folderOf(const std::string& path)
{
    const std::filesystem::path file(path);
    return file.has_parent_path() ? file.parent_path().string() : ".";
}

// The path as the writers say it: made absolute with the current directory.
std::string asSaid(const std::string& path) { return path[0] == '/' ? path : inCurrentDirectory(path); }

// The names in the log's folder that begin with "<name>.moved".
std::vector<std::string> movedAside(const LogUnderTest& log)
{
    const std::string base = std::filesystem::path(log.path).filename().string() + ".moved";
    std::vector<std::string> names;
    for (const std::string& name : generationsOf(log.path))
        if (name.compare(0, base.size(), base) == 0)
            names.push_back(folderOf(log.path) + "/" + name);
    return names;
}

void removeMovedAside(const LogUnderTest& log)
{
    std::error_code ignored;
    for (const std::string& name : movedAside(log))
        std::filesystem::remove_all(name, ignored);
}

ino_t inodeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A guard against a child that hangs on what was planted; its work takes
// milliseconds, but a starved emulated run took minutes.
const std::chrono::minutes LIMIT(2);

// What lies at "<path>.1" when an earlier version's log is found.
struct AtOlderName {
    const char* what;
    // The mode of the log's folder.
    mode_t folderMode;
    // A file of nobody's there; else, with folder, a folder (of nobody's,
    // or of root's), holding a file named inside when given; else nothing.
    bool file;
    bool folder;
    bool nobodys;
    const char* inside;
};

const AtOlderName AT_OLDER_NAMES[] = {
    {"nothing", 0755, false, false, false, nullptr},
    {"a file of nobody's", 01777, true, false, true, nullptr},
    {"an empty folder of nobody's", 01777, false, true, true, nullptr},
    {"a folder of nobody's holding a file", 01777, false, true, true, "inside"},
    {"a folder of root's holding a file", 0755, false, true, false, "inside"},
};

const char NOBODYS_TEXT[] = "nobody's\n";

// The folder at the older name, or the folder moved aside from there, is as
// it was made.
void expectFolderAsMade(const std::string& folder, const AtOlderName& at)
{
    struct stat st;
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode) && st.st_uid == (at.nobodys ? NOBODY_UID : 0)) << "the folder was changed";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()),
              at.inside ? 1 : 0);
    if (at.inside) {
        EXPECT_EQ(readFile(folder + "/" + at.inside), NOBODYS_TEXT);
    }
}

void expectEarlierReplaced(const LogUnderTest& log, const AtOlderName& at)
{
    SCOPED_TRACE(std::string("at the older name: ") + at.what);
    const std::string older = log.path + ".1";
    unlink(log.path.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(older, ignored);
    removeMovedAside(log);
    for (const std::string& name : generationsOf(log.path))
        if (name.find(".1.moved") != std::string::npos)
            std::filesystem::remove_all(folderOf(log.path) + "/" + name, ignored);
    ASSERT_EQ(chmod(folderOf(log.path).c_str(), at.folderMode), 0);
    ASSERT_TRUE(writeFile(log.path, "earlier\n"));
    ASSERT_EQ(chmod(log.path.c_str(), 0644), 0);
    if (at.file) {
        ASSERT_TRUE(writeAsNobody(older, NOBODYS_TEXT, 0644));
    }
    if (at.folder) {
        ASSERT_TRUE(at.nobodys ? makeFolderAsNobody(older, 0755) : mkdir(older.c_str(), 0755) == 0);
    }
    if (at.inside) {
        ASSERT_TRUE(at.nobodys ? writeAsNobody(older + "/" + at.inside, NOBODYS_TEXT, 0644)
                               : writeFile(older + "/" + at.inside, NOBODYS_TEXT));
    }
    ReaderAsNobody reader(log.path);
    ASSERT_TRUE(reader.reading);
    if (log.open)
        log.open();
    log.write("root's entry");
    log.write("root's next entry");
    EXPECT_EQ(reader.readNow(), 0) << "nobody read what root wrote since";
    const std::string text = readFile(log.path);
    EXPECT_NE(text.find("root's entry"), std::string::npos);
    EXPECT_NE(text.find("root's next entry"), std::string::npos);
    EXPECT_EQ(modeOf(log.path), 0600u);
    const std::string base = std::filesystem::path(log.path).filename().string();
    EXPECT_EQ(linesNaming(text, asSaid(log.path) + ": rolled over at once to " + base + ".1"), 1) << text;
    // The earlier file is the older one now, for its owner alone; what lay
    // at that name lies whole at a name of its own, said in the log.
    EXPECT_EQ(readFile(older), "earlier\n");
    EXPECT_EQ(modeOf(older), 0400u);
    std::vector<std::string> aside;
    for (const std::string& name : generationsOf(log.path))
        if (name.find(".1.moved") != std::string::npos)
            aside.push_back(folderOf(log.path) + "/" + name);
    ASSERT_EQ(aside.size(), at.file || at.folder ? 1u : 0u);
    if (at.file || at.folder) {
        EXPECT_EQ(linesNaming(text, "lay at " + base + ".1: moved aside to " +
                                        std::filesystem::path(aside[0]).filename().string()),
                  1)
            << text;
    }
    if (at.file) {
        EXPECT_EQ(readFile(aside[0]), NOBODYS_TEXT);
    }
    if (at.folder) {
        expectFolderAsMade(aside[0], at);
    }
}

} // namespace

void expectEarlierReadersReadNothingNew(const LogUnderTest& log)
{
    SCOPED_TRACE(log.name);
    // Nobody passes through the test's folder to the file.
    ASSERT_EQ(chmod(".", 0755), 0);
    ::testing::internal::CaptureStderr();
    for (const AtOlderName& at : AT_OLDER_NAMES)
        expectEarlierReplaced(log, at);
    const std::string said = ::testing::internal::GetCapturedStderr();
    // On standard error once, however often it came.
    EXPECT_EQ(linesNaming(said, asSaid(log.path) + ": rolled over at once to "), 1) << said;
    ASSERT_EQ(chmod(folderOf(log.path).c_str(), 0755), 0);
}

void expectASecondNameCostsNoGeneration(const LogUnderTest& log)
{
    SCOPED_TRACE(log.name);
    const std::string folder = folderOf(log.path);
    const std::string other = folder + "/another-name";
    const std::string older = log.path + ".1";
    const std::string olderText = "the older file\n";
    ASSERT_EQ(chmod(".", 0755), 0);
    shareWithEveryone(folder);
    unlink(log.path.c_str());
    unlink(older.c_str());
    unlink(other.c_str());
    if (log.rollsOver) {
        ASSERT_TRUE(writeFile(older, olderText));
        ASSERT_EQ(chmod(older.c_str(), 0400), 0);
    }
    openLog(log);
    log.write("before the second name");
    ASSERT_TRUE(linkAsNobodyOrRoot(log.path, other));
    ::testing::internal::CaptureStderr();
    log.write("after the second name");
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string text = readFile(log.path);
    EXPECT_NE(text.find("before the second name"), std::string::npos);
    EXPECT_NE(text.find("after the second name"), std::string::npos) << "not written on";
    EXPECT_EQ(inodeOf(other), inodeOf(log.path)) << "the file was replaced";
    if (log.rollsOver) {
        EXPECT_EQ(readFile(older), olderText) << "the older file went";
    }
    EXPECT_EQ(linesNaming(said, asSaid(log.path) + ": given another name (a hard link) while written"), 1) << said;
    EXPECT_EQ(linesNaming(said, asSaid(log.path)), 1) << said;
    // At its bound it rolls over as always: the older name takes the file
    // of two names, whose other name keeps it (entries short enough for
    // every writer: a monitor cuts its debug lines at 1023 characters).
    for (uint64_t offered = 0; log.rollsOver && inodeOf(older) != inodeOf(other) && offered < 2 * log.bound;
         offered += 900)
        log.write(std::string(900, 'c'));
    if (log.rollsOver) {
        EXPECT_EQ(inodeOf(older), inodeOf(other)) << "never rolled over";
        EXPECT_NE(readFile(older).find("after the second name"), std::string::npos);
    }
    unlink(other.c_str());
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
}

void expectASecondNameAtOpeningCostsNoEntry(const LogUnderTest& log)
{
    SCOPED_TRACE(log.name);
    const std::string folder = folderOf(log.path);
    const std::string other = folder + "/another-name";
    ASSERT_EQ(chmod(".", 0755), 0);
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "in a folder shared with everyone" : "in a folder only root writes");
        ASSERT_EQ(chmod(folder.c_str(), shared ? 01777 : 0755), 0);
        unlink(log.path.c_str());
        unlink(other.c_str());
        removeMovedAside(log);
        ASSERT_TRUE(writeFile(log.path, "root's file\n"));
        ASSERT_EQ(chmod(log.path.c_str(), 0600), 0);
        ASSERT_EQ(link(log.path.c_str(), other.c_str()), 0);
        const BoundedRun run = runBounded(
            [&] {
                openLog(log);
                log.write("root's entry");
                return true;
            },
            2, LIMIT);
        EXPECT_EQ(run.status, 0) << run.errors;
        const std::string text = readFile(log.path);
        const std::vector<std::string> moved = movedAside(log);
        if (!shared) {
            // Written into, as any file of its own.
            EXPECT_EQ(inodeOf(log.path), inodeOf(other));
            EXPECT_NE(text.find("root's entry"), std::string::npos);
            EXPECT_TRUE(moved.empty());
            EXPECT_EQ(linesNaming(run.errors, asSaid(log.path)), 0) << run.errors;
        } else if (log.onlyWhileItExists) {
            // Not made by what lies there: left as it is.
            EXPECT_EQ(text, "root's file\n");
            EXPECT_TRUE(moved.empty());
            EXPECT_EQ(linesNaming(run.errors, asSaid(log.path) + ": not used: it has more than one name"), 1)
                << run.errors;
        } else {
            // The file of two names is the older file now, as it was, the
            // entries in a new file; said there and on standard error.
            const std::string base = std::filesystem::path(log.path).filename().string();
            const std::string notice = asSaid(log.path) + ": a file with more than one name (a hard link) held its "
                                                          "name: rolled over to " + base + ".1";
            EXPECT_NE(text.find("root's entry"), std::string::npos);
            EXPECT_EQ(text.find("root's file"), std::string::npos);
            EXPECT_TRUE(moved.empty());
            EXPECT_EQ(inodeOf(log.path + ".1"), inodeOf(other));
            EXPECT_EQ(readFile(other), "root's file\n");
            EXPECT_EQ(modeOf(other), 0600u);
            EXPECT_EQ(modeOf(log.path), 0600u);
            if (!log.emptiedAtOpening) {
                EXPECT_EQ(linesNaming(text, notice), 1) << text;
            }
            EXPECT_EQ(linesNaming(run.errors, notice), 1) << run.errors;
            EXPECT_EQ(linesNaming(run.errors, asSaid(log.path)), 1) << run.errors;
        }
        unlink(other.c_str());
        unlink((log.path + ".1").c_str());
        removeMovedAside(log);
    }
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
}

void expectAnotherUsersThingAtItsNameMovedAside(const LogUnderTest& log)
{
    SCOPED_TRACE(log.name);
    const std::string folder = folderOf(log.path);
    const std::string path = asSaid(log.path);
    // What nobody leaves at the name, and what it is then.
    const struct {
        const char* what;
        const char* kind;
        std::function<bool()> plant;
    } things[] = {
        {"an empty file of nobody's", "file", [&] { return writeAsNobody(log.path, "", 0644); }},
        {"an empty folder of nobody's", "folder", [&] { return makeFolderAsNobody(log.path, 0755); }},
        {"a folder of nobody's holding a file", "folder", [&] { return fillFolderAsNobody(log.path); }},
        {"a FIFO of nobody's", "FIFO", nullptr},
        {"a link of nobody's to a file of root's", "link", nullptr},
    };
    ASSERT_EQ(chmod(".", 0755), 0);
    shareWithEveryone(folder);
    for (const auto& thing : things) {
        SCOPED_TRACE(thing.what);
        std::error_code ignored;
        std::filesystem::remove_all(log.path, ignored);
        removeMovedAside(log);
        // The FIFO and the link as every planting test plants them.
        std::unique_ptr<Planted> planted;
        if (thing.plant) {
            ASSERT_TRUE(thing.plant());
        } else {
            planted.reset(new Planted(std::string(thing.kind) == "FIFO" ? Plant::Fifo : Plant::LinkToRootFile, path));
            ASSERT_TRUE(planted->planted());
        }
        struct stat before;
        ASSERT_EQ(lstat(log.path.c_str(), &before), 0);
        const BoundedRun run = runBounded(
            [&] {
                if (log.open)
                    log.open();
                log.write("root's entry");
                return true;
            },
            2, LIMIT);
        EXPECT_EQ(run.status, 0) << run.errors;
        const std::vector<std::string> moved = movedAside(log);
        struct stat at;
        ASSERT_EQ(lstat(log.path.c_str(), &at), 0);
        if (log.onlyWhileItExists) {
            EXPECT_EQ(at.st_ino, before.st_ino) << "taken from nobody";
            EXPECT_TRUE(moved.empty());
            EXPECT_EQ(linesNaming(run.errors, path + ": not used"), 1) << run.errors;
        } else {
            EXPECT_TRUE(S_ISREG(at.st_mode) && at.st_uid == geteuid() && (at.st_mode & 07777) == 0600);
            EXPECT_NE(readFile(log.path).find("root's entry"), std::string::npos);
            ASSERT_EQ(moved.size(), 1u);
            struct stat aside;
            ASSERT_EQ(lstat(moved[0].c_str(), &aside), 0);
            EXPECT_EQ(aside.st_ino, before.st_ino) << "not what nobody left";
            EXPECT_EQ(aside.st_uid, NOBODY_UID);
            if (std::string(thing.what).find("holding") != std::string::npos) {
                EXPECT_TRUE(fileExists(moved[0] + "/x"));
            }
            const std::string notice = path + ": another user's " + thing.kind + " held its name: moved aside to " +
                                       std::filesystem::path(moved[0]).filename().string();
            EXPECT_EQ(linesNaming(run.errors, notice), 1) << run.errors;
            EXPECT_EQ(linesNaming(run.errors, path), 1) << run.errors;
            if (!log.emptiedAtOpening) {
                EXPECT_EQ(linesNaming(readFile(log.path), notice), 1) << "not said in the log";
            }
        }
        if (planted) {
            EXPECT_EQ(planted->changes(), "");
        }
        planted.reset();
        std::filesystem::remove_all(log.path, ignored);
        removeMovedAside(log);
    }
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
}

} // namespace testsupport
