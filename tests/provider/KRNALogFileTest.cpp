// The module's bounded log files, its logs and the diagnostics' debug file,
// under many writers: processes and threads appending to one file while
// signals interrupt their lock waits at the rollovers, and a path that never
// stays put.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "KRNADiagUtils.h"
#include "KRNALogFile.h"
#include "KRNALogger.h"
#include "ProviderTestSupport.h"
#include "RaidLib/Util/IpcTestSupport.h"
#include "support/LogChecks.h"
#include "support/LogClock.h"
#include "support/Planting.h"

namespace {

// How a thread writes a message (without a line end) to one of the files.
using WriteMessage = std::function<void(const std::string&)>;

// One of the module's bounded files and its writer.
struct Writer {
    const char* name;
    const char* file;
    // The characters before the message in each line of the file.
    size_t prefix;
    // What one thread writes with, on a file of the given maximum size.
    WriteMessage (*make)(int maxSize);
};

void PrintTo(const Writer& writer, std::ostream* out) { *out << writer.name; }

// Each thread its own logger, as each source unit of the module has.
WriteMessage moduleLog(int maxSize)
{
    std::shared_ptr<KRNALogger> logger(new KRNALogger("krnaprov.log", KRNALogger::DEBUG_FLAG));
    logger->setMaxSize(maxSize);
    return [logger](const std::string& message) { logger->info("%s", message.c_str()); };
}

// The threads of a process share the diagnostics' one writer.
WriteMessage diagnosticsDebugFile(int maxSize)
{
    corvanecimple::KRNA_DiagUtils::getInstance()->setMaxSize(maxSize);
    return [](const std::string& message) { corvanecimple::krnaDiagLog((message + "\n").c_str()); };
}

const Writer WRITERS[] = {
    // "[<24 characters of time>] [info]  "
    {"ModuleLog", "krnaprov.log", 35, moduleLog},
    {"DiagnosticsDebugFile", "KRNA_Debug.log", 0, diagnosticsDebugFile},
};

const int PROCESSES = 4, THREADS = 4, LINES = 150;
// Lines a file holds when it is rolled over.
const int LINES_PER_FILE = 20;
const size_t MESSAGE_SIZE = 64;

std::string message(int process, int thread, int number)
{
    char head[32];
    snprintf(head, sizeof head, "%d %d %04d ", process, thread, number);
    return head + std::string(MESSAGE_SIZE - strlen(head), 'm');
}

std::atomic<int> signalsTaken{0};

extern "C" void takeSignal(int) { signalsTaken++; }

// One writing process: its threads write their lines while this thread fires
// SIGUSR1 at them, handled without SA_RESTART as a CIM server installs its
// handlers, so that their lock waits end early. Its exit code: 0, or 1 when
// no signal arrived.
int writeUnderSignals(const Writer& writer, int process, int maxSize)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = takeSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
    std::atomic<int> done{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    const struct timespec pause = {0, 50 * 1000};
    for (int t = 0; t < THREADS; t++)
        threads.emplace_back([&, t] {
            // The threads start writing once a signal has been taken: a
            // sanitizer that delivers signals only at its own points could
            // otherwise let them finish before any arrived.
            while (!go)
                nanosleep(&pause, nullptr);
            WriteMessage write = writer.make(maxSize);
            for (int i = 0; i < LINES; i++)
                write(message(process, t, i));
            done++;
        });
    while (done < THREADS) {
        for (std::thread& t : threads)
            pthread_kill(t.native_handle(), SIGUSR1);
        nanosleep(&pause, nullptr);
        if (signalsTaken > 0)
            go = true;
    }
    for (std::thread& t : threads)
        t.join();
    return signalsTaken > 0 ? 0 : 1;
}

// Called at each rollover once the full file is marked, holding its lock:
// keeps the file that the previous rollover left in "<path>.1", before the
// rollover removes it, under a name that records its size then:
// "<path>.1-<pid>-<n>-<size>".
void keepOlderFile(StorLogFile::RolloverStep step, const char* path)
{
    if (step != StorLogFile::MARKED)
        return;
    static std::atomic<int> kept{0};
    const std::string older = std::string(path) + ".1";
    struct stat st;
    if (stat(older.c_str(), &st) != 0)
        return;
    char name[4096];
    snprintf(name, sizeof name, "%s-%d-%d-%lld", older.c_str(), static_cast<int>(getpid()), kept++,
             static_cast<long long>(st.st_size));
    rename(older.c_str(), name);
}

std::vector<std::string> filesStartingWith(const std::string& start)
{
    std::vector<std::string> names;
    DIR* dir = opendir(".");
    while (dir) {
        const struct dirent* entry = readdir(dir);
        if (!entry)
            break;
        if (strncmp(entry->d_name, start.c_str(), start.size()) == 0)
            names.push_back(entry->d_name);
    }
    if (dir)
        closedir(dir);
    return names;
}

long long sizeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

class LogFileTest : public providertest::ProviderTest, public ::testing::WithParamInterface<Writer> {
protected:
    // The size of a line of a message, and the maximum size of a file that
    // holds LINES_PER_FILE such lines and half a line.
    static long long lineSizeOf(const Writer& writer)
    {
        return static_cast<long long>(writer.prefix + MESSAGE_SIZE + 1);
    }
    static int smallMaximum(const Writer& writer)
    {
        return static_cast<int>(lineSizeOf(writer) * LINES_PER_FILE + lineSizeOf(writer) / 2);
    }

