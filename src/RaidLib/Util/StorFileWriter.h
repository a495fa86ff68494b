#ifndef STORFILEWRITER_H
#define STORFILEWRITER_H

// A writer over a C stream of a file opened as the libraries open theirs
// (StorFileOpening.h), with an exclusive advisory lock of the whole file
// (flock), and the guard that holds that lock for a scope.

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "RaidLib/Util/StorExport.h"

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

#endif
