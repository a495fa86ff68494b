#ifndef STORLOGFILE_H
#define STORLOGFILE_H

// The log files the libraries append to (the core library's error, trace
// and event logs and the family log, the monitors' logs, the provider
// module's logs and the diagnostics' debug file).
//
// A log lies in a folder that no other user may write (StorFolder), so only
// the process's own user's writers and tools (logrotate's "mv" or
// "copytruncate", "cp -al", an editor) act at its names. Every writer of
// every process keeps one rule:
// - It keeps its file open and writes each entry by one O_APPEND write, so
//   that entries never cut into each other. It looks at the file through
//   its descriptor before each entry, and at the log's name once a second
//   (or when the file's names changed), following the file found there.
// - A log has two names, <log> and <log>.1; only a rollover (rollOver)
//   changes them, when an entry would take the file past its bound, or at
//   once when the file is not 0600 (an earlier version's 0644 log; an empty
//   one a umask left without its owner's bits is made 0600 instead): under
//   the file's lock (flock), its last looks (the file still at <log> and
//   still to be rolled over; what lies at <log>.1), then one rename over
//   <log>.1; a 0600 file is marked 0400, so that every writer that keeps
//   it leaves it at its next entry.
// - The lock is waited for a second at most. A file that cannot be rolled
//   over (its lock not had, its rename refused) is written on past its
//   bound, whatever its mode, said once, and tried again, without a wait,
//   in a later second.
// - The bound: <log> and <log>.1, each at most its bound and one entry per
//   writer while rollovers can be had; no other file, whenever a writer is
//   killed. Other names of a file (hard links) keep it beyond the bound: a
//   rollover that replaces such a file at <log>.1 says so.
// - A tool that takes no lock loses what it replaces itself; besides, its
//   "copytruncate" between a rollover's last look and its rename loses the
//   copy at <log>.1 to the rename (said; a "mv" there leaves the rename
//   nothing to move: said too), and its "mv" there followed by a file made
//   at <log> (another writer's, or the tool's "create") has the rename move
//   that file over the full one: no call renames a file by its descriptor.
//   The writer, which holds the full file's descriptor across the rename,
//   then finds it without a name and says what was lost (bytes and lines).
// - A log that cannot be used (refused, read-only, its folder missing, a
//   write failed: an episode) costs an entry nothing: it is tried again at
//   the first entry of a later second (of StorClockSeconds). Each episode
//   is said as it starts, on standard error or in the system log
//   (StorSayForPath, at most once a second for the file), and in the log
//   as it ends, before the entry that ends it: how many entries it could
//   not write, and since when. What a failed write left of an entry (a
//   full disk) is taken back at once while it is the file's last bytes
//   (lines written whole stay), so that no one's next entry joins it; else
//   it is ended by a line end at the writer's next opening. A writer
//   killed between its write and the taking back leaves the piece for the
//   next entry to join. What the writer says in the log takes the log's own
//   form (SetNoticeForm).
// A writer is not thread-safe: its owner serialises the entries.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "RaidLib/Util/StorExport.h"
#include "RaidLib/Util/StorLogText.h"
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
    ~StorLogFile() { Close(); }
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
    void SetBound(uint64_t maxSizeIN, AtBound atBoundIN)
    {
        maxSize = maxSizeIN;
        atBound = atBoundIN;
    }
    // Made when missing (the default), or written only while a file of that
    // name exists (looked for at each entry).
    void SetMake(bool bMakeIN) { make = bMakeIN; }
    // A log of the libraries that rolls over at STOR_LOG_MAX_SIZE (the
    // monitors' logs, the family log): points the writer, closed first, at
    // the path, a relative one taken from the current directory of now, and
    // opens it at once (made when missing), emptied with bEmptyIN (the
    // family log, at each load of the library).
    void OpenRolling(const char* pPathIN, bool bEmptyIN = false);
    // How a line the writer says in the log is put together from its text
    // (the log's own form, with the time and the severity); by default
    // "[<ctime>] [warn]  <text>\n", the time by StorClockSeconds.
    typedef void (*NoticeForm)(StorLogText& lineOUT, const char* pTextIN);
    void SetNoticeForm(NoticeForm formIN) { noticeForm = formIN; }

    // The size of the file the path names, which is then the file kept: the
    // one kept already while it is still the log's, else the file opened now
    // (made when missing, if the writer makes it). -1 when there is none to
    // write to: missing (and not to be made), refused, not openable, or
    // resting after such a failure within this second.
    long long Ready();
    // Appends the entry with one write to the file kept (as Ready left it),
    // after what the writer has to say in it; false when no file is kept or
    // the write fails (the log then rests until a later second; a part of
    // the entry written is taken back where it can be).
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
    // Entries its owner dropped without offering them (it asked Resting):
    // counted among those an episode could not write. False.
    bool Drop(size_t entriesIN);
    // Rolls the file over now, full or not; nothing when there is no file.
    void RollOver();
    void Close();

    bool IsOpen() const { return fd >= 0; }
    // The log could not be used in this second: entries are dropped without
    // a try until a later one.
    bool Resting() const { return resting && StorClockSeconds() == restSecond; }
    // Why the last open failed: STOR_FILE_UNAVAILABLE for a file that
    // cannot be opened (missing, its folder missing, no permission), a
    // refusal otherwise; STOR_FILE_ACCEPTED after one that succeeded.
    StorFileRefusal LastOpen() const { return lastOpen; }

    // Test seam: called at a writer's steps with the path they name.
    // OPENING: the writer walks to the file at the path to open it (path:
    // <log>). WAITING: it found the lock of its file held by another
    // (<log>). LOCKED: it holds the lock for a rollover, before its last
    // looks (<log>). REPLACING: after them, the rename over what lies at
    // <log>.1 comes next (<log>.1). ROLLED: the file lies at <log>.1, not
    // marked yet (<log>.1). Null: none.
    enum RolloverStep { OPENING, WAITING, LOCKED, REPLACING, ROLLED };
    typedef void (*RolloverHook)(RolloverStep stepIN, const char* pPathIN);
    static void SetRolloverHook(RolloverHook hookIN);

