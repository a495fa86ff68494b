// 64-bit file offsets and sizes in the 32-bit build as well.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif

#include "RaidLib/Util/StorOS.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------- mutex

osThreadLocker::osThreadLocker()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

osThreadLocker::~osThreadLocker() { pthread_mutex_destroy(&mutex); }

void osThreadLocker::Lock() { pthread_mutex_lock(&mutex); }

bool osThreadLocker::TryLock() { return pthread_mutex_trylock(&mutex) == 0; }

void osThreadLocker::UnLock() { pthread_mutex_unlock(&mutex); }

osThreadLockerGrabber::osThreadLockerGrabber(osThreadLocker* pThreadLockerIN) : pThreadLocker(pThreadLockerIN)
{
    if (pThreadLocker)
        pThreadLocker->Lock();
}

osThreadLockerGrabber::osThreadLockerGrabber(osThreadLocker& threadLockerIN) : pThreadLocker(&threadLockerIN)
{
    pThreadLocker->Lock();
}

osThreadLockerGrabber::~osThreadLockerGrabber()
{
    if (pThreadLocker)
        pThreadLocker->UnLock();
}

// ---------------------------------------------------------------- own files

namespace {

// A descriptor moved above 2 (close-on-exec, as all of the libraries'), the
// original closed; -1 with errno set when no copy can be made.
int aboveStandardDescriptors(int fd)
{
    if (fd > STDERR_FILENO)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    close(fd);
    errno = error;
    return moved;
}

int errnoOf(StorFileRefusal why)
{
    switch (why) {
    case STOR_FILE_LINK:
        return ELOOP;
    case STOR_FILE_NOT_REGULAR:
        return ENXIO;
    case STOR_FILE_OTHER_OWNER:
    case STOR_FILE_OTHERS_WRITE:
        return EPERM;
    case STOR_FILE_MANY_NAMES:
        return EMLINK;
    default:
        return EACCES;
    }
}

// What a failed open says of the file: O_NOFOLLOW meets a link with ELOOP; a
// FIFO without a reader opened for writing without blocking gives ENXIO, as
// does a device without its driver; a directory opened for writing EISDIR.
StorFileRefusal refusalOfOpenError(int error)
{
    if (error == ELOOP)
        return STOR_FILE_LINK;
    if (error == ENXIO || error == EISDIR)
        return STOR_FILE_NOT_REGULAR;
    return STOR_FILE_UNAVAILABLE;
}

// The checks on the open file itself, which a rename of the path cannot get
// round. A trusted file may also be root's; a written one only the
// process's own user's.
StorFileRefusal checkOpenFile(int fd, bool trustedIN, struct stat& st)
{
    if (fstat(fd, &st) != 0)
        return STOR_FILE_UNAVAILABLE;
    if (!S_ISREG(st.st_mode))
        return STOR_FILE_NOT_REGULAR;
    if (st.st_uid != geteuid() && !(trustedIN && st.st_uid == 0))
        return STOR_FILE_OTHER_OWNER;
    if (st.st_nlink > 1)
        return STOR_FILE_MANY_NAMES;
    if (trustedIN && (st.st_mode & (S_IWGRP | S_IWOTH)))
        return STOR_FILE_OTHERS_WRITE;
    return STOR_FILE_ACCEPTED;
}

// -1 for a refused or failed open, after saying a refusal; the descriptor,
// if any, is closed and errno tells why.
int refuse(int fd, StorFileRefusal why, int error, const char* pPathIN, StorFileRefusal* pWhyOUT)
{
    if (fd >= 0)
        close(fd);
    if (pWhyOUT)
        *pWhyOUT = why;
    if (why != STOR_FILE_UNAVAILABLE) {
        StorSayRefusal(pPathIN, why);
        error = errnoOf(why);
    }
    errno = error;
    return -1;
}

// Reads and writes on the accepted file block again as a regular file's do.
void blockingAgain(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK))
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// The open(2) flags of a fopen(3) mode; -1 for a mode it does not know.
int flagsOfStreamMode(const char* pModeIN, char* pPlainOUT)
{
    int flags;
    switch (pModeIN[0]) {
    case 'r':
        flags = 0;
        break;
    case 'w':
        flags = O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = O_CREAT | O_APPEND;
        break;
    default:
        return -1;
    }
    const bool update = strchr(pModeIN + 1, '+') != nullptr;
    if (strchr(pModeIN + 1, 'x'))
        flags |= O_EXCL;
    // The mode fdopen is given: the same access without the creation flags.
    pPlainOUT[0] = pModeIN[0];
    pPlainOUT[1] = update ? '+' : '\0';
    pPlainOUT[2] = '\0';
    return flags | (update ? O_RDWR : pModeIN[0] == 'r' ? O_RDONLY : O_WRONLY);
}

