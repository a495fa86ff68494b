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
#include <chrono>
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

// Called at each rollover before it replaces "<path>.1", holding the full
// file's lock: keeps the file that the previous rollover left there under a
// name that records its size then: "<path>.1-<pid>-<n>-<size>".
void keepOlderFile(StorLogFile::RolloverStep step, const char* path)
{
    if (step != StorLogFile::REPLACING)
        return;
    static std::atomic<int> kept{0};
    const std::string older = path;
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

// A full file at the path whose lock another process holds: the writer
// waits about a second at most, then writes its line on past the bound and
// says so in the file; once the lock is free, a line of a later second rolls
// the file over.
TEST_P(LogFileTest, ALockHeldByAnotherWritesTheLinePastTheBound)
{
    const Writer& writer = GetParam();
    const int maxSize = 100;
    const WriteMessage write = writer.make(maxSize);
    const std::string path = writer.file;
    const std::string full(2 * maxSize - 1, 'f');
    ASSERT_TRUE(testsupport::writeFile(path, full + "\n"));
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const int held = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // (A minute is a guard against a hang only.)
    const testsupport::ChildEnd child = testsupport::runChild(
        [&](int) {
            write("past the bound");
            _exit(0);
        },
        std::chrono::minutes(1), std::chrono::minutes(1));
    close(held);
    EXPECT_EQ(child.status, 0);
    const std::string text = testsupport::readFile(path);
    EXPECT_EQ(text.find(full), 0u);
    EXPECT_NE(text.find("past the bound"), std::string::npos) << text;
    EXPECT_EQ(testsupport::linesNaming(text, "[warn]  " + path + ": written on past its bound: another writer has "
                                                                 "held its lock for more than a second"),
              1)
        << text;
    testsupport::HeldLogClock::Step();
    write("rolled over");
    EXPECT_EQ(testsupport::readFile(path + ".1"), text);
    EXPECT_NE(testsupport::readFile(path).find("rolled over"), std::string::npos);
}

// Called at each rollover just before it renames the full file, holding
// its lock: gives the file a second name, "kept-<pid>-<n>", as a host that
// keeps every generation of its logs does (at once: the next rollover may
// follow the rename at once). Processes that open the file meanwhile see it
// with two names.
void keepByLink(StorLogFile::RolloverStep step, const char* path)
{
    if (step != StorLogFile::REPLACING)
        return;
    static std::atomic<int> kept{0};
    const std::string full(path, strlen(path) - strlen(".1"));
    link(full.c_str(), ("kept-" + std::to_string(getpid()) + "-" + std::to_string(kept++)).c_str());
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

// An earlier version's log, mode 0644, that another user holds open: the
// module writes its lines into a new file of its own.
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

// The log's folder writable by others, sticky or not: the module writes no
// line there, and says so once.
TEST_F(ModuleLogs, AFolderOthersMayWriteIsRefused)
{
    for (const testsupport::LogUnderTest& log : logs())
        testsupport::expectRefusedInAFolderOthersMayWrite(log);
}

// What a line quotes from a controller cannot drive a terminal (the
// diagnostics' debug file writes texts of the module's own).
TEST_F(ModuleLogs, WhatTheyQuoteCannotDriveATerminal)
{
    for (const testsupport::LogUnderTest& log : logs())
        if (log.path != "KRNA_Debug.log")
            testsupport::expectQuotedControlsEscaped(log);
}

} // namespace
