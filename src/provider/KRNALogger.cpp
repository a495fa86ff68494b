// The provider module's logger and scope tracer.
#include "KRNALogger.h"

#include <sched.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include <cimple/Thread.h>
#include <cimple/config.h>

#include "RaidLib/Util/StorClock.h"
#include "RaidLib/Util/StorForkSafe.h"
#include "RaidLib/Util/StorLoadedFolder.h"
#include "RaidLib/Util/StorLogFile.h"
#include "RaidLib/Util/TarnellDirs.h"

namespace {

// The debug lines a thread writes within its scopes (a request of the
// server) are held, up to this many bytes, and written together: at the end
// of the outermost scope, before a line of another severity, when they would
// pass this size, at the first line of a later second, and by the writer of
// held lines (below) once their second has passed.
const size_t HELD_LINES_SIZE = 65536;

// How many of them are kept for the next requests once theirs have ended;
// the memory of the others goes back at once.
const size_t SPARE_HELD_LINES = 4;

// How long a stop of the writer of held lines waits for it, at most.
const int WRITER_STOP_WAIT_MS = 250;

// Counts the processes forked from this one, in the child: lines held before
// a fork are the parent's to write, and the child's copy of them is dropped.
std::atomic<unsigned> forkGeneration{0};

std::atomic<KRNALogger::Clock> lineClock{nullptr};

// The second of a line, by the test seam's clock or time(2).
time_t lineSecond()
{
    const KRNALogger::Clock clock = lineClock.load(std::memory_order_relaxed);
    return clock ? clock() : time(nullptr);
}

std::atomic<KRNALogger::WriterHook> writerHook{nullptr};

void hookSays(KRNALogger::WriterEvent event)
{
    if (const KRNALogger::WriterHook hook = writerHook.load(std::memory_order_acquire))
        hook(event);
}

} // namespace

// One file's writer, shared by every logger of the process on its path: the
// process keeps one descriptor per log, and the lines of all its loggers go
// to the file one write at a time, so that their rollovers are one.
struct KRNASharedLog {
    std::string path;
    // Held across each write to the file; taken after a logger's own mutex,
    // and last of all (never with the lock of a thread's held lines).
    cimple::Mutex mutex;
    KRNALogFile file;
    // The loggers pointed at it and the threads that hold lines for it; it
    // goes with the last, under the registry's lock, which a count that
    // stays above zero needs not take. A thread counts itself in while it
    // holds the mutex of a logger pointed at it, which keeps the count above
    // zero.
    std::atomic<int> users{0};
};

namespace {

// The debug lines one thread holds within its scopes, all for one file:
// taken at the first of a request, given back at the end of its outermost
// scope. Their thread writes them, and the writer of held lines those of an
// earlier second; whichever writes marks them as being written and writes
// outside their lock, and the other waits for it (their thread) or leaves
// them (the writer), so that each line goes to the file once, after those
// held before it. Their lock is held only to look at them and change them,
// never across a write or a wait: the writer takes it under the list's lock
// (heldListLock), which a fork takes.
struct HeldLines {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    // Being written outside the lock, and signalled to their thread when the
    // writer has written them (only their thread waits).
    bool writing = false;
    pthread_cond_t written = PTHREAD_COND_INITIALIZER;
    // The file, whose users they are counted among while they are held.
    KRNASharedLog* log = nullptr;
    // The second of the first line held, the fork generation they were held
    // in, and the maximum size of the file.
    time_t since = 0;
    unsigned generation = 0;
    long long maxSize = 0;
    size_t size = 0;
    // The neighbours among those in use (under heldListLock), or the next
    // spare one; and the next of those one look of the writer writes.
    HeldLines* previous = nullptr;
    HeldLines* next = nullptr;
    HeldLines* nextToWrite = nullptr;
    char lines[HELD_LINES_SIZE];

    ~HeldLines()
    {
        pthread_cond_destroy(&written);
        pthread_mutex_destroy(&lock);
    }

