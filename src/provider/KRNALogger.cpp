// The provider module's logger and scope tracer.
#include "KRNALogger.h"

#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include <cimple/config.h>

#include "RaidLib/Util/StorLogFile.h"
#include "RaidLib/Util/TarnellDirs.h"

namespace {

// The debug lines written within a traced scope (a request of the server)
// are held, up to this many bytes, and written together: at the end of the
// outermost scope, at a line of another severity or outside every scope,
// when they would pass this size, and when the first of them is a second
// old.
const size_t HELD_LINES_SIZE = 65536;

// The traced scopes open on this thread.
thread_local int traceDepth = 0;

// Counts the processes forked from this one, in the child: lines held before
// a fork are the parent's to write, and the child's copy of them is dropped.
std::atomic<unsigned> forkGeneration{0};

void countFork() { forkGeneration.fetch_add(1, std::memory_order_relaxed); }

const int forksCounted = pthread_atfork(nullptr, nullptr, countFork);

std::atomic<KRNALogger::Clock> lineClock{nullptr};

// The second of a line, by the test seam's clock or time(2).
time_t lineSecond()
{
    const KRNALogger::Clock clock = lineClock.load(std::memory_order_relaxed);
    return clock ? clock() : time(nullptr);
}

} // namespace

// One file's writer, shared by every logger of the process on its path: the
// process keeps one descriptor per log, and the lines of all its loggers go
// to the file one at a time, so that their rollovers are one.
struct KRNASharedLog {
    std::string path;
    // Taken after a logger's own mutex, and last of all.
    cimple::Mutex mutex;
    KRNALogFile file;
    // The loggers pointed at it; it goes with the last.
    int users = 0;
    // The lines held, the second of the first and the fork generation they
    // were held in, and the maximum size of the file they go to.
    std::string held;
    time_t heldSince = 0;
    unsigned heldIn = 0;
    long long heldMaxSize = 0;

    // Drops a copy of lines held that a forked process inherited.
    void dropInherited()
    {
        if (!held.empty() && heldIn != forkGeneration.load(std::memory_order_relaxed))
            held.clear();
    }

    // Writes the lines held.
    void writeHeld()
    {
        dropInherited();
        if (held.empty())
            return;
        file.appendLines(path, held.data(), held.size(), heldMaxSize);
        held.clear();
    }

    // Writes the line, after those held, or holds it.
    void write(const StorLogText& line, long long maxSize, time_t now, bool hold)
    {
        dropInherited();
        if (hold && line.Size() <= HELD_LINES_SIZE) {
            if (!held.empty() && (held.size() + line.Size() > HELD_LINES_SIZE || now != heldSince))
                writeHeld();
            if (held.empty()) {
                // Made to its full size once, outside any lock of the file.
                held.reserve(HELD_LINES_SIZE);
                heldSince = now;
                heldIn = forkGeneration.load(std::memory_order_relaxed);
            }
            held.append(line.Data(), line.Size());
            heldMaxSize = maxSize;
            return;
        }
        if (!held.empty()) {
            held.append(line.Data(), line.Size());
            heldMaxSize = maxSize;
            writeHeld();
        } else {
            // One write of the whole line.
            file.appendLines(path, line.Data(), line.Size(), maxSize);
        }
    }
};

namespace {

// Every logger with a file name, the writers of their files, and the
// directory the test seam set.
struct Registry {
    cimple::Mutex mutex;
    std::vector<KRNALogger*> loggers;
    std::vector<KRNASharedLog*> logs;
    bool redirected = false;
    std::string directory;
};

// Built by the first logger and never destroyed, so it outlives every logger.
Registry& registry()
{
    static Registry& r = *new Registry;
    return r;
}

const char* const STDOUT_PATH = "stdout";
const char* const MODULE_NAME = "libkrnacim";

// The logger of this unit, through which the scope tracers write.
KRNALogger& traceLogger = KRNALogger::unitLogger("krnaprov.log", KRNALogger::DEBUG_FLAG);

} // namespace

