#ifndef STOROS_H
#define STOROS_H

// Thin wrappers over the operating system: a recursive thread mutex, the
// opening of the libraries' own files and folders, a C stream writer with an
// advisory whole-file lock, a time stamp with milliseconds and a millisecond
// sleep. None of them but the openers reports an error.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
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
    // The mutex itself, as the standard mutexes give theirs (for the
    // renewal in a forked child, StorForkSafe).
    pthread_mutex_t* native_handle() { return &mutex; }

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
// The libraries run as root on hosts with other users. The rule for every
// file of theirs: it lies only in a folder that no other user may write,
// sticky or not, on a way that no other user may change; then nothing of
// another user's can lie at its name. So a file is opened this way:
// - its folder is reached one name at a time from "/" (from the current
//   directory for a relative path), each opened without following a link;
//   every folder on the way must belong to root or the process's user, and
//   may be writable by others only with the sticky bit (as /tmp), where no
//   one else can rename root's names; the folder the file lies in may not be
//   writable by others at all. A link on the way is followed only when it
//   belongs to root or the process's user (as /var/lock -> /run/lock), and,
//   in a folder others may write, only while it has one name. The file is
//   then opened in that folder's descriptor (openat), so that
//   nothing changed between the check and the open is followed;
// - a symbolic link at the file's own name is never followed (O_NOFOLLOW);
// - nothing blocks: the file is opened with O_NONBLOCK, and a FIFO, a device,
//   a socket or a directory is refused;
// - a file owned by another user is refused before anything of it changes;
// - every descriptor is close-on-exec;
// - a file made new gets exactly the mode given, whatever the umask, and an
//   existing file of the process's own user loses what the mode given does
//   not grant to group and others.
// A refusal is said once per file and cause (StorSayRefusal), and holds for
// that one attempt: the next opening tries again.

// Why a file was refused; STOR_FILE_UNAVAILABLE is an ordinary failure of
// the open (missing, no permission), which is not said.
enum StorFileRefusal {
    STOR_FILE_ACCEPTED = 0,
    STOR_FILE_UNAVAILABLE,
    STOR_FILE_LINK,
    STOR_FILE_NOT_REGULAR,
    STOR_FILE_OTHER_OWNER,
    STOR_FILE_OTHERS_WRITE,
    // The file's mode lets other users open it, so that one of them may
    // hold it open from before (a file an earlier version made 0644).
    STOR_FILE_OPEN_TO_OTHERS,
    // Refusals of the folder a file lies in, or of one on the way to it.
    STOR_FOLDER_OTHER_OWNER,
    STOR_FOLDER_OTHERS_WRITE,
    STOR_FOLDER_LINK,
    STOR_FOLDER_NOT_FOLDER
};

// The mode of the files the libraries make: their owner alone reads and
// writes them (logs, documents, snapshots and the queue hold the whole
// controller inventory and every event). The monitor's configuration file
// and message catalogue, which hold nothing of the controllers, are made
// STOR_SHARED_FILE_MODE.
const mode_t STOR_FILE_MODE = 0600;
const mode_t STOR_SHARED_FILE_MODE = 0644;
// The mode of the folders the libraries make.
const mode_t STOR_FOLDER_MODE = 0755;

// A folder the libraries write into or read their files from, opened and
// checked as said above (an O_PATH descriptor), or none.
class STOR_EXPORT StorFolder {
public:
    StorFolder() = default;
    ~StorFolder() { Close(); }
    StorFolder(const StorFolder&) = delete;
    StorFolder& operator=(const StorFolder&) = delete;

    // Opens the folder at the path ("" or "." is the current directory). A
    // refusal is said naming pSubjectIN, the file the folder is for (the
    // folder itself when null). False when missing or refused.
    bool Open(const char* pPathIN, const char* pSubjectIN = nullptr, StorFileRefusal* pWhyOUT = nullptr);
    // Makes the folder with exactly the mode when it is missing, then opens
    // it as Open does: one that was there already (EEXIST) is checked the
    // same way, so that a folder another user made first is refused. Its
    // parent is a folder on the way (sticky, as /tmp, will do).
    bool Make(const char* pPathIN, mode_t modeIN = STOR_FOLDER_MODE, StorFileRefusal* pWhyOUT = nullptr);
    void Close();

