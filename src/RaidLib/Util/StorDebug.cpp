#include "RaidLib/Util/StorDebug.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <pthread.h>

#include "RaidLib/Util/StorForkSafe.h"
#include "RaidLib/Util/StorLogFile.h"
#include "RaidLib/Util/TarnellDirs.h"
#include "RaidLib/Util/UnixLocker.h"

namespace {

const int STOR_DEBUG_TYPES = STORLIB_LAST_INDEX + 1; // entries 0 .. 14; 14 is never used
const int STOR_DEBUG_LAST_TYPE = STORLIB_GLUNT;

const char* const storDebugFilePrefix[STOR_DEBUG_TYPES] = {
    "unk", "krna", "krnad", "res1", "res2", "tarnell", "sarvo", "tl",
    "dw",  "vesk", "mavrin", "tobreck", "yub", "glunt", "last"};

const char* const pSkipTime = "                   "; // 19 blanks
const char* const pNullMethodName = "?\?\?()";
const unsigned FILE_NAME_SIZE = STOR_DEBUG_FILE_PATH_SIZE + 32;

char debugAlignChars[64];
bool debugAlignCharsInit = false;

void fillAlignChars()
{
    if (debugAlignCharsInit)
        return;
    for (int i = 0; i < 10; ++i)
        debugAlignChars[i] = static_cast<char>('0' + i);
    for (int i = 0; i < 26; ++i) {
        debugAlignChars[10 + i] = static_cast<char>('a' + i);
        debugAlignChars[36 + i] = static_cast<char>('A' + i);
    }
    debugAlignChars[62] = '|';
    debugAlignChars[63] = '|';
    debugAlignCharsInit = true;
}

void addDateLine(StorLogText& entry, const StorTimeInfo& t)
{
    entry.AddFormat("%s %02d%s%04d (tz=%d)\n", t.DayOfWeekAbbrev(), static_cast<int>(t.dayOfMonth), t.MonthAbbrev(),
                    static_cast<int>(t.year), static_cast<int>(t.timeZone));
}

const char* appName() { return pStorLibAppName ? pStorLibAppName : ""; }

void addTimeStamp(StorLogText& entry, const StorTimeInfo& t)
{
    entry.AddFormat("%02d:%02d:%02d.%03d %8.8s: ", static_cast<int>(t.hour), static_cast<int>(t.minute),
                    static_cast<int>(t.second), static_cast<int>(t.msecs), appName());
}

// The part after the last "/", else after the last backslash, else the whole.
const char* baseName(const char* path)
{
    const char* slash = strrchr(path, '/');
    if (slash)
        return slash + 1;
    const char* backslash = strrchr(path, '\\');
    return backslash ? backslash + 1 : path;
}

} // namespace

// The second in which a thread last looked for a type's trace file and found
// none to open, and the state that looked (null after a look that found one).
struct TraceFileMissing {
    const StorDebugInfo* state;
    time_t second;
};

// The debug state of one library type.
class StorDebugInfo {
public:
    StorDebugInfo(EnumStorLibType storlibTypeIN, osThreadLocker* pThreadLockerIN);
    ~StorDebugInfo();
    StorDebugInfo(const StorDebugInfo&) = delete;
    StorDebugInfo& operator=(const StorDebugInfo&) = delete;

