#ifndef STORLOGFILE_H
#define STORLOGFILE_H

// The log files the libraries append to (the core library's error, trace
// and event logs and the family log, the monitors' logs, the provider
// module's logs and the diagnostics' debug file). A writer keeps its file
// open; an entry costs one look at it and one O_APPEND write, so entries of
// many writers, in many processes, never cut into each other.
//
// The rule every writer of every process keeps:
// - A log has two names, <log> and <log>.1. They change only by a writer
//   that holds the lock (flock) of the file at <log>, which is root's (the
//   process's user's) and 0600, so that no other user can hold it.
// - Every file comes to <log> marked (0400) and locked by the writer that
//   puts it there: made under a temporary name (<log>.tmp<pid>-<digits>,
//   which only a writer killed mid-step leaves behind), then exchanged into
//   the name in one step, or renamed there where the name is free. That
//   writer unmarks it (0600) and lets the lock go when its step is done.
// - So a writer writes only the file at <log> that is 0600. One that finds
//   a marked file there waits for its lock and looks again (a file still
//   marked then was left by a writer that died mid-step: it is unmarked).
//   No two steps change the names at once, and the writers that keep a
//   file a step took away see its mark at their next entry.
// - Three steps: MAKE (nothing at <log>), ROLL OVER (an entry would take
//   the file past its bound: the full file goes to <log>.1, a new one takes
//   <log>) and TAKE THE NAME BACK (what lies at <log> may not be written).
//   Taking the name back locks nothing that lies there (another user could
//   hold its lock); a file that a tool's rename (logrotate's "mv") brings to
//   <log> during a step is rolled over with it. One function (decide, in
//   the .cpp) says what becomes of everything a step finds or displaces at
//   either name: written, rolled over, kept, removed or moved aside.
//   Whatever is removed or moved aside, but for a rollover's own older
//   generation, is said once on standard error and each time in the log
//   itself.
// - The bound: a folder holds <log> and <log>.1, each at most its bound and
//   one entry per writer; the writers never set a file of their own aside.
//
// Files are opened as the libraries open every file they write
// (StorOpenFdAt: folder checked, no link followed, never blocking,
// close-on-exec, above descriptor 2). A file given another name while
// written is written on (said once). A log that may not be used (refused)
// is tried again at the first entry of a later second (of
// StorClockSeconds), never walked to at every entry. A writer is not
// thread-safe: its owner serialises the entries.

#include <sys/types.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "RaidLib/Util/StorExport.h"
#include "RaidLib/Util/StorOS.h"

// The bound of the logs that roll over where nothing else sets one (the
// monitors' logs, the family log): that of the provider module's logs.
const uint64_t STOR_LOG_MAX_SIZE = 1024000;

class STOR_EXPORT StorLogFile {
public:
    // What a full file does: it is rolled over to "<path>.1", or it takes
    // no more entries.
    enum AtBound { ROLL_OVER, STOP };

    StorLogFile() = default;
    ~StorLogFile();
    StorLogFile(const StorLogFile&) = delete;
    StorLogFile& operator=(const StorLogFile&) = delete;

    // Where the entries go; a path other than the one before closes the file
    // kept. A relative path names the file in the current directory of each
    // entry, or with bFromHereIN in the current directory of now, wherever
    // the process moves later. False for a path without a last name or too
    // long: nothing is written then.
    bool SetPath(const char* pPathIN, bool bFromHereIN = false);
    const std::string& Path() const { return path; }
    // The bound in bytes (0: none) and what the file does at it.
    void SetBound(uint64_t maxSizeIN, AtBound atBoundIN);
    // Made when missing (the default), or written only while a file of that
    // name exists.
    void SetMake(bool bMakeIN) { make = bMakeIN; }
    // The next file opened is emptied first (the family log, emptied at each
    // load of the library).
    void EmptyAtNextOpen() { emptyAtOpen = true; }
    // A log of the libraries that rolls over at STOR_LOG_MAX_SIZE (the
    // monitors' logs, the family log): points the writer, closed first, at
    // the path, a relative one taken from the current directory of now,
    // emptied at its open with bEmptyIN, and opens it at once (made when
    // missing); one that cannot be opened now is tried again at its next
    // entry.
    void OpenRolling(const char* pPathIN, bool bEmptyIN = false);