    // Drops a copy that a forked process inherited: its lines are the
    // parent's to write.
    void dropInherited()
    {
        const unsigned now = forkGeneration.load(std::memory_order_relaxed);
        if (generation != now) {
            size = 0;
            generation = now;
        }
    }

    // Appends the lines held to the file; those that cannot be for want of
    // memory are dropped. Under the file's mutex, the lines marked as being
    // written.
    void append()
    {
        try {
            if (size > 0)
                log->file.appendLines(log->path, lines, size, maxSize);
        } catch (const std::bad_alloc&) {
        }
    }

    // Adds the line after those held, when it fits. Under the lock.
    bool add(const StorLogText& line, long long maxSizeIN)
    {
        if (size + line.Size() > HELD_LINES_SIZE)
            return false;
        memcpy(lines + size, line.Data(), line.Size());
        size += line.Size();
        maxSize = maxSizeIN;
        return true;
    }
};

// A thread's own held lines, taken by that thread: their lock, once the
// writer of held lines is not writing them (a wait said to the test seam).
// Lines inherited from before a fork are dropped.
class OwnLines {
public:
    explicit OwnLines(HeldLines* heldIN) : held(heldIN)
    {
        pthread_mutex_lock(&held->lock);
        if (held->writing) {
            hookSays(KRNALogger::OWNER_WAITS);
            while (held->writing)
                pthread_cond_wait(&held->written, &held->lock);
        }
        held->dropInherited();
    }
    ~OwnLines() { pthread_mutex_unlock(&held->lock); }
    OwnLines(const OwnLines&) = delete;
    OwnLines& operator=(const OwnLines&) = delete;

