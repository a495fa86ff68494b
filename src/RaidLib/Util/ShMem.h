#ifndef SHMEM_H
#define SHMEM_H

// A small queue of fixed-size records kept in a file, through which processes
// on one machine hand records to each other. Each object keeps a copy of the
// queue in memory, re-reads the file before counting or adding and replaces
// the whole file after adding; the file's inter-process lock is held around
// each of these, so concurrent adds lose nothing. At most 99 records are
// kept: adding to a full queue drops the oldest. Without the lock (the
// locker says why) the file is neither read nor written, and the object
// keeps its records in memory.
//
// The queues of an adapter type lie in the packages' folder of root's alone
// (TARNELL_RUN_PREFIX, made again when missing), else in "/", beside the
// lock files: folders that no other user can write, so that no one else
// can make a queue's name first. Either way (and at a path the caller
// gives) the file is opened as the libraries open their files
// (StorOpenTrustedFd, StorNewFile): records are read only from a regular
// file of the process's own user (or root) with mode 0600, and written as a
// new file of mode 0600 renamed over the old one, never into the old one,
// so that no descriptor another user kept from an earlier version's file
// reaches them. A queue file that is refused is not read; the next add
// replaces it (see StorNewFile). An add whose file cannot be
// written says once that the records are not kept in the file, and the
// next add tries again.

#include <cstddef>
#include <cstdint>

#include "RaidLib/Util/Addr.h"
#include "RaidLib/Util/StorExport.h"
#include "RaidLib/Util/UnixLocker.h"

// A queue record; the queue file holds their 520-byte images, oldest first.
struct GenericRecord {
    int32_t size;
    int16_t type;
    uint8_t data[512];
};
typedef GenericRecord GENERIC_RECORD;
static_assert(sizeof(GenericRecord) == 520, "a record image is 520 bytes");
static_assert(offsetof(GenericRecord, type) == 4 && offsetof(GenericRecord, data) == 6, "record layout");

class STOR_EXPORT ShMem {
public:
    static const int QUEUE_DEPTH = 100;
    static const size_t PATH_SIZE = 512;

    // Queue file "StorShMem-<type><qualifier>" in the queues' folder ("/"
    // in a build that does not fix it), locked with a UnixLocker of the same
    // type and qualifier.
    ShMem(EnumAdapterType type, const char* qualifier);
    // Queue file at the given path, locked with the locker of adapter type
    // PELM. A path that does not fit PATH_SIZE gives a queue without a file.
    explicit ShMem(const char* whereToSave);
    ~ShMem();
    ShMem(const ShMem&) = delete;
    ShMem& operator=(const ShMem&) = delete;

    // Re-reads the file; the number of records held.
    int getRecordCount();
    // Re-reads the file, appends a copy of the record and rewrites the file.
    void addRecord(const GenericRecord* record);
    // Copies record index (0 = oldest) of the copy in memory, as the last
    // getRecordCount or addRecord left it; all zero when there is none.
    void getRecord(GenericRecord* out, int index) const;
    void getFirstRecord(GenericRecord* out) const;
    void getLastRecord(GenericRecord* out) const;

private:
    void _readFile();
    void _writeFile() const;
    void _addRecord(const GenericRecord& record);
    // True when the inter-process lock is held.
    bool _lock();
    void _unlock();
    const GenericRecord& _at(int index) const;

    char _path[PATH_SIZE];
    OSLocker* _locker;
    // Ring of the records in memory, oldest at _first.
    GenericRecord _records[QUEUE_DEPTH - 1];
    int _first;
    int _count;
};

#endif
