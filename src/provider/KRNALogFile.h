#ifndef KRNALOGFILE_H
#define KRNALOGFILE_H

// One bounded log file of the module, appended to line by line: the module's
// logs (KRNALogger) and the diagnostics' debug file write through it. It is
// not thread-safe: each owner serialises its lines with a mutex of its own.
//
// The file is opened for each line and closed after it, so that no writer
// holds a file that another rolled over (and the next rollover deleted);
// within a line it is opened again when the path no longer names the file
// held (moved away, removed or rolled over while the writer waited for its
// lock). It is opened as the libraries open their files (StorOpenFdAt): its
// folder, and every folder on the way, must belong to root or the process's
// user and be writable by no one else unless sticky, and the file is opened
// and renamed in that folder's descriptor. The folder, once checked so, is
// kept between lines while its path still names it with the owner and mode
// it had (a folder holds no file's disk); otherwise the way is checked
// again. When the file cannot be opened (missing, no permission), the lines
// of the next second (of the framework's clock, cimple::Time) are dropped
// without another try; a file or folder that is refused (said once per
// cause on standard error) is tried again at the next line.
//
// Every line is appended by one write holding an advisory lock on the file
// (flock), after the path was seen, under that lock, to still name the file
// held, and the line to fit: a line that would take the file past its
// maximum size first renames it to "<path>.1", replacing an older one, and
// goes to a new file. So every writer of the file, in this process or
// another, rolls one file over once and none writes into a renamed file. A
// lock wait that a signal interrupts is resumed. Where the file system has
// no locks (flock answers ENOLCK, EOPNOTSUPP, EINVAL or ENOSYS), lines are
// written after the same checks without the lock. A line that finds no file
// it can lock and check (the path naming another file after each of many
// tries, or another lock error) is dropped.
//
// Only root (or the process's user) can hold that lock: the file is made
// with mode 0600, so that no one else can open it. A file that others could
// open, and so could hold open and locked from before (an earlier version
// made them 0644), is never locked: it is rolled over at once, unlocked, and
// a new file of mode 0600 takes its place. When "<path>.1" cannot be
// replaced (a folder or another user's file at that name), the full file is
// emptied instead, so that it keeps its bound; that is said once.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include <cimple/config.h>

#include "RaidLib/Util/StorOS.h"

class KRNALogFile {
public:
    KRNALogFile() = default;
    ~KRNALogFile();
    KRNALogFile(const KRNALogFile&) = delete;
    KRNALogFile& operator=(const KRNALogFile&) = delete;

    // Appends the line to the file at path, created when missing; rolls the
    // file over first when the line would take it past maxSize bytes (0 or
    // less: never). A line longer than the maximum goes whole into an empty
    // file. False when the line was dropped.
    bool append(const std::string& path, const std::string& line, long long maxSize);

    // Renames the file at path to "<path>.1" (replacing an older one); the
    // next line starts a new file. Nothing when there is no file.
    void rollOver(const std::string& path);

    void close();

    // True while lines to the path are dropped without a try: it could not
    // be opened less than a second ago. An owner asks before it formats a
    // line.
    bool resting(const std::string& path) const;

    // Writes the whole text to the descriptor (resumed where a signal
    // interrupts it); false when a write fails.
    static bool writeAll(int fd, const std::string& text);

    // Test seam: called in the process that rolls a file over, right before
    // it renames the file, holding its lock, with the path it renames it to
    // (where the previous one still lies). Null: none.
    using RolloverHook = void (*)(const char* olderPath);
    static void setRolloverHook(RolloverHook hook);

private:
    bool open(const std::string& path, bool create);
    // Rolls over a file that other users could open, without its lock; true
    // when the path no longer names it.
    bool rollOverOpenToOthers(const std::string& path);
    bool lockHeldFile();
    bool lockAndCheck(const std::string& path, size_t lineSize, long long maxSize, bool create);
    bool renameToOlder();
    // Reads what the file held is on disk (into openDevice and openInode)
    // and, when asked, its whole status; false when it cannot be read.
    bool readHeldFile(struct stat* pHeldOUT);
    // The name in the folder still names the file held (as last read).
    bool stillNamed() const;
    void unlock();
    // Opens the folder at folderPath, or keeps the one held for it while the
    // path names it unchanged (owner and mode as when it was checked).
    bool openFolder(const char* folderPath, const std::string& subject, StorFileRefusal* why);

    // The file held (-1: none), the path it was opened at, its folder and
    // name there, what it is on disk and whether its lock is held; the path
    // that could not be opened, and when.
    int fd = -1;
    std::string openPath;
    StorFolder folder;
    // The folder's path, and what it was when its way was checked.
    std::string heldFolderPath;
    struct stat folderSeen = {};
    std::string name;
    std::string olderPath;
    dev_t openDevice = 0;
    ino_t openInode = 0;
    bool locked = false;
    std::string failedPath;
    cimple::uint64 failedAt = 0;
};

#endif
