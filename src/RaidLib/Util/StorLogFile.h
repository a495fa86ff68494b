#ifndef STORLOGFILE_H
#define STORLOGFILE_H

// The log files the libraries append to (the core library's error, trace
// and event logs and the family log, the monitors' logs, the provider
// module's logs and the diagnostics' debug file).
//
// A log lies in a folder that no other user may write (StorFolder). Every
// writer of every process keeps one rule:
// - Each entry is one O_APPEND write to the file the writer keeps open, so
//   that entries never cut into each other. Before each entry it looks at the
//   file through its descriptor, and once a second (or when the file's names
//   changed) at the log's name, following the file found there; a writer of
//   a relative path looks at the name at every entry. A process forked from
//   the one that opened the file opens it anew before its first entry.
// - A log has two names, <log> and <log>.1, which only a rollover changes:
//   when an entry would take the file past its bound, or at once when the
//   file is not 0600, under the file's flock (waited for a second at most),
//   one rename puts the file over <log>.1 and a 0600 file is marked 0400, so
//   that every writer that keeps it leaves it at its next entry. A rollover
//   that cannot be had writes on past the bound, says so once and tries
//   again in a later second. What a tool that takes no lock (mv,
//   copytruncate, rm) does in a rollover's window is said (rollOver).
// - A file that loses its last name while it is kept (a tool removed it, or
//   compressed it at once) is said when the writer finds it gone, as a
//   possible loss where it was written after it was last read.
// - A log that cannot be used (refused, read-only, full: an episode) costs
//   an entry nothing and is tried again at the first entry of a later
//   second. The episode is said as it starts, on standard error or in the
//   system log (StorSayForPath); there again with its count so far at the
//   first entry it loses a minute or more after it was last said there;
//   and with its whole count in the log, by the write of the entry that
//   ends it, or where its start was said when the writer is closed or
//   pointed elsewhere first. Nothing is said at a process's end, however it
//   ends: at most the entries of the last minute's count are left unsaid. A
//   process forked during an episode leaves it to the one it comes from.
// - No byte is written at an offset. A write cut short (a full disk) leaves
//   the first part of its entry in the file. In a log of lines (SetLines),
//   each writer's entry begins with a line end where the file's last byte,
//   as it looked just before, is none and is not its own last write's. An
//   entry whose writer looked before the piece was written (two writes
//   under way at once) joins it, and where two writers both saw the piece,
//   the second makes an empty line.
// A writer is not thread-safe: its owner serialises the entries.

#include <sys/types.h>
#include <sys/uio.h>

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
    // Whether the entries are lines (the default), so that an entry begins
    // with a line end where it would join a piece a failed write left;
    // false for a log of other text (the event log's XML).
    void SetLines(bool bLinesIN) { lines = bLinesIN; }
    // How OpenRolling opens the file: at once (made when missing); at once
    // and emptied (a log of the process's own that each start begins anew,
    // the family log in the current directory); or at the first entry,
    // whatever the file holds (a log that processes share, such as the
    // family log in the folder fixed at build time, which a start that
    // writes nothing does not touch).
    enum Opening { OPEN_NOW, EMPTY_NOW, AT_FIRST_ENTRY };
    // A log of the libraries that rolls over at STOR_LOG_MAX_SIZE (the
    // monitors' logs, the family log): points the writer, closed first, at
    // the path, a relative one taken from the current directory of now, and
    // opens it as openingIN says.
    void OpenRolling(const char* pPathIN, Opening openingIN = OPEN_NOW);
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
    // the entry written stays in the file).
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
    // Says what an episode under way lost where its start was said, and
    // closes the file kept.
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
    // marked yet (<log>.1). CUT_SHORT: a write left part of an entry in the
    // file (<log>). Null: none.
    enum RolloverStep { OPENING, WAITING, LOCKED, REPLACING, ROLLED, CUT_SHORT };
    typedef void (*RolloverHook)(RolloverStep stepIN, const char* pPathIN);
    static void SetRolloverHook(RolloverHook hookIN);

private:
    // The size of the file kept while it is still the log's, else -1.
    long long keptSize();
    // -1: the file kept is no longer at the log's name; what was written to
    // it since the name was last seen is said lost where it has no name and
    // was not read since.
    long long lostItsNames();
    // Opens the file at the path (made when missing with bMakeIN) and keeps
    // it; its size, -1 when there is none.
    long long open(bool bMakeIN);
    // Closes the file kept, and lets go of its lock.
    void closeFile();
    // The size of the file kept, as the writer last saw it (-1: none).
    long long seen(long long sizeIN) { return sizeSeen = sizeIN; }
    // Whether the file kept, of the size last seen, ends in the middle of a
    // line (a piece a failed write left): the next entry begins with a line
    // end then.
    bool lineLeftOpen() const;
    // Whether an episode of this process is under way; one of a process
    // forked from is forgotten.
    bool ownEpisode();
    // -1, the log resting until a later second; an episode of failures
    // starts, an error that is no refusal (the opener said those) said.
    long long failed(int errorIN);
    // An episode starts: when and why.
    void startEpisode(int errorIN);
    // Counts entries an episode lost (the first failure starts it, said),
    // and says the count so far where the start was said once a minute.
    void lose(size_t entriesIN, int errorIN);
    // A line the writer says in the log: "<name>: <text>" in the log's form.
    void formLine(StorLogText& lineOUT, const char* pTextIN) const;
    // What the episode lost: "N entries could not be written since <time>
    // (<why>)<after>".
    void lostText(char (&textOUT)[320], const char* pAfterIN) const;
    // Writes the data with one write to the file kept (after what the
    // writer has to say), lines each an entry with bLinesIN; on failure
    // counts what was lost, and the log rests.
    bool write(const char* pDataIN, size_t sizeIN, bool bLinesIN);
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
    // The file kept: the forks of the process counted when it was opened
    // (a process forked since opens it anew), the second its name was last
    // seen to name it, what it is on disk, its names then, its mode when
    // opened.
    int fd = -1;
    unsigned openedAtFork = 0;
    time_t namedSecond = 0;
    dev_t device = 0;
    ino_t inode = 0;
    nlink_t links = 0;
    mode_t keptMode = 0;
    bool locked = false;
    uint64_t maxSize = 0;
    AtBound atBound = ROLL_OVER;
    bool make = true;
    bool lines = true;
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
    // The size of the file kept as last seen; where the writer's own last
    // whole write ended in it; the entries written to it since its name was
    // last seen to name it.
    long long sizeSeen = -1;
    long long ownEnd = -1;
    uint64_t writtenSinceNamed = 0;
    // An episode: from a failure to use the log to the entry that says its
    // count (or the log closed or pointed elsewhere); the entries it lost;
    // since when (its text) and why; the second its count was last said
    // where its start was; the forks counted as it started.
    bool failing = false;
    uint64_t lostEntries = 0;
    char lostWhen[STOR_CTIME_SIZE] = "";
    char lostWhy[96] = "";
    time_t countSaidSecond = 0;
    unsigned episodeFork = 0;
    NoticeForm noticeForm = nullptr;
    // What the writer says in the log, written before the next entry.
    char notices[1024];
    size_t noticesSize = 0;
};

#endif
