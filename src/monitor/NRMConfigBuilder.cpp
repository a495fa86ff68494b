#include "monitor/NRMConfigBuilder.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <utility>

#include "RaidLib/Util/SimpleXmlParser.h"
#include "RaidLib/Util/StorOS.h"
#include "RaidModel/Interface/System.h"
#include "RaidModel/Serialization/XMLWriter.h"
#include "monitor/NRMProgress.h"
#include "monitor/NRMSnapshotReader.h"
#include "monitor/NRMSystem.h"

namespace {

std::atomic<nrmsnapshot::WriteHook> writeHook(nullptr);

// The steps of StorNewFile, told to the snapshot's test seam.
void atStep(void*, StorNewFile::Step step, const char* temporary)
{
    static const nrmsnapshot::WriteStep steps[] = {nrmsnapshot::WRITE_CREATED, nrmsnapshot::WRITE_LINKED,
                                                   nrmsnapshot::WRITE_RENAMED};
    if (const nrmsnapshot::WriteHook hook = writeHook.load())
        hook(steps[step], temporary);
}

// Writes a snapshot whose temporary name a reader removed before the rename
// (it took it for a dead writer's) again, a few times.
const int MAX_WRITES = 3;

// The same file, not changed since the status was taken: a rename over it,
// a write into it or a change of its status changes one of these.
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

} // namespace

nrmsnapshot::WriteHook nrmsnapshot::setWriteHookForTest(WriteHook hook) { return writeHook.exchange(hook); }

NRMConfigBuilder::NRMConfigBuilder(std::string configFileNameIN, bool makeFolderIN)
    : nrmSystem(nullptr), configFileName(std::move(configFileNameIN)), configFile(nullptr), makesFolder(makeFolderIN)
{
}

NRMConfigBuilder::~NRMConfigBuilder() { deleteTree(); }

void NRMConfigBuilder::deleteTree()
{
    nrmsnapshot::deleteTree(nrmSystem);
    nrmSystem = nullptr;
}

void NRMConfigBuilder::resetConfigFile(std::string configFileNameIN)
{
    if (configFile) {
        fclose(configFile);
        configFile = nullptr;
    }
    configFileName = std::move(configFileNameIN);
    storedText.reset();
}

void NRMConfigBuilder::build(System* system, NRMProgressCollection* progress)
{
    deleteTree();
    try {
        nrmSystem = new NRMSystem(STORLIB_UNKNOWN);
        nrmSystem->build(system);
        OwnedSubtree<NRMProgressCollection> tasks(new NRMProgressCollection());
        tasks->build(progress);
        nrmSystem->addChild(tasks.release());
    } catch (...) {
        // Half a snapshot is never written.
        deleteTree();
        throw;
    }
}

void NRMConfigBuilder::writeXML()
{
    char* text = nullptr;
    uint32_t length = 0;
    {
        XMLWriter writer(&text, writtenLength);
        if (nrmSystem) {
            writer.writeTree(nrmSystem);
        } else {
            NRMSystem empty(STORLIB_UNKNOWN);
            writer.writeTree(&empty);
        }
        length = writer.getStrSize();
    }
    writtenLength = length;
    std::unique_ptr<char[]> document(text);
    deleteTree();
    if (!text || configFileName.empty())
        return;
    // The same text over a file that still holds it changes nothing: the
    // file is left as it is. Otherwise it is replaced, and the text kept
    // for the next comparison once the file holds it.
    if (fileHoldsText(document.get(), length))
        return;
    struct stat written = {};
    if (replaceFile(text, length, written) && written.st_ino != 0) {
        storedText = std::move(document);
        storedTextLength = length;
        storedFile = written;
    } else {
        storedText.reset();
    }
}

bool NRMConfigBuilder::fileHoldsText(const char* text, size_t length) const
{
    if (!storedText || storedTextLength != length || std::memcmp(storedText.get(), text, length) != 0)
        return false;
    struct stat st;
    return lstat(configFileName.c_str(), &st) == 0 && sameFile(st, storedFile);
}