    bool FlagsEnabled(STORDBG_FLAG_T flagsIN) const;
    // heldIN: the thread holds the state's mutex already, in a scope of the
    // same state around this one.
    void TraceStackPush(STORDBG_FLAG_T flagsIN, const char* pMethodNameIN, TraceFileMissing& missing, bool heldIN);
    void TraceStackPop(STORDBG_FLAG_T flagsIN, const char* pMethodNameIN, bool heldIN);
    bool LookForTraceFile(STORDBG_FLAG_T flagsIN, const TraceFileMissing& missing) const;
    void TracePrintf(STORDBG_FLAG_T flagsIN, bool bStartStackIN, const char* pFormatStrIN, ...)
        __attribute__((format(printf, 4, 5)));
    void TraceVPrintf(STORDBG_FLAG_T flagsIN, const char* pFormatStrIN, va_list argptr, bool bStartStackIN);
    void ErrorVPrintf(const char* pSourceFilenameIN, int lineNumIN, const char* pFormatStrIN, va_list argptr);
    void ConfigPrintf(const char* pXmlIN);
    void EventPrintf(const char* pXmlIN);
    // In a child made by fork: the type's mutex renewed (StorForkSafe::Renew:
    // made anew, unheld, unless the forking thread holds it). Scopes open on
    // another thread of the parent are gone with that thread, so that the
    // child's first scope is outermost and takes the inter-process lock,
    // which the child does not hold (it closed its copy of the lock's file);
    // those of the forking thread, the child's own, go on, holding the mutex.
    void RenewInChild()
    {
        if (pThreadLocker)
            StorForkSafe::Renew(*pThreadLocker);
        if (!pthread_equal(scopesThread, pthread_self())) {
            stackDepth = 0;
            outermostScopeEnded();
        }
    }

    // The table entry the state sits in.
    int tableIndex = 0;

private:
    const char* stackName(uint32_t i) const { return i < stackCapacity ? traceStack[i] : pNullMethodName; }
    void addIndent(StorLogText& entry) const;
    // What the end of the outermost scope lets go: the trace log opened for
    // it alone, and the inter-process lock.
    void outermostScopeEnded();

    EnumStorLibType storlibType;
    uint32_t instanceCounter;
    osThreadLocker* pThreadLocker;
    OSLocker* pFileLocker;
    // The outermost scope open now holds pFileLocker's lock.
    bool fileLockHeld = false;
    // The thread that opened the last outermost scope: the one whose scopes
    // are open, while any are.
    pthread_t scopesThread = pthread_t();

    // Names of the open scopes, outermost first; a level that could not be
    // stored (no memory) still counts and shows as "???()".
    const char** traceStack;
    uint32_t stackCapacity;
    uint32_t stackDepth;

    // Kept open between entries; each entry goes out in one write, so that
    // the entries of several processes do not mix (StorLogFile). The error
    // and trace logs take entries while they are below their bounds, the
    // event log while it is not above its own.
    StorLogFile errorFile;
    StorLogFile traceFile;
    StorLogFile eventFile;
    // The trace log is open for this scope (it existed when the outermost
    // scope began), and the event log for the following events.
    bool traceOpen = false;
    bool eventOpen = false;
    char errorFileStr[FILE_NAME_SIZE];
    char traceFileStr[FILE_NAME_SIZE];
    char configFileStr[FILE_NAME_SIZE];
    char eventFileStr[FILE_NAME_SIZE];

    STORDBG_FLAG_T enabledFlags;
    STORDBG_FLAG_T defaultFlags;
    STORDBG_FLAG_T tempFlags;
};

namespace {

// One entry of the table of debug states. A scope or a log call pins the
// state it uses by counting itself in users before it reads info, so that
// no global lock is taken while the state stands. Changes of info and of
// deletePending are made under pStorLibGlobalThreadLocker; a state is
// deleted only by one who took info out of its entry and then saw no user
// (see finishDelete), so a user that read info before is always seen.
struct alignas(64) TableEntry {
    std::atomic<StorDebugInfo*> info{nullptr};
    // The scopes and log calls that pin the entry's state right now.
    std::atomic<uint32_t> users{0};
    // The state is to be deleted by its last user.
    std::atomic<bool> deletePending{false};
};
TableEntry storDebugTable[STOR_DEBUG_TYPES];

// Users of each type's state. Type 9 starts at 1, so its last cleanup keeps
// the state and only StorDebugDeleteAll removes it.
uint32_t storDebugInstanceCounter[STOR_DEBUG_TYPES] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};