    // Writes the lines held, and then does `after` with the file (writes a
    // line that did not fit after them, rolls it over), under the file's
    // mutex. The lock is let go meanwhile, the lines marked as being
    // written (the writer leaves them), so that no one waits for a write
    // under it. What cannot be done for want of memory is dropped.
    template <class After> void write(After after)
    {
        held->writing = true;
        pthread_mutex_unlock(&held->lock);
        {
            cimple::Auto_Mutex fileLock(held->log->mutex);
            held->append();
            try {
                after(held->log->file);
            } catch (const std::bad_alloc&) {
            }
        }
        pthread_mutex_lock(&held->lock);
        held->writing = false;
        held->size = 0;
    }
    void write()
    {
        if (held->size > 0)
            write([](KRNALogFile&) {});
    }

private:
    HeldLines* held;
};

// What a thread keeps for its lines: the scopes it has open, the lines it
// holds (none outside a request), and how its lines of a second begin,
// "[<time>] ", with that second. Plain data, so that a thread's end runs
// nothing; one thread-local object, found once a line.
struct ThreadLines {
    int depth;
    HeldLines* held;
    time_t stampSecond;
    size_t stampSize;
    char stampText[72];
};
thread_local ThreadLines threadLines = {0, nullptr, -1, 0, ""};

// The held lines in use, newest first, and the spare ones (at most
// SPARE_HELD_LINES). The writer of held lines takes the lock to pick those
// it writes, and each one's lock within it, and again as it hands each one
// back; never across a write, so that a fork, which takes it, never waits
// for one.
pthread_mutex_t heldListLock = PTHREAD_MUTEX_INITIALIZER;
HeldLines* inUse = nullptr;
HeldLines* spare = nullptr;
size_t spareCount = 0;
// Those in use and spare, for the test seam.
std::atomic<size_t> heldLinesCount{0};

// ---- the writer of held lines ---------------------------------------------------------
//
// A thread of the logger's own, started by the first line a thread holds
// while none runs: about once a second (just after each second of the wall
// clock begins) it writes the lines that threads hold from an earlier second
// (of the lines' clock), so that a request that blocks, or is never heard
// from again, has its lines in the file within about a second. It ends at a
// look that finds no held lines in use (no request holding lines under way),
// and when stopped: a stop (a provider's unload) has it write every line held
// and end, and waits for it WRITER_STOP_WAIT_MS at most, taking no lock. A
// writer that ends detaches itself: none is left for anyone to join when the
// process ends, where nothing of the module runs.

enum { WRITER_NONE, WRITER_RUNNING };
std::atomic<int> writerState{WRITER_NONE};
// Stops asked, and the last that the writer has answered.
std::atomic<unsigned> stopsAsked{0}, stopsDone{0};
std::atomic<unsigned long> writerPassCount{0};
std::atomic<int> writerIntervalMs{0};
// Posted to wake the writer: a stop.
sem_t writerWake;
const int writerWakeMade = sem_init(&writerWake, 0, 0);

// Whether a request holding lines is under way.
bool heldLinesInUse()
{
    pthread_mutex_lock(&heldListLock);
    const bool any = inUse != nullptr;
    pthread_mutex_unlock(&heldListLock);
    return any;
}

// One look of the writer: writes the lines held from an earlier second than
// now, or every line held (all). It picks them under the list's lock,
// marking them as being written, and writes each outside it, so that a
// write that waits (for another process's lock on the file) holds up no
// fork, and no thread but the one whose lines they are.
void writeOlderLines(bool all)
{
    const time_t now = lineSecond();
    HeldLines* toWrite = nullptr;
    pthread_mutex_lock(&heldListLock);
    for (HeldLines* held = inUse; held; held = held->next) {
        pthread_mutex_lock(&held->lock);
        held->dropInherited();
        if (!held->writing && held->size > 0 && (all || held->since != now)) {
            held->writing = true;
            held->nextToWrite = toWrite;
            toWrite = held;
        }
        pthread_mutex_unlock(&held->lock);
    }
    pthread_mutex_unlock(&heldListLock);
    while (HeldLines* held = toWrite) {
        toWrite = held->nextToWrite;
        hookSays(KRNALogger::WRITER_WRITES);
        {
            cimple::Auto_Mutex fileLock(held->log->mutex);
            held->append();
        }
        // Handed back under the list's lock too: their thread may give them
        // back once it has them, and a fork finds them not being written.
        pthread_mutex_lock(&heldListLock);
        pthread_mutex_lock(&held->lock);
        held->size = 0;
        held->writing = false;
        pthread_cond_signal(&held->written);
        pthread_mutex_unlock(&held->lock);
        pthread_mutex_unlock(&heldListLock);
    }
}

// Waits until just after the next second of the wall clock begins (or the
// test seam's interval), or a stop.
void waitForNextLook()
{
    timespec wall{}, deadline{};
    clock_gettime(CLOCK_REALTIME, &wall);
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const int interval = writerIntervalMs.load(std::memory_order_relaxed);
    const long long wait =
        interval > 0 ? interval * 1000000ll : 1000000000ll - wall.tv_nsec + 20000000ll; // 20 ms past the second
    const long long end = deadline.tv_nsec + wait;
    deadline.tv_sec += static_cast<time_t>(end / 1000000000ll);
    deadline.tv_nsec = static_cast<long>(end % 1000000000ll);
    while (sem_clockwait(&writerWake, CLOCK_MONOTONIC, &deadline) != 0 && errno == EINTR)
        ;
}

// The writer's stack, made once and never given back, with a guard page
// below it; null when none could be made. A stack of its own: the C library
// keeps the stacks of ended threads for new ones and frees them, with their
// thread-local blocks, in a thread that starts or ends when it keeps too
// many; a writer that comes and goes with the requests would free those of
// the requests' threads in its own (which ThreadSanitizer cannot see as
// ordered after them). The next writer takes the stack once the thread of
// the last one is gone (its id no longer names a thread of the process),
// which leaves it a moment after it let writerState go. The starters' lock
// guards the stack and that id; a writer lets writerState go under it.
const size_t WRITER_STACK_SIZE = 1024 * 1024;
const size_t WRITER_GUARD_SIZE = 65536;
pthread_mutex_t writerStartLock = PTHREAD_MUTEX_INITIALIZER;
void* writerStack = nullptr;
pid_t writerId = 0;

// Whether the last writer's thread has left the stack: it is gone, or none
// ran. Waits for it a moment at most (it ends just after it let writerState
// go); an id that another thread took meanwhile leaves the stack taken.
bool lastWriterGone()
{
    for (int tries = 0; writerId != 0; ++tries) {
        if (syscall(SYS_tgkill, getpid(), writerId, 0) != 0 && errno == ESRCH)
            writerId = 0;
        else if (tries == 1000)
            return false;
        else
            sched_yield();
    }
    return true;
}

void* makeWriterStack()
{
    void* made = mmap(nullptr, WRITER_STACK_SIZE + WRITER_GUARD_SIZE, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (made == MAP_FAILED)
        return nullptr;
    mprotect(made, WRITER_GUARD_SIZE, PROT_NONE);
    return static_cast<char*>(made) + WRITER_GUARD_SIZE;
}

void* runWriter(void* stopsBefore)
{
    unsigned answered = static_cast<unsigned>(reinterpret_cast<uintptr_t>(stopsBefore));
    pthread_mutex_lock(&writerStartLock);
    writerId = gettid();
    pthread_mutex_unlock(&writerStartLock);
    for (;;) {
        waitForNextLook();
        const unsigned stops = stopsAsked.load();
        const bool stopping = stops != answered;
        writeOlderLines(stopping);
        writerPassCount.fetch_add(1);
        hookSays(KRNALogger::WRITER_PASS_ENDS);
        if (!stopping && heldLinesInUse())
            continue;
        // Ends, unless a request took held lines meanwhile and the module
        // goes on: the thread that holds a line sees the writer gone, or the
        // writer sees its lines in use. Under the starters' lock, so that
        // the next starter finds this thread to join.
        pthread_mutex_lock(&writerStartLock);
        writerState.store(WRITER_NONE);
        hookSays(KRNALogger::WRITER_ENDS);
        int none = WRITER_NONE;
        const bool goesOn = heldLinesInUse() &&
                            writerState.compare_exchange_strong(none, WRITER_RUNNING);
        pthread_mutex_unlock(&writerStartLock);
        if (stopping) {
            answered = stops;
            stopsDone.store(stops);
        }
        if (!goesOn) {
            pthread_detach(pthread_self());
            return nullptr;
        }
    }
}

// Starts the writer when none runs. Where no thread can be started, the
// lines are written as they were before it: at the end of their request, or
// at its first line of a later second.
void startWriter()
{
    // The stops asked before it runs are not its own: one asked once it
    // runs finds it running, and is answered.
    const uintptr_t stops = stopsAsked.load();
    int none = WRITER_NONE;
    if (!writerState.compare_exchange_strong(none, WRITER_RUNNING))
        return;
    pthread_mutex_lock(&writerStartLock);
    if (!writerStack)
        writerStack = makeWriterStack();
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_t thread;
    const bool started = writerStack && lastWriterGone() &&
                         pthread_attr_setstack(&attr, writerStack, WRITER_STACK_SIZE) == 0 &&
                         cimple::create_thread(&thread, &attr, runWriter, reinterpret_cast<void*>(stops)) == 0;
    pthread_attr_destroy(&attr);
    if (!started)
        writerState.store(WRITER_NONE);
    pthread_mutex_unlock(&writerStartLock);
}

// Has the writer write every line held and end; waits for it a short time
// at most, and takes no lock.
void stopHeldLinesWriter()
{
    if (writerState.load() == WRITER_NONE)
        return;
    const unsigned ticket = stopsAsked.fetch_add(1) + 1;
    sem_post(&writerWake);
    // WRITER_STOP_WAIT_MS by the clock, however long each nap takes.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long end = now.tv_sec * 1000000000ll + now.tv_nsec + WRITER_STOP_WAIT_MS * 1000000ll;
    const timespec millisecond = {0, 1000000};
    while (writerState.load() != WRITER_NONE && static_cast<int>(stopsDone.load() - ticket) < 0) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec * 1000000000ll + now.tv_nsec >= end)
            return;
        nanosleep(&millisecond, nullptr);
    }
}