// The refusals said so far, as hashes of the absolute path and the reason;
// the oldest is forgotten when the table is full. Plain data and a mutex
// initialised statically: nothing to destroy at exit.
const int SAID_SLOTS = 64;
uint64_t saidRefusals[SAID_SLOTS];
int saidCount = 0;
int saidNext = 0;
pthread_mutex_t saidLock = PTHREAD_MUTEX_INITIALIZER;

uint64_t hashText(uint64_t hash, const char* text)
{
    for (; *text; ++text)
        hash = (hash ^ static_cast<unsigned char>(*text)) * 1099511628211ull;
    return hash;
}

// True the first time (as far as the table remembers) for the key.
bool firstSaying(uint64_t key)
{
    pthread_mutex_lock(&saidLock);
    bool first = true;
    for (int i = 0; i < saidCount && first; ++i)
        first = saidRefusals[i] != key;
    if (first) {
        saidRefusals[saidNext] = key;
        saidNext = (saidNext + 1) % SAID_SLOTS;
        if (saidCount < SAID_SLOTS)
            ++saidCount;
    }
    pthread_mutex_unlock(&saidLock);
    return first;
}

} // namespace

const char* StorRefusalText(StorFileRefusal whyIN)
{
    switch (whyIN) {
    case STOR_FILE_ACCEPTED:
        return "it is accepted";
    case STOR_FILE_UNAVAILABLE:
        return "it cannot be opened";
    case STOR_FILE_LINK:
        return "it is a symbolic link";
    case STOR_FILE_NOT_REGULAR:
        return "it is not a regular file";
    case STOR_FILE_OTHER_OWNER:
        return "it belongs to another user";
    case STOR_FILE_MANY_NAMES:
        return "it has more than one name (a hard link)";
    case STOR_FILE_OTHERS_WRITE:
        return "users other than its owner may write it";
    }
    return "it is refused";
}

void StorSayRefusal(const char* pPathIN, StorFileRefusal whyIN)
{
    if (!pPathIN || whyIN == STOR_FILE_ACCEPTED || whyIN == STOR_FILE_UNAVAILABLE)
        return;
    const int error = errno;
    char directory[PATH_MAX] = "";
    if (pPathIN[0] != '/' && !getcwd(directory, sizeof directory))
        directory[0] = '\0';
    const char* separator = directory[0] && directory[strlen(directory) - 1] != '/' ? "/" : "";
    const uint64_t key =
        hashText(hashText(hashText(14695981039346656037ull, directory), separator), pPathIN) ^ whyIN;
    if (firstSaying(key)) {
        char line[2 * PATH_MAX + 128];
        const int n = snprintf(line, sizeof line, "%s%s%s: not used: %s\n", directory, separator, pPathIN,
                               StorRefusalText(whyIN));
        if (n > 0) {
            const size_t length = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
            // One write, so that the line is not mixed with others; a
            // standard error that is closed or full loses it.
            const ssize_t written = write(STDERR_FILENO, line, length);
            (void)written;
        }
    }
    errno = error;
}

