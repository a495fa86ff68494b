#ifndef NRMCONFIGBUILDER_H
#define NRMCONFIGBUILDER_H

// The configuration snapshot of a monitor and its file. build copies a live
// configuration tree and the monitor's task list into snapshot objects,
// writeXML stores them as the snapshot file, readXML rebuilds them from that
// file at the next start; the monitor compares the rebuilt controllers with
// the live ones through the same model operations.
//
// The builder and its tree belong to the thread of the monitor that owns
// them; nothing is locked.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "RaidLib/Util/StorExport.h"

class NRMProgressCollection;
class NRMSystem;
class System;

namespace nrmsnapshot {

// Test seam of the snapshot write: the hook is called right after the new
// file is made (without a name, the path empty, unless the file system has
// no unnamed files), once the complete file has its temporary name (before
// the rename), and right after it has been renamed over the snapshot (before
// the writer takes the identity of the file it wrote). The path is that of
// the temporary name, empty when there is none.
enum WriteStep { WRITE_CREATED, WRITE_LINKED, WRITE_RENAMED };
typedef void (*WriteHook)(WriteStep step, const std::string& temporary);
// Sets the hook (null: none) and returns the one before.
STOR_EXPORT WriteHook setWriteHookForTest(WriteHook hook);

} // namespace nrmsnapshot

class STOR_EXPORT NRMConfigBuilder {
public:
    // No tree, no open file, no text. With makeFolder, the snapshot file's
    // folder is made again before each write when it is missing (root's or
    // the process's user's, mode 0755 whatever the umask, and checked as
    // every folder is: StorFolder::Make): a folder of the builder's own,
    // such as the packages' state folder, that someone removed.
    explicit NRMConfigBuilder(std::string configFileName, bool makeFolder = false);
    // Deletes the tree.
    ~NRMConfigBuilder();
    NRMConfigBuilder(const NRMConfigBuilder&) = delete;
    NRMConfigBuilder& operator=(const NRMConfigBuilder&) = delete;

    // Replaces the tree by a snapshot of the system (its controllers) and a
    // copy of the task list; either may be null. The root's last child is
    // always the task list, empty or not. A failed allocation leaves no tree
    // and passes on.
    void build(System* system, NRMProgressCollection* progress);
    // Writes the tree (an empty "System" when there is none) to the snapshot
    // file, then deletes the tree. The file is replaced whole (StorNewFile):
    // the text goes to a new file of mode 0600 that has no name while it is
    // written, which is then given a temporary name no one can guess,
    // "<snapshot>.tmp<pid>-<64 random bits>", and renamed over the snapshot;
    // a write that fails leaves the previous snapshot as it was and is said
    // once (StorSayOnce). A text equal to the one this builder wrote
    // last, over a file that is still the one it wrote (same file, size and
    // times, as its own descriptor gave them after the rename), leaves the
    // file as it is. Nothing is written without a file name.
    void writeXML();
    // Removes the temporary files that writers which died between naming
    // their file and renaming it left beside the snapshot file (those of the
    // process's own user whose writer has ended: a live writer, in this
    // process or another, holds its file's lock until it is renamed, and its
    // file is left to it: StorRemoveAbandonedTemporary), then replaces the
    // tree by the one stored in the snapshot file; afterwards there is always a root. A
    // missing, empty, unreadable, malformed or truncated file gives a root
    // without children, so every controller counts as new; so does a file
    // that is not believed (a link, not a regular file, owned by a user other
    // than the process's own or root, writable by others, or in a folder
    // others may write: StorOpenTrustedFd). The objects read
    // refer to the builder's text and must not outlive the next readXML.
    // When memory runs out the reading fails as a whole: std::bad_alloc
    // passes on and there is no tree.
    void readXML();
    // Takes another snapshot file name.
    void resetConfigFile(std::string configFileName);

    // The text last read from the file, parsed in place.
    std::string xmlText;
    // The current snapshot tree, or null.
    NRMSystem* nrmSystem;
    std::string configFileName;
    // Open only inside readXML, and closed on every way out of it.
    FILE* configFile;

private:
    // The length of the last snapshot written: the next one starts in a
    // block of about that size.
    uint32_t writtenLength = 0;
    bool makesFolder = false;
    // The text of the snapshot file as this builder last wrote it, and that
    // file's status right after the write; no text while none is known.
    std::unique_ptr<char[]> storedText;
    size_t storedTextLength = 0;
    struct stat storedFile = {};

    void deleteTree();
    // The whole file into xmlText; false (and an empty text) when it cannot
    // be read.
    bool readFile();
    // Replaces the snapshot file by the text; false when it could not.
    // written: the status of the file written, as it was right after the
    // rename (zero when it could not be taken).
    bool replaceFile(const char* text, size_t length, struct stat& written);
    // The snapshot file still holds this text as this builder wrote it.
    bool fileHoldsText(const char* text, size_t length) const;
    // Removes the temporary files of replaceFile that are left.
    void removeAbandonedFiles();
    // The tree of xmlText; an empty root when the text does not hold a whole
    // snapshot.
    void parseText();
};

#endif