// Holds the line in the thread's own held lines (at most HELD_LINES_SIZE
// bytes), after writing those held when it would take them past that size
// or comes in a later second than the first of them; and sees that a writer
// runs.
void holdLine(HeldLines* held, const StorLogText& line, long long maxSize, time_t now)
{
    {
        OwnLines own(held);
        if (held->size > 0 && (held->size + line.Size() > HELD_LINES_SIZE || now != held->since))
            own.write();
        if (held->size == 0)
            held->since = now;
        held->add(line, maxSize);
    }
    if (writerState.load() == WRITER_RUNNING)
        return;
    startWriter();
}

// One for this thread's lines for the file; null when there is no memory.
HeldLines* takeHeldLines(KRNASharedLog* log, long long maxSize)
{
    pthread_mutex_lock(&heldListLock);
    HeldLines* taken = spare;
    if (taken) {
        spare = taken->next;
        spareCount--;
    }
    pthread_mutex_unlock(&heldListLock);
    if (!taken) {
        if (!(taken = new (std::nothrow) HeldLines))
            return nullptr;
        heldLinesCount.fetch_add(1, std::memory_order_relaxed);
    }
    taken->log = log;
    taken->size = 0;
    taken->generation = forkGeneration.load(std::memory_order_relaxed);
    taken->maxSize = maxSize;
    log->users.fetch_add(1, std::memory_order_relaxed);
    pthread_mutex_lock(&heldListLock);
    taken->previous = nullptr;
    taken->next = inUse;
    if (inUse)
        inUse->previous = taken;
    inUse = taken;
    pthread_mutex_unlock(&heldListLock);
    return taken;
}

