// The module's logger and scope tracer, and the provider utilities.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "KRNADiagUtils.h"
#include "KRNALogger.h"
#include "KRNAProvUtil.h"
#include "KRNAStoragePattern.h"
#include "ProviderTestSupport.h"
#include "support/LogClock.h"
#include "support/Sanitizers.h"
#include "VeskAdapter.h"
#include "VeskSim.h"
#include "support/TestUtil.h"

using corvanecimple::KRNAProvUtil;
using providertest::logLines;
using providertest::logMessages;

namespace {

// The seconds of the loggers' clock (KRNALogger::setClock), moved by the
// tests, and the clock set for a test's length.
std::atomic<time_t> lineSeconds{1796738709};

time_t lineClock() { return lineSeconds.load(); }

struct LineClock {
    LineClock() { KRNALogger::setClock(lineClock); }
    ~LineClock() { KRNALogger::setClock(nullptr); }
};

// Every test runs on the loggers' clock, which moves only when the test
// moves it: a request's lines are held until it ends, or the test moves the
// clock, wherever the wall clock's second falls. The seams of the writer of
// held lines are set back after each test (which stops the writer).
class KRNALoggerTest : public providertest::ProviderTest {
protected:
    void TearDown() override
    {
        KRNALogger::setWriterHook(nullptr);
        KRNALogger::setWriterInterval(0);
        KRNALogFile::setRolloverHook(nullptr);
        providertest::ProviderTest::TearDown();
    }

