#ifndef STORFOLDERWALK_H
#define STORFOLDERWALK_H

// The walk to a folder and the rule of the folders of the libraries' own
// files (StorOS.cpp), as the check of a library to load uses them
// (StorLoadable.cpp). Nothing here says anything: the caller says what it
// refuses, naming what it checks.

#include <climits>
#include <cstddef>
#include <sys/stat.h>

#include "RaidLib/Util/StorOS.h"

// The links a walk follows at most.
const int STOR_LINKS_FOLLOWED = 40;

// Where a walk ended: the folder reached (an O_PATH descriptor, or the last
// one reached when it stops; -1 for none; the caller closes it), whether
// others may write that folder (sticky, as /tmp), the way walked as text,
// and, when it stops, why.
struct StorFolderWalk {
    int fd = -1;
    bool shared = false;
    StorFileRefusal why = STOR_FILE_UNAVAILABLE;
    int error = 0;
    char way[PATH_MAX];
};

// Walks to the folder at the path as to the folder of one of the libraries'
// files: every folder on the way root's or the user's, none that others may
// write unless sticky, the folder itself writable by its owner alone, a link
// followed only when root's or the user's. True with walk.fd the folder;
// false with walk.why a refusal (walk.way naming what is refused) or
// walk.error (ENOENT for a name missing: walk.fd and walk.shared are then of
// the folder it would be in).
bool StorWalkToFolder(const char* pPathIN, StorFolderWalk& walkOUT);
// The refusal in words; a folder's names the way, made absolute with the
// current directory ("the folder /tmp/x may be written by other users").
void StorRefusalWords(StorFileRefusal whyIN, const char* pWayIN, char* pTextOUT, size_t sizeIN);
// A way walked from the current directory as a path from "/", into
// 2 * PATH_MAX characters; an absolute one as it is.
void StorAbsoluteWay(const char* pWayIN, char* pPathOUT);
// The checks of a file root believes, on its descriptor: a regular file of
// root's or the user's that neither group nor others may write.
StorFileRefusal StorCheckTrustedFd(int fdIN, struct stat& stOUT);
bool StorOwnersOrRoots(const struct stat& stIN);
bool StorOthersMayWrite(const struct stat& stIN);

#endif
