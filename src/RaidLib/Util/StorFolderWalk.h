#ifndef STORFOLDERWALK_H
#define STORFOLDERWALK_H

// The folders of the libraries' own files: the walk to a folder, the rule
// every folder on the way passes, and the refusals of files and folders.
//
// The libraries run as root on hosts with other users. The rule for every
// file of theirs: it lies only in a folder that no other user may write,
// sticky or not, on a way that no other user may change; then nothing of
// another user's can lie at its name. So the folder is reached one name at
// a time from "/" (from the current directory for a relative path), each
// opened without following a link; every folder on the way must belong to
// root or the process's user, and may be writable by others only with the
// sticky bit (as /tmp), where no one else can rename root's names; the
// folder the file lies in may not be writable by others at all. A link on
// the way is followed only when it belongs to root or the process's user
// (as /var/lock -> /run/lock), and, in a folder others may write, only
// while it has one name. The file is then opened in that folder's
// descriptor (StorFileOpening.h), so that nothing changed between the check
// and the open is followed.
// A refusal is said once per file and cause (StorSayRefusal), and holds for
// that one attempt: the next opening tries again. The check of a library to
// load (StorLoadable.cpp) takes the same walk and says its refusals itself.

#include <climits>
#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

#include "RaidLib/Util/StorExport.h"

// Why a file was refused; STOR_FILE_UNAVAILABLE is an ordinary failure of
// the open (missing, no permission), which is not said.
enum StorFileRefusal {
    STOR_FILE_ACCEPTED = 0,
    STOR_FILE_UNAVAILABLE,
    STOR_FILE_LINK,
    STOR_FILE_NOT_REGULAR,
    STOR_FILE_OTHER_OWNER,
    STOR_FILE_OTHERS_WRITE,
    // The file's mode lets other users open it, so that one of them may
    // hold it open from before (a file an earlier version made 0644).
    STOR_FILE_OPEN_TO_OTHERS,
    // Refusals of the folder a file lies in, or of one on the way to it.
    STOR_FOLDER_OTHER_OWNER,
    STOR_FOLDER_OTHERS_WRITE,
    STOR_FOLDER_LINK,
    STOR_FOLDER_NOT_FOLDER
};

// The mode of the folders the libraries make.
const mode_t STOR_FOLDER_MODE = 0755;

// A folder the libraries write into or read their files from, opened and
// checked as said at the top (an O_PATH descriptor), or none.
class STOR_EXPORT StorFolder {
public:
    StorFolder() = default;
    ~StorFolder() { Close(); }
    StorFolder(const StorFolder&) = delete;
    StorFolder& operator=(const StorFolder&) = delete;

    // Opens the folder at the path ("" or "." is the current directory). A
    // refusal is said naming pSubjectIN, the file the folder is for (the
    // folder itself when null). False when missing or refused.
    bool Open(const char* pPathIN, const char* pSubjectIN = nullptr, StorFileRefusal* pWhyOUT = nullptr);
    // Makes the folder with exactly the mode when it is missing, then opens
    // it as Open does: one that was there already (EEXIST) is checked the
    // same way, so that a folder another user made first is refused. Its
    // parent is a folder on the way (sticky, as /tmp, will do).
    bool Make(const char* pPathIN, mode_t modeIN = STOR_FOLDER_MODE, StorFileRefusal* pWhyOUT = nullptr);
    void Close();

    bool IsOpen() const { return fd >= 0; }
    int Fd() const { return fd; }

private:
    int fd = -1;
};

// The folder of a path ("." when it has none, "/" for a name in the root)
// into a buffer of PATH_MAX characters, and its last name; false for a path
// without a last name (empty, ending in "/", "." or "..") or too long.
STOR_EXPORT bool StorSplitPath(const char* pPathIN, char* pFolderOUT, const char** ppNameOUT);

// Says (StorSayOnce), the first time a path is refused for a reason in this
// process, that the file is not used and why ("<path>" made absolute with
// the current directory). The openers (StorFileOpening.h, StorFolder) call
// it for every refusal.
STOR_EXPORT void StorSayRefusal(const char* pPathIN, StorFileRefusal whyIN);
// The reason as words, such as "it is a symbolic link".
STOR_EXPORT const char* StorRefusalText(StorFileRefusal whyIN);

// Within the core library (not exported): the walk as the check of a
// library to load takes it, and what the openers of files share with it.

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
// the folder it would be in; so they are for STOR_FOLDER_NOT_FOLDER, a name
// on the way that is neither a folder nor a link).
bool StorWalkToFolder(const char* pPathIN, StorFolderWalk& walkOUT);
// The refusal in words; a folder's names the way, made absolute with the
// current directory ("the folder /tmp/x may be written by other users").
void StorRefusalWords(StorFileRefusal whyIN, const char* pWayIN, char* pTextOUT, size_t sizeIN);
// A way walked from the current directory as a path from "/", into
// 2 * PATH_MAX characters; an absolute one as it is.
void StorAbsoluteWay(const char* pWayIN, char* pPathOUT);
// Whether the file or folder belongs to root or the process's user; whether
// its group or others may write it.
bool StorOwnersOrRoots(const struct stat& stIN);
bool StorOthersMayWrite(const struct stat& stIN);
// A descriptor moved above 2 (close-on-exec, as all of the libraries'), the
// original closed; -1 with errno set when no copy can be made.
int StorAboveStandardDescriptors(int fdIN);
// -1 for a refused or failed open, after saying a refusal; the descriptor,
// if any, is closed and errno tells why. detailIN: the way walked, named by
// a folder's refusal.
int StorRefuseOpen(int fdIN, StorFileRefusal whyIN, int errorIN, const char* pPathIN, const char* detailIN,
                   StorFileRefusal* pWhyOUT);

#endif