// Out of use: kept as a spare, or its memory given back.
void giveBack(HeldLines* lines)
{
    pthread_mutex_lock(&heldListLock);
    (lines->previous ? lines->previous->next : inUse) = lines->next;
    if (lines->next)
        lines->next->previous = lines->previous;
    lines->log = nullptr;
    lines->previous = nullptr;
    const bool kept = spareCount < SPARE_HELD_LINES;
    if (kept) {
        lines->next = spare;
        spare = lines;
        spareCount++;
    }
    pthread_mutex_unlock(&heldListLock);
    if (!kept) {
        heldLinesCount.fetch_sub(1, std::memory_order_relaxed);
        delete lines;
    }
}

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
// In storage of its own: built empty, it needs no memory, and the first
// logger is built at load, where a failed allocation must not end the
// process.
std::atomic<Registry*> registryMade{nullptr};
Registry& registry()
{
    alignas(Registry) static unsigned char storage[sizeof(Registry)];
    static Registry& r = *(registryMade = new (storage) Registry);
    return r;
}

// Held, under the registry's mutex, while the lists of loggers and logs
// change, and never across a wait: a fork takes it, so that the child finds
// whole lists (KRNALoggerFork).
pthread_mutex_t listsChange = PTHREAD_MUTEX_INITIALIZER;

// Changes the lists with listsChange held.
template <class Change> void changeLists(Change change)
{
    pthread_mutex_lock(&listsChange);
    try {
        change();
    } catch (...) {
        pthread_mutex_unlock(&listsChange);
        throw;
    }
    pthread_mutex_unlock(&listsChange);
}

// A logger or a thread is no longer a user of the file's writer, which goes
// with its last user: then no line is being written to it. Under the
// registry's lock.
void letGo(Registry& r, KRNASharedLog* log)
{
    if (log->users.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    changeLists([&] { r.logs.erase(std::remove(r.logs.begin(), r.logs.end(), log), r.logs.end()); });
    delete log;
}

const char* const STDOUT_PATH = "stdout";

// The module's folder, with its final '/', found once, as the first logger
// is built: at load, where every unit of the module builds its own, so that
// a module opened by a relative path is found from the directory that path
// was taken in (StorLoadedFolder). Empty in a program that links the
// module's units: the loader keeps no name of a program. In a buffer of its
// own, so that finding it at load needs no memory.
char moduleFolderText[PATH_MAX];
const char* moduleFolder()
{
    static const char inTheModule = 0;
    static const bool found = StorLoadedFolder(&inTheModule, moduleFolderText, sizeof moduleFolderText);
    return found ? moduleFolderText : "";
}
// Found at load, before any thread or fork can matter.
const char* const moduleFolderAtLoad = moduleFolder();

// The logger of this unit, through which the scope tracers write.
KRNALogger& traceLogger = KRNALogger::unitLogger("krnaprov.log", KRNALogger::DEBUG_FLAG);

} // namespace