    bool IsOpen() const { return fd >= 0; }
    int Fd() const { return fd; }

private:
    int fd = -1;
};

// The folder of a path ("." when it has none, "/" for a name in the root)
// into a buffer of PATH_MAX characters, and its last name; false for a path
// without a last name (empty, ending in "/", "." or "..") or too long.
STOR_EXPORT bool StorSplitPath(const char* pPathIN, char* pFolderOUT, const char** ppNameOUT);

// Options of StorOpenFdAt.
// An existing file keeps its mode (the logs, which are rolled over instead
// when others could open them).
const int STOR_OPEN_KEEP_MODE = 1;
// The file is read and believed (see StorOpenTrustedFd).
const int STOR_OPEN_TRUSTED = 2;
// Besides, believed only when group and others have no access at all.
const int STOR_OPEN_OWN_ONLY = 4;
// A refusal of the file itself is not said: the caller says it.
const int STOR_OPEN_UNSAID = 8;

// Opens a file the libraries write, as open(2) with the access mode and
// O_CREAT, O_EXCL, O_TRUNC and O_APPEND of flagsIN (others are ignored);
// O_TRUNC empties the file only once it is accepted. -1 with errno set on
// failure (ELOOP for a link, ENXIO for what is not a regular file, EPERM for
// another user's file or a refused folder); *pWhyOUT, when given, tells
// which.
STOR_EXPORT int StorOpenFd(const char* pPathIN, int flagsIN, mode_t modeIN = STOR_FILE_MODE,
                           StorFileRefusal* pWhyOUT = nullptr);
// The same for the name pNameIN in an open folder; pPathIN is the whole
// path, named when a refusal is said. *pModeBeforeOUT, when given: the mode
// of an existing file before the opener changed it (0 for a new one).
STOR_EXPORT int StorOpenFdAt(const StorFolder& folderIN, const char* pNameIN, const char* pPathIN, int flagsIN,
                             mode_t modeIN = STOR_FILE_MODE, StorFileRefusal* pWhyOUT = nullptr, int optionsIN = 0,
                             mode_t* pModeBeforeOUT = nullptr);
// The same as a C stream, with a fopen(3) mode ("r", "r+", "w", "w+", "a",
// "a+", with or without "b"); null with errno set on failure.
STOR_EXPORT FILE* StorOpenFile(const char* pPathIN, const char* pModeIN, mode_t modeIN = STOR_FILE_MODE,
                               StorFileRefusal* pWhyOUT = nullptr);

// Opens for reading a file whose content the libraries believe (a snapshot,
// the monitor configuration, the message catalogue, the record queue): as
// above, and besides refused when owned by a user other than the process's
// own or root, or when group or others may write it; with bOwnOnlyIN also
// when they may read it (the record queue, which is made 0600, so that one
// of an earlier version, which others could hold open for writing from
// before, is not believed). Nothing of the file changes.
STOR_EXPORT int StorOpenTrustedFd(const char* pPathIN, StorFileRefusal* pWhyOUT = nullptr, bool bOwnOnlyIN = false);
STOR_EXPORT FILE* StorOpenTrustedFile(const char* pPathIN, StorFileRefusal* pWhyOUT = nullptr,
                                      bool bOwnOnlyIN = false);

// Whether a path that the caller names (a firmware image, a library to
// load) leads to a regular file, looked at without opening anything (stat:
// links followed, as an open of the path follows them). False with errno
// set otherwise: ENXIO for what is not a regular file (a FIFO, a device, a
// socket, a directory), stat's own error else. An open can have effects
// (a tape device rewinds, a FIFO's writer is let go) and can wait for ever
// (a FIFO without a writer, for a blocking open): what is not a regular
// file is never opened.
STOR_EXPORT bool StorIsRegularInput(const char* pPathIN);

