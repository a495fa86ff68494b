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

// What lies at "<path>.1" when an earlier version's log is found.
struct AtOlderName {
    const char* what;
    // The mode of the log's folder.
    mode_t folderMode;
    // A file of nobody's there; else, with folder, a folder of nobody's,
    // holding a file of nobody's named inside when given; else nothing.
    bool file;
    bool folder;
    const char* inside;
};

const AtOlderName AT_OLDER_NAMES[] = {
    {"nothing", 0755, false, false, nullptr},
    {"a file of nobody's", 01777, true, false, nullptr},
    {"an empty folder of nobody's", 01777, false, true, nullptr},
    {"a folder of nobody's holding a file", 01777, false, true, "inside"},
};

const char NOBODYS_TEXT[] = "nobody's\n";

void expectEarlierReplaced(const LogUnderTest& log, const AtOlderName& at)
{
    SCOPED_TRACE(std::string("at the older name: ") + at.what);
    const std::string older = log.path + ".1";
    unlink(log.path.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(older, ignored);
    ASSERT_EQ(chmod(folderOf(log.path).c_str(), at.folderMode), 0);
    ASSERT_TRUE(writeFile(log.path, "earlier\n"));
    ASSERT_EQ(chmod(log.path.c_str(), 0644), 0);
    if (at.file) {
        ASSERT_TRUE(writeAsNobody(older, NOBODYS_TEXT, 0644));
    }
    if (at.folder) {
        ASSERT_TRUE(makeFolderAsNobody(older, 0755));
    }
    if (at.inside) {
        ASSERT_TRUE(writeAsNobody(older + "/" + at.inside, NOBODYS_TEXT, 0644));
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
    if (!at.folder) {
        EXPECT_EQ(readFile(older), "earlier\n");
        EXPECT_EQ(modeOf(older), 0400u);
        return;
    }
    struct stat st;
    ASSERT_EQ(lstat(older.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode) && st.st_uid == NOBODY_UID) << "nobody's folder was changed";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(older), std::filesystem::directory_iterator()),
              at.inside ? 1 : 0);
    if (at.inside) {
        EXPECT_EQ(readFile(older + "/" + at.inside), NOBODYS_TEXT);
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
    // Where the older name could not take the earlier file: said once, naming
    // that name and why.
    const std::string base = std::filesystem::path(log.path).filename().string();
    EXPECT_EQ(linesNaming(said, base + ".1 cannot take it (Is a directory)"), 1) << said;
    ASSERT_EQ(chmod(folderOf(log.path).c_str(), 0755), 0);
}

void expectASecondNameTakesNoLaterEntry(const LogUnderTest& log)
{
    SCOPED_TRACE(log.name);
    const std::string folder = folderOf(log.path);
    const std::string other = folder + "/another-name";
    ASSERT_EQ(chmod(".", 0755), 0);
    shareWithEveryone(folder);
    unlink(log.path.c_str());
    unlink((log.path + ".1").c_str());
    unlink(other.c_str());
    openLog(log);
    log.write("before the second name");
    const std::string before = readFile(log.path);
    ASSERT_NE(before.find("before the second name"), std::string::npos);
    ASSERT_TRUE(linkAsNobodyOrRoot(log.path, other));
    log.write("after the second name");
    EXPECT_EQ(readFile(other), before) << "an entry went into the file of two names";
    EXPECT_NE(readFile(log.path).find("after the second name"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(log.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Whatever rolls over later leaves the other name as it was.
    for (uint64_t offered = 0; log.rollsOver && offered < 2 * log.bound; offered += 16384)
        log.write(std::string(16384, 'c'));
    EXPECT_EQ(readFile(other), before);
    unlink(other.c_str());
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
}

} // namespace testsupport