    // The writers of PROCESSES processes write their lines under signals
    // (writeUnderSignals), each process ending well.
    static void writeFromProcesses(const Writer& writer, int maxSize)
    {
        std::vector<pid_t> children;
        for (int p = 0; p < PROCESSES; p++) {
            const pid_t pid = fork();
            if (pid == 0)
                _exit(writeUnderSignals(writer, p, maxSize));
            ASSERT_GT(pid, 0);
            children.push_back(pid);
        }
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(pid, waitpid(pid, &status, 0));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer process status " << status;
        }
    }

    // What the writers do once a second does not depend on the wall clock.
    const testsupport::HeldLogClock clock;

    void TearDown() override
    {
        KRNALogFile::setRolloverHook(nullptr);
        corvanecimple::KRNA_DiagUtils::getInstance()->setMaxSize(KRNALogger::DEFAULT_MAX_SIZE);
        providertest::ProviderTest::TearDown();
    }
};

// Writers in several processes and threads on one small file, their lock
// waits interrupted by signals: every line lands whole and exactly once, and
// every rolled-over file was full when it was rolled over (not rolled over
// early, nor twice). Writers coordinate at the bound only, so a file takes
// past its maximum at most the line each process was writing as it filled,
// and a rolled-over file at most the line each process was writing as it was
// renamed.
TEST_P(LogFileTest, EveryLineLandsOnceWholeInAFileWithinItsMaximum)
{
    const Writer& writer = GetParam();
    const long long lineSize = lineSizeOf(writer);
    const int maxSize = smallMaximum(writer);
    KRNALogFile::setRolloverHook(keepOlderFile);
    writeFromProcesses(writer, maxSize);

    const std::string current = writer.file;
    const std::string older = current + ".1";
    const std::string kept = older + "-";
    // A line in flight in each process.
    const long long inFlight = PROCESSES * lineSize;
    std::map<std::tuple<int, int, int>, int> landed;
    int broken = 0;
    for (const std::string& name : filesStartingWith(current)) {
        SCOPED_TRACE(name);
        const long long size = sizeOf(name);
        EXPECT_EQ(0, size % lineSize) << "lines not whole";
        EXPECT_LE(size, maxSize + inFlight) << "past the maximum";
        if (name == older) {
            EXPECT_GT(size, maxSize - lineSize) << "rolled over before it was full";
        } else if (name.compare(0, kept.size(), kept) == 0) {
            const long long whenKept = std::stoll(name.substr(name.rfind('-') + 1));
            EXPECT_LE(size - whenKept, inFlight) << "written to after the next rollover";
            EXPECT_GT(whenKept, maxSize - lineSize) << "rolled over before it was full";
        } else if (name != current) {
            ADD_FAILURE() << "unexpected file";
        }
        for (const std::string& line : providertest::splitLines(testsupport::readFile(name))) {
            int process = -1, thread = -1, number = -1;
            if (static_cast<long long>(line.size()) + 1 != lineSize ||
                sscanf(line.c_str() + writer.prefix, "%d %d %d", &process, &thread, &number) != 3 ||
                line.compare(writer.prefix, std::string::npos, message(process, thread, number)) != 0) {
                broken++;
                continue;
            }
            landed[std::make_tuple(process, thread, number)]++;
        }
    }
    EXPECT_EQ(0, broken) << "lines not whole";
    int missing = 0, repeated = 0;
    for (int p = 0; p < PROCESSES; p++)
        for (int t = 0; t < THREADS; t++)
            for (int i = 0; i < LINES; i++) {
                const auto found = landed.find(std::make_tuple(p, t, i));
                const int times = found == landed.end() ? 0 : found->second;
                missing += times == 0;
                repeated += times > 1;
            }
    EXPECT_EQ(0, missing) << "lines lost";
    EXPECT_EQ(0, repeated) << "lines written twice";
    EXPECT_EQ(static_cast<size_t>(PROCESSES * THREADS * LINES), landed.size());
}

