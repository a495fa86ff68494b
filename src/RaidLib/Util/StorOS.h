#ifndef STOROS_H
#define STOROS_H

// Thin wrappers over the operating system: a recursive thread mutex, the
// opening of the libraries' own files, a C stream writer with an advisory
// whole-file lock, a time stamp with milliseconds and a millisecond sleep.
// None of them but the openers reports an error.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <pthread.h>
#include <sys/time.h>
#include <sys/types.h>

#include "RaidLib/Util/StorExport.h"

// A process-private recursive mutex: the holding thread may lock it again
// and must unlock it as often.
class STOR_EXPORT osThreadLocker {
public:
    osThreadLocker();
    ~osThreadLocker();
    osThreadLocker(const osThreadLocker&) = delete;
    osThreadLocker& operator=(const osThreadLocker&) = delete;

    void Lock();
    // True when the mutex was taken without waiting.
    bool TryLock();
    void UnLock();
    void Unlock() { UnLock(); }

private:
    pthread_mutex_t mutex;
};

// Locks a thread locker for the lifetime of the grabber; a null locker is
// remembered and nothing is locked.
class STOR_EXPORT osThreadLockerGrabber {
public:
    explicit osThreadLockerGrabber(osThreadLocker* pThreadLockerIN);
    explicit osThreadLockerGrabber(osThreadLocker& threadLockerIN);
    ~osThreadLockerGrabber();
    osThreadLockerGrabber(const osThreadLockerGrabber&) = delete;
    osThreadLockerGrabber& operator=(const osThreadLockerGrabber&) = delete;

private:
    osThreadLocker* pThreadLocker;
};

// The files the libraries open for themselves (logs, lock files, snapshots,
// the record queue) never take descriptors 0, 1 or 2: in a process started
// with standard output closed, a log opened there would receive the
// program's output, and the program would never learn that it has none. A
// descriptor that lands on 0-2 is moved above 2.
//
// The libraries run as root in places (the current directory, the library
// directory, /var/lock) that other users may be able to write, so a file of
// theirs is opened so that nobody else can plant it:
// - a symbolic link is never followed (O_NOFOLLOW);
// - nothing blocks: the file is opened with O_NONBLOCK, and a FIFO, a device,
//   a socket or a directory is refused;
// - a file owned by another user, or with more than one name (a hard link),
//   is refused before anything of it changes;
// - every descriptor is close-on-exec;
// - a file made new gets exactly the mode given, whatever the umask, and an
//   existing file of the process's own user that group or others may write
//   loses those write bits.
// A refusal is said once per file on standard error (StorSayRefusal).

// Why a file was refused; STOR_FILE_UNAVAILABLE is an ordinary failure of
// the open (missing, no permission), which is not said.
enum StorFileRefusal {
    STOR_FILE_ACCEPTED = 0,
    STOR_FILE_UNAVAILABLE,
    STOR_FILE_LINK,
    STOR_FILE_NOT_REGULAR,
    STOR_FILE_OTHER_OWNER,
    STOR_FILE_MANY_NAMES,
    STOR_FILE_OTHERS_WRITE
};

// The mode of every file the libraries make: their owner writes, others read.
const mode_t STOR_FILE_MODE = 0644;

// Opens a file the libraries write, as open(2) with the access mode and
// O_CREAT, O_EXCL, O_TRUNC and O_APPEND of flagsIN (others are ignored);
// O_TRUNC empties the file only once it is accepted. -1 with errno set on
// failure (ELOOP for a link, ENXIO for what is not a regular file, EPERM for
// another user's file, EMLINK for a hard link); *pWhyOUT, when given, tells
// which.
STOR_EXPORT int StorOpenFd(const char* pPathIN, int flagsIN, mode_t modeIN = STOR_FILE_MODE,
                           StorFileRefusal* pWhyOUT = nullptr);
// The same as a C stream, with a fopen(3) mode ("r", "r+", "w", "w+", "a",
// "a+", with or without "b"); null with errno set on failure.
STOR_EXPORT FILE* StorOpenFile(const char* pPathIN, const char* pModeIN, mode_t modeIN = STOR_FILE_MODE,
                               StorFileRefusal* pWhyOUT = nullptr);

// Opens for reading a file whose content the libraries believe (a snapshot,
// the monitor configuration, the message catalogue, the record queue): as
// above, and besides refused when owned by a user other than the process's
// own or root, or when group or others may write it. Nothing of the file
// changes.
STOR_EXPORT int StorOpenTrustedFd(const char* pPathIN, StorFileRefusal* pWhyOUT = nullptr);
STOR_EXPORT FILE* StorOpenTrustedFile(const char* pPathIN, StorFileRefusal* pWhyOUT = nullptr);

