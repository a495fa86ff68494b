#ifndef STORLOGFILE_H
#define STORLOGFILE_H

// The log files the libraries append to (the core library's error, trace
// and event logs and the family log, the monitors' debug and events logs,
// the provider module's logs and the diagnostics' debug file), written an
// entry at a time, each at the cost of a look at the file and a write(2).
//
// A writer keeps its file open between entries. Each entry is put together
// whole first (StorLogText) and then costs two system calls: one look at
// the file (statx), which tells whether it is still the file at the path
// and how large it is now, whoever wrote it; and one write of the whole
// entry on the descriptor, opened with O_APPEND, so that the entries of
// several writers, in this process or others, never cut into each other (a
// write that stops part way is resumed). For a path from "/" the look is at
// the open file itself: a writer that rolls the file over marks it (mode
// 0400), a file that was removed has no name left, and one that lost or
// gained a name shows its count of names changed, so that these show at
// once; in each second in which an entry comes (of the core's clock,
// StorClockSeconds), the folder the path names then is reached and checked
// as at an opening and the name looked at in it, so that a file that
// another tool moved away, or whose folder (or one above it) was moved away
// or renamed, is followed within a second. A relative path is looked at,
// from the current directory, at every entry, so that it follows the
// current directory. When the path no longer names the file (it was rolled
// over, moved away or removed, its folder moved, or the current directory
// changed), or others may now open it, the writer opens the file the path
// names now, its folders checked again; so no writer keeps appending to a
// generation that another rolled over or removed: at most the one entry it
// was writing as that happened lands there.
//
// A file given another name (a hard link) while it is written is this
// writer's own file still, reached through its descriptor: it is written
// on and rolled over at its bound as always, and the other name keeps what
// it holds then; that it has another name is said once.
//
// The file is opened as the libraries open every file they write
// (StorOpenFdAt): its folder checked, no link followed, nothing that is not
// a regular file, nothing of another user's, a file made new with mode 0600
// whatever the umask, close-on-exec, above descriptor 2. In a folder others
// may write (sticky, as /tmp), where another user can make the log's name
// first, a log that is made when missing takes its name back from another
// user's file, folder, FIFO or link there, and from a file with a second
// name (which another user may have linked to a file of root's, such as a
// host key, that must never be written): a new file takes the name and
// what held it is moved aside, whole, to "<path>.moved<pid>-<digits>" (64
// random bits), in one step (StorNewFile::TakeName); said once. Any other
// refusal is said once per path and cause, and the path is tried again at
// the first entry of a later second, so that a refused log does not cost
// each entry a walk of its path. A file that group or others may open (an
// earlier version made its logs 0644) is never narrowed in place, since
// someone may hold it open from before: it is rolled over at once (below,
// without the lock, which its other readers could hold), its mode then
// narrowed to 0400, as every file rolled over; where "<path>.1" cannot
// take it (a folder of this user's lies there), it is moved aside to a
// name of its own instead.
// Either is said once, and a new file of mode 0600 takes the path, so no
// descriptor opened on the old file reads a later entry.
//
// A writer has a bound. One that rolls over, when an entry would take a
// non-empty file past the bound, renames the file to "<path>.1" and writes
// the entry into a new file; an entry longer than the bound goes whole into
// an empty file. The rollover is the one moment writers coordinate: the
// writer takes an advisory lock on the full file (flock; the file is 0600,
// so only its owner can hold the lock), looks again under the lock whether
// the path still names it, and rolls it over only then, so that writers
// racing at the bound roll one file over once; the others find the path
// moved and open the new file. A process forked from the one that opened
// the file shares that open file, and its lock with it: it opens the file
// anew before it locks it. A lock wait that a signal interrupts is resumed;
// on a file system without locks (ENOLCK, EOPNOTSUPP, EINVAL, ENOSYS) the
// same steps run unlocked. Nothing allocates memory while the lock is held.
//
// One rule says who removes a generation: a rollover removes the older
// file it found at "<path>.1" only when a rollover made it older (it bears
// the mark) and the file it rolled over lies there in its place. Renames
// that take no lock (another process's replacement of a file others could
// open, a tool's "mv x.log x.log.1" as logrotate does) may move files
// between the two names at any moment, so the older file is first moved
// aside to a name no one can guess, the full file then renamed to
// "<path>.1" without replacing anything, and the older file removed only
// when "<path>.1" is then the full file; otherwise it is put back where its
// name is free, or left at its own name and said once. A file that a tool
// moved to "<path>.1", which writers that have not looked at the path since
// may still write, is never removed: a rollover that finds it there keeps
// it aside, said once.
// Nothing else removes a file of a log. Another user's folder (or other
// thing) at "<path>.1" is moved aside as a file there is. Where "<path>.1"
// cannot take the file because a folder of the process's own user lies
// there, the full file is emptied instead, so that it keeps its bound, and
// that is said once; where the rename fails otherwise, the file is written
// on past its bound (said once), and the next entry tries again. A rename
// that a signal cuts short is tried again. Between processes the bound is
// kept to an entry per writer: writers that find the file just below it at
// the same moment may each add their entry.
//
// A writer that stops at its bound writes an entry only while the file is
// below the bound, so the file holds at most the bound and one entry.
//
// A writer is not thread-safe: its owner serialises the entries.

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

    // Test seam: called by the writer that rolls a file over (at the bound,
    // holding the file's lock; at once, for a file others could open) at
    // each step, with the older file's path: ROLLING before anything moved
    // (the previous older file still lies at "<path>.1"), OLDER_ASIDE once
    // that file was moved aside, RENAMED once the rename of the file to
    // "<path>.1" was tried. Null: none.
    enum RolloverStep { ROLLING, OLDER_ASIDE, RENAMED };
    typedef void (*RolloverHook)(RolloverStep stepIN, const char* pOlderPathIN);
    static void SetRolloverHook(RolloverHook hookIN);