// What a thread remembers of its scopes, in one block so that a scope reaches
// it with one look-up of the thread's storage.
struct ThreadScopes {
    // The type of the innermost scope this thread has open, -1 for none.
    int innermostType = -1;
    // The state each type's scopes pinned when this thread last opened one
    // outside a scope of the same type; while such a scope is open, the one
    // its type has (a pinned state stays until its last user goes).
    StorDebugInfo* pinned[STOR_DEBUG_TYPES] = {};
    TraceFileMissing traceFileMissing[STOR_DEBUG_TYPES] = {};
};
thread_local ThreadScopes threadScopes;

// This thread's block. A call of its own, so that a scope looks the block up
// once: the compiler would otherwise look it up again after every call.
__attribute__((noinline)) ThreadScopes& thisThreadScopes() { return threadScopes; }

// The table entry a logging call of this type writes to; -1 for none. A call
// without a type of its own (model objects before their address is set) logs
// under the innermost open scope's type, else under the default type: taking
// the default type's mutex inside another family's scope, while deleting that
// family's tree under the default type takes the family's, would let two
// threads wait for each other.
int chooseType(EnumStorLibType storlibTypeIN, int innermostType)
{
    int t = storlibTypeIN;
    if (t < 1 || t > STOR_DEBUG_LAST_TYPE)
        t = innermostType >= 0 ? innermostType : gStorDebugDefaultStorLibType;
    return (t < 0 || t > STOR_DEBUG_LAST_TYPE) ? -1 : t;
}

int chooseType(EnumStorLibType storlibTypeIN) { return chooseType(storlibTypeIN, threadScopes.innermostType); }

bool validTableType(EnumStorLibType storlibTypeIN)
{
    return storlibTypeIN >= 0 && storlibTypeIN <= STOR_DEBUG_LAST_TYPE;
}

// Deletes entry t's state if it is to be deleted and nobody uses it; else
// leaves it in place for its last user. Under pStorLibGlobalThreadLocker.
// The state leaves the entry before the users are counted: a user counts
// itself before it reads the entry, so either it reads no state or it is
// counted here.
void finishDelete(int t)
{
    TableEntry& entry = storDebugTable[t];
    StorDebugInfo* info = entry.info.load();
    if (!info || !entry.deletePending.load())
        return;
    entry.info.store(nullptr);
    if (entry.users.load() == 0) {
        entry.deletePending.store(false);
        delete info;
    } else {
        entry.info.store(info);
    }
}

// Under pStorLibGlobalThreadLocker.
void deleteOrDefer(int t)
{
    TableEntry& entry = storDebugTable[t];
    if (!entry.info.load())
        return;
    entry.deletePending.store(true);
    finishDelete(t);
}

// Lets go of a pin of entry t; the last user of a state to be deleted
// deletes it. When the count comes to 0 with a deletion pending, the
// deletion's own count saw this user (see finishDelete), so the flag is seen.
void unpin(int t)
{
    TableEntry& entry = storDebugTable[t];
    if (entry.users.fetch_sub(1) == 1 && entry.deletePending.load()) {
        osThreadLockerGrabber global(pStorLibGlobalThreadLocker);
        finishDelete(t);
    }
}

// Pins the state of table entry t for the length of a scope or a log call,
// so that a cleanup on another thread cannot delete it in use. An entry
// without a state (or one a deletion has out for the moment) is read again
// under the table's lock.
StorDebugInfo* pinState(int t)
{
    if (t < 0)
        return nullptr;
    TableEntry& entry = storDebugTable[t];
    entry.users.fetch_add(1);
    StorDebugInfo* info = entry.info.load();
    if (info)
        return info;
    unpin(t);
    osThreadLockerGrabber global(pStorLibGlobalThreadLocker);
    info = entry.info.load();
    if (info)
        entry.users.fetch_add(1);
    return info;
}

// Runs a write on the chosen type's state; drops every exception.
template <typename Write> void withState(EnumStorLibType storlibTypeIN, Write write)
{
    try {
        const int t = chooseType(storlibTypeIN);
        StorDebugInfo* info = pinState(t);
        if (!info)
            return;
        try {
            write(info);
        } catch (...) {
        }
        unpin(t);
    } catch (...) {
    }
}

} // namespace