// Around a fork, which waits for no write: no writer is being started, the
// writer is not picking or handing back lines, and the lists of loggers and
// logs are whole. In the child no writer runs, and the only lines in use are
// the forking thread's own (the others' threads are the parent's; their
// lines are left as they are), which are not being written there. Every
// mutex that a thread of the parent may have held across a write (a
// logger's, a file's, the registry's; a write may wait up to a second for
// another process's rollover) is made anew: no thread of the child holds
// it, and the child's first line would otherwise wait for ever.
struct KRNALoggerFork {
    static void before()
    {
        pthread_mutex_lock(&writerStartLock);
        pthread_mutex_lock(&heldListLock);
        pthread_mutex_lock(&listsChange);
    }
    static void inParent()
    {
        pthread_mutex_unlock(&listsChange);
        pthread_mutex_unlock(&heldListLock);
        pthread_mutex_unlock(&writerStartLock);
    }
    static void inChild()
    {
        pthread_mutex_unlock(&writerStartLock);
        forkGeneration.fetch_add(1, std::memory_order_relaxed);
        writerState.store(WRITER_NONE);
        // The parent's writer, if any, is not the child's, and its stack,
        // where its thread's record lies, is left to it: a writer of the
        // child gets a stack of its own.
        writerId = 0;
        writerStack = nullptr;
        inUse = threadLines.held;
        if (inUse) {
            inUse->previous = inUse->next = nullptr;
            inUse->writing = false;
            StorForkSafe::Renew(inUse->lock);
            StorForkSafe::Renew(inUse->written);
        }
        if (Registry* r = registryMade.load()) {
            StorForkSafe::Renew(r->mutex);
            for (KRNALogger* logger : r->loggers)
                StorForkSafe::Renew(logger->mutex);
            for (KRNASharedLog* log : r->logs)
                StorForkSafe::Renew(log->mutex);
        }
        pthread_mutex_unlock(&listsChange);
        pthread_mutex_unlock(&heldListLock);
    }
};

namespace {

// In the core's list of what a fork does, for good: the module is never
// unloaded (-z nodelete).
StorForkSafe loggerAroundForks(KRNALoggerFork::before, KRNALoggerFork::inParent, KRNALoggerFork::inChild);

} // namespace

KRNALogger::KRNALogger(const char* fileNameIN, int levelIN)
    : level(levelIN), timestamp(true), maxSize(DEFAULT_MAX_SIZE), rollover(true),
      fileName(fileNameIN ? fileNameIN : "")
{
    locate();
    Registry& r = registry();
    cimple::Auto_Mutex lock(r.mutex);
    changeLists([&] { r.loggers.push_back(this); });
    try {
        setPath(r.redirected ? r.directory + "/" + fileName : locatedPath);
    } catch (...) {
        changeLists([&] { r.loggers.pop_back(); });
        throw;
    }
}

KRNALogger& KRNALogger::unitLogger(const char* fileNameIN, int levelIN)
{
    // Built at load, where an exception would end the process: a unit whose
    // logger cannot be built for want of memory drops its lines, as a
    // logger drops those its file cannot take.
    try {
        return *new KRNALogger(fileNameIN, levelIN);
    } catch (const std::bad_alloc&) {
        return dropping();
    }
}

KRNALogger& KRNALogger::dropping()
{
    alignas(KRNALogger) static unsigned char storage[sizeof(KRNALogger)];
    static KRNALogger& logger = *new (storage) KRNALogger(DROPPING);
    // Its mutex, which getPath takes, as every logger's is renewed.
    static StorForkSafe renewed(logger.mutex);
    return logger;
}