// A full file at the path that is always held locked by another writer,
// which replaces it with another full one it holds locked again and again:
// the writer that must roll it over tries a while, then drops its line
// rather than roll a file over unlocked; its next line, once the path stays
// put, rolls the file over and is written.
TEST_P(LogFileTest, ARolloverThatNeverFindsTheFileAtItsPathUnlockedDropsItsLine)
{
    const Writer& writer = GetParam();
    const int maxSize = 100;
    const WriteMessage write = writer.make(maxSize);
    const std::string path = writer.file;
    // A new full file as the module makes them (0600), locked, to be put at
    // the path.
    auto lockedFile = [] {
        const int fd = open("next", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_EQ(0, fchmod(fd, 0600));
        const std::string full(2 * maxSize, 'f');
        EXPECT_EQ(static_cast<ssize_t>(full.size()), ::write(fd, full.data(), full.size()));
        EXPECT_EQ(0, flock(fd, LOCK_EX));
        return fd;
    };
    int held = lockedFile();
    ASSERT_EQ(0, rename("next", path.c_str()));
    std::atomic<bool> done{false};
    std::thread writing([&] {
        write("dropped");
        done = true;
    });
    // Each file replaced stays as "gone-<n>", to be searched for the line.
    int replaced = 0;
    while (!done && replaced < 10000) {
        // Swapped in at once, so that the path always names a file (and
        // never two: the module refuses a file with a second name).
        const int next = lockedFile();
        if (renameat2(AT_FDCWD, "next", AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0 ||
            rename("next", ("gone-" + std::to_string(replaced)).c_str()) != 0) {
            ADD_FAILURE() << "cannot replace the file: " << strerror(errno);
            close(next);
            break;
        }
        close(held);
        held = next;
        replaced++;
        const struct timespec pause = {0, 100 * 1000};
        nanosleep(&pause, nullptr);
    }
    const bool gaveUp = done;
    close(held);
    writing.join();
    EXPECT_TRUE(gaveUp) << "still waiting after " << replaced << " files";
    write("written");
    std::vector<std::string> files = filesStartingWith("gone-");
    files.push_back(path);
    for (const std::string& file : files) {
        const std::string text = testsupport::readFile(file);
        EXPECT_EQ(std::string::npos, text.find("dropped")) << file;
        EXPECT_EQ(file == path, text.find("written") != std::string::npos) << file;
    }
}

// Called at each rollover once the full file is marked, holding its lock:
// gives the file a second name, "kept-<pid>-<n>", as a host that keeps
// every generation of its logs does. Processes that open the file
// meanwhile see it with two names.
void keepByLink(StorLogFile::RolloverStep step, const char* path)
{
    if (step != StorLogFile::MARKED)
        return;
    static std::atomic<int> kept{0};
    link(path, ("kept-" + std::to_string(getpid()) + "-" + std::to_string(kept++)).c_str());
}

// Every file of a log's generations, once each (a generation's second name
// is the same file).
std::vector<std::string> generations(const std::string& current)
{
    std::vector<std::string> files;
    std::vector<ino_t> seen;
    std::vector<std::string> names = filesStartingWith("kept-");
    names.push_back(current);
    for (const std::string& name : names) {
        struct stat st;
        if (stat(name.c_str(), &st) == 0 && std::find(seen.begin(), seen.end(), st.st_ino) == seen.end()) {
            seen.push_back(st.st_ino);
            files.push_back(name);
        }
    }
    return files;
}

// A second name made for the file while processes write it, in a folder no
// other user can write: no reason to refuse the file, so no line is lost.
TEST_P(LogFileTest, ASecondNameOfTheFileLosesNoLine)
{
    const Writer& writer = GetParam();
    const int maxSize = smallMaximum(writer);
    KRNALogFile::setRolloverHook(keepByLink);
    writeFromProcesses(writer, maxSize);
    std::set<std::tuple<int, int, int>> landed;
    for (const std::string& name : generations(writer.file))
        for (const std::string& line : providertest::splitLines(testsupport::readFile(name))) {
            int process = -1, thread = -1, number = -1;
            if (sscanf(line.c_str() + std::min(writer.prefix, line.size()), "%d %d %d", &process, &thread, &number) == 3)
                landed.insert(std::make_tuple(process, thread, number));
        }
    EXPECT_EQ(landed.size(), static_cast<size_t>(PROCESSES * THREADS * LINES)) << "lines lost";
}

// A folder at the rotated name, "<file>.1", in a log folder shared as /tmp
// is, root's own or another user's made there first: it is moved aside
// whole at the next rollover (said once, and in the log) and the file rolls
// over, no line lost and none past its bound.
TEST_P(LogFileTest, AFolderAtTheRotatedNameIsMovedAsideAtTheNextRollover)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "planting as another user needs root";
    const Writer& writer = GetParam();
    const int maxSize = smallMaximum(writer);
    const std::string path = writer.file;
    chmod(".", 01777);
    const WriteMessage write = writer.make(maxSize);
    const struct {
        const char* whose;
        bool nobodys;
        const char* said;
    } folders[] = {{"root's", false, "a folder lay at "}, {"nobody's", true, "another user's folder lay at "}};
    int first = 0;
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.whose);
        std::filesystem::remove(path);
        ASSERT_EQ(folder.nobodys
                      ? ipctest::runForkedAsNobody([&] { return mkdir((path + ".1").c_str(), 0755) == 0 ? 0 : 1; })
                      : mkdir((path + ".1").c_str(), 0755),
                  0);
        ::testing::internal::CaptureStderr();
        long long largest = 0;
        const int last = first + 5 * LINES_PER_FILE;
        const std::string notice = std::string(folder.said) + path + ".1: moved aside to " + path + ".1.moved";
        int inTheLog = 0;
        for (int i = first; i < last; i++) {
            const bool folderThere = filesStartingWith(path + ".1.moved").empty();
            write(message(0, 0, i));
            largest = std::max(largest, sizeOf(path));
            // Said in the file that the rollover which moved it began.
            if (folderThere && !filesStartingWith(path + ".1.moved").empty())
                inTheLog = testsupport::linesNaming(testsupport::readFile(path), notice);
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_LE(largest, maxSize);
        EXPECT_NE(testsupport::readFile(path).find(message(0, 0, last - 1)), std::string::npos);
        EXPECT_EQ(testsupport::linesNaming(said, notice), 1) << said;
        EXPECT_EQ(inTheLog, 1) << "not said in the log";
        // The last generation before the current one is whole.
        EXPECT_NE(testsupport::readFile(path + ".1").find(message(0, 0, last - LINES_PER_FILE - 1)),
                  std::string::npos);
        for (const std::string& name : filesStartingWith(path + ".1"))
            std::filesystem::remove_all(name);
        first = last;
    }
}