EnumStorLibType gStorDebugDefaultStorLibType = STORLIB_TARNELL;
char gStorDebugFilePath[STOR_DEBUG_FILE_PATH_SIZE];
osThreadLocker* pStorLibGlobalThreadLocker = nullptr;

namespace {

// In a child made by fork, the table's mutex and every type's are renewed:
// a thread of the parent may have held a type's for a whole library call (a
// scope), or the table's while it made or deleted a type's state (which
// opens or closes the inter-process lock's file). The scopes of the
// parent's other threads are forgotten with them.
void renewTypeLocksInChild()
{
    StorForkSafe::Renew(*storLibProcessLock());
    for (TableEntry& entry : storDebugTable)
        if (StorDebugInfo* info = entry.info.load())
            info->RenewInChild();
}

StorForkSafe typeLocksAroundForks(nullptr, nullptr, renewTypeLocksInChild);

} // namespace

osThreadLocker* storLibProcessLock()
{
    alignas(osThreadLocker) static unsigned char storage[sizeof(osThreadLocker)];
    static osThreadLocker* const lock = new (storage) osThreadLocker;
    return lock;
}

// ---------------------------------------------------------------- state

StorDebugInfo::StorDebugInfo(EnumStorLibType storlibTypeIN, osThreadLocker* pThreadLockerIN)
    : storlibType(storlibTypeIN), instanceCounter(0), pThreadLocker(pThreadLockerIN), pFileLocker(nullptr),
      traceStack(nullptr), stackCapacity(0), stackDepth(0), enabledFlags(0), defaultFlags(STORDBG_DEFAULT_FLAGS),
      tempFlags(0)
{
    (void)instanceCounter;
    if (storlibType == STORLIB_RESERVED1 || storlibType == STORLIB_RESERVED2 || !validTableType(storlibType))
        storlibType = STORLIB_UNKNOWN;

    snprintf(gStorDebugFilePath, sizeof gStorDebugFilePath, "%s", tarnellLogFolder("").c_str());
    const char* prefix = storDebugFilePrefix[storlibType];
    snprintf(errorFileStr, sizeof errorFileStr, "%s%s%s", gStorDebugFilePath, prefix, "error.txt");
    snprintf(traceFileStr, sizeof traceFileStr, "%s%s%s", gStorDebugFilePath, prefix, "trace.txt");
    snprintf(configFileStr, sizeof configFileStr, "%s%s%s", gStorDebugFilePath, prefix, "config.xml");
    snprintf(eventFileStr, sizeof eventFileStr, "%s%s%s", gStorDebugFilePath, prefix, "events.txt");

    errorFile.SetPath(errorFileStr);
    errorFile.SetBound(MAX_ERROR_FILE_SIZE, StorLogFile::STOP);
    traceFile.SetPath(traceFileStr);
    traceFile.SetBound(MAX_TRACE_FILE_SIZE, StorLogFile::STOP);
    traceFile.SetMake((enabledFlags & STOR_DEBUG_TRACE) != 0);
    eventFile.SetPath(eventFileStr);
    eventFile.SetMake((enabledFlags & STOR_DEBUG_EVENTS) != 0);
    // (XML, written as given: no line ends added.)
    eventFile.SetLines(false);

    // Last, the mutex after the locker, whose construction may throw: a
    // failed allocation ends the construction, which would leave what was
    // made before to no one.
    if (storlibType == STORLIB_PELM)
        pFileLocker = new (std::nothrow) UnixLocker(PELM, nullptr);
    else if (storlibType == STORLIB_YUB)
        pFileLocker = new (std::nothrow) UnixLocker(YUB, nullptr);
    if (!pThreadLocker)
        pThreadLocker = new (std::nothrow) osThreadLocker;
}

StorDebugInfo::~StorDebugInfo()
{
    if (pThreadLocker && pThreadLocker != pStorLibGlobalThreadLocker)
        delete pThreadLocker;
    delete pFileLocker;
    delete[] traceStack;
}

