#include "RaidLib/Util/ShMem.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "RaidLib/Util/StorOS.h"
#include "RaidLib/Util/TarnellDirs.h"

namespace {

// The folder of the queues made from an adapter type: one that only root
// can write, where no other user can make the queue's name first: the
// packages' own, else "/", as the lock files of the inter-process lock.
const char* queueFolder() { return *TARNELL_RUN_PREFIX ? TARNELL_RUN_PREFIX : "/"; }

} // namespace

ShMem::ShMem(EnumAdapterType type, const char* qualifier)
    : _locker(nullptr), _first(0), _count(0)
{
    _locker = new (std::nothrow) UnixLocker(type, qualifier);
    int n = snprintf(_path, sizeof _path, "%sStorShMem-%d%s", queueFolder(), static_cast<int>(type),
                     qualifier ? qualifier : "");
    // A cut name could be another queue's file: no file instead.
    if (n < 0 || static_cast<size_t>(n) >= sizeof _path)
        _path[0] = '\0';
}

ShMem::ShMem(const char* whereToSave) : _locker(nullptr), _first(0), _count(0)
{
    _locker = new (std::nothrow) UnixLocker(PELM, nullptr);
    _path[0] = '\0';
    if (whereToSave && strlen(whereToSave) < sizeof _path)
        strcpy(_path, whereToSave);
}

ShMem::~ShMem()
{
    _count = 0;
    delete _locker;
}

int ShMem::getRecordCount()
{
    // Without the lock the file is neither read nor written: another
    // process may be in the middle of replacing it.
    if (_lock()) {
        _readFile();
        _unlock();
    }
    return _count;
}

void ShMem::addRecord(const GenericRecord* record)
{
    if (!record)
        return;
    GenericRecord copy;
    memcpy(&copy, record, sizeof copy);
    const bool held = _lock();
    if (held)
        _readFile();
    _addRecord(copy);
    if (held) {
        _writeFile();
        _unlock();
    }
}

void ShMem::getRecord(GenericRecord* out, int index) const
{
    if (!out)
        return;
    memset(out, 0, sizeof *out);
    if (index >= 0 && index < _count)
        memcpy(out, &_at(index), sizeof *out);
}

void ShMem::getFirstRecord(GenericRecord* out) const { getRecord(out, 0); }

void ShMem::getLastRecord(GenericRecord* out) const { getRecord(out, _count - 1); }

const GenericRecord& ShMem::_at(int index) const { return _records[(_first + index) % (QUEUE_DEPTH - 1)]; }

void ShMem::_readFile()
{
    // Records are believed only from a file no other user could have
    // written (StorOpenTrustedFd), nor could hold open from an earlier
    // version that let them (one that is not 0600); another is not read, as
    // if missing, and the next add replaces it.
    FILE* file = StorOpenTrustedFile(_path, nullptr, true);
    if (!file)
        return;
    _first = 0;
    _count = 0;
    GenericRecord record;
    while (fread(&record, sizeof record, 1, file) == 1)
        _addRecord(record);
    fclose(file);
}

void ShMem::_writeFile() const
{
    tarnellMakeRunFolderFor(_path);
    // A whole new file renamed into place, never the old one rewritten: a
    // descriptor of the old file that another user kept reaches nothing of
    // the new one.
    StorNewFile file(_path);
    bool written = true;
    for (int i = 0; i < _count && written; ++i)
        written = file.Write(&_at(i), sizeof(GenericRecord));
    // What kept the file from being written has been said; what that
    // means for the queue is said too.
    if ((!written || !file.Commit()) && _path[0])
        StorSayOnce(_path, "the queue's records are not kept in it: they stay in this process's memory alone, "
                           "and other processes do not see them");
}

void ShMem::_addRecord(const GenericRecord& record)
{
    const int capacity = QUEUE_DEPTH - 1;
    if (_count < capacity) {
        memcpy(&_records[(_first + _count) % capacity], &record, sizeof record);
        ++_count;
    } else {
        // The record that brings the count to the depth drops the oldest.
        memcpy(&_records[_first], &record, sizeof record);
        _first = (_first + 1) % capacity;
    }
}

bool ShMem::_lock() { return _locker && _locker->getLock(); }

void ShMem::_unlock()
{
    if (_locker)
        _locker->releaseLock();
}