// Descriptors of this process on a generation of the file that is no longer
// at its path (rolled over, or deleted by the next rollover).
int heldRolledOver(const std::string& current)
{
    char here[4096];
    if (!getcwd(here, sizeof here))
        return -1;
    const std::string path = std::string(here) + "/" + current;
    int held = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dir) {
        const struct dirent* entry = readdir(dir);
        if (!entry)
            break;
        char target[4096];
        const ssize_t n = readlinkat(dirfd(dir), entry->d_name, target, sizeof target - 1);
        if (n <= 0)
            continue;
        target[n] = '\0';
        const std::string named(target);
        held += named.compare(0, path.size(), path) == 0 && named != path;
    }
    if (dir)
        closedir(dir);
    return held;
}

// Writers of one file in a process (each of the module's source units has a
// logger of its own), one of which rolls it over twice: none holds a
// descriptor on the generations rolled away, so the disk the log takes is
// its two files.
TEST_P(LogFileTest, NoWriterHoldsARolledOverFile)
{
    const Writer& writer = GetParam();
    const int maxSize = smallMaximum(writer);
    std::vector<WriteMessage> writers;
    for (int w = 0; w < 4; w++) {
        writers.push_back(writer.make(maxSize));
        writers.back()(message(0, w, 0));
    }
    for (int i = 1; i <= 2 * LINES_PER_FILE + 1; i++)
        writers[0](message(0, 0, i));
    ASSERT_GE(sizeOf(std::string(writer.file) + ".1"), 0) << "never rolled over";
    EXPECT_EQ(0, heldRolledOver(writer.file));
}

