#include "RaidLib/Util/TarnellDirs.h"

#include <climits>

namespace {

// Set once, before the process starts a thread of the libraries; read at
// each opening of a log or snapshot.
char ownFolder[PATH_MAX] = "";

} // namespace

bool tarnellSetOwnFolder(const char* folder)
{
    const size_t size = strlen(folder);
    if (size >= sizeof ownFolder || (size > 0 && folder[size - 1] != '/'))
        return false;
    memcpy(ownFolder, folder, size + 1);
    return true;
}

const char* tarnellOwnFolder() { return ownFolder; }