bool StorDebugInfo::FlagsEnabled(STORDBG_FLAG_T flagsIN) const
{
    return (((defaultFlags | tempFlags) ^ enabledFlags) & flagsIN) == flagsIN;
}

void StorDebugInfo::addIndent(StorLogText& entry) const
{
    for (uint32_t i = 0; i < stackDepth; ++i) {
        const char step[4] = {i < 64 ? debugAlignChars[i] : '|', ' ', ' ', ' '};
        entry.Add(step, sizeof step);
    }
}

void StorDebugInfo::TraceStackPush(STORDBG_FLAG_T flagsIN, const char* pMethodNameIN, TraceFileMissing& missing,
                                   bool heldIN)
{
    if (!pMethodNameIN)
        pMethodNameIN = pNullMethodName;
    // Held until the matching pop; taking the recursive mutex again inside a
    // scope that holds it would change nothing.
    if (pThreadLocker && !heldIN)
        pThreadLocker->Lock();

    bool outermost = stackDepth == 0;
    if (outermost) {
        scopesThread = pthread_self();
        // A lock that cannot be had is said by the locker, once per cause,
        // and not released at the end of the scope.
        if (pFileLocker)
            fileLockHeld = pFileLocker->getLock();
        if (!traceOpen) {
            if (enabledFlags & STOR_DEBUG_TRACE) {
                traceOpen = traceFile.Ready() >= 0;
            } else if (LookForTraceFile(flagsIN, missing)) {
                // One look at the name while the file is kept from before.
                const long long size = traceFile.Ready();
                if (size >= 0 && static_cast<uint64_t>(size) < MAX_TRACE_FILE_SIZE) {
                    traceOpen = true;
                    tempFlags |= STOR_DEBUG_TRACE;
                    missing.state = nullptr;
                } else {
                    missing = TraceFileMissing{this, StorClockSeconds()};
                }
            }
        }
    }

    // The lock is held: a closed trace log is seen without taking it again.
    if (traceOpen)
        TracePrintf(flagsIN, outermost, "%s IN", pMethodNameIN);

    if (stackDepth >= stackCapacity) {
        uint32_t capacity = stackCapacity ? stackCapacity * 2 : 16;
        const char** grown = new (std::nothrow) const char*[capacity];
        if (grown) {
            if (stackDepth)
                memcpy(grown, traceStack, stackDepth * sizeof *traceStack);
            delete[] traceStack;
            traceStack = grown;
            stackCapacity = capacity;
        }
    }
    if (stackDepth < stackCapacity)
        traceStack[stackDepth] = pMethodNameIN;
    ++stackDepth;
}

// Whether an outermost scope looks for the trace file. A scope that writes
// lines of its own looks every time, so that a new file takes effect with
// the next library call. A scope that never does (the construction scopes
// of model objects, thousands per configuration read outside any library
// call) looks unless this thread found no file in the same second: tracing
// then starts within a second of the file appearing, without a look per
// model object.
bool StorDebugInfo::LookForTraceFile(STORDBG_FLAG_T flagsIN, const TraceFileMissing& missing) const
{
    if (((((defaultFlags | tempFlags | STOR_DEBUG_TRACE) ^ enabledFlags) & flagsIN) == flagsIN))
        return true;
    return missing.state != this || missing.second != StorClockSeconds();
}

void StorDebugInfo::TraceStackPop(STORDBG_FLAG_T flagsIN, const char* pMethodNameIN, bool heldIN)
{
    // A pop without a push holds nothing and releases nothing.
    if (stackDepth == 0)
        return;
    if (!pMethodNameIN)
        pMethodNameIN = pNullMethodName;
    --stackDepth;

    if (traceOpen)
        TracePrintf(flagsIN, false, "%s OUT", pMethodNameIN);

    if (stackDepth == 0)
        outermostScopeEnded();
    if (pThreadLocker && !heldIN)
        pThreadLocker->UnLock();
}