    LineClock lineClockSet;
};

// The lines of a log file without their time ("[info]  text").
// The line the log's writer says in the next file when a test removes the
// log it wrote to (what the removed file took with it).
bool removalNotice(const std::string& line)
{
    return line.find("krnaprov.log: gone from every name while it was written") != std::string::npos;
}

// The log's lines but the writer's notice of a removal the test made.
std::vector<std::string> linesAfterRemoval()
{
    std::vector<std::string> out;
    for (const std::string& line : logLines())
        if (!removalNotice(line))
            out.push_back(line);
    return out;
}

std::vector<std::string> messagesOf(const std::string& file)
{
    std::vector<std::string> out;
    for (const std::string& line : providertest::splitLines(testsupport::readFile(file)))
        if (!removalNotice(line))
            out.push_back(line.substr(line.find("] ") + 2));
    return out;
}

TEST_F(KRNALoggerTest, WritesTheTimeTheTagAndOneLineEndPerLine)
{
    KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
    logger.debug("with %s\n", "line end");
    logger.info("without line end %d", 7);
    logger.log(7, "odd severity\n");
    logger.warn("%s", "the format decides\n");
    const std::vector<std::string> lines = logLines();
    ASSERT_EQ(4u, lines.size());
    const std::regex stamp(R"(\[[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4}\] .*)");
    for (size_t i = 0; i < 4; i++)
        EXPECT_TRUE(std::regex_match(lines[i], stamp)) << lines[i];
    EXPECT_EQ("[debug] with line end", lines[0].substr(lines[0].find("] ") + 2));
    EXPECT_EQ("[info]  without line end 7", lines[1].substr(lines[1].find("] ") + 2));
    EXPECT_EQ("[unknown] odd severity", lines[2].substr(lines[2].find("] ") + 2));
    // The expanded text's line end does not count: the format lacks one. It
    // is the text's, escaped, so that a quoted text forges no line.
    EXPECT_EQ("[warn]  the format decides\\x0a", lines[3].substr(lines[3].find("] ") + 2));
}

// The files the module keeps open never take descriptors 0-2, which a CIM
// server started with its standard output closed has free.
TEST_F(KRNALoggerTest, FilesKeptOpenLeaveTheStandardDescriptorsFree)
{
    struct Case {
        const char* name;
        const char* file;
        // Writes a line and returns what keeps its file open.
        std::function<std::shared_ptr<void>()> write;
    };
    const Case cases[] = {
        {"the module's log", "krnaprov.log",
         [] {
             // The level passed by value: make_shared takes references.
             auto logger = std::make_shared<KRNALogger>("krnaprov.log", int(KRNALogger::DEBUG_FLAG));
             logger->info("closed descriptors");
             return logger;
         }},
        // The diagnostics' file stays open for the module's life.
        {"the diagnostics' debug file", "KRNA_Debug.log",
         [] {
             corvanecimple::krnaDiagLog("closed descriptors\n");
             return std::shared_ptr<void>();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(testsupport::standardDescriptorsTakenBy(c.write), std::vector<int>());
        EXPECT_NE(testsupport::readFile(c.file).find("closed descriptors"), std::string::npos);
    }
}

TEST_F(KRNALoggerTest, SkipsSeveritiesBelowItsLevel)
{
    struct Case {
        int level;
        std::vector<std::string> written;
    } cases[] = {
        {KRNALogger::DEBUG_FLAG, {"d", "i", "w", "e", "f", "l1"}},
        {KRNALogger::INFO_FLAG, {"i", "w", "e", "f", "l1"}},
        {KRNALogger::FATAL_FLAG, {"f"}},
    };
    for (const Case& c : cases) {
        std::remove("krnaprov.log");
        KRNALogger logger("krnaprov.log", c.level);
        logger.debug("d");
        logger.info("i");
        logger.warn("w");
        logger.error("e");
        logger.fatal("f");
        logger.log(KRNALogger::INFO_FLAG, "l1");
        logger.log(KRNALogger::DEBUG_FLAG - 1, "below");
        std::vector<std::string> written;
        for (const std::string& line : linesAfterRemoval())
            written.push_back(line.substr(line.rfind(' ') + 1));
        EXPECT_EQ(c.written, written) << "level " << c.level;
    }
}

TEST_F(KRNALoggerTest, TracerWritesEnteringAndExiting)
{
    {
        KRNADebugTrace trace("Thing::work()");
        KRNADebugTrace unnamed(nullptr);
    }
    EXPECT_EQ((std::vector<std::string>{"[debug] ENTERING Thing::work()", "[debug] EXITING Thing::work()"}),
              logMessages("Thing::work()"));
    EXPECT_EQ(1u, logMessages("EXITING").size());
}

TEST_F(KRNALoggerTest, TheModulesFolderGivesTheLogPath)
{
    struct Case {
        const char* folder;
        const char* dir;
    } cases[] = {
        {"/opt/x/lib/", "/opt/x/logs/krnalogs/"},
        {"/opt/k\nx/lib/", "/opt/k\nx/logs/krnalogs/"},
        {"/libdir/", "/logs/krnalogs/"},
        // No parent folder to write in.
        {"/", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string dir, path;
        const bool found = KRNALogger::pathFromModuleFolder(c.folder, "krnaprov.log", dir, path);
        EXPECT_EQ(std::string(c.dir), dir) << c.folder;
        EXPECT_EQ(found ? std::string(c.dir) + "krnaprov.log" : std::string(), path) << c.folder;
        EXPECT_EQ(found, *c.dir != '\0') << c.folder;
    }
}

TEST_F(KRNALoggerTest, WithoutItsPlaceEveryLineIsDropped)
{
    KRNALogger::setLogDirectory(nullptr);
    // The test program is not the module, and the loader keeps no name of it.
    KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
    EXPECT_EQ("", logger.getPath());
    logger.error("dropped");
    KRNALogger::setLogDirectory(providertest::currentDirectory().c_str());
    EXPECT_EQ(providertest::currentDirectory() + "/krnaprov.log", logger.getPath());
    EXPECT_TRUE(logLines().empty());
}

TEST_F(KRNALoggerTest, CopiesWriteWhereTheOriginalDoesAndFollowTheSeam)
{
    KRNALogger original("krnaprov.log", KRNALogger::WARN_FLAG);
    KRNALogger copy(original);
    KRNALogger assigned(KRNALogger::DEBUG_FLAG);
    assigned = original;
    copy.info("skipped by the copied level");
    copy.warn("from the copy");
    assigned.error("from the assigned");
    EXPECT_EQ((std::vector<std::string>{"[warn]  from the copy", "[error] from the assigned"}), logMessages("from"));
    mkdir("elsewhere", 0755);
    KRNALogger::setLogDirectory((providertest::currentDirectory() + "/elsewhere").c_str());
    EXPECT_EQ(providertest::currentDirectory() + "/elsewhere/krnaprov.log", copy.getPath());
    EXPECT_EQ(providertest::currentDirectory() + "/elsewhere/krnaprov.log", assigned.getPath());
}

TEST_F(KRNALoggerTest, LinesOfTwoLoggersOnTwoThreadsNeverMix)
{
    KRNALogger first("krnaprov.log", KRNALogger::DEBUG_FLAG);
    KRNALogger second("krnaprov.log", KRNALogger::DEBUG_FLAG);
    const std::string longText(300, 'x');
    const int perThread = 200;
    auto writer = [&](KRNALogger& logger, char name) {
        for (int i = 0; i < perThread; i++)
            logger.info("%c %d %s", name, i, longText.c_str());
    };
    std::thread a(writer, std::ref(first), 'A');
    std::thread b(writer, std::ref(second), 'B');
    a.join();
    b.join();
    const std::regex whole(R"(\[.{24}\] \[info\]  [AB] \d+ x{300})");
    int count[2] = {0, 0};
    for (const std::string& line : logLines()) {
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
        count[line.find("]  A ") != std::string::npos ? 0 : 1]++;
    }
    EXPECT_EQ(perThread, count[0]);
    EXPECT_EQ(perThread, count[1]);
}

// The seconds of the core's clock (StorSetClock), moved by the tests.
std::atomic<time_t> coreSeconds{1796738709};

int coreClock(struct timeval* now, struct timezone* zone)
{
    now->tv_sec = coreSeconds.load();
    now->tv_usec = 0;
    if (zone) {
        zone->tz_minuteswest = 0;
        zone->tz_dsttime = 0;
    }
    return 0;
}

// The logger keeps its file open, yet a line after the file was removed or
// rolled over goes to a new file at the path at once, and a line after
// another tool moved the file away goes there within a second (of the
// core's clock).
TEST_F(KRNALoggerTest, FollowsItsFileWhenItIsMovedOrRemoved)
{
    const StorClockFunc previous = StorSetClock(coreClock);
    KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
    logger.info("one");
    ASSERT_EQ(0, rename("krnaprov.log", "moved.log"));
    coreSeconds += 1;
    logger.info("two");
    EXPECT_EQ(std::vector<std::string>{"[info]  one"}, messagesOf("moved.log"));
    EXPECT_EQ(std::vector<std::string>{"[info]  two"}, messagesOf("krnaprov.log"));
    ASSERT_EQ(0, remove("krnaprov.log"));
    logger.info("three");
    logger._rollover();
    logger.info("four");
    EXPECT_EQ(std::vector<std::string>{"[info]  three"}, messagesOf("krnaprov.log.1"));
    EXPECT_EQ(std::vector<std::string>{"[info]  four"}, messagesOf("krnaprov.log"));
    StorSetClock(previous);
}

long fileSize(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// The number each line of the files carries in "[<time>] <tag> <number>
// <text>", in the order of the files; -1 for a line that is not whole.
std::vector<int> numbersIn(const std::vector<std::string>& files, const std::string& tag, const std::string& text)
{
    std::vector<int> out;
    for (const std::string& file : files)
        for (const std::string& line : providertest::splitLines(testsupport::readFile(file))) {
            if (removalNotice(line))
                continue;
            const std::string head = "] " + tag + " ";
            const size_t digits = 1 + 24 + head.size();
            const size_t end = line.find(' ', digits);
            const bool whole = line.size() > digits && line[0] == '[' && line.compare(25, head.size(), head) == 0 &&
                               end != std::string::npos && end > digits &&
                               line.find_first_not_of("0123456789", digits) == end &&
                               line.compare(end + 1, std::string::npos, text) == 0;
            out.push_back(whole ? std::stoi(line.substr(digits, end - digits)) : -1);
        }
    return out;
}

// A line that would take the file past its maximum size renames it to
// "<path>.1", replacing an older one, and starts a new file: every line stays
// whole and in order across the two, the newest ones kept. Without the
// rollover flag the file grows as it did.
TEST_F(KRNALoggerTest, RollsItsFileOverAtItsMaximumSize)
{
    struct Case {
        int maxSize; // 0: the default
        bool rollover;
        int lines;
        int lineSize;
    } cases[] = {
        {1000, true, 50, 100},
        {0, true, 2100, 1000},
        {1000, false, 50, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxSize);
        std::remove("krnaprov.log");
        std::remove("krnaprov.log.1");
        KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
        if (c.maxSize)
            logger.setMaxSize(c.maxSize);
        logger.setRollover(c.rollover);
        const long maxSize = c.maxSize ? c.maxSize : KRNALogger::DEFAULT_MAX_SIZE;
        const std::string padding(static_cast<size_t>(c.lineSize) - 42, 'r');
        for (int i = 0; i < c.lines; i++) {
            logger.info("%04d %s", i, padding.c_str());
            if (c.rollover) {
                ASSERT_LE(fileSize("krnaprov.log"), maxSize) << i;
            }
        }
        const std::vector<int> numbers = numbersIn({"krnaprov.log.1", "krnaprov.log"}, "[info] ", padding);
        ASSERT_FALSE(numbers.empty());
        for (size_t i = 0; i < numbers.size(); i++)
            ASSERT_EQ(c.lines - static_cast<int>(numbers.size() - i), numbers[i]) << "line " << i;
        if (!c.rollover) {
            EXPECT_EQ(-1, fileSize("krnaprov.log.1"));
            EXPECT_EQ(static_cast<size_t>(c.lines), numbers.size());
            continue;
        }
        // The older rotated file was replaced: the first lines are gone, and
        // the rotated file was full.
        EXPECT_GT(numbers.front(), 0);
        EXPECT_LE(fileSize("krnaprov.log.1"), maxSize);
        EXPECT_GT(fileSize("krnaprov.log.1"), maxSize - c.lineSize);
    }
}

// A line longer than the maximum size goes whole into an empty file, and the
// next line rolls it over.
TEST_F(KRNALoggerTest, ALineLongerThanTheMaximumIsWrittenWhole)
{
    KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
    logger.setMaxSize(100);
    const std::string longText(300, 'l');
    logger.info("%s", longText.c_str());
    logger.info("short");
    EXPECT_EQ(std::vector<std::string>{"[info]  " + longText}, messagesOf("krnaprov.log.1"));
    EXPECT_EQ(std::vector<std::string>{"[info]  short"}, messagesOf("krnaprov.log"));
}

// Two loggers of one file on two threads (each with its own lock, as every
// source unit's): the file is rolled over once when it fills, not once by
// each, and no line lands in the renamed file afterwards, so every line is
// whole and present once and both files stay within the maximum.
TEST_F(KRNALoggerTest, TwoLoggersOnTwoThreadsRollTheFileOverOnce)
{
    const int maxSize = 100000, perThread = 200;
    const std::string text(300, 'y');
    KRNALogger first("krnaprov.log", KRNALogger::DEBUG_FLAG);
    KRNALogger second("krnaprov.log", KRNALogger::DEBUG_FLAG);
    first.setMaxSize(maxSize);
    second.setMaxSize(maxSize);
    auto writer = [&](KRNALogger& logger, int base) {
        for (int i = 0; i < perThread; i++)
            logger.info("%d %s", base + i, text.c_str());
    };
    std::thread a(writer, std::ref(first), 0);
    std::thread b(writer, std::ref(second), 1000);
    a.join();
    b.join();
    EXPECT_LE(fileSize("krnaprov.log.1"), maxSize);
    EXPECT_GT(fileSize("krnaprov.log.1"), maxSize - 400);
    EXPECT_LE(fileSize("krnaprov.log"), maxSize);
    std::vector<int> numbers = numbersIn({"krnaprov.log.1", "krnaprov.log"}, "[info] ", text);
    std::sort(numbers.begin(), numbers.end());
    std::vector<int> expected;
    for (int i = 0; i < perThread; i++)
        expected.push_back(i);
    for (int i = 0; i < perThread; i++)
        expected.push_back(1000 + i);
    EXPECT_EQ(expected, numbers);
}

// The debug lines of a request (within the outermost traced scope) are held
// and written together, in their order, when the scope ends; a line of
// another severity is written at once, after those held before it.
TEST_F(KRNALoggerTest, TheDebugLinesOfARequestAreWrittenInOrderAtItsEndOrWithAnError)
{
    KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
    {
        KRNADebugTrace request("Thing::request()");
        logger.debug("one");
        {
            KRNADebugTrace inner("Thing::inner()");
            logger.debug("two");
        }
        EXPECT_EQ(std::vector<std::string>(), messagesOf("krnaprov.log")) << "written before the request ended";
        logger.error("three");
        EXPECT_EQ((std::vector<std::string>{"[debug] ENTERING Thing::request()", "[debug] one",
                                            "[debug] ENTERING Thing::inner()", "[debug] two",
                                            "[debug] EXITING Thing::inner()", "[error] three"}),
                  messagesOf("krnaprov.log"));
        logger.debug("four");
    }
    const std::vector<std::string> lines = messagesOf("krnaprov.log");
    ASSERT_EQ(8u, lines.size());
    EXPECT_EQ("[debug] four", lines[6]);
    EXPECT_EQ("[debug] EXITING Thing::request()", lines[7]);
}

// Two requests on two threads at once, their lines written in turns: each
// request's lines are held for it alone and go to the file together when it
// ends, in one piece, whatever the other request does meanwhile.
TEST_F(KRNALoggerTest, EachRequestsLinesGoTogetherWhenItEnds)
{
    KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
    std::mutex mutex;
    std::condition_variable changed;
    int turn = 0; // even: the first request's, odd: the second's
    const auto request = [&](int parity, const char* name) {
        std::unique_lock<std::mutex> lock(mutex);
        {
            KRNADebugTrace trace(name);
            for (int line = 0; line < 3; line++) {
                changed.wait(lock, [&] { return turn % 2 == parity; });
                logger.debug("%s line %d", name, line);
                turn++;
                changed.notify_all();
            }
            // The first request ends while the second still runs.
            changed.wait(lock, [&] { return turn >= 6 + parity; });
        }
        turn++;
        changed.notify_all();
    };
    std::thread first(request, 0, "First::request()");
    std::thread second(request, 1, "Second::request()");
    first.join();
    second.join();
    std::vector<std::string> expected;
    for (const char* name : {"First::request()", "Second::request()"}) {
        expected.push_back(std::string("[debug] ENTERING ") + name);
        for (int line = 0; line < 3; line++)
            expected.push_back(std::string("[debug] ") + name + " line " + std::to_string(line));
        expected.push_back(std::string("[debug] EXITING ") + name);
    }
    EXPECT_EQ(expected, messagesOf("krnaprov.log"));
}

// An operation marked by a line of its own rather than by a trace
// (KRNADebugLine) holds the debug lines within it as a traced one does: the
// traces it opens are not the outermost, and write nothing before it ends.
TEST_F(KRNALoggerTest, AnOperationMarkedByALineHoldsItsDebugLinesUntilItEnds)
{
    KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
    {
        KRNADebugLine operation("(Thing) work()");
        {
            KRNADebugTrace build("Thing::build()");
            logger.debug("built");
        }
        EXPECT_EQ(std::vector<std::string>(), logLines()) << "written before the operation ended";
    }
    EXPECT_EQ((std::vector<std::string>{"[debug] (Thing) work()", "[debug] ENTERING Thing::build()", "[debug] built",
                                        "[debug] EXITING Thing::build()"}),
              messagesOf("krnaprov.log"));
}

// A request's lines are written before those held would pass 64 KiB, and
// a process forked while lines are held writes none of them (its parent
// does), only its own.
TEST_F(KRNALoggerTest, HeldLinesStayWithin64KiBAndInTheProcessThatWroteThem)
{
    KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
    const std::string text(1000, 'h');
    {
        KRNADebugTrace request("Thing::request()");
        long long offered = 0;
        for (int i = 0; i < 200; i++) {
            logger.debug("%s", text.c_str());
            offered += 1000 + 36;
            ASSERT_LE(offered - fileSize("krnaprov.log"), 65536) << i;
        }
        const pid_t child = fork();
        if (child == 0) {
            logger.error("the child's own");
            _exit(0);
        }
        int status = -1;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int held = 0, childs = 0;
    for (const std::string& message : messagesOf("krnaprov.log")) {
        held += message == "[debug] " + text;
        childs += message == "[error] the child's own";
    }
    EXPECT_EQ(200, held);
    EXPECT_EQ(1, childs);
}

// "[<time>] " as a line of that second begins.
std::string stampOf(time_t second)
{
    char text[64] = "";
    ctime_r(&second, text);
    return "[" + std::string(text, strcspn(text, "\n")) + "] ";
}

// The debug lines held in a request go out at the first line of a later
// second (of the loggers' clock), not only at its end, so a long request
// keeps no line in memory for more than its second; each line carries the
// second it was written in.
TEST_F(KRNALoggerTest, HeldLinesAreWrittenAtTheFirstLineOfALaterSecond)
{
    const time_t start = lineSeconds.load();
    KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
    {
        KRNADebugTrace request("Thing::request()");
        logger.debug("one");
        logger.debug("two");
        EXPECT_EQ(std::vector<std::string>(), logLines()) << "written within their second";
        lineSeconds += 1;
        logger.debug("three");
        EXPECT_EQ((std::vector<std::string>{stampOf(start) + "[debug] ENTERING Thing::request()",
                                            stampOf(start) + "[debug] one", stampOf(start) + "[debug] two"}),
                  logLines());
        logger.debug("four");
    }
    const std::vector<std::string> lines = logLines();
    ASSERT_EQ(6u, lines.size());
    EXPECT_EQ(stampOf(start + 1) + "[debug] three", lines[3]);
    EXPECT_EQ(stampOf(start + 1) + "[debug] EXITING Thing::request()", lines[5]);
}

// ---- the writer of held lines ---------------------------------------------------------

// Waits until the condition holds, or a minute has passed (a guard against a
// hang, not a measure); whether it holds.
bool waitUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + testsupport::hangLimit(std::chrono::minutes(1));
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits for two looks of the writer of held lines: the second began after
// the call.
bool writerLooksTwice()
{
    const unsigned long passes = KRNALogger::writerPasses();
    return waitUntil([passes] { return KRNALogger::writerPasses() >= passes + 2; });
}

// Moves the loggers' clock a second on, and waits for two looks of the
// writer of held lines.
bool secondPassesForTheWriter()
{
    lineSeconds += 1;
    return writerLooksTwice();
}

// A request on a thread of its own that holds its lines and blocks, as one
// that waits on a slow controller, until the test lets it go on.
class BlockedRequest {
public:
    BlockedRequest(KRNALogger& logger, const char* line)
        : thread([this, &logger, line] {
              KRNADebugTrace trace("Slow::request()");
              logger.debug("%s", line);
              std::unique_lock<std::mutex> lock(mutex);
              blocked = true;
              changed.notify_all();
              changed.wait(lock, [this] { return released; });
          })
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return blocked; });
    }
    ~BlockedRequest() { release(); }
    BlockedRequest(const BlockedRequest&) = delete;
    BlockedRequest& operator=(const BlockedRequest&) = delete;

    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool blocked = false, released = false;
    std::thread thread;
};

// A request that blocks has its lines in the file once their second has
// passed, while it still blocks: the writer of held lines, which wakes by
// itself (here every 10 ms, through the seam), writes them; the lines of
// the second under way stay held through its looks. The request's later
// lines follow.
TEST_F(KRNALoggerTest, ABlockedRequestsLinesReachTheFileWhileItBlocks)
{
    KRNALogger::setWriterInterval(10);
    KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
    BlockedRequest request(logger, "waiting on the controller");
    ASSERT_TRUE(writerLooksTwice());
    EXPECT_EQ(std::vector<std::string>(), messagesOf("krnaprov.log")) << "written within their second";
    ASSERT_TRUE(secondPassesForTheWriter());
    EXPECT_EQ((std::vector<std::string>{"[debug] ENTERING Slow::request()", "[debug] waiting on the controller"}),
              messagesOf("krnaprov.log"));
    request.release();
    EXPECT_EQ((std::vector<std::string>{"[debug] ENTERING Slow::request()", "[debug] waiting on the controller",
                                        "[debug] EXITING Slow::request()"}),
              messagesOf("krnaprov.log"));
}

// Where the server stops the module (a provider's unload, through the
// module's step after it), the lines held by a request that still blocks go
// to the file, whatever their second.
TEST_F(KRNALoggerTest, ABlockedRequestsLinesAreWrittenWhenTheModuleIsUnloaded)
{
    KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
    BlockedRequest request(logger, "waiting on the controller");
    ASSERT_NE(nullptr, cimple::cimple_module_record.unloaded);
    cimple::cimple_module_record.unloaded();
    EXPECT_EQ((std::vector<std::string>{"[debug] ENTERING Slow::request()", "[debug] waiting on the controller"}),
              messagesOf("krnaprov.log"));
}

// What the writer's hook saw, and when the request of the test below ended.
struct WriterRace {
    std::mutex mutex;
    std::condition_variable changed;
    bool writing = false, ownerWaited = false, requestEnded = false;
};
WriterRace& writerRace = *new WriterRace;

void raceHook(KRNALogger::WriterEvent event)
{
    std::unique_lock<std::mutex> lock(writerRace.mutex);
    if (event == KRNALogger::OWNER_WAITS) {
        writerRace.ownerWaited = true;
        writerRace.changed.notify_all();
    } else if (event == KRNALogger::WRITER_WRITES && !writerRace.writing) {
        // Holding the request's lines, the writer lets the request end, and
        // writes once the request waits for it (or has ended without it).
        writerRace.writing = true;
        writerRace.changed.notify_all();
        writerRace.changed.wait_for(lock, testsupport::hangLimit(std::chrono::minutes(1)),
                                    [] { return writerRace.ownerWaited || writerRace.requestEnded; });
    }
}

// A request's lines stay in their order when the writer of held lines
// writes some of them: those of an earlier second, and then, while the
// writer writes the next ones, the request ends; its last lines wait for the
// writer and go after them.
TEST_F(KRNALoggerTest, ARequestsLinesKeepTheirOrderWhenTheWriterWritesSome)
{
    {
        std::lock_guard<std::mutex> lock(writerRace.mutex);
        writerRace.writing = writerRace.ownerWaited = writerRace.requestEnded = false;
    }
    KRNALogger::setWriterInterval(10);
    KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
    std::mutex mutex;
    std::condition_variable changed;
    int step = 0; // what the request has done, or may do next
    std::thread request([&] {
        std::unique_lock<std::mutex> lock(mutex);
        {
            KRNADebugTrace trace("Thing::request()");
            logger.debug("one");
            step = 1;
            changed.notify_all();
            changed.wait(lock, [&] { return step == 2; });
            logger.debug("two");
            step = 3;
            changed.notify_all();
            lock.unlock();
            {
                std::unique_lock<std::mutex> race(writerRace.mutex);
                writerRace.changed.wait_for(race, testsupport::hangLimit(std::chrono::minutes(1)), [] { return writerRace.writing; });
            }
            logger.debug("three");
        }
        std::lock_guard<std::mutex> ended(writerRace.mutex);
        writerRace.requestEnded = true;
        writerRace.changed.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return step == 1; });
    }
    ASSERT_TRUE(secondPassesForTheWriter());
    EXPECT_EQ((std::vector<std::string>{"[debug] ENTERING Thing::request()", "[debug] one"}),
              messagesOf("krnaprov.log"));
    {
        std::unique_lock<std::mutex> lock(mutex);
        step = 2;
        changed.notify_all();
        changed.wait(lock, [&] { return step == 3; });
    }
    KRNALogger::setWriterHook(raceHook);
    lineSeconds += 1;
    request.join();
    KRNALogger::setWriterHook(nullptr);
    EXPECT_TRUE(writerRace.ownerWaited);
    EXPECT_EQ((std::vector<std::string>{"[debug] ENTERING Thing::request()", "[debug] one", "[debug] two",
                                        "[debug] three", "[debug] EXITING Thing::request()"}),
              messagesOf("krnaprov.log"));
}

// A process that holds a file's lock (flock, as a writer of a log holds it
// in a rollover) until it is told to give it back, or a minute has passed
// (a guard against a hang). Whoever shares the descriptor it is told
// through, a process forked meanwhile too, may tell it.
class FileLockHolder {
public:
    explicit FileLockHolder(const char* path)
    {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0)
            return;
        if (pipe2(tell, O_CLOEXEC) == 0 && (holder = fork()) == 0) {
            close(tell[1]);
            const int fd = open(path, O_RDWR | O_CLOEXEC);
            const char locked = fd >= 0 && flock(fd, LOCK_EX) == 0;
            pollfd told = {tell[0], POLLIN, 0};
            char word = 0;
            _exit(write(ready[1], &locked, 1) == 1 && locked && poll(&told, 1, 60000) == 1 &&
                          read(tell[0], &word, 1) == 1
                      ? 0
                      : 1);
        }
        close(ready[1]);
        char locked = 0;
        held = holder > 0 && read(ready[0], &locked, 1) == 1 && locked;
        close(ready[0]);
        close(tell[0]);
    }
    ~FileLockHolder() { end(); }
    FileLockHolder(const FileLockHolder&) = delete;
    FileLockHolder& operator=(const FileLockHolder&) = delete;

    bool holding() const { return held; }
    void giveBack()
    {
        const char word = 'g';
        EXPECT_EQ(1, write(tell[1], &word, 1));
    }
    // Waits for the holder to end (at once when it has been told): 0 when
    // it was told while it held the lock.
    int end()
    {
        if (tell[1] >= 0)
            close(tell[1]);
        tell[1] = -1;
        int status = -1;
        if (holder > 0 && waitpid(holder, &status, 0) == holder)
            status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        holder = -1;
        return status;
    }

private:
    int tell[2] = {-1, -1};
    pid_t holder = -1;
    bool held = false;
};

// The thread of the writer of held lines, told by its hook as it writes.
std::atomic<pid_t> writingThread{0};

void noteTheWritingThread(KRNALogger::WriterEvent event)
{
    if (event == KRNALogger::WRITER_WRITES)
        writingThread = static_cast<pid_t>(syscall(SYS_gettid));
}

// The last thread of this process that found a log's lock held and waits
// for it, told by the log writer's hook.
std::atomic<pid_t> lockWaitingThread{0};

void noteTheLockWait(StorLogFile::RolloverStep step, const char*)
{
    if (step == StorLogFile::WAITING)
        lockWaitingThread = static_cast<pid_t>(syscall(SYS_gettid));
}

// A fork waits for no write: while another process holds the log's lock (as
// one that rolls the log over does) and the writer of held lines waits for
// it, to write the lines that a request holds and that fill the file, a
// fork in that very request returns. The child, whose thread's held lines
// the writer was writing, writes a line of its own once the lock is given
// back; the parent's lines are written once, by the parent's writer.
TEST_F(KRNALoggerTest, AForkWaitsForNoWriteUnderWay)
{
    KRNALogger::setWriterInterval(10);
    KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
    logger.setMaxSize(200);
    const std::string text(100, 'f');
    logger.info("%s", text.c_str());
    FileLockHolder holder("krnaprov.log");
    ASSERT_TRUE(holder.holding());
    writingThread = 0;
    lockWaitingThread = 0;
    KRNALogger::setWriterHook(noteTheWritingThread);
    KRNALogFile::setRolloverHook(noteTheLockWait);
    bool writerWaits = false;
    testsupport::ChildEnd child;
    int holderEnd = -1;
    {
        KRNADebugTrace request("Forking::request()");
        logger.debug("%s", text.c_str());
        lineSeconds += 1;
        writerWaits = waitUntil([] { return writingThread != 0 && lockWaitingThread == writingThread; });
        if (writerWaits)
            child = testsupport::runChild(
                [&](int) {
                    holder.giveBack();
                    logger.error("the child's own");
                    _exit(0);
                },
                std::chrono::minutes(2), std::chrono::minutes(1));
        holderEnd = holder.end();
    }
    ASSERT_TRUE(writerWaits) << "the writer of held lines did not wait for the log's lock";
    EXPECT_EQ(0, holderEnd) << "the fork waited for the lock to be given back";
    EXPECT_EQ(0, child.status);
    std::vector<std::string> written = messagesOf("krnaprov.log.1");
    for (const std::string& line : messagesOf("krnaprov.log"))
        written.push_back(line);
    for (const std::string& line : std::vector<std::string>{"[debug] ENTERING Forking::request()", "[debug] " + text,
                                                            "[error] the child's own",
                                                            "[debug] EXITING Forking::request()"})
        EXPECT_EQ(1, std::count(written.begin(), written.end(), line)) << line;
}

// A fork while another thread writes a line that waits for a rollover
// (another process holds the log's lock), holding the logger's and the
// file's mutexes: the child writes its own line to that log, its mutexes
// made anew, within about a second (the lock it then finds held costs it a
// second at most).
TEST_F(KRNALoggerTest, AForkWhileAnotherThreadWaitsForARolloverLetsTheChildWrite)
{
    KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
    logger.setMaxSize(200);
    const std::string text(150, 'f');
    logger.info("%s", text.c_str());
    FileLockHolder holder("krnaprov.log");
    ASSERT_TRUE(holder.holding());
    lockWaitingThread = 0;
    KRNALogFile::setRolloverHook(noteTheLockWait);
    std::atomic<pid_t> writer{0};
    std::thread writing([&] {
        writer = static_cast<pid_t>(syscall(SYS_gettid));
        logger.info("%s", text.c_str());
    });
    const bool waits = waitUntil([&] { return writer != 0 && lockWaitingThread == writer; });
    testsupport::ChildEnd child;
    if (waits)
        child = testsupport::runChild(
            [&](int) {
                logger.error("the child's own");
                _exit(0);
            },
            std::chrono::minutes(1), std::chrono::minutes(1));
    writing.join();
    holder.end();
    ASSERT_TRUE(waits) << "the line did not wait for the log's lock";
    EXPECT_EQ(0, child.status) << "the child's line did not end";
    EXPECT_EQ(1, testsupport::linesNaming(testsupport::readFile("krnaprov.log"), "[error] the child's own"));
}

// A process forked while the writer of held lines runs has one of its own
// (its parent's is neither its writer nor its to join): the lines of a
// request that blocks in the child reach the file while it blocks.
TEST_F(KRNALoggerTest, AForkedProcessHasAWriterOfHeldLinesOfItsOwn)
{
#if defined(TARNELL_UNDER_TSAN)
    GTEST_SKIP() << "ThreadSanitizer ends a process forked from one with threads when it starts a thread";
#endif
    KRNALogger::setWriterInterval(10);
    KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
    BlockedRequest parents(logger, "the parent's");
    // Forked once the writer has started and waits between its looks: a
    // thread that is starting may hold the memory allocator's locks, which
    // no thread of the child could take then.
    ASSERT_TRUE(writerLooksTwice());
    const testsupport::ChildEnd child = testsupport::runChild(
        [&](int) {
            BlockedRequest request(logger, "the child's");
            const bool written = secondPassesForTheWriter() && logMessages("the child's").size() == 1;
            request.release();
            _exit(written ? 0 : 1);
        },
        std::chrono::minutes(2), std::chrono::minutes(1));
    EXPECT_EQ(0, child.status);
}

// A process that exits (exit(), as a CIM server's provider process does at
// its stop, with requests still under way) ends at once whatever the writer
// of held lines is doing: nothing of the module runs at the end, so none of
// it waits for the writer or for a lock that an interrupted thread holds.
// Here the writer's write of a request's held line stalls for good (its hook
// never returns, as a write to a file system that stopped answering) when the
// process exits; the request's lines held are not written. The test starts
// this program again as the child that holds the line and exits.
namespace {

const char* const EXIT_CHILD = "KRNA_LOGGER_EXIT_CHILD";
int stalledMark = -1;

void stallAtTheWrite(KRNALogger::WriterEvent event)
{
    if (event != KRNALogger::WRITER_WRITES)
        return;
    if (write(stalledMark, "s", 1) != 1)
        _exit(3);
    for (;;)
        pause();
}

} // namespace

TEST_F(KRNALoggerTest, AProcessThatExitsWhileItsHeldLinesAreWrittenEndsAtOnce)
{
    if (const char* dir = getenv(EXIT_CHILD)) {
        int stalled[2];
        ASSERT_EQ(pipe2(stalled, O_CLOEXEC), 0);
        stalledMark = stalled[1];
        KRNALogger::setLogDirectory(dir);
        KRNALogger::setWriterHook(stallAtTheWrite);
        KRNALogger::setWriterInterval(10);
        static KRNALogger& logger = *new KRNALogger("krnaprov.log", KRNALogger::DEBUG_FLAG);
        // Still blocked when the process ends; its lines a second old, for
        // the writer to write.
        static BlockedRequest& request = *new BlockedRequest(logger, "held at exit");
        (void)request;
        lineSeconds += 1;
        char mark;
        ASSERT_EQ(read(stalled[0], &mark, 1), 1);
        exit(0);
    }
    const std::string dir = providertest::currentDirectory();
    const testsupport::ChildEnd end = testsupport::runChild(
        [&dir](int) {
            setenv(EXIT_CHILD, dir.c_str(), 1);
            testsupport::execInLane(
                testsupport::ownProgram(),
                {"--gtest_filter=KRNALoggerTest.AProcessThatExitsWhileItsHeldLinesAreWrittenEndsAtOnce"});
            _exit(127);
        },
        std::chrono::minutes(1), std::chrono::minutes(1));
    ASSERT_EQ(0, end.status);
    EXPECT_EQ(std::vector<std::string>{}, messagesOf("krnaprov.log"));
}

// The memory of held lines goes back when their requests end: after 256
// requests that held lines at once, the module keeps four buffers at most.
TEST_F(KRNALoggerTest, TheMemoryOfHeldLinesGoesBackWhenRequestsEnd)
{
    const int requests = 256;
    KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
    std::mutex mutex;
    std::condition_variable changed;
    int holding = 0;
    size_t keptAtOnce = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < requests; i++)
        threads.emplace_back([&, i] {
            KRNADebugTrace trace("Burst::request()");
            logger.debug("request %d", i);
            std::unique_lock<std::mutex> lock(mutex);
            if (++holding == requests) {
                keptAtOnce = KRNALogger::heldLinesKept();
                changed.notify_all();
            }
            changed.wait(lock, [&] { return holding == requests; });
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_GE(keptAtOnce, static_cast<size_t>(requests));
    EXPECT_LE(KRNALogger::heldLinesKept(), 4u);
    EXPECT_EQ(static_cast<size_t>(requests), logMessages("[debug] request ").size());
}

// A file that cannot be opened drops the lines of the rest of that second
// (of the core's clock) without another try, and counts them; a new place
// is tried at once.
TEST_F(KRNALoggerTest, AFileThatCannotBeOpenedIsTriedAgainAfterASecond)
{
    const testsupport::HeldLogClock clock;
    const std::string later = providertest::currentDirectory() + "/later";
    KRNALogger::setLogDirectory(later.c_str());
    KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
    logger.info("dropped: no directory");
    ASSERT_EQ(0, mkdir(later.c_str(), 0755));
    logger.info("dropped: the failure is remembered within the second");
    testsupport::HeldLogClock::Step();
    logger.info("written");
    // After the count of the lines dropped.
    const std::vector<std::string> written = messagesOf(later + "/krnaprov.log");
    ASSERT_EQ(2u, written.size());
    EXPECT_EQ(0u, written[0].find("[warn]  krnaprov.log: 2 entries could not be written since ")) << written[0];
    EXPECT_EQ("[info]  written", written[1]);

    KRNALogger::setLogDirectory((later + "/missing").c_str());
    logger.info("dropped");
    KRNALogger::setLogDirectory(providertest::currentDirectory().c_str());
    logger.info("at once");
    EXPECT_EQ(std::vector<std::string>{"[info]  at once"}, logMessages("at once"));
}

// ---- utilities ------------------------------------------------------------------

TEST_F(KRNALoggerTest, TextsAreCompressedAndTrimmed)
{
    struct Case {
        const char* text;
        const char* compressed;
        const char* trimmed;
    } cases[] = {
        {"AB  CD EF", "AB CDEF", "AB  CD EF"},
        {"  ab c  ", " abc", "ab c"},
        {"   ", " ", ""},
        {"", "", ""},
        {"plain", "plain", "plain"},
        {"\tx ", "\tx ", "\tx"},
    };
    for (const Case& c : cases) {
        cimple::String compressed(c.text), trimmed(c.text);
        KRNAProvUtil::compressString(compressed);
        KRNAProvUtil::trim_String(trimmed);
        EXPECT_EQ(c.compressed, compressed.str()) << '"' << c.text << '"';
        EXPECT_EQ(c.trimmed, trimmed.str()) << '"' << c.text << '"';
    }
}

TEST_F(KRNALoggerTest, AdapterUniqueIdIsTheSerialOrThePciPlace)
{
    struct Case {
        const char* serial;
        uint8_t bus, device, function;
        const char* id;
        const char* serialText;
    } cases[] = {
        {"SN12345", 2, 0, 5, "SN12345", "SN12345"},
        {" SN 1 ", 2, 0, 5, " SN 1 ", "SN 1"}, // the id is not trimmed
        {"", 3, 14, 0, "3-0-14", ""},
        {"", 255, 31, 7, "255-7-31", ""},
    };
    for (const Case& c : cases) {
        vesksim::Controller controller;
        controller.serial = c.serial;
        controller.pciBus = c.bus;
        controller.pciDevice = c.device;
        controller.pciFunction = c.function;
        VeskAdapter adapter(controller);
        char id[KRNAProvUtil::UNIQUE_ID_SIZE] = "untouched";
        KRNAProvUtil::getAdapterUniqueID(&adapter, id);
        EXPECT_STREQ(c.id, id);
        cimple::String serial;
        KRNAProvUtil::getAdapterSerialNumberString(&adapter, serial);
        EXPECT_EQ(c.serialText, serial.str());
    }
    char id[8] = "same";
    KRNAProvUtil::getAdapterUniqueID(nullptr, id);
    EXPECT_STREQ("same", id);
    KRNAProvUtil::deleteRaidObject(nullptr);
}

int failingLookup(char*, size_t) { return 12; }

int longName(char* name, size_t size)
{
    // As gethostname does when the name does not fit: cut, no terminator.
    memset(name, 'h', size);
    return 0;
}

TEST_F(KRNALoggerTest, HostName)
{
    struct Case {
        KRNAProvUtil::HostNameLookup lookup;
        int result;
        std::string name;
        const char* logged;
    } cases[] = {
        {providertest::fixedHostName, 0, "node1", "[debug] (KRNAProvUtil::getSystemName) result = 0 name = node1"},
        {failingLookup, -1, "localhost", "[error] (KRNAProvUtil::getSystemName()) gethostname FAILED (12)"},
        {longName, 0, std::string(KRNAProvUtil::HOST_NAME_SIZE - 1, 'h'), nullptr},
    };
    for (const Case& c : cases) {
        std::remove("krnaprov.log");
        KRNAProvUtil::setHostNameLookup(c.lookup);
        char name[KRNAProvUtil::HOST_NAME_SIZE];
        EXPECT_EQ(c.result, KRNAProvUtil::getSystemName(name, sizeof name));
        EXPECT_EQ(c.name, std::string(name));
        if (c.logged) {
            EXPECT_EQ(std::vector<std::string>{c.logged}, logMessages("(KRNAProvUtil::getSystemName"));
        }
    }
}

// Within a request's scope the host name is looked up once, and every call
// still answers and logs as a lookup of its own would; the next request looks
// it up again.
TEST_F(KRNALoggerTest, HostNameIsLookedUpOncePerRequest)
{
    providertest::hostNameLookups() = 0;
    KRNAProvUtil::setHostNameLookup(providertest::countedHostName);
    char name[KRNAProvUtil::HOST_NAME_SIZE];
    for (int request = 1; request <= 2; request++) {
        KRNAProvUtil::HostNameScope scope;
        for (int i = 0; i < 3; i++) {
            KRNAProvUtil::HostNameScope nested;
            memset(name, 'x', sizeof name);
            EXPECT_EQ(0, KRNAProvUtil::getSystemName(name, sizeof name));
            EXPECT_STREQ("node1", name);
        }
        EXPECT_EQ(request, providertest::hostNameLookups().load());
    }
    EXPECT_EQ(6u, logMessages("(KRNAProvUtil::getSystemName) result = 0 name = node1").size());
    EXPECT_EQ(6u, logMessages("EXITING KRNAProvUtil::getSystemName()").size());

    // A failed lookup fails every call of its request alike.
    KRNAProvUtil::setHostNameLookup(failingLookup);
    {
        KRNAProvUtil::HostNameScope scope;
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(-1, KRNAProvUtil::getSystemName(name, sizeof name));
            EXPECT_STREQ("localhost", name);
        }
    }
    EXPECT_EQ(2u, logMessages("gethostname FAILED (12)").size());
    // Outside a request every call looks the name up.
    KRNAProvUtil::setHostNameLookup(providertest::countedHostName);
    KRNAProvUtil::getSystemName(name, sizeof name);
    KRNAProvUtil::getSystemName(name, sizeof name);
    EXPECT_EQ(4, providertest::hostNameLookups().load());
}

} // namespace