// Says on standard error, the first time a path is refused for a reason in
// this process, that the file is not used and why ("<path>" made absolute
// with the current directory). The openers above call it for every refusal.
STOR_EXPORT void StorSayRefusal(const char* pPathIN, StorFileRefusal whyIN);
// The reason as words, such as "it is a symbolic link".
STOR_EXPORT const char* StorRefusalText(StorFileRefusal whyIN);

// A writer over a C stream that can take an exclusive advisory lock (flock)
// on the whole file. Every operation on a closed writer does nothing.
class STOR_EXPORT osFileWriter {
public:
    osFileWriter();
    osFileWriter(const char* pFilenameIN, const char* pModeIN);
    ~osFileWriter();
    osFileWriter(const osFileWriter&) = delete;
    osFileWriter& operator=(const osFileWriter&) = delete;

    // Opens with a C stream mode ("a+", "r+", "w+") as the libraries open
    // the files they write (StorOpenFile); true when open.
    bool Open(const char* pFilenameIN, const char* pModeIN);
    void Close();
    bool IsOpen() const { return pFile != nullptr; }

    // Moves to the end of the file; returns the end offset plus one (0 when closed).
    uint64_t SeekEnd();
    int VPrintf(const char* pFormatStrIN, va_list argptr);
    int Printf(const char* pFormatStrIN, ...) __attribute__((format(printf, 2, 3)));
    // Writes the text as it is, never as a format; returns the bytes written.
    int Write(const char* pTextIN);
    void Flush();
    void Lock();
    void UnLock();

    uint64_t Size() const;
    int Fd() const { return fd; }
    // Changes with every successful Open, so that a lock guard can tell
    // whether the descriptor it locked still belongs to the same open file.
    uint32_t Generation() const { return generation; }

    // Of the directory entry itself, not of what a link there names: a
    // link exists (and is then refused by Open).
    static uint64_t Size(const char* pFilenameIN);
    static bool Exists(const char* pFilenameIN);
    static bool Exists(const char* pFilenameIN, uint64_t* pSizeOUT);

private:
    FILE* pFile;
    int fd;
    uint32_t generation;
};

// Holds the exclusive advisory lock of a file for its lifetime.
class STOR_EXPORT osFileLockGrabber {
public:
    // A guard made from a writer releases the lock only while that writer
    // still has the same file open: closing the file has already released
    // it, and the descriptor number may belong to another file by then.
    explicit osFileLockGrabber(osFileWriter* pWriterIN);
    explicit osFileLockGrabber(osFileWriter& writerIN);
    explicit osFileLockGrabber(int fdIN);
    explicit osFileLockGrabber(FILE* pFileIN);
    ~osFileLockGrabber();
    osFileLockGrabber(const osFileLockGrabber&) = delete;
    osFileLockGrabber& operator=(const osFileLockGrabber&) = delete;

    void Lock();
    void UnLock();

private:
    bool stillOurs() const;

    int fd;
    osFileWriter* pWriter;
    uint32_t writerGeneration;
};

const bool STOR_GMT_TIME = true;
const bool STOR_LOCAL_TIME = false;

// Source of the time of day with the time-zone record; tests install a fixed
// clock. StorSetClock(nullptr) restores the system clock; it returns the
// clock that was in use.
typedef int (*StorClockFunc)(struct timeval* pTimeOUT, struct timezone* pZoneOUT);
STOR_EXPORT StorClockFunc StorSetClock(StorClockFunc clockIN);
// The seconds of the time of day by that clock.
STOR_EXPORT time_t StorClockSeconds();

// A broken-down time stamp with milliseconds.
class STOR_EXPORT StorTimeInfo {
public:
    explicit StorTimeInfo(bool bGmtIN = STOR_LOCAL_TIME);

    // Fills every field from one reading of the clock: UTC or local time.
    void GetTime(bool bGmtIN);
    // Fills every field from a given time of day and time-zone record.
    void SetTime(const struct timeval& timeIN, const struct timezone& zoneIN, bool bGmtIN);

    // Sort key: later times give larger keys.
    uint64_t BigTime() const;

    const char* MonthStr() const;
    const char* MonthAbbrev() const;
    const char* DayOfWeekStr() const;
    const char* DayOfWeekAbbrev() const;

    uint32_t year;       // full year
    uint32_t month;      // 0 = January
    uint32_t dayOfWeek;  // 0 = Sunday
    uint32_t dayOfMonth; // 1 .. 31
    uint32_t hour;
    uint32_t minute;
    uint32_t second;
    uint32_t msecs;      // 0 .. 999
    uint32_t timeZone;   // minutes west of Greenwich
    bool bDST;
};

// Sleeps for the given milliseconds (select); a signal ends it early.
STOR_EXPORT void MilliSleep(long milliSec);

#endif