void StorDebugInfo::outermostScopeEnded()
{
    // The file stays open for the next outermost scope, which looks again
    // whether it is still there.
    if (tempFlags & STOR_DEBUG_TRACE) {
        tempFlags &= ~STOR_DEBUG_TRACE;
        traceOpen = false;
    }
    // In a child made by fork, the locker holds nothing of the parent's
    // and lets nothing go.
    if (pFileLocker && fileLockHeld)
        pFileLocker->releaseLock();
    fileLockHeld = false;
}

void StorDebugInfo::TracePrintf(STORDBG_FLAG_T flagsIN, bool bStartStackIN, const char* pFormatStrIN, ...)
{
    va_list args;
    va_start(args, pFormatStrIN);
    TraceVPrintf(flagsIN, pFormatStrIN, args, bStartStackIN);
    va_end(args);
}

void StorDebugInfo::TraceVPrintf(STORDBG_FLAG_T flagsIN, const char* pFormatStrIN, va_list argptr,
                                 bool bStartStackIN)
{
    osThreadLockerGrabber typeLock(pThreadLocker);
    if (!traceOpen || !FlagsEnabled(flagsIN))
        return;
    // The whole line first, written by one write; a line that cannot be put
    // together for want of memory is dropped, and the scope goes on.
    try {
        StorTimeInfo now(STOR_LOCAL_TIME);
        StorLogText entry;
        if (bStartStackIN)
            addDateLine(entry, now);
        addTimeStamp(entry, now);
        addIndent(entry);
        entry.AddFormatEscapedV(pFormatStrIN, argptr);
        entry.Add("\n", 1);
        traceFile.Append(entry.Data(), entry.Size());
    } catch (const std::bad_alloc&) {
    }
}

void StorDebugInfo::ErrorVPrintf(const char* pSourceFilenameIN, int lineNumIN, const char* pFormatStrIN,
                                 va_list argptr)
{
    osThreadLockerGrabber typeLock(pThreadLocker);
    if (!FlagsEnabled(STOR_DEBUG_ERROR))
        return;
    if (!pSourceFilenameIN)
        pSourceFilenameIN = "???";

    va_list echo;
    va_copy(echo, argptr);

    // The whole entry first, written by one write while the log is below
    // its bound; one that cannot be put together for want of memory is
    // dropped, and still echoed.
    try {
        StorTimeInfo now(STOR_LOCAL_TIME);
        StorLogText entry;
        addDateLine(entry, now);
        addTimeStamp(entry, now);
        entry.AddFormat("%s: Line #: %d\n", baseName(pSourceFilenameIN), lineNumIN);
        for (uint32_t i = 0; i < stackDepth; ++i) {
            entry.Add(pSkipTime);
            entry.AddRepeated(' ', 4 * static_cast<size_t>(i));
            entry.AddFormat("%s\n", stackName(i));
        }
        entry.Add(pSkipTime);
        entry.AddRepeated(' ', 4 * static_cast<size_t>(stackDepth));
        entry.AddFormatEscapedV(pFormatStrIN, argptr);
        entry.Add("\n", 1);
        errorFile.Append(entry.Data(), entry.Size());
    } catch (const std::bad_alloc&) {
    }

    TraceVPrintf(STOR_DEBUG_TRACE, pFormatStrIN, echo, false);
    va_end(echo);
}

void StorDebugInfo::ConfigPrintf(const char* pXmlIN)
{
    osThreadLockerGrabber typeLock(pThreadLocker);
    if (!FlagsEnabled(STOR_DEBUG_CONFIG) || !pXmlIN)
        return;
    // A whole new file renamed over the old one: readers see one whole
    // document, and writers of several processes need no lock.
    StorNewFile configFile(configFileStr);
    StorTimeInfo now(STOR_LOCAL_TIME);
    char head[256];
    snprintf(head, sizeof head,
             "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<!-- %s %02d%s%04d (tz=%d) -->\n"
             "<!-- %02d:%02d:%02d.%03d %8.8s: -->\n",
             now.DayOfWeekAbbrev(), static_cast<int>(now.dayOfMonth), now.MonthAbbrev(), static_cast<int>(now.year),
             static_cast<int>(now.timeZone), static_cast<int>(now.hour), static_cast<int>(now.minute),
             static_cast<int>(now.second), static_cast<int>(now.msecs), appName());
    // The document ends with one line end: its own, or one added.
    const size_t length = strlen(pXmlIN);
    const bool ended = length > 0 && pXmlIN[length - 1] == '\n';
    if (configFile.Write(head) && configFile.Write(pXmlIN) && (ended || configFile.Write("\n")))
        configFile.Commit();
}

