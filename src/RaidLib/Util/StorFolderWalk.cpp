#include "RaidLib/Util/StorFolderWalk.h"

#include "RaidLib/Util/StorSayOnce.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int StorAboveStandardDescriptors(int fd)
{
    if (fd > STDERR_FILENO)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    close(fd);
    errno = error;
    return moved;
}

bool StorOwnersOrRoots(const struct stat& st) { return st.st_uid == 0 || st.st_uid == geteuid(); }

bool StorOthersMayWrite(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

void StorAbsoluteWay(const char* way, char* out)
{
    const size_t size = 2 * PATH_MAX;
    if (way[0] && way[0] != '/' && getcwd(out, PATH_MAX)) {
        const size_t length = strlen(out);
        if (strcmp(way, ".") != 0)
            snprintf(out + length, size - length, "%s%s", length && out[length - 1] == '/' ? "" : "/",
                     way[0] == '.' && way[1] == '/' ? way + 2 : way);
    } else {
        snprintf(out, size, "%s", way);
    }
}

namespace {

int errnoOf(StorFileRefusal why)
{
    switch (why) {
    case STOR_FILE_LINK:
        return ELOOP;
    case STOR_FILE_NOT_REGULAR:
        return ENXIO;
    case STOR_FILE_OTHER_OWNER:
    case STOR_FILE_OTHERS_WRITE:
    case STOR_FILE_OPEN_TO_OTHERS:
    case STOR_FOLDER_OTHER_OWNER:
    case STOR_FOLDER_OTHERS_WRITE:
    case STOR_FOLDER_LINK:
    case STOR_FOLDER_NOT_FOLDER:
        return EPERM;
    default:
        return EACCES;
    }
}

// The refusal in words; a folder's refusal names the folder (detail).
void refusalText(StorFileRefusal why, const char* detail, char* text, size_t size)
{
    switch (why) {
    case STOR_FOLDER_OTHER_OWNER:
        snprintf(text, size, "the folder %s belongs to another user", detail);
        break;
    case STOR_FOLDER_OTHERS_WRITE:
        snprintf(text, size, "the folder %s may be written by other users", detail);
        break;
    case STOR_FOLDER_LINK:
        snprintf(text, size, "the way to it passes %s, a link of another user", detail);
        break;
    case STOR_FOLDER_NOT_FOLDER:
        snprintf(text, size, "the way to it passes %s, which is not a folder", detail);
        break;
    default:
        snprintf(text, size, "%s", StorRefusalText(why));
        break;
    }
}

void sayRefusal(const char* pPathIN, StorFileRefusal why, const char* detail)
{
    if (!pPathIN || why == STOR_FILE_ACCEPTED || why == STOR_FILE_UNAVAILABLE)
        return;
    // A folder on a relative way is named from the current directory.
    char folder[2 * PATH_MAX];
    StorAbsoluteWay(detail ? detail : "", folder);
    char reason[2 * PATH_MAX + 128];
    refusalText(why, folder, reason, sizeof reason);
    char text[2 * PATH_MAX + 160];
    snprintf(text, sizeof text, "not used: %s", reason);
    StorSayOnce(pPathIN, text);
}

} // namespace

int StorRefuseOpen(int fd, StorFileRefusal why, int error, const char* pPathIN, const char* detail,
                   StorFileRefusal* pWhyOUT)
{
    if (fd >= 0)
        close(fd);
    if (pWhyOUT)
        *pWhyOUT = why;
    if (why != STOR_FILE_UNAVAILABLE) {
        sayRefusal(pPathIN, why, detail);
        error = errnoOf(why);
    }
    errno = error;
    return -1;
}

// ---------------------------------------------------------------- the walk to a folder

namespace {

void appendName(char* way, const char* name)
{
    size_t length = strlen(way);
    if (length > 0 && way[length - 1] != '/' && length + 1 < PATH_MAX) {
        way[length++] = '/';
        way[length] = '\0';
    }
    snprintf(way + length, PATH_MAX - length, "%s", name);
}

// The next name of the rest of a path ("." and empty names skipped) into
// name, the rest moved past it; false when none is left or it is too long
// (*tooLong then set).
bool nextName(const char*& rest, char* name, bool* tooLong)
{
    for (;;) {
        while (*rest == '/')
            ++rest;
        if (!*rest)
            return false;
        const char* end = strchr(rest, '/');
        if (!end)
            end = rest + strlen(rest);
        const size_t length = static_cast<size_t>(end - rest);
        const char* start = rest;
        rest = end;
        if (length == 1 && start[0] == '.')
            continue;
        if (length > NAME_MAX) {
            *tooLong = true;
            return false;
        }
        memcpy(name, start, length);
        name[length] = '\0';
        return true;
    }
}

bool namesLeft(const char* rest)
{
    char name[NAME_MAX + 1];
    bool tooLong = false;
    return nextName(rest, name, &tooLong) || tooLong;
}

// Checks the folder the walk stands in: one on the way may be writable by
// others only when sticky, the last one of a private walk (the folder of a
// file) not at all.
bool folderAccepted(StorFolderWalk& walk, bool last, bool privateIN)
{
    struct stat st;
    if (fstat(walk.fd, &st) != 0) {
        walk.error = errno;
        return false;
    }
    walk.shared = StorOthersMayWrite(st);
    if (!S_ISDIR(st.st_mode))
        walk.why = STOR_FOLDER_NOT_FOLDER;
    else if (!StorOwnersOrRoots(st))
        walk.why = STOR_FOLDER_OTHER_OWNER;
    else if (StorOthersMayWrite(st) && (!(st.st_mode & S_ISVTX) || (last && privateIN)))
        walk.why = STOR_FOLDER_OTHERS_WRITE;
    else
        return true;
    walk.error = EPERM;
    return false;
}

bool startAt(StorFolderWalk& walk, bool absolute)
{
    if (walk.fd >= 0)
        close(walk.fd);
    walk.fd = open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    snprintf(walk.way, sizeof walk.way, "%s", absolute ? "/" : ".");
    walk.error = errno;
    return walk.fd >= 0;
}

// Walks to the folder of the path, checking every folder on the way; true
// with walk.fd the folder's descriptor, else false with walk.why (a
// refusal, walk.way naming what was refused) or walk.error (missing, no
// permission).
bool walkTo(const char* pPathIN, bool privateIN, StorFolderWalk& walk)
{
    // The rest of the way; a link followed puts its text before the rest,
    // in the other buffer.
    char rests[2][2 * PATH_MAX];
    int current = 0;
    if (strlen(pPathIN) >= PATH_MAX) {
        walk.error = ENAMETOOLONG;
        return false;
    }
    snprintf(rests[0], sizeof rests[0], "%s", pPathIN);
    const char* rest = rests[0];
    if (!startAt(walk, *rest == '/'))
        return false;
    int links = 0;
    for (;;) {
        if (!folderAccepted(walk, !namesLeft(rest), privateIN))
            return false;
        char name[NAME_MAX + 1];
        bool tooLong = false;
        if (!nextName(rest, name, &tooLong)) {
            walk.error = tooLong ? ENAMETOOLONG : 0;
            return !tooLong;
        }
        const int next = openat(walk.fd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next >= 0) {
            close(walk.fd);
            walk.fd = next;
            appendName(walk.way, name);
            continue;
        }
        walk.error = errno;
        struct stat st;
        if (fstatat(walk.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        const size_t folderWay = strlen(walk.way);
        appendName(walk.way, name);
        if (!S_ISLNK(st.st_mode)) {
            if (!S_ISDIR(st.st_mode)) {
                walk.why = STOR_FOLDER_NOT_FOLDER;
                walk.error = EPERM;
            }
            return false;
        }
        // A link in a folder that only root, its user, or with the sticky bit
        // the link's owner can change: followed when it is theirs. In a
        // folder others may write, only while it has one name: another name
        // there is one another user gave root's link, where the kernel lets
        // them link what is not theirs (fs.protected_hardlinks=0).
        if (!StorOwnersOrRoots(st) || (walk.shared && st.st_nlink != 1)) {
            walk.why = STOR_FOLDER_LINK;
            walk.error = EPERM;
            return false;
        }
        char target[PATH_MAX];
        const ssize_t length = readlinkat(walk.fd, name, target, sizeof target - 1);
        if (length <= 0 || ++links > STOR_LINKS_FOLLOWED) {
            walk.error = length <= 0 ? errno : ELOOP;
            return false;
        }
        target[length] = '\0';
        char* other = rests[1 - current];
        const int made = snprintf(other, sizeof rests[0], "%s/%s", target, rest);
        if (made < 0 || static_cast<size_t>(made) >= sizeof rests[0]) {
            walk.error = ENAMETOOLONG;
            return false;
        }
        current = 1 - current;
        rest = other;
        if (target[0] == '/' && !startAt(walk, true))
            return false;
        if (target[0] != '/')
            // The way stays at the link's folder, from which its text goes on.
            walk.way[folderWay] = '\0';
    }
}

// Walks to the folder; on failure closes what the walk held and says a
// refusal naming the subject. With wayOUT, the way walked without links.
int openFolder(const char* pPathIN, bool privateIN, const char* pSubjectIN, StorFileRefusal* pWhyOUT,
               char* wayOUT = nullptr)
{
    StorFolderWalk walk;
    walk.way[0] = '\0';
    if (walkTo(pPathIN, privateIN, walk)) {
        if (wayOUT)
            memcpy(wayOUT, walk.way, sizeof walk.way);
        // Kept open by its user, as the files in it are: above 2.
        const int fd = StorAboveStandardDescriptors(walk.fd);
        if (pWhyOUT)
            *pWhyOUT = fd >= 0 ? STOR_FILE_ACCEPTED : STOR_FILE_UNAVAILABLE;
        return fd;
    }
    return StorRefuseOpen(walk.fd, walk.why, walk.error ? walk.error : ENOENT, pSubjectIN ? pSubjectIN : pPathIN,
                          walk.way, pWhyOUT);
}

} // namespace

const char* StorRefusalText(StorFileRefusal whyIN)
{
    switch (whyIN) {
    case STOR_FILE_ACCEPTED:
        return "it is accepted";
    case STOR_FILE_UNAVAILABLE:
        return "it cannot be opened";
    case STOR_FILE_LINK:
        return "it is a symbolic link";
    case STOR_FILE_NOT_REGULAR:
        return "it is not a regular file";
    case STOR_FILE_OTHER_OWNER:
        return "it belongs to another user";
    case STOR_FILE_OTHERS_WRITE:
        return "users other than its owner may write it";
    case STOR_FILE_OPEN_TO_OTHERS:
        return "other users may open it, and may hold it open from before";
    case STOR_FOLDER_OTHER_OWNER:
        return "a folder on the way to it belongs to another user";
    case STOR_FOLDER_OTHERS_WRITE:
        return "a folder on the way to it may be written by other users";
    case STOR_FOLDER_LINK:
        return "the way to it passes a link of another user";
    case STOR_FOLDER_NOT_FOLDER:
        return "the way to it passes something that is not a folder";
    }
    return "it is refused";
}

void StorSayRefusal(const char* pPathIN, StorFileRefusal whyIN) { sayRefusal(pPathIN, whyIN, nullptr); }

bool StorSplitPath(const char* pPathIN, char* pFolderOUT, const char** ppNameOUT)
{
    if (!pPathIN || !*pPathIN || strlen(pPathIN) >= PATH_MAX)
        return false;
    const char* slash = strrchr(pPathIN, '/');
    const char* name = slash ? slash + 1 : pPathIN;
    if (!*name || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return false;
    if (!slash)
        snprintf(pFolderOUT, PATH_MAX, ".");
    else if (slash == pPathIN)
        snprintf(pFolderOUT, PATH_MAX, "/");
    else
        snprintf(pFolderOUT, PATH_MAX, "%.*s", static_cast<int>(slash - pPathIN), pPathIN);
    *ppNameOUT = name;
    return true;
}

// ---------------------------------------------------------------- folders

bool StorFolder::Open(const char* pPathIN, const char* pSubjectIN, StorFileRefusal* pWhyOUT)
{
    Close();
    if (pWhyOUT)
        *pWhyOUT = STOR_FILE_UNAVAILABLE;
    if (!pPathIN) {
        errno = EINVAL;
        return false;
    }
    fd = openFolder(*pPathIN ? pPathIN : ".", true, pSubjectIN, pWhyOUT);
    return fd >= 0;
}

bool StorFolder::Make(const char* pPathIN, mode_t modeIN, StorFileRefusal* pWhyOUT)
{
    Close();
    char parentPath[PATH_MAX];
    const char* name = nullptr;
    if (pWhyOUT)
        *pWhyOUT = STOR_FILE_UNAVAILABLE;
    // "a/b/" is the folder "a/b".
    char path[PATH_MAX];
    const int length = pPathIN ? snprintf(path, sizeof path, "%s", pPathIN) : -1;
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) {
        errno = length <= 0 ? EINVAL : ENAMETOOLONG;
        return false;
    }
    for (int end = length - 1; end > 0 && path[end] == '/'; --end)
        path[end] = '\0';
    if (!StorSplitPath(path, parentPath, &name))
        return Open(path, nullptr, pWhyOUT);
    // The parent is a folder on the way: a folder made there, or found, is
    // checked below as every folder of the libraries' files.
    StorFolder parent;
    parent.fd = openFolder(parentPath, false, path, pWhyOUT);
    if (parent.fd < 0)
        return false;
    if (mkdirat(parent.fd, name, modeIN & 07777) == 0) {
        // Exactly the mode, whatever the umask: a folder of ours in a folder
        // that only its owner, or with the sticky bit the folder's owner,
        // can change. One whose mode cannot be set keeps the mode the umask
        // left, which gives others no more than asked: it is used, and the
        // narrower mode said once.
        if (fchmodat(parent.fd, name, modeIN & 07777, 0) != 0) {
            char text[128];
            snprintf(text, sizeof text, "made, but its mode cannot be set to %04o (%s)",
                     static_cast<unsigned>(modeIN & 07777), strerror(errno));
            StorSayOnce(path, text);
        }
    }
    // Made now or there before: checked as every folder of the files.
    return Open(path, nullptr, pWhyOUT);
}

void StorFolder::Close()
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// ---------------------------------------------------------------- what the check of a library to load uses

bool StorWalkToFolder(const char* pPathIN, StorFolderWalk& walkOUT)
{
    walkOUT.way[0] = '\0';
    return walkTo(pPathIN, true, walkOUT);
}

void StorRefusalWords(StorFileRefusal whyIN, const char* pWayIN, char* pTextOUT, size_t sizeIN)
{
    char folder[2 * PATH_MAX];
    StorAbsoluteWay(pWayIN ? pWayIN : "", folder);
    refusalText(whyIN, folder, pTextOUT, sizeIN);
}