KRNALogger::KRNALogger(Dropping)
    : level(FATAL_FLAG + 1), timestamp(false), maxSize(DEFAULT_MAX_SIZE), rollover(false)
{
}

KRNALogger::KRNALogger(int levelIN)
    : level(levelIN), timestamp(true), path(STDOUT_PATH), maxSize(DEFAULT_MAX_SIZE), rollover(true)
{
    Registry& r = registry();
    cimple::Auto_Mutex lock(r.mutex);
    changeLists([&] { r.loggers.push_back(this); });
}

KRNALogger::KRNALogger(const KRNALogger& other) : level(0), timestamp(true), maxSize(0), rollover(false)
{
    Registry& r = registry();
    cimple::Auto_Mutex lock(r.mutex);
    changeLists([&] { r.loggers.push_back(this); });
    try {
        copyFields(other);
    } catch (...) {
        changeLists([&] { r.loggers.pop_back(); });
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
    changeLists([&] { r.loggers.erase(std::remove(r.loggers.begin(), r.loggers.end(), this), r.loggers.end()); });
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
        maxSize = other.maxSize.load();
        rollover = other.rollover.load();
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
            changeLists([&] { r.logs.push_back(made.get()); });
            next = made.release();
        }
        next->users++;
    }
    path.swap(assigned);
    KRNASharedLog* previous = shared.load(std::memory_order_relaxed);
    shared.store(next, std::memory_order_release);
    if (previous)
        letGo(r, previous);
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

bool KRNALogger::pathFromModuleFolder(const std::string& folder, const std::string& fileNameIN, std::string& dir,
                                      std::string& pathOUT)
{
    dir.clear();
    pathOUT.clear();
    // The parent of the module's folder, with its '/'. A folder without
    // two '/' has no parent to write in.
    const size_t last = folder.rfind('/');
    const size_t parent = last == std::string::npos || last == 0 ? std::string::npos : folder.rfind('/', last - 1);
    if (parent == std::string::npos)
        return false;
    dir = folder.substr(0, parent + 1) + "logs/" + "krnalogs/";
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
    std::string dir;
    // Made with a fixed mode, or found; either way checked as every folder
    // the libraries write into (a folder or link that another user put there
    // first is refused, and said once).
    StorFolder logs;
    if (pathFromModuleFolder(moduleFolder(), fileName, dir, locatedPath))
        logs.Make(dir.c_str(), STOR_FOLDER_MODE);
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
        ThreadLines& here = threadLines;
        const bool hold = severity == DEBUG_FLAG && here.depth > 0;
        // A debug line of a request whose lines this thread holds for this
        // logger's file already, the file not resting: held without the
        // logger's mutex, under the lock of the thread's own held lines,
        // which the thread finds free but while the writer of held lines
        // writes them (the thread's count keeps the file's writer, and so its
        // address, while it holds lines for it).
        HeldLines* held = here.held;
        if (hold && held && held->log == shared.load(std::memory_order_acquire) && !held->log->file.mayRest()) {
            const time_t now = lineSecond();
            StorLogText line;
            startLine(line, now, severity);
            message(line);
            if (line.Size() <= HELD_LINES_SIZE) {
                holdLine(held, line,
                         rollover.load(std::memory_order_relaxed) ? maxSize.load(std::memory_order_relaxed) : 0, now);
                return;
            }
        }

        cimple::Auto_Mutex lock(mutex);
        KRNASharedLog* log = shared.load(std::memory_order_relaxed);
        const bool toStdout = path == STDOUT_PATH;
        if (path.empty() || (!toStdout && !log))
            return;
        // A line the file would drop is not formatted.
        if (!toStdout && log->file.mayRest()) {
            cimple::Auto_Mutex fileLock(log->mutex);
            if (log->file.resting(path)) {
                log->file.dropResting();
                return;
            }
        }
        const time_t now = lineSecond();
        StorLogText line;
        startLine(line, now, severity);
        message(line);
        if (toStdout) {
            StorWriteAll(STDOUT_FILENO, line.Data(), line.Size());
            return;
        }
        const long long lineMaxSize = rollover ? maxSize.load(std::memory_order_relaxed) : 0;
        if (hold && line.Size() <= HELD_LINES_SIZE) {
            if (!held && (held = takeHeldLines(log, lineMaxSize)))
                here.held = held;
            // Held; written at once when this request's lines are held for
            // another file (or no memory holds them).
            if (held && held->log == log) {
                holdLine(held, line, lineMaxSize, now);
                return;
            }
        }
        if (held && held->log == log) {
            // After the lines held, in the same write when it fits.
            OwnLines own(held);
            const bool added = held->add(line, lineMaxSize);
            own.write([&](KRNALogFile& file) {
                if (!added)
                    file.appendLines(path, line.Data(), line.Size(), lineMaxSize);
            });
            return;
        }
        cimple::Auto_Mutex fileLock(log->mutex);
        log->file.appendLines(path, line.Data(), line.Size(), lineMaxSize);
    } catch (const std::bad_alloc&) {
    }
}