    // The size of the file the path names, which is then the file kept: the
    // one kept already while the path still names it, else the file opened
    // now (made when missing, if the writer makes it). -1 when there is none
    // to write to: missing (and not to be made), refused or not openable.
    long long Ready();
    // Appends the entry with one write to the file kept (as Ready left it);
    // false when no file is kept or the write fails.
    bool Write(const void* pDataIN, size_t sizeIN);
    // Ready, then the bound (a rollover, or the entry dropped by a writer
    // that stops there), then Write. False when the entry was not written.
    bool Append(const void* pDataIN, size_t sizeIN);
    // Appends lines (each ending in a line end), as many at a time as go
    // into the file below the bound, each part by one write; a writer that
    // rolls over rolls the file over between two lines where they do not
    // fit, so that each file holds at most its bound and one line. False
    // when not all of them were written.
    bool AppendLines(const char* pLinesIN, size_t sizeIN);
    // Rolls the file over now, full or not (under its lock, as at the
    // bound); nothing when there is no file.
    void RollOver();
    void Close();

    bool IsOpen() const { return fd >= 0; }
    // Why the last open failed: STOR_FILE_UNAVAILABLE for a file that
    // cannot be opened (missing, its folder missing, no permission), a
    // refusal otherwise; STOR_FILE_ACCEPTED after one that succeeded.
    StorFileRefusal LastOpen() const { return lastOpen; }

    // Test seam: called at each step that changes a log's names, with the
    // path it names. MARKED: the writer that rolls the file over holds its
    // lock, found it still at <log> and marked it (path: <log>). EXCHANGED:
    // a new file (marked, locked) lies at <log>, what it displaced at the
    // path given. OLDER_OUT: what a step took from <log> lies at <log>.1,
    // what it displaced from there at the path given ("" for nothing).
    // REMOVING: the path is about to be removed. WAITING: a writer found a
    // marked file at <log> (the path) and waits for its lock. Null: none.
    enum RolloverStep { MARKED, EXCHANGED, OLDER_OUT, REMOVING, WAITING };
    typedef void (*RolloverHook)(RolloverStep stepIN, const char* pPathIN);
    static void SetRolloverHook(RolloverHook hookIN);

private:
    // What becomes of a thing a step finds at one of the log's names
    // (decide, which the .cpp's table explains).
    enum Fate {
        // At <log>: written; a step under way: waited for; left as it is.
        WRITE,
        WAIT,
        NOT_USED,
        // Put at <log>.1: the full file of a rollover (marked already), an
        // earlier version's file others could open (marked then), a file of
        // ours with a second name (as it is).
        ROLL_FULL,
        ROLL_AT_ONCE,
        TO_OLDER,
        // Moved aside whole ("<name>.moved<pid>-<digits>"), or this one of
        // its names removed.
        MOVE_ASIDE,
        DROP_NAME,
        // At <log>.1: a generation removed; a log a tool moved there,
        // marked, then removed.
        REMOVE,
        MARK_AND_REMOVE
    };
    enum Where { AT_LOG, AT_OLDER };
    static Fate decide(Where whereIN, const struct stat& stIN, bool bSharedIN, bool bMakeIN);
    // How a step that puts a new file at <log> ended: the new file is kept;
    // the names changed meanwhile (the new file gone), to be looked at
    // again; or it could not (errno set).
    enum Placed { PLACED, AGAIN, FAILED };