// Opens for reading a file that the caller names (a firmware image): the
// caller's path is followed as it is, links included, but what is not a
// regular file (a FIFO, a device, a socket, a directory) is refused at once,
// never opened nor waited on: the path is looked at first
// (StorIsRegularInput), and the file it leads to then is taken by a
// descriptor that opens nothing (O_PATH), checked again, and only then
// opened through that descriptor (StorDescriptorPath), never by its name
// again, so that a name changed in between (a link to a device or a FIFO put
// in its place) opens nothing but the file checked. The descriptor blocks as
// a regular file's does. Close-on-exec, above descriptor 2. -1 (null) with
// errno set on failure, ENXIO for what is not a regular file, EOPNOTSUPP
// where the descriptor cannot be opened through its name (no /proc, as in a
// chroot); nothing is said.
STOR_EXPORT int StorOpenInputFd(const char* pPathIN);
STOR_EXPORT FILE* StorOpenInputFile(const char* pPathIN);

// The name that opens again what a descriptor leads to, whatever its own
// name names by now: "/proc/self/fd/<fd>". False when it does not fit.
STOR_EXPORT bool StorDescriptorPath(int fdIN, char* pPathOUT, size_t sizeIN);

// Test seams: the folder of the descriptors' names (null: /proc/self/fd),
// to stand for a system without /proc; and a hook told, with the caller's
// path, when StorIsRegularInput has looked at it and found a regular file
// (LOOKED) and when StorOpenInputFd holds that file by its O_PATH
// descriptor, checked (HELD), so that a test can change what the name names
// in between (null: none).
enum StorInputStep { STOR_INPUT_LOOKED, STOR_INPUT_HELD };
typedef void (*StorInputHook)(StorInputStep stepIN, const char* pPathIN);
STOR_EXPORT void StorSetDescriptorFolderForTest(const char* pFolderIN);
STOR_EXPORT void StorSetInputHookForTest(StorInputHook hookIN);

// Writes all of the data to the descriptor, resuming a write that a signal
// interrupted or that stopped part way; false with errno set when a write
// fails (ENOSPC for one that writes nothing).
STOR_EXPORT bool StorWriteAll(int fdIN, const void* pDataIN, size_t sizeIN);

// A whole new file that takes the place of a path once complete, so that no
// reader sees half of it and no descriptor opened on the file before reaches
// it: the standard atomic replace, in the path's folder (opened and checked
// as for every file). It is written while it has no name (O_TMPFILE), or, on
// a file system without unnamed files, under a name made of the process
// number and 64 random bits, "<name>.tmp<pid>-<digits>"; Commit then links
// it under such a name (another one when that is taken) and renames it over
// the path. The writer holds an exclusive lock (flock) on the new file while
// it lives, taken before the file has a name (on a file system without
// unnamed files, a name that lost its file before the lock was taken is
// given up for another), so that StorRemoveAbandonedTemporary never removes
// it; the lock never waits, as no one else can have the file open. An empty
// folder at the path is removed first; one that holds something leaves the
// file unwritten this time (a later Commit tries again). A failure (a
// missing folder included) is said once per path and cause, and leaves
// whatever the path named as it was.
class STOR_EXPORT StorNewFile {
public:
    // Steps a test may act at: the file was made (without a name unless
    // the file system has no unnamed files), it was given its temporary
    // name, and it was renamed over the path.
    enum Step { MADE, LINKED, RENAMED };
    typedef void (*StepHook)(void* pContextIN, Step stepIN, const char* pTemporaryIN);

    // Test seam: with true, new files are made as on a file system without
    // unnamed files (under their temporary name from the start).
    static void setNamedFromTheStartForTest(bool namedIN);

    // The hook, when given, is called at each step with the temporary name
    // (empty while the file has none).
    explicit StorNewFile(const char* pPathIN, mode_t modeIN = STOR_FILE_MODE, StepHook hookIN = nullptr,
                         void* pHookContextIN = nullptr);
    // Abandons the file unless it was committed.
    ~StorNewFile();
    StorNewFile(const StorNewFile&) = delete;
    StorNewFile& operator=(const StorNewFile&) = delete;