void KRNALogger::startLine(StorLogText& line, time_t now, int severity)
{
    ThreadLines& here = threadLines;
    if (now != here.stampSecond) {
        char text[STOR_CTIME_SIZE];
        StorCtime(now, text);
        const int size = snprintf(here.stampText, sizeof here.stampText, "[%s] ", text);
        here.stampSize = std::min(size > 0 ? static_cast<size_t>(size) : 0, sizeof here.stampText - 1);
        here.stampSecond = now;
    }
    line.Add(here.stampText, here.stampSize);
    line.Add(severityTag(severity));
    line.Add(" ", 1);
}

void KRNALogger::writeLine(int severity, const char* fmt, va_list args)
{
    if (!fmt)
        return;
    writeText(severity, [fmt, args](StorLogText& line) {
        va_list copy;
        va_copy(copy, args);
        line.AddFormatEscapedV(fmt, copy);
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
    HeldLines* held = threadLines.held;
    if (!held)
        return;
    threadLines.held = nullptr;
    KRNASharedLog* log = held->log;
    {
        OwnLines own(held);
        own.write();
    }
    // Out of the writer's sight first: the file's writer may go below.
    giveBack(held);
    // Counted out without the registry's lock while others count in; the
    // last user lets the writer go under it.
    int users = log->users.load(std::memory_order_relaxed);
    while (users > 1 && !log->users.compare_exchange_weak(users, users - 1, std::memory_order_acq_rel))
        ;
    if (users <= 1) {
        Registry& r = registry();
        cimple::Auto_Mutex lock(r.mutex);
        letGo(r, log);
    }
}

void KRNALogger::stopWriter() { stopHeldLinesWriter(); }

void KRNALogger::setWriterHook(WriterHook hook) { writerHook.store(hook, std::memory_order_release); }

unsigned long KRNALogger::writerPasses() { return writerPassCount.load(); }

void KRNALogger::setWriterInterval(int milliseconds) { writerIntervalMs.store(milliseconds); }

size_t KRNALogger::heldLinesKept() { return heldLinesCount.load(std::memory_order_relaxed); }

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
        KRNASharedLog* log = shared.load(std::memory_order_relaxed);
        if (!log)
            return;
        // What this thread holds for the file goes into it first.
        HeldLines* held = threadLines.held;
        if (held && held->log == log) {
            OwnLines own(held);
            own.write([this](KRNALogFile& file) { file.rollOver(path); });
            return;
        }
        cimple::Auto_Mutex fileLock(log->mutex);
        log->file.rollOver(path);
    } catch (const std::bad_alloc&) {
    }
}

KRNALogScope::KRNALogScope() { ++threadLines.depth; }

KRNALogScope::~KRNALogScope()
{
    // The end of the outermost scope: the lines held go out.
    if (--threadLines.depth == 0)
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