    long long open(bool makeIN);
    // -1, the log not tried again within this second.
    long long failedOpen();
    // The file looked at, opened; -1 when it is no longer what was seen.
    long long openToWrite(const StorFolder& folderIN, const struct stat& seenIN);
    // Waits for the lock of the marked file seen at <log>; one still there
    // and marked then is unmarked (its writer ended mid-step).
    void waitForStep(const StorFolder& folderIN, const struct stat& seenIN);
    // A step: a new file, marked and locked, put at <log>; what it
    // displaced goes where its fate says (expectedFateIN for the thing
    // looked at, when that is what came out; decide's otherwise); then the
    // new file is unmarked, let go and kept, its size in *pSizeOUT.
    Placed putNewFile(const StorFolder& folderIN, const struct stat* pExpectedIN, Fate expectedFateIN, bool bMakeIN,
                      long long* pSizeOUT);
    // Does what the fate says with a thing displaced from <log>, now at the
    // temporary name; false when it goes back (a file of the log's, what
    // is not to be taken, or <log>.1 cannot take it).
    bool dispose(int folderFdIN, const char* pDisplacedIN, const struct stat& stIN, Fate fateIN, bool bSharedIN);
    // Puts the thing at the temporary name at <log>.1, and decides what came
    // out of there; false when <log>.1 cannot take it (errno set).
    bool toOlder(int folderFdIN, const char* pFromIN, bool bSharedIN);
    void removeName(int folderFdIN, const char* pNameIN);
    bool rollOver(size_t entrySizeIN, bool bForceIN);
    bool lockKept();
    void unlock();
    // Keeps the open descriptor and writes the notices pending into it; its
    // size then, -1 when it cannot be looked at (it is closed).
    long long keep(int fdIN);
    void closeKept();
    // Says the text on standard error once (per path, what happened and
    // the kind of thing), and into the log once the step is done.
    void say(const char* pWhatIN, const char* pThingIN, const char* pTextIN);
    size_t writeNotices(long long sizeIN);

    std::string path;
    std::string folderPath;
    std::string name;
    std::string olderName;
    int fd = -1;
    // The process that opened it, and the second its path was last seen to
    // name the file.
    pid_t opener = 0;
    time_t namedSecond = 0;
    // What the file kept is on disk, and the names it had at the last look.
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t links = 0;
    bool locked = false;
    uint64_t maxSize = 0;
    AtBound atBound = ROLL_OVER;
    bool make = true;
    bool emptyAtOpen = false;
    StorFileRefusal lastOpen = STOR_FILE_UNAVAILABLE;
    // The last open failed, in that second: the path is not tried again
    // within it.
    bool refused = false;
    time_t refusedSecond = 0;
    // What a step said, for the log once the step is done (nothing
    // allocates while a lock is held).
    char notices[2048];
    size_t noticesSize = 0;
};

// The text of one entry, put together before it is written by one write:
// on the stack up to 1 KiB (most lines), on the heap beyond (std::bad_alloc
// when there is none).
class STOR_EXPORT StorLogText {
public:
    StorLogText() = default;
    ~StorLogText();
    StorLogText(const StorLogText&) = delete;
    StorLogText& operator=(const StorLogText&) = delete;

    // A null text adds nothing.
    void Add(const char* pTextIN);
    void Add(const char* pDataIN, size_t sizeIN)
    {
        if (capacity - size >= sizeIN) {
            memcpy(data + size, pDataIN, sizeIN);
            size += sizeIN;
        } else {
            addBeyond(pDataIN, sizeIN);
        }
    }
    void AddRepeated(char charIN, size_t countIN);
    // As printf; a null format adds nothing.
    void AddFormat(const char* pFormatIN, ...) __attribute__((format(printf, 2, 3)));
    void AddFormatV(const char* pFormatIN, va_list argsIN) __attribute__((format(printf, 2, 0)));

    const char* Data() const { return data; }
    size_t Size() const { return size; }
    bool Empty() const { return size == 0; }
    char Last() const { return size ? data[size - 1] : '\0'; }

private:
    void reserve(size_t moreIN);
    void addBeyond(const char* pDataIN, size_t sizeIN);

    char small[1024];
    char* data = small;
    size_t size = 0;
    size_t capacity = sizeof small;
};

#endif