KRNALogger::KRNALogger(const char* fileNameIN, int levelIN)
    : level(levelIN), timestamp(true), maxSize(DEFAULT_MAX_SIZE), rollover(true),
      fileName(fileNameIN ? fileNameIN : "")
{
    locate();
    Registry& r = registry();
    cimple::Auto_Mutex lock(r.mutex);
    r.loggers.push_back(this);
    try {
        setPath(r.redirected ? r.directory + "/" + fileName : locatedPath);
    } catch (...) {
        r.loggers.pop_back();
        throw;
    }
}

KRNALogger& KRNALogger::unitLogger(const char* fileNameIN, int levelIN)
{
    return *new KRNALogger(fileNameIN, levelIN);
}

KRNALogger::KRNALogger(int levelIN)
    : level(levelIN), timestamp(true), path(STDOUT_PATH), maxSize(DEFAULT_MAX_SIZE), rollover(true)
{
    Registry& r = registry();
    cimple::Auto_Mutex lock(r.mutex);
    r.loggers.push_back(this);
}

KRNALogger::KRNALogger(const KRNALogger& other) : level(0), timestamp(true), maxSize(0), rollover(false)
{
    Registry& r = registry();
    cimple::Auto_Mutex lock(r.mutex);
    r.loggers.push_back(this);
    try {
        copyFields(other);
    } catch (...) {
        r.loggers.pop_back();
        throw;
    }
}

KRNALogger& KRNALogger::operator=(const KRNALogger& other)
{
    if (this != &other) {
        // The seam may re-point this logger meanwhile: registry lock first.
        Registry& r = registry();
        cimple::Auto_Mutex registryLock(r.mutex);
        cimple::Auto_Mutex lock(mutex);
        copyFields(other);
    }
    return *this;
}

KRNALogger::~KRNALogger()
{
    Registry& r = registry();
    cimple::Auto_Mutex lock(r.mutex);
    r.loggers.erase(std::remove(r.loggers.begin(), r.loggers.end(), this), r.loggers.end());
    setPath(std::string());
}

void KRNALogger::copyFields(const KRNALogger& other)
{
    std::string otherPath;
    {
        // The other's mutex guards its path against the seam.
        cimple::Auto_Mutex lock(const_cast<cimple::Mutex&>(other.mutex));
        otherPath = other.path;
        fileName = other.fileName;
        locatedPath = other.locatedPath;
        level = other.level;
        timestamp = other.timestamp;
        maxSize = other.maxSize;
        rollover = other.rollover;
    }
    setPath(otherPath);
}

void KRNALogger::setPath(const std::string& newPath)
{
    Registry& r = registry();
    // What may throw comes first, so that a failure changes nothing.
    std::string assigned = newPath;
    KRNASharedLog* next = nullptr;
    if (!assigned.empty() && assigned != STDOUT_PATH) {
        for (KRNASharedLog* log : r.logs)
            if (log->path == assigned)
                next = log;
        if (!next) {
            std::unique_ptr<KRNASharedLog> made(new KRNASharedLog);
            made->path = assigned;
            r.logs.push_back(made.get());
            next = made.release();
        }
        next->users++;
    }
    path.swap(assigned);
    KRNASharedLog* previous = shared;
    shared = next;
    // No logger is on it any more, so no line is being written to it.
    if (previous && --previous->users == 0) {
        r.logs.erase(std::remove(r.logs.begin(), r.logs.end(), previous), r.logs.end());
        previous->writeHeld();
        delete previous;
    }
}

void KRNALogger::setLogLevel(int levelIN) { level = levelIN; }
void KRNALogger::setTimeStamp(bool timestampIN) { timestamp = timestampIN; }

void KRNALogger::setMaxSize(int maxSizeIN)
{
    cimple::Auto_Mutex lock(mutex);
    maxSize = maxSizeIN;
}