private:
    // The size of the file kept while it is still the log's, else -1.
    long long keptSize();
    // Opens the file at the path (made when missing with bMakeIN) and keeps
    // it; its size, -1 when there is none.
    long long open(bool bMakeIN);
    // -1, the log resting until a later second; an episode of failures
    // starts, an error that is no refusal (the opener said those) said.
    long long failed(int errorIN);
    void startEpisode(int errorIN);
    // Counts entries an episode lost; the first starts it, said.
    void lose(size_t entriesIN, int errorIN);
    // Writes the data with one write to the file kept (after what the
    // writer has to say), lines each an entry with bLinesIN; on failure
    // counts what was lost, and the log rests.
    bool write(const char* pDataIN, size_t sizeIN, bool bLinesIN);
    // Writes the first prefaceSizeIN bytes of the notices and the data by
    // one write, its rest after a short write; on failure takes back what
    // it left of an entry where it can (prefaceWritten tells whether the
    // notices stay), and counts the entries not written whole into
    // rUnwrittenOUT.
    bool put(size_t prefaceSizeIN, const char* pDataIN, size_t sizeIN, bool bLinesIN, size_t& rUnwrittenOUT);
    // See the .cpp. True when the file kept is done with (the caller opens
    // the file at the path then), false when it is kept.
    bool rollOver(size_t entrySizeIN, bool bForceIN);
    // Rolls over, or not now; the size of the file kept then, -1 when there
    // is none.
    long long makeRoom(size_t entrySizeIN, bool bForceIN);
    // The lock of the file kept, waited for a second at most (bWaitIN);
    // true when held, or on a file system without locks.
    bool lock(bool bWaitIN);
    void unlock();
    // Says the text once (StorSayOnce), and in the log before its next entry.
    void notice(const char* pTextIN);

    std::string path;
    std::string folderPath;
    std::string name;
    std::string olderName;
    // Its whole path, made with the path, so that a rollover allocates
    // nothing while it holds the lock.
    std::string olderPath;
    // The file kept: the process that opened it, the second its name was
    // last seen to name it, what it is on disk, its names then, its mode
    // when opened.
    int fd = -1;
    pid_t opener = 0;
    time_t namedSecond = 0;
    dev_t device = 0;
    ino_t inode = 0;
    nlink_t links = 0;
    mode_t keptMode = 0;
    bool locked = false;
    uint64_t maxSize = 0;
    AtBound atBound = ROLL_OVER;
    bool make = true;
    bool emptyAtOpen = false;
    StorFileRefusal lastOpen = STOR_FILE_UNAVAILABLE;
    // The log could not be used in that second.
    bool resting = false;
    time_t restSecond = 0;
    // A rollover of the file kept could not be had in that second (the
    // lock held for more than a second, or the rename failed): the next is
    // tried in a later one, without waiting for the lock.
    bool paused = false;
    time_t pausedSecond = 0;
    // An episode: from a failure to use the log to its next entry written;
    // the entries it lost, since when, and why it started.
    bool failing = false;
    uint64_t lostEntries = 0;
    time_t lostSince = 0;
    char lostWhy[96] = "";
    // A failed write left part of an entry that it could not take back; and
    // left the notices before it in the file.
    bool tornLeft = false;
    bool prefaceWritten = false;
    NoticeForm noticeForm = nullptr;
    // What the writer says in the log, written before the next entry.
    char notices[1024];
    size_t noticesSize = 0;
};

#endif