void StorDebugInfo::EventPrintf(const char* pXmlIN)
{
    osThreadLockerGrabber typeLock(pThreadLocker);
    const long long size = eventFile.Ready();
    if (!eventOpen) {
        if (enabledFlags & STOR_DEBUG_EVENTS) {
            eventOpen = size >= 0;
        } else if (size >= 0 && static_cast<uint64_t>(size) < MAX_EVENT_FILE_SIZE) {
            eventOpen = true;
            tempFlags |= STOR_DEBUG_EVENTS;
        }
        if (!eventOpen)
            return;
    } else if (size < 0) {
        // Gone: looked for again, as at the first event, at the next one.
        eventOpen = false;
        return;
    }
    if (static_cast<uint64_t>(size) > MAX_EVENT_FILE_SIZE) {
        static const char limitLine[] = "<!-- File size limit exceeded.  Event logging stopped. -->\n";
        eventFile.Write(limitLine, sizeof limitLine - 1);
        eventOpen = false;
    } else if (pXmlIN) {
        eventFile.Write(pXmlIN, strlen(pXmlIN));
    }
}

// ---------------------------------------------------------------- table

void doStorDebugInitialization(EnumStorLibType storlibTypeIN)
{
    if (!validTableType(storlibTypeIN))
        return;
    try {
        osThreadLockerGrabber global(pStorLibGlobalThreadLocker);
        fillAlignChars();
        int t = storlibTypeIN;
        TableEntry& entry = storDebugTable[t];
        if (!entry.info.load()) {
            StorDebugInfo* info = new (std::nothrow) StorDebugInfo(storlibTypeIN, nullptr);
            if (info)
                info->tableIndex = t;
            entry.info.store(info);
        } else {
            entry.deletePending.store(false);
        }
        ++storDebugInstanceCounter[t];
    } catch (...) {
    }
}

void doStorDebugCleanup(EnumStorLibType storlibTypeIN)
{
    if (!validTableType(storlibTypeIN))
        return;
    try {
        osThreadLockerGrabber global(pStorLibGlobalThreadLocker);
        int t = storlibTypeIN;
        if (storDebugInstanceCounter[t] > 0 && --storDebugInstanceCounter[t] == 0)
            deleteOrDefer(t);
    } catch (...) {
    }
}

void StorDebugDeleteAll()
{
    try {
        osThreadLockerGrabber global(pStorLibGlobalThreadLocker);
        for (int t = 0; t <= STOR_DEBUG_LAST_TYPE; ++t)
            deleteOrDefer(t);
    } catch (...) {
    }
}

// ---------------------------------------------------------------- entry points

StorDebugTracer::StorDebugTracer(EnumStorLibType storlibTypeIN, STORDBG_FLAG_T flagsIN, const char* pMethodNameIN)
    : pMethodName(pMethodNameIN), debugFlags(flagsIN), pDebugInfo(nullptr), outerScopeType(-1)
{
    try {
        ThreadScopes& scopes = thisThreadScopes();
        const int t = chooseType(storlibTypeIN, scopes.innermostType);
        // Inside a scope of the same type on this thread, its state is
        // pinned and its mutex held already: this scope takes neither again.
        const bool nested = t >= 0 && t == scopes.innermostType;
        if (nested) {
            pDebugInfo = scopes.pinned[t];
        } else {
            pDebugInfo = pinState(t);
            if (pDebugInfo)
                scopes.pinned[t] = pDebugInfo;
        }
        if (pDebugInfo) {
            // Noted first: the destructor tells a nested scope by it.
            outerScopeType = scopes.innermostType;
            pDebugInfo->TraceStackPush(debugFlags, pMethodName, scopes.traceFileMissing[t], nested);
            scopes.innermostType = t;
        }
    } catch (...) {
    }
}