void KRNALogger::setRollover(bool rolloverIN)
{
    cimple::Auto_Mutex lock(mutex);
    rollover = rolloverIN;
}

std::string KRNALogger::getPath()
{
    cimple::Auto_Mutex lock(mutex);
    return path;
}

std::string KRNALogger::redirectedDirectory()
{
    Registry& r = registry();
    cimple::Auto_Mutex lock(r.mutex);
    return r.redirected ? r.directory : std::string();
}

void KRNALogger::setLogDirectory(const char* dir)
{
    Registry& r = registry();
    cimple::Auto_Mutex lock(r.mutex);
    r.redirected = dir != nullptr;
    r.directory = dir ? dir : "";
    for (KRNALogger* l : r.loggers) {
        if (l->fileName.empty())
            continue; // a logger on the standard output
        cimple::Auto_Mutex loggerLock(l->mutex);
        l->setPath(r.redirected ? r.directory + "/" + l->fileName : l->locatedPath);
    }
}

void KRNALogger::setClock(Clock clock) { lineClock.store(clock, std::memory_order_relaxed); }

bool KRNALogger::pathFromMapsLine(const std::string& line, const std::string& fileNameIN, std::string& dir,
                                  std::string& pathOUT)
{
    dir.clear();
    pathOUT.clear();
    std::string text = line;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    const size_t first = text.find('/');
    if (first == std::string::npos)
        return false;
    text = text.substr(first);
    if (text.find(" r-xp ") != std::string::npos)
        return false;
    // The module's directory, then its parent with the '/'. A path without
    // two '/' has no parent directory to write in.
    const size_t last = text.rfind('/');
    text = text.substr(0, last);
    const size_t parent = text.rfind('/');
    if (parent == std::string::npos)
        return false;
    dir = text.substr(0, parent + 1) + "logs/" + "krnalogs/";
    pathOUT = dir + fileNameIN;
    return true;
}

void KRNALogger::locate()
{
    // A build that fixes its log folder (TarnellDirs.h) logs there.
    if (*TARNELL_LOG_PREFIX) {
        locatedPath = TARNELL_LOG_PREFIX + fileName;
        return;
    }
    FILE* maps = fopen("/proc/self/maps", "re");
    if (!maps)
        return;
    std::vector<char> buffer(4224);
    while (fgets(buffer.data(), 1000, maps)) {
        if (!strstr(buffer.data(), MODULE_NAME))
            continue;
        std::string dir;
        // Made with a fixed mode, or found; either way checked as every
        // folder the libraries write into (a folder or link that another
        // user put there first is refused, and said once).
        StorFolder logs;
        if (pathFromMapsLine(buffer.data(), fileName, dir, locatedPath))
            logs.Make(dir.c_str(), STOR_FOLDER_MODE);
        break;
    }
    fclose(maps);
}

const char* KRNALogger::severityTag(int severity)
{
    switch (severity) {
    case DEBUG_FLAG:
        return "[debug]";
    case INFO_FLAG:
        return "[info] ";
    case WARN_FLAG:
        return "[warn] ";
    case ERROR_FLAG:
        return "[error]";
    case FATAL_FLAG:
        return "[fatal]";
    default:
        return "[unknown]";
    }
}

template <class Message> void KRNALogger::writeText(int severity, Message message)
{
    // A line that cannot be formatted or whose file cannot be opened for want
    // of memory is dropped: the logs are written from destructors and failure
    // paths too.
    try {
        cimple::Auto_Mutex lock(mutex);
        const bool toStdout = path == STDOUT_PATH;
        if (path.empty() || (!toStdout && !shared))
            return;
        // A line the file would drop is not formatted.
        if (!toStdout && shared->file.mayRest()) {
            cimple::Auto_Mutex fileLock(shared->mutex);
            if (shared->file.resting(path))
                return;
        }
        const time_t now = lineSecond();
        if (now != stampSecond) {
            if (!ctime_r(&now, stamp))
                stamp[0] = '\0';
            stamp[strcspn(stamp, "\n")] = '\0';
            stampSecond = now;
        }

        StorLogText line;
        line.Add("[", 1);
        line.Add(stamp);
        line.Add("] ", 2);
        line.Add(severityTag(severity));
        line.Add(" ", 1);
        message(line);
        if (toStdout) {
            StorWriteAll(STDOUT_FILENO, line.Data(), line.Size());
            return;
        }
        cimple::Auto_Mutex fileLock(shared->mutex);
        shared->write(line, rollover ? maxSize : 0, now, severity == DEBUG_FLAG && traceDepth > 0);
    } catch (const std::bad_alloc&) {
    }
}

