#ifndef KRNALOGGER_H
#define KRNALOGGER_H

// The provider module's own diagnostic log. Every source unit of the module
// has one file-scope KRNALogger on "krnaprov.log" (unitLogger); each line
// begins with the time and the severity tag and is written whole, so lines
// of different loggers never mix. KRNADebugTrace writes "ENTERING" and
// "EXITING" lines around a scope.
//
// The loggers of one file in a process share one writer of it
// (KRNALogFile), which keeps the file open and writes with one write after
// one look at the path, so a moved, removed or rotated log is followed at
// the next write; writes go to it one at a time, under the writer's own
// mutex. A line is written at once, but for the debug lines of a request
// (within a KRNALogScope, which every trace opens): each thread holds those
// of its request, under a lock of their own that only the writer of held
// lines below ever makes it wait for, and writes them together, up to 64
// KiB at a time, at the end of the outermost scope, before a line of another
// severity, and at the first line of a later second. A request's lines go
// to the file in their order, each once. When the file cannot be used, the
// lines of the rest of that second (of the core's clock, StorClockSeconds)
// are dropped without another try, before they are formatted, and counted:
// the file says how many it could not take once it takes lines again.
//
// The writer of held lines, a thread of the logger's own, runs while
// requests that hold lines are under way: just after each second of the
// wall clock begins it writes the lines held from an earlier second (of the
// lines' clock, setClock), so that the lines of a request that blocks reach
// the file within about a second; it ends at the first look that finds no
// such request. It picks the lines it writes under a lock that it never
// holds across a write, and a request that wants its lines meanwhile waits
// for that write alone; so a write that waits (another process holds the
// file's lock in a rollover, a second at most) holds up the other writes to
// that file, but no line held and no fork: a child forked meanwhile writes
// its own lines (the mutexes a thread of the parent held are made anew in
// it), and has a writer of its own. stopWriter (the module's unload) has it
// write every line held and end, waiting for it a quarter of a second at most
// and taking no lock. At the process's end nothing of the module runs: the
// lines that requests still under way hold then are not written. The memory
// of held lines goes back when their request ends, but for four of them (256
// KiB) kept for the next requests.
//
// The file is bounded: when a line would take it past the maximum size
// (DEFAULT_MAX_SIZE unless set), the logger renames it to "<path>.1",
// replacing an older one, and writes the line to a new file. Writers in
// several processes coordinate at that moment, under an advisory lock on the
// full file (flock): one file is rolled over once, and a writer that wrote
// into it as it was renamed writes its next line to the new file.
// Without the rollover flag the file grows without bound.
//
// Where the file lies: in "logs/krnalogs/" under the parent of the module's
// own directory, which the loader gives (StorLoadedFolder) as the module is
// loaded, whatever its name (only "krnalogs/" is created, mode 0755, when
// the logger is built; "logs/" must exist), or in the build's log folder
// where one is fixed (TarnellDirs.h). The folders are checked as every
// folder the libraries write into (StorFolder): one that another user made
// or may write is refused, and the lines are dropped. Where the module's
// directory is not known (a program that links the module's units), every
// line is dropped. Tests point every logger, those built at load included,
// at a directory of their own with setLogDirectory.

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <ctime>
#include <string>

#include <cimple/config.h>
#include <cimple/Mutex.h>

#include "KRNALogFile.h"

// The writer of one file and the lock of its lines, shared by the loggers of
// the file, and the logger's handling of a fork (KRNALogger.cpp).
struct KRNASharedLog;
struct KRNALoggerFork;

class KRNALogger {
public:
    // Levels and severities.
    static const int DEBUG_FLAG = 0;
    static const int INFO_FLAG = 1;
    static const int WARN_FLAG = 2;
    static const int ERROR_FLAG = 3;
    static const int FATAL_FLAG = 4;
    static const int DEFAULT_MAX_SIZE = 1024000;

    // The module's logger on the file fileName; lines below level are skipped.
    KRNALogger(const char* fileName, int level);
    // Such a logger for a source unit's file-scope reference: made on the
    // heap and never destroyed, so the module registers no exit handler and
    // a thread still running while the process ends may log. Without memory
    // for it (it is made at load), a logger that drops every line.
    static KRNALogger& unitLogger(const char* fileName, int level);
    // A logger on the standard output.
    explicit KRNALogger(int level = DEBUG_FLAG);
    KRNALogger(const KRNALogger& other);
    KRNALogger& operator=(const KRNALogger& other);
    ~KRNALogger();

    void setLogLevel(int level);
    void setTimeStamp(bool timestamp);
    void setMaxSize(int maxSize);
    void setRollover(bool rollover);