namespace {

// Opens as StorOpenFd does; a trusted file (opened for reading alone) is
// besides refused when others may write it, which a written file loses.
int openChecked(const char* pPathIN, int flagsIN, mode_t modeIN, bool trustedIN, StorFileRefusal* pWhyOUT)
{
    if (pWhyOUT)
        *pWhyOUT = STOR_FILE_UNAVAILABLE;
    if (!pPathIN) {
        errno = EINVAL;
        return -1;
    }
    const int access = flagsIN & O_ACCMODE;
    const int base = access | (flagsIN & O_APPEND) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    // A file made here gets its mode from the descriptor, so it must be told
    // apart from one that was there: O_EXCL first, then an open of what is
    // there. A file removed in between is made again.
    int fd = -1;
    bool made = false;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        if (flagsIN & O_CREAT) {
            fd = open(pPathIN, base | O_CREAT | O_EXCL, modeIN & 07777);
            made = fd >= 0;
            if (made || errno != EEXIST || (flagsIN & O_EXCL))
                break;
        }
        fd = open(pPathIN, base);
        if (fd >= 0 || errno != ENOENT || !(flagsIN & O_CREAT))
            break;
    }
    if (fd < 0) {
        const int error = errno;
        return refuse(-1, refusalOfOpenError(error), error, pPathIN, pWhyOUT);
    }
    struct stat st;
    const StorFileRefusal why = checkOpenFile(fd, trustedIN, st);
    if (why != STOR_FILE_ACCEPTED)
        return refuse(fd, why, EACCES, pPathIN, pWhyOUT);
    if (made)
        fchmod(fd, modeIN & 07777);
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        fchmod(fd, st.st_mode & 07777 & ~(S_IWGRP | S_IWOTH));
    blockingAgain(fd);
    // Emptied only now that it is known to be ours.
    if ((flagsIN & O_TRUNC) && !made && access != O_RDONLY && st.st_size != 0 && ftruncate(fd, 0) != 0) {
        const int error = errno;
        return refuse(fd, STOR_FILE_UNAVAILABLE, error, pPathIN, pWhyOUT);
    }
    fd = aboveStandardDescriptors(fd);
    if (pWhyOUT && fd >= 0)
        *pWhyOUT = STOR_FILE_ACCEPTED;
    return fd;
}

// A C stream over the descriptor, in the mode given; null (the descriptor
// closed, errno kept) when there is no descriptor or no stream.
FILE* streamOver(int fd, const char* pModeIN, StorFileRefusal* pWhyOUT)
{
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, pModeIN);
    if (!file) {
        const int error = errno;
        close(fd);
        errno = error;
        if (pWhyOUT)
            *pWhyOUT = STOR_FILE_UNAVAILABLE;
    }
    return file;
}

} // namespace

int StorOpenFd(const char* pPathIN, int flagsIN, mode_t modeIN, StorFileRefusal* pWhyOUT)
{
    return openChecked(pPathIN, flagsIN, modeIN, false, pWhyOUT);
}

FILE* StorOpenFile(const char* pPathIN, const char* pModeIN, mode_t modeIN, StorFileRefusal* pWhyOUT)
{
    if (pWhyOUT)
        *pWhyOUT = STOR_FILE_UNAVAILABLE;
    char plain[3];
    const int flags = pModeIN ? flagsOfStreamMode(pModeIN, plain) : -1;
    if (flags < 0) {
        errno = EINVAL;
        return nullptr;
    }
    return streamOver(StorOpenFd(pPathIN, flags, modeIN, pWhyOUT), plain, pWhyOUT);
}

int StorOpenTrustedFd(const char* pPathIN, StorFileRefusal* pWhyOUT)
{
    return openChecked(pPathIN, O_RDONLY, 0, true, pWhyOUT);
}

FILE* StorOpenTrustedFile(const char* pPathIN, StorFileRefusal* pWhyOUT)
{
    return streamOver(StorOpenTrustedFd(pPathIN, pWhyOUT), "r", pWhyOUT);
}

// ---------------------------------------------------------------- file writer

osFileWriter::osFileWriter() : pFile(nullptr), fd(-1), generation(0) {}

osFileWriter::osFileWriter(const char* pFilenameIN, const char* pModeIN) : pFile(nullptr), fd(-1), generation(0)
{
    Open(pFilenameIN, pModeIN);
}

osFileWriter::~osFileWriter() { Close(); }

