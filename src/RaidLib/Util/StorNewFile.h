#ifndef STORNEWFILE_H
#define STORNEWFILE_H

// New files that take the place of a path whole, once complete (the
// standard atomic replace), the temporary names they are written under, and
// the removal of those that a killed writer left.

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

#include "RaidLib/Util/StorExport.h"
#include "RaidLib/Util/StorFileOpening.h"
#include "RaidLib/Util/StorFolderWalk.h"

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

#endif