private:
    // What became of a file to be rolled over.
    enum Rolled {
        // It was renamed to "<path>.1".
        ROLLED,
        // It was no longer at the path: the path is to be looked at again.
        MOVED_AWAY,
        // "<path>.1" cannot take it (errno says why).
        OLDER_BLOCKED
    };

    long long open(bool makeIN);
    // -1, the refusal (if any) noted, so that the path is tried again at a
    // later second.
    long long failedOpen();
    // Takes the name back for a new file from what the open found there, in
    // a folder others may write; false when it is not to be taken or could
    // not be (said once).
    bool takeNameBack(const StorFolder& folderIN);
    // Rolls the file at the name in the folder, while it is the one given
    // (open as fdIN), over to "<path>.1" under the rule above, and marks it
    // once it is no longer at the name; the one place that removes a
    // generation.
    Rolled toOlder(const StorFolder& folderIN, int fdIN, uint64_t deviceIN, uint64_t inodeIN);
    // Puts the older file moved aside back at "<path>.1" where that is
    // free, else says where it stays.
    void putOlderBack(int folderFd, const char* pAsideIN);
    // Replaces the file at the name in the folder, while it is the one
    // given, by rolling it over at once, else moving it aside; pWhyIN says
    // why. False when it keeps the name.
    bool replaceAtOnce(const StorFolder& folderIN, int fdIN, uint64_t deviceIN, uint64_t inodeIN,
                       const char* pWhyIN);
    bool rollOver(size_t entrySizeIN, bool bForceIN);
    bool lockKept();
    void unlock();
    // The writer keeps the descriptor, with what its file is on disk.
    void keep(int fdIN, uint64_t deviceIN, uint64_t inodeIN, uint64_t linksIN);
    void closeKept();

    std::string path;
    std::string folderPath;
    std::string name;
    std::string olderName;
    std::string olderPath;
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
    // The last open was refused, in that second: the path is not tried
    // again within it.
    bool refused = false;
    time_t refusedSecond = 0;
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