// The text goes to a new file in the snapshot's directory, which replaces the
// snapshot by a rename only once it is written; so a reader sees the old
// snapshot or the new one, and a failed write leaves the old one.
bool NRMConfigBuilder::replaceFile(const char* text, size_t length, struct stat& written)
{
    char folderPath[PATH_MAX];
    const char* base = nullptr;
    if (makesFolder && StorSplitPath(configFileName.c_str(), folderPath, &base)) {
        StorFolder folder;
        folder.Make(folderPath, STOR_FOLDER_MODE);
    }
    for (int attempt = 0; attempt < MAX_WRITES; ++attempt) {
        StorNewFile file(configFileName.c_str(), STOR_FILE_MODE, atStep);
        if (!file.Write(text, length))
            return false;
        // The identity of the file written, from its own descriptor: the path
        // may name another writer's file already.
        if (file.Commit(&written, false))
            return true;
        if (errno != ENOENT)
            return false;
    }
    StorSayOnce(configFileName.c_str(), "not written: its new file was removed before it took its place, each time");
    return false;
}

bool NRMConfigBuilder::readFile()
{
    xmlText.clear();
    if (configFileName.empty())
        return false;
    // A snapshot that is not believed (another user's, writable by others, a
    // link, not a regular file, in a folder others may write) is no
    // snapshot: the monitor starts afresh.
    configFile = StorOpenTrustedFile(configFileName.c_str());
    if (!configFile)
        return false;
    // Closed on every way out, also when the text cannot grow.
    struct Close {
        FILE*& file;
        ~Close()
        {
            fclose(file);
            file = nullptr;
        }
    } closing{configFile};
    char block[16384];
    size_t n;
    while ((n = fread(block, 1, sizeof block, configFile)) > 0)
        xmlText.append(block, n);
    const bool complete = ferror(configFile) == 0;
    if (!complete)
        xmlText.clear();
    return complete;
}

void NRMConfigBuilder::parseText()
{
    nrmSystem = new NRMSystem(STORLIB_UNKNOWN);
    if (xmlText.empty())
        return;
    bool whole = false;
    try {
        SimpleXmlParser parser(&xmlText[0], xmlText.size());
        whole = nrmSystem->build(parser);
    } catch (const std::bad_alloc&) {
        // Not a fault of the snapshot: the reading fails, with nothing kept.
        deleteTree();
        throw;
    } catch (...) {
        // A malformed document, or a reader that could not keep what it read.
        whole = false;
    }
    if (!whole) {
        // A part of a snapshot would report every object it lacks as
        // removed: it counts as no snapshot at all.
        deleteTree();
        nrmSystem = new NRMSystem(STORLIB_UNKNOWN);
    }
}

void NRMConfigBuilder::removeAbandonedFiles()
{
    if (configFileName.empty())
        return;
    char folderPath[PATH_MAX];
    const char* base = nullptr;
    StorFolder folder;
    if (!StorSplitPath(configFileName.c_str(), folderPath, &base) ||
        !folder.Open(folderPath, configFileName.c_str()))
        return;
    // Read with readdir64, because a 32-bit build's readdir stops at the
    // first inode number beyond 32 bits.
    const int listing = openat(folder.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            close(listing);
        return;
    }
    // Only files whose writer has ended: a live writer (another monitor that
    // shares the folder, in this process or another) holds its file's lock
    // until it has renamed it. Another user's file of such a name is not
    // ours to remove.
    while (const dirent64* entry = readdir64(dir)) {
        if (StorIsTemporaryName(entry->d_name, base))
            StorRemoveAbandonedTemporary(folder, entry->d_name);
    }
    closedir(dir);
}

void NRMConfigBuilder::readXML()
{
    deleteTree();
    removeAbandonedFiles();
    // A file that cannot be read leaves no text: the text of an earlier
    // reading has been cut by its parse and is not parsed again.
    readFile();
    parseText();
}