StorDebugTracer::~StorDebugTracer()
{
    if (!pDebugInfo)
        return;
    const int t = pDebugInfo->tableIndex;
    const bool nested = outerScopeType == t;
    threadScopes.innermostType = outerScopeType;
    try {
        pDebugInfo->TraceStackPop(debugFlags, pMethodName, nested);
    } catch (...) {
    }
    if (!nested)
        unpin(t);
}

void StorTracePrintf(EnumStorLibType storlibTypeIN, STORDBG_FLAG_T flagsIN, const char* pFormatStrIN, ...)
{
    va_list args;
    va_start(args, pFormatStrIN);
    withState(storlibTypeIN, [&](StorDebugInfo* info) { info->TraceVPrintf(flagsIN, pFormatStrIN, args, false); });
    va_end(args);
}

void STORDBG(EnumStorLibType storlibTypeIN, const char* pFormatStrIN, ...)
{
    va_list args;
    va_start(args, pFormatStrIN);
    withState(storlibTypeIN,
              [&](StorDebugInfo* info) { info->TraceVPrintf(STOR_DEBUG_TRACE, pFormatStrIN, args, false); });
    va_end(args);
}

void STORDBGL2(EnumStorLibType storlibTypeIN, const char* pFormatStrIN, ...)
{
    va_list args;
    va_start(args, pFormatStrIN);
    withState(storlibTypeIN,
              [&](StorDebugInfo* info) { info->TraceVPrintf(STOR_DEBUG_TRACE_LEVEL2, pFormatStrIN, args, false); });
    va_end(args);
}

void TarnellTracePrintf(const char* pFormatStrIN, ...)
{
    va_list args;
    va_start(args, pFormatStrIN);
    withState(STORLIB_TARNELL,
              [&](StorDebugInfo* info) { info->TraceVPrintf(STOR_DEBUG_TRACE, pFormatStrIN, args, false); });
    va_end(args);
}

void TarnellTracePrintfL2(const char* pFormatStrIN, ...)
{
    va_list args;
    va_start(args, pFormatStrIN);
    withState(STORLIB_TARNELL,
              [&](StorDebugInfo* info) { info->TraceVPrintf(STOR_DEBUG_TRACE_LEVEL2, pFormatStrIN, args, false); });
    va_end(args);
}

void StorErrorPrintf(EnumStorLibType storlibTypeIN, const char* pFilenameIN, int lineNumIN, const char* pFormatStrIN,
                     ...)
{
    va_list args;
    va_start(args, pFormatStrIN);
    withState(storlibTypeIN,
              [&](StorDebugInfo* info) { info->ErrorVPrintf(pFilenameIN, lineNumIN, pFormatStrIN, args); });
    va_end(args);
}

void TarnellErrorPrintf(const char* pFilenameIN, int lineNumIN, const char* pFormatStrIN, ...)
{
    va_list args;
    va_start(args, pFormatStrIN);
    withState(STORLIB_TARNELL,
              [&](StorDebugInfo* info) { info->ErrorVPrintf(pFilenameIN, lineNumIN, pFormatStrIN, args); });
    va_end(args);
}

void StorConfigPrintf(EnumStorLibType storlibTypeIN, const char* pXmlIN)
{
    withState(storlibTypeIN, [&](StorDebugInfo* info) { info->ConfigPrintf(pXmlIN); });
}

void StorEventPrintf(EnumStorLibType storlibTypeIN, const char* pXmlIN)
{
    withState(storlibTypeIN, [&](StorDebugInfo* info) { info->EventPrintf(pXmlIN); });
}