bool osFileWriter::Open(const char* pFilenameIN, const char* pModeIN)
{
    if (pFile || !pFilenameIN || !pModeIN)
        return pFile != nullptr;
    pFile = StorOpenFile(pFilenameIN, pModeIN);
    if (!pFile)
        return false;
    fd = fileno(pFile);
    ++generation;
    return true;
}

void osFileWriter::Close()
{
    if (!pFile)
        return;
    fclose(pFile);
    pFile = nullptr;
    fd = -1;
}

uint64_t osFileWriter::SeekEnd()
{
    if (!pFile)
        return 0;
    fseeko(pFile, 0, SEEK_END);
    off_t end = ftello(pFile);
    return end < 0 ? 0 : static_cast<uint64_t>(end) + 1;
}

int osFileWriter::VPrintf(const char* pFormatStrIN, va_list argptr)
{
    if (!pFile || !pFormatStrIN)
        return 0;
    return vfprintf(pFile, pFormatStrIN, argptr);
}

int osFileWriter::Printf(const char* pFormatStrIN, ...)
{
    va_list args;
    va_start(args, pFormatStrIN);
    int n = VPrintf(pFormatStrIN, args);
    va_end(args);
    return n;
}

int osFileWriter::Write(const char* pTextIN)
{
    if (!pFile || !pTextIN)
        return 0;
    size_t len = strlen(pTextIN);
    return static_cast<int>(fwrite(pTextIN, 1, len, pFile));
}

void osFileWriter::Flush()
{
    if (pFile)
        fflush(pFile);
}

void osFileWriter::Lock()
{
    if (pFile)
        flock(fd, LOCK_EX);
}

void osFileWriter::UnLock()
{
    if (pFile)
        flock(fd, LOCK_UN);
}

