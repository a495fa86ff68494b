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
//   (or when the file's names changed), following the file found there. A
//   process forked from the one that opened it opens the file anew before
//   its first entry: each process writes through an open file of its own.
// - A log has two names, <log> and <log>.1; only a rollover (rollOver)
//   changes them, when an entry would take the file past its bound, or at
//   once when the file is not 0600 (an earlier version's 0644 log; an empty
//   one a umask left without its owner's bits is made 0600 instead): under
//   the file's lock (flock), its last looks (what lies at <log>.1; the file
//   still at <log> and still to be rolled over), then one rename over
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
// - A tool that takes no lock loses what it replaces itself. The last looks
//   come in this order: what lies at <log>.1 (marked; its other names
//   noted), then the file at <log>, still the writer's and still to be
//   rolled over, with its last bytes; then the rename. A tool's "mv" before
//   the look at <log> leaves the writer nothing to roll over. Between that
//   look and the rename no call closes the window: a "copytruncate" there
//   loses its copy at <log>.1 to the rename (said: the file's last bytes
//   are no longer what they were, whatever its size); a "mv" there leaves
//   the rename nothing to move (said, without a loss); a "mv" and a "rm"
//   (or a compression) there leave the file without a name (said with its
//   bytes and lines, as the tool's removal); and a "mv" to <log>.1 followed
//   by a file made at <log> (another writer's, or the tool's "create") has
//   the rename put that file over the one moved, which is then lost (said
//   so, with its bytes and lines, where the look just before the rename
//   found the file at <log>.1): no call renames a file by its descriptor.
// - A file that loses its last name while it is kept (a tool's removal, or
//   a compression that deletes what it read, between two looks at the name)
//   takes with it what was written to it since the last look: said, with
//   the count of those entries, when the writer finds it gone (a writer of
//   a relative path looks at the name at every entry: not said there).
// - A log that cannot be used (refused, read-only, its folder missing, a
//   write failed: an episode) costs an entry nothing: it is tried again at
//   the first entry of a later second (of StorClockSeconds). Each episode
//   is said as it starts, on standard error or in the system log
//   (StorSayForPath, at most once a second for the file), and as it ends,
//   once, with how many entries it could not write and since when: in the
//   log, by the write of the entry that ends it (its own part of that
//   write); or, when the log is closed or pointed elsewhere first, in the
//   log if it can be written then, else where the start was said; or, at
//   the library's end (its unload, or the end of the process, exit() from
//   a signal handler included) with the episode under way, where the start
//   was said, one line for each log, without a lock or an allocation. An
//   entry under way in another thread then is waited for a second at most,
//   its signals blocked while it says a count, so that the count is said
//   by it or by the end, never by both. An episode of a process forked
//   from is that process's own: a child says nothing of it. A process
//   killed by a signal says nothing.
// - No byte is written at an offset: every write appends. What a failed
//   write left of an entry (a full disk) stays in the file as a line of its
//   own: a line end is appended at once where the file's last byte is none;
//   where that fails too, every writer's next entry to a file whose last
//   byte is no line end (and not its own last write's) begins with one,
//   where the log's entries are lines (SetLines). So a piece is never joined by a
//   writer's entry and no one's byte is changed; the episode's count says
//   how many entries were cut short. A tool's own append (not a writer's)
//   right after a piece joins it. What the writer says in the log takes the
//   log's own form (SetNoticeForm).
// A writer is not thread-safe: its owner serialises the entries.

#include <sys/types.h>
#include <sys/uio.h>

#include <atomic>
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
    // the entry written is made a line of its own).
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
    // Says what an episode under way lost (in the log if it can be written,
    // else where its start was said), and closes the file kept.
    void Close();
    // The library's end: each episode under way in the process says its
    // count where its start was said (one line for each log); no lock, no
    // allocation, so that it runs at exit() from a signal handler.
    static void LibraryEnds();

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
    // marked yet (<log>.1). CUT_SHORT: a write left part of an entry, whose
    // line end is appended next (<log>). Null: none.
    enum RolloverStep { OPENING, WAITING, LOCKED, REPLACING, ROLLED, CUT_SHORT };
    typedef void (*RolloverHook)(RolloverStep stepIN, const char* pPathIN);
    static void SetRolloverHook(RolloverHook hookIN);

private:
    // The size of the file kept while it is still the log's, else -1.
    long long keptSize();
    // -1: the file kept is no longer at the log's name; what was written to
    // it since the name was last seen is said lost where it has no name.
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
    // The count of the episode, taken (0 when said or being said).
    uint64_t takeCount();
    // -1, the log resting until a later second; an episode of failures
    // starts, an error that is no refusal (the opener said those) said.
    long long failed(int errorIN);
    // An episode starts: when, why, and a slot of the library's end.
    void startEpisode(int errorIN);
    // The episode's count has been said (or taken to be): it ends.
    void endEpisode();
    // Counts entries an episode lost; the first starts it, said.
    void lose(size_t entriesIN, int errorIN);
    // A line the writer says in the log: "<name>: <text>" in the log's form.
    void formLine(StorLogText& lineOUT, const char* pTextIN) const;
    // What an episode lost: "N entries could not be written since <time>
    // (<why>)", and how many of them were cut short.
    void lostText(char (&textOUT)[320], uint64_t lostIN, uint64_t cutIN) const;
    // Says the episode's count where it is read: appended to the log when it
    // can be written (opened anew, no file made), else where the episode's
    // start was said. Reads only what stays while the episode does: the
    // library's end calls it on a writer that another thread may be using.
    void sayLost(uint64_t lostIN, uint64_t cutIN) const;
    // Writes the data with one write to the file kept (after what the
    // writer has to say), lines each an entry with bLinesIN; on failure
    // counts what was lost, and the log rests.
    bool write(const char* pDataIN, size_t sizeIN, bool bLinesIN);
    // Writes the parts by one write; the bytes written, errno set when not
    // all. What it left of an entry, its last byte no line end, is ended by
    // an appended line end where it can be.
    size_t put(const struct iovec* pPartsIN, int countIN);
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
    // Says the counts of the writers of one log at the library's end.
    friend void sayAtTheEnd(StorLogFile* writerIN, std::atomic<uintptr_t>* slotIN);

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
    // count (or the log closed or pointed elsewhere, or the library's end);
    // the entries it lost (with SAYING while an entry says them), taken by
    // whoever says them, and those of them cut short; since when (its text)
    // and why, and the forks counted then (set before it takes its slot,
    // unchanged while it holds it); its slot of the library's end.
    bool failing = false;
    std::atomic<uint64_t> lostEntries{0};
    std::atomic<uint64_t> cutEntries{0};
    time_t lostSince = 0;
    char lostWhen[STOR_CTIME_SIZE] = "";
    char lostWhy[96] = "";
    unsigned episodeFork = 0;
    std::atomic<uintptr_t>* episodeSlot = nullptr;
    NoticeForm noticeForm = nullptr;
    // What the writer says in the log, written before the next entry.
    char notices[1024];
    size_t noticesSize = 0;
};

#endif
