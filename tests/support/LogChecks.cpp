#include "support/LogChecks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

ino_t inodeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A guard against a child that hangs on what was planted; its work takes
// milliseconds, but a starved emulated run took minutes.
const std::chrono::minutes LIMIT(2);

} // namespace

void expectEarlierReadersReadNothingNew(const LogUnderTest& log)
{
    SCOPED_TRACE(log.name);
    // Nobody passes through the test's folder to the file.
    ASSERT_EQ(chmod(".", 0755), 0);
    const std::string older = log.path + ".1";
    const std::string base = std::filesystem::path(log.path).filename().string();
    ::testing::internal::CaptureStderr();
    for (const bool olderThere : {false, true}) {
        SCOPED_TRACE(olderThere ? "an older file there" : "no older file");
        unlink(log.path.c_str());
        unlink(older.c_str());
        if (olderThere) {
            ASSERT_TRUE(writeFile(older, "older\n"));
            ASSERT_EQ(chmod(older.c_str(), 0400), 0);
        }
        ASSERT_TRUE(writeFile(log.path, "earlier\n"));
        ASSERT_EQ(chmod(log.path.c_str(), 0644), 0);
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
        // The earlier file is the older one now, as it was; said in the log,
        // in a line of its own form (a time and a severity, or the family
        // log's "<Warning>").
        EXPECT_EQ(readFile(older), "earlier\n");
        const std::string notice = base + ": rolled over at once to " + base + ".1: other users could open it";
        EXPECT_EQ(linesNaming(text, notice), 1) << text;
        const std::string line = lineWith(text, notice);
        EXPECT_TRUE(line.find("] [warn]  ") != std::string::npos || line.find(" <Warning> ") != std::string::npos)
            << line;
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    // On standard error once, however often it came.
    EXPECT_EQ(linesNaming(said, asSaid(log.path) + ": rolled over at once to "), 1) << said;
    unlink(older.c_str());
}

void expectASecondNameCostsNoGeneration(const LogUnderTest& log)
{
    SCOPED_TRACE(log.name);
    const std::string folder = folderOf(log.path);
    const std::string other = folder + "/another-name";
    const std::string older = log.path + ".1";
    const std::string olderText = "the older file\n";
    unlink(log.path.c_str());
    unlink(older.c_str());
    unlink(other.c_str());
    if (log.rollsOver) {
        ASSERT_TRUE(writeFile(older, olderText));
        ASSERT_EQ(chmod(older.c_str(), 0400), 0);
    }
    openLog(log);
    log.write("before the second name");
    // As root's backup makes them ("cp -al").
    ASSERT_EQ(link(log.path.c_str(), other.c_str()), 0);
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
    EXPECT_EQ(linesNaming(said, asSaid(log.path)), 0) << said;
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
}

void expectASecondNameAtOpeningCostsNoEntry(const LogUnderTest& log)
{
    SCOPED_TRACE(log.name);
    const std::string folder = folderOf(log.path);
    const std::string other = folder + "/another-name";
    unlink(log.path.c_str());
    unlink(other.c_str());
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
    // Written into, as any file of its own.
    EXPECT_EQ(inodeOf(log.path), inodeOf(other));
    EXPECT_NE(readFile(log.path).find("root's entry"), std::string::npos);
    EXPECT_EQ(linesNaming(run.errors, asSaid(log.path)), 0) << run.errors;
    unlink(other.c_str());
}

void expectRefusedInAFolderOthersMayWrite(const LogUnderTest& log)
{
    SCOPED_TRACE(log.name);
    const std::string folder = folderOf(log.path);
    const std::string folderSaid = folder == "." ? inCurrentDirectory("") : asSaid(folder);
    for (const mode_t mode : {01777, 0777, 0775}) {
        SCOPED_TRACE("the folder's mode " + std::to_string(mode));
        std::error_code ignored;
        std::filesystem::remove_all(log.path, ignored);
        std::filesystem::remove_all(log.path + ".1", ignored);
        ASSERT_EQ(chmod(folder.c_str(), mode), 0);
        // What another user may have put at the name there is left as it is.
        std::unique_ptr<Planted> planted;
        if (runningAsRoot()) {
            planted.reset(new Planted(Plant::Fifo, asSaid(log.path)));
            ASSERT_TRUE(planted->planted());
        }
        const BoundedRun run = runBounded(
            [&] {
                makeWhenMissing(log);
                if (log.open)
                    log.open();
                log.write("root's entry");
                log.write("root's next entry");
                return true;
            },
            1, LIMIT);
        EXPECT_EQ(run.status, 0) << run.errors;
        // (Said of the log, or of the folder where its writer makes it.)
        EXPECT_EQ(linesNaming(run.errors, refusedForTheFolder("", folderSaid)), 1) << run.errors;
        if (planted) {
            EXPECT_EQ(planted->changes(), "");
        } else if (!log.onlyWhileItExists) {
            EXPECT_FALSE(fileExists(log.path)) << "written into a folder others may write";
        }
        EXPECT_FALSE(fileExists(log.path + ".1"));
        planted.reset();
        std::filesystem::remove_all(log.path, ignored);
    }
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
}

void expectQuotedControlsEscaped(const LogUnderTest& log)
{
    SCOPED_TRACE(log.name);
    std::error_code ignored;
    std::filesystem::remove_all(log.path, ignored);
    makeWhenMissing(log);
    if (log.open)
        log.open();
    log.write("vendor \x1b[2J\xc2\x9b" "H\x9b\xe2\x80\xae|\nroot: forged, \xe6\x97\xa5\xe6\x9c\xac");
    const std::string text = readFile(log.path);
    EXPECT_NE(text.find("vendor \\x1b[2J\\xc2\\x9bH\\x9b\\xe2\\x80\\xae|\\x0aroot: forged, \xe6\x97\xa5\xe6\x9c\xac"),
              std::string::npos)
        << text;
    EXPECT_EQ(std::count_if(text.begin(), text.end(),
                            [](char c) {
                                const unsigned char byte = static_cast<unsigned char>(c);
                                return (byte < 0x20 && byte != '\n') || byte == 0x7f || byte == 0x9b;
                            }),
              0)
        << text;
}

} // namespace testsupport