uint64_t osFileWriter::Size() const
{
    struct stat st;
    if (!pFile || fstat(fd, &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

uint64_t osFileWriter::Size(const char* pFilenameIN)
{
    uint64_t size = 0;
    Exists(pFilenameIN, &size);
    return size;
}

bool osFileWriter::Exists(const char* pFilenameIN) { return Exists(pFilenameIN, nullptr); }

bool osFileWriter::Exists(const char* pFilenameIN, uint64_t* pSizeOUT)
{
    struct stat st;
    if (!pFilenameIN || lstat(pFilenameIN, &st) != 0)
        return false;
    if (pSizeOUT)
        *pSizeOUT = static_cast<uint64_t>(st.st_size);
    return true;
}

// ---------------------------------------------------------------- file lock guard

osFileLockGrabber::osFileLockGrabber(osFileWriter* pWriterIN)
    : fd(pWriterIN ? pWriterIN->Fd() : -1), pWriter(pWriterIN),
      writerGeneration(pWriterIN ? pWriterIN->Generation() : 0)
{
    Lock();
}

osFileLockGrabber::osFileLockGrabber(osFileWriter& writerIN)
    : fd(writerIN.Fd()), pWriter(&writerIN), writerGeneration(writerIN.Generation())
{
    Lock();
}

osFileLockGrabber::osFileLockGrabber(int fdIN) : fd(fdIN), pWriter(nullptr), writerGeneration(0) { Lock(); }

osFileLockGrabber::osFileLockGrabber(FILE* pFileIN)
    : fd(pFileIN ? fileno(pFileIN) : -1), pWriter(nullptr), writerGeneration(0)
{
    Lock();
}

osFileLockGrabber::~osFileLockGrabber() { UnLock(); }

bool osFileLockGrabber::stillOurs() const
{
    if (fd == -1)
        return false;
    if (!pWriter)
        return true;
    return pWriter->IsOpen() && pWriter->Fd() == fd && pWriter->Generation() == writerGeneration;
}

void osFileLockGrabber::Lock()
{
    if (stillOurs())
        flock(fd, LOCK_EX);
}

void osFileLockGrabber::UnLock()
{
    if (stillOurs())
        flock(fd, LOCK_UN);
}

// ---------------------------------------------------------------- time

namespace {

const char* const monthStr[12] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char* const monthAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const dowStr[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const dowAbbrev[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

int systemClock(struct timeval* pTimeOUT, struct timezone* pZoneOUT) { return gettimeofday(pTimeOUT, pZoneOUT); }

std::atomic<StorClockFunc> currentClock{&systemClock};

} // namespace

StorClockFunc StorSetClock(StorClockFunc clockIN)
{
    return currentClock.exchange(clockIN ? clockIN : &systemClock);
}

time_t StorClockSeconds()
{
    // The system clock's seconds without reading the time stamp counter: the
    // trace layer asks once per scope, and time() reads the seconds the
    // kernel keeps (a few nanoseconds against some tens for gettimeofday).
    const StorClockFunc clock = currentClock.load();
    if (clock == &systemClock)
        return time(nullptr);
    struct timeval now;
    memset(&now, 0, sizeof now);
    clock(&now, nullptr);
    return now.tv_sec;
}

StorTimeInfo::StorTimeInfo(bool bGmtIN)
    : year(0), month(0), dayOfWeek(0), dayOfMonth(0), hour(0), minute(0), second(0), msecs(0), timeZone(0),
      bDST(false)
{
    GetTime(bGmtIN);
}

void StorTimeInfo::GetTime(bool bGmtIN)
{
    // Date and milliseconds come from the same reading, so a stamp taken
    // across a second boundary cannot pair one second with the other's
    // milliseconds.
    struct timeval now;
    struct timezone zone;
    memset(&now, 0, sizeof now);
    memset(&zone, 0, sizeof zone);
    currentClock.load()(&now, &zone);
    SetTime(now, zone, bGmtIN);
}

void StorTimeInfo::SetTime(const struct timeval& timeIN, const struct timezone& zoneIN, bool bGmtIN)
{
    time_t seconds = timeIN.tv_sec;
    struct tm fields;
    memset(&fields, 0, sizeof fields);
    if (bGmtIN)
        gmtime_r(&seconds, &fields);
    else
        localtime_r(&seconds, &fields);

    year = static_cast<uint32_t>(fields.tm_year + 1900);
    month = static_cast<uint32_t>(fields.tm_mon);
    dayOfWeek = static_cast<uint32_t>(fields.tm_wday);
    dayOfMonth = static_cast<uint32_t>(fields.tm_mday);
    hour = static_cast<uint32_t>(fields.tm_hour);
    minute = static_cast<uint32_t>(fields.tm_min);
    second = static_cast<uint32_t>(fields.tm_sec);
    long usec = timeIN.tv_usec;
    if (usec < 0)
        usec = 0;
    msecs = static_cast<uint32_t>(usec / 1000);
    if (msecs > 999)
        msecs = 999;
    timeZone = static_cast<uint32_t>(zoneIN.tz_minuteswest);
    bDST = zoneIN.tz_dsttime != 0;
}

uint64_t StorTimeInfo::BigTime() const
{
    return (static_cast<uint64_t>(year & 0xFFFFu) << 48) | (static_cast<uint64_t>(month & 0xFu) << 44) |
           (static_cast<uint64_t>(dayOfMonth & 0xFFu) << 36) | (static_cast<uint64_t>(hour & 0xFFu) << 28) |
           (static_cast<uint64_t>(minute & 0xFFu) << 20) | (static_cast<uint64_t>(second & 0xFFu) << 12) |
           static_cast<uint64_t>(msecs & 0xFFFu);
}

const char* StorTimeInfo::MonthStr() const { return month < 12 ? monthStr[month] : "???"; }

const char* StorTimeInfo::MonthAbbrev() const { return month < 12 ? monthAbbrev[month] : "???"; }

const char* StorTimeInfo::DayOfWeekStr() const { return dayOfWeek < 7 ? dowStr[dayOfWeek] : "???"; }

const char* StorTimeInfo::DayOfWeekAbbrev() const { return dayOfWeek < 7 ? dowAbbrev[dayOfWeek] : "???"; }

// ---------------------------------------------------------------- sleep

void MilliSleep(long milliSec)
{
    if (milliSec <= 0)
        return;
    struct timeval timeout;
    timeout.tv_sec = milliSec / 1000;
    timeout.tv_usec = (milliSec % 1000) * 1000;
    select(0, nullptr, nullptr, nullptr, &timeout);
}