INSTANTIATE_TEST_SUITE_P(Writers, LogFileTest, ::testing::ValuesIn(WRITERS),
                         [](const ::testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

class ModuleLogs : public providertest::ProviderTest {
protected:
    const testsupport::HeldLogClock clock;

    // The module's logs at their own bounds, each written by a logger made
    // once, as the module's are.
    std::vector<testsupport::LogUnderTest> logs()
    {
        const auto loggerOn = [](const char* file) {
            std::shared_ptr<KRNALogger> logger(new KRNALogger(file, KRNALogger::DEBUG_FLAG));
            return [logger](const std::string& text) { logger->info("%s", text.c_str()); };
        };
        return {
            {"the module's log", "krnaprov.log", KRNALogger::DEFAULT_MAX_SIZE, true, loggerOn("krnaprov.log"), nullptr},
            {"the indication log", "KRNAIndication.log", KRNALogger::DEFAULT_MAX_SIZE, true,
             loggerOn("KRNAIndication.log"), nullptr},
            {"the diagnostics' debug file", "KRNA_Debug.log", KRNALogger::DEFAULT_MAX_SIZE, true,
             [](const std::string& text) { corvanecimple::krnaDiagLog((text + "\n").c_str()); }, nullptr},
        };
    }
};

// Written past its bound, each log holds at most its bound and one line,
// and one older file as much.
TEST_F(ModuleLogs, EachKeepsToItsBound)
{
    for (const testsupport::LogUnderTest& log : logs())
        testsupport::expectBounded(log, 16384);
}

// Lines of 10 KB and 100 KB written by four processes at once: none is cut
// by another's.
TEST_F(ModuleLogs, LongLinesOfSeveralProcessesStayWhole)
{
    for (const testsupport::LogUnderTest& log : logs())
        for (const size_t size : {10000, 100000})
            testsupport::expectEntriesWhole(log, 4, size);
}

// An earlier version's log, mode 0644, that another user holds open,
// whatever that user left at its older name: the module writes its lines
// into a new file of its own.
TEST_F(ModuleLogs, ADescriptorOpenedOnAnEarlierVersionsLogReadsNothingNew)
{
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << "reading as another user needs root";
    for (const testsupport::LogUnderTest& log : logs())
        testsupport::expectEarlierReadersReadNothingNew(log);
}

// A second name given to a log's file, while the module keeps it or before
// it opens it: no line and no older file is lost to it.
TEST_F(ModuleLogs, ASecondNameCostsNoLine)
{
    for (const testsupport::LogUnderTest& log : logs()) {
        testsupport::expectASecondNameCostsNoGeneration(log);
        testsupport::expectASecondNameAtOpeningCostsNoEntry(log);
    }
}

// Another user's thing at a log's name in a folder shared with everyone: the
// module takes the name back and writes its log.
TEST_F(ModuleLogs, AnotherUsersThingAtItsNameIsMovedAside)
{
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    for (const testsupport::LogUnderTest& log : logs())
        testsupport::expectAnotherUsersThingAtItsNameMovedAside(log);
}

} // namespace