void KRNALogger::writeLine(int severity, const char* fmt, va_list args)
{
    if (!fmt)
        return;
    writeText(severity, [fmt, args](StorLogText& line) {
        va_list copy;
        va_copy(copy, args);
        line.AddFormatV(fmt, copy);
        va_end(copy);
        const size_t length = strlen(fmt);
        if (length == 0 || fmt[length - 1] != '\n')
            line.Add("\n", 1);
    });
}

void KRNALogger::traceLine(const char* what, const char* name)
{
    if (level > DEBUG_FLAG)
        return;
    writeText(DEBUG_FLAG, [what, name](StorLogText& line) {
        line.Add(what);
        line.Add(name);
        line.Add("\n", 1);
    });
}

void KRNALogger::writeHeldLines()
{
    try {
        Registry& r = registry();
        cimple::Auto_Mutex lock(r.mutex);
        for (KRNASharedLog* log : r.logs) {
            cimple::Auto_Mutex fileLock(log->mutex);
            log->writeHeld();
        }
    } catch (const std::bad_alloc&) {
    }
}

void KRNALogger::log(int severity, const char* fmt, ...)
{
    if (severity < level)
        return;
    va_list args;
    va_start(args, fmt);
    writeLine(severity, fmt, args);
    va_end(args);
}

#define KRNA_LOGGER_LEVEL_OPERATION(NAME, SEVERITY) \
    void KRNALogger::NAME(const char* fmt, ...)      \
    {                                               \
        if (level > SEVERITY)                       \
            return;                                 \
        va_list args;                               \
        va_start(args, fmt);                        \
        writeLine(SEVERITY, fmt, args);             \
        va_end(args);                               \
    }

KRNA_LOGGER_LEVEL_OPERATION(debug, DEBUG_FLAG)
KRNA_LOGGER_LEVEL_OPERATION(info, INFO_FLAG)
KRNA_LOGGER_LEVEL_OPERATION(warn, WARN_FLAG)
KRNA_LOGGER_LEVEL_OPERATION(error, ERROR_FLAG)
KRNA_LOGGER_LEVEL_OPERATION(fatal, FATAL_FLAG)

#undef KRNA_LOGGER_LEVEL_OPERATION

void KRNALogger::_rollover()
{
    try {
        cimple::Auto_Mutex lock(mutex);
        if (!shared)
            return;
        cimple::Auto_Mutex fileLock(shared->mutex);
        shared->writeHeld();
        shared->file.rollOver(path);
    } catch (const std::bad_alloc&) {
    }
}

KRNALogScope::KRNALogScope() { ++traceDepth; }

KRNALogScope::~KRNALogScope()
{
    // The end of the outermost scope: the lines held go out.
    if (--traceDepth == 0)
        KRNALogger::writeHeldLines();
}

KRNADebugTrace::KRNADebugTrace(const char* functionName) : name(functionName)
{
    traceLogger.traceLine("ENTERING ", name ? name : "");
}

KRNADebugTrace::~KRNADebugTrace()
{
    if (name)
        traceLogger.traceLine("EXITING ", name);
}

// The module's test seam for its logs, reached by name: every logger writes
// into dir (null: where the module's place says).
extern "C" CIMPLE_EXPORT void krnaSetLogDirectory(const char* dir) { KRNALogger::setLogDirectory(dir); }
