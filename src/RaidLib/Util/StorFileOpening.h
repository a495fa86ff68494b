#ifndef STORFILEOPENING_H
#define STORFILEOPENING_H

// Opening files: the libraries' own (logs, lock files, snapshots, the
// record queue, the files they believe) and those a caller names (a
// firmware image); and writing a descriptor whole.
//
// The libraries' own files never take descriptors 0, 1 or 2: in a process
// started with standard output closed, a log opened there would receive the
// program's output, and the program would never learn that it has none. A
// descriptor that lands on 0-2 is moved above 2. Such a file is opened this
// way:
// - its folder is reached and checked as StorFolderWalk.h says (no folder
//   on the way that another user may change), and the file then opened in
//   that folder's descriptor (openat), so that nothing changed between the
//   check and the open is followed;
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
//
// A file a caller names is followed as named, links included, but what is
// not a regular file is never opened (StorOpenInputFd).

#include <cstddef>
#include <cstdio>
#include <sys/stat.h>
#include <sys/types.h>

#include "RaidLib/Util/StorExport.h"
#include "RaidLib/Util/StorFolderWalk.h"

// The mode of the files the libraries make: their owner alone reads and
// writes them (logs, documents, snapshots and the queue hold the whole
// controller inventory and every event). The monitor's configuration file
// and message catalogue, which hold nothing of the controllers, are made
// STOR_SHARED_FILE_MODE.
const mode_t STOR_FILE_MODE = 0600;
const mode_t STOR_SHARED_FILE_MODE = 0644;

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

// Within the core library (not exported), for the check of a library to
// load (StorLoadable.cpp) and the file writer (StorFileWriter.cpp).

// The checks of a file root believes, on its descriptor: a regular file of
// root's or the user's that neither group nor others may write.
StorFileRefusal StorCheckTrustedFd(int fdIN, struct stat& stOUT);
// A C stream over the descriptor, in the mode given; null (the descriptor
// closed, errno kept) when there is no descriptor or no stream.
FILE* StorStreamOver(int fdIN, const char* pModeIN, StorFileRefusal* pWhyOUT);

#endif