    bool IsOpen() const { return fd >= 0; }
    int Fd() const { return fd; }
    // Writes all of it; false (and nothing committed later) when it cannot.
    bool Write(const void* pDataIN, size_t lengthIN);
    bool Write(const char* pTextIN);
    // Renames the complete file over the path; false when it could not
    // (errno set: ENOENT when its temporary name was removed meanwhile,
    // which bSayRemovedIN false leaves to the caller to say).
    // *pWrittenOUT, when given: the new file's status right after the rename.
    bool Commit(struct stat* pWrittenOUT = nullptr, bool bSayRemovedIN = true);

private:
    void fail(const char* pWhatIN, int errorIN);
    void step(Step stepIN, const char* pTemporaryIN) const;
    bool nameTemporary();

    char path[4096];
    const char* name = nullptr;
    StorFolder folder;
    int fd = -1;
    // The temporary name while the file has one (a file system without
    // unnamed files); empty otherwise.
    char temporary[4096];
    bool failed = false;
    StepHook hook;
    void* hookContext;
};

// Whether the name is that of a temporary file of StorNewFile for the given
// last name: "<base>.tmp<pid>-<digits>".
STOR_EXPORT bool StorIsTemporaryName(const char* pNameIN, const char* pBaseIN);
// Removes a temporary file of StorNewFile (a name StorIsTemporaryName takes)
// from the folder when its writer has ended without renaming it (killed in
// between): a regular file of the process's own user whose lock no one
// holds. Its writer holds an exclusive lock (flock) on it from before it has
// a name until it is renamed or abandoned, so the lock tells a live writer,
// in any process, from one that has ended; the file is removed while this
// call holds its lock, and only while its name still names it. A live
// writer's file, another user's, a link or anything else at the name is
// left as it is. True when the file was removed.
STOR_EXPORT bool StorRemoveAbandonedTemporary(const StorFolder& folderIN, const char* pNameIN);

// Says (StorSayOnce), the first time a path is refused for a reason in this
// process, that the file is not used and why ("<path>" made absolute with
// the current directory). The openers above call it for every refusal.
STOR_EXPORT void StorSayRefusal(const char* pPathIN, StorFileRefusal whyIN);
// The reason as words, such as "it is a symbolic link".
STOR_EXPORT const char* StorRefusalText(StorFileRefusal whyIN);
// Says "<path>: <text>" once per path and text in the process (as far as a
// table of the last 64 remembers), the path made absolute with the current
// directory; true when it said it now. The paths and texts name other
// users' folders: the line is escaped (StorEscapeText, StorLogText.h). It
// goes to standard error, or, where that goes nowhere (closed, or
// /dev/null, as in OpenPegasus's provider agents), to the system log
// (warning, facility daemon), where an administrator finds it.
STOR_EXPORT bool StorSayOnce(const char* pPathIN, const char* pTextIN);
// Says "<path>: <text>" as StorSayOnce does, whatever was said before, but
// at most once a second (of StorClockSeconds) for the path, whatever the
// text; true when it said it now. For what happens again and again (a log
// that cannot be written, each time it cannot).
STOR_EXPORT bool StorSayForPath(const char* pPathIN, const char* pTextIN);
// Test seam: the socket of the system log (null: /dev/log).
STOR_EXPORT void StorSetSystemLogForTest(const char* pSocketPathIN);
// Test seam: forgets what StorSayOnce and StorSayForPath have said, so that a test run again in
// the same process sees its first saying again.
STOR_EXPORT void StorForgetSaidForTest();
// Test seam: the lock of what StorSayOnce has said, for a test that holds it
// while another thread forks.
STOR_EXPORT std::mutex& StorSaidLockForTest();

// A writer over a C stream that can take an exclusive advisory lock (flock)
// on the whole file. Every operation on a closed writer does nothing. The
// libraries lock none of their files with it: a lock that waits could be
// held by any user who can open the file, or who opened it while they could.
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
    // Opens an existing file for appending, without making it; true when
    // open.
    bool OpenExisting(const char* pFilenameIN);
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