    // One line of the given severity, when it is not below the level. A line
    // end is added unless the format ends in one.
    void log(int severity, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void debug(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void info(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void fatal(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Renames the file to its path with ".1" appended (replacing an older
    // one); the next line starts a new file. Nothing when there is no file.
    void _rollover();

    // A line of the scope tracer: "ENTERING " or "EXITING " and the name.
    void traceLine(const char* what, const char* name);
    // Writes the debug lines this thread holds, and lets them go: the end
    // of its outermost scope does.
    static void writeHeldLines();
    // Has the writer of held lines write every line held and end (a later
    // held line starts another); waits for it a quarter of a second at
    // most, and takes no lock that a line written meanwhile may hold.
    static void stopWriter();

    // The file the next line goes to; empty when it was not found.
    std::string getPath();

    // Test seam: every logger with a file name, those built later included,
    // writes into dir (null: back to the place found at construction).
    static void setLogDirectory(const char* dir);
    // The directory of the test seam; empty when none is set.
    static std::string redirectedDirectory();

    // Test seam: the clock of every logger's lines, whose second stamps each
    // line and tells when lines held are a second old (null: time(2)).
    typedef time_t (*Clock)();
    static void setClock(Clock clock);

    // Test seams of the writer of held lines: a hook told what it and the
    // threads that hold lines do (null: none; it writes no line), the count
    // of its looks, and the time between them (0: until just after the next
    // second of the wall clock).
    enum WriterEvent {
        // The writer is about to write a thread's held lines, which it has
        // taken (their thread waits for them meanwhile), holding no lock.
        WRITER_WRITES,
        // A look of the writer has ended.
        WRITER_PASS_ENDS,
        // The writer has let its state go and is about to end (or go on),
        // holding the starters' lock.
        WRITER_ENDS,
        // A thread waits for its held lines while the writer writes them.
        OWNER_WAITS
    };
    typedef void (*WriterHook)(WriterEvent event);
    static void setWriterHook(WriterHook hook);
    static unsigned long writerPasses();
    static void setWriterInterval(int milliseconds);
    // Test seam: the held lines' buffers the module has, in use or spare.
    static size_t heldLinesKept();

    // The log directory and file path of the module's directory `folder`
    // (with its final '/'); false (both empty) when it has no parent.
    static bool pathFromModuleFolder(const std::string& folder, const std::string& fileName, std::string& dir,
                                     std::string& path);

    // The tag of a severity: "[debug]", "[info] ", ... or "[unknown]".
    static const char* severityTag(int severity);

private:
    friend struct KRNALoggerFork;

    // The one logger that drops every line (no severity reaches its level),
    // on no list and without a file: made without memory.
    enum Dropping { DROPPING };
    explicit KRNALogger(Dropping);
    static KRNALogger& dropping();

    void writeLine(int severity, const char* format, va_list args);
    // Starts the line with the time of its second and the severity's tag:
    // "[<time>] <tag> ".
    static void startLine(StorLogText& line, time_t now, int severity);
    // A line of the severity whose text after the tag `message` adds.
    template <class Message> void writeText(int severity, Message message);
    void locate();
    void copyFields(const KRNALogger& other);
    // Points the logger at a new path, and at the shared writer of its
    // file. Under the registry's lock.
    void setPath(const std::string& newPath);

    int level;
    bool timestamp;
    std::string path;
    // Read without the mutex by the lines a request holds.
    std::atomic<int> maxSize;
    std::atomic<bool> rollover;
    cimple::Mutex mutex;
    // What the test seam re-points: the file name, and the path found.
    std::string fileName;
    std::string locatedPath;
    // The writer of the file at path; none for the standard output or
    // without a path. Set under the mutex; read without it by a thread that
    // holds lines for a file, to see whether it is this one.
    std::atomic<KRNASharedLog*> shared{nullptr};
};

// A provider operation's span on this thread: the debug lines written
// within it (and the scopes it opens) are held, and written at the end of
// the outermost one (see KRNALogger.cpp). Writes no line of its own.
class KRNALogScope {
public:
    KRNALogScope();
    ~KRNALogScope();
    KRNALogScope(const KRNALogScope&) = delete;
    KRNALogScope& operator=(const KRNALogScope&) = delete;
};

// Writes "ENTERING <name>" when built and "EXITING <name>" when it ends, both
// within its scope. The name is not copied: pass a constant.
class KRNADebugTrace {
public:
    explicit KRNADebugTrace(const char* functionName);
    ~KRNADebugTrace();
    KRNADebugTrace(const KRNADebugTrace&) = delete;
    KRNADebugTrace& operator=(const KRNADebugTrace&) = delete;

private:
    KRNALogScope scope;
    const char* name;
};

#endif
