#ifndef TESTSUPPORT_LOGCHECKS_H
#define TESTSUPPORT_LOGCHECKS_H

// What every log the libraries append to must do, checked the same way for
// each: it keeps to its bound, its entries stay whole however long they are
// and whatever other processes write at once, a descriptor that another
// user opened on an earlier version's file (mode 0644) reads none of them,
// whatever lies at the older file's name, and a second name given to the
// file takes none of them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace testsupport {

// One log, and how a test writes to it.
struct LogUnderTest {
    const char* name;
    // Its file, relative to the current directory.
    std::string path;
    // Its bound in bytes.
    uint64_t bound;
    // Rolled over to "<path>.1" at the bound; else it takes no entry once
    // it has reached the bound.
    bool rollsOver;
    // Writes one entry carrying the text (the writer adds its time stamp,
    // tags and so on).
    std::function<void(const std::string& text)> write;
    // Opens the log as the process does before its first entry (a monitor
    // made, the library loaded), when that is not the first entry itself.
    std::function<void()> open;
    // It takes entries only while a file of its name exists (the checks make
    // one, mode 0600, as the library would).
    bool onlyWhileItExists = false;
    // Its file is emptied at each opening (the family log), and with it
    // what was said in it before.
    bool emptiedAtOpening = false;
};

// What a writer adds to the text of an entry, at most.
const size_t ENTRY_OVERHEAD = 256;

// Writes entries of `size` characters of text until twice the bound has been
// offered; after each the file holds at most the bound and one entry, so
// does "<path>.1" where the log rolls over (there is none where it does
// not), and no other generation of the file exists.
void expectBounded(const LogUnderTest& log, size_t size);

// From an empty log, `processes` processes write entries of `size`
// characters each at once, together about 800 KB (within every bound);
// every entry is then found whole, once, in the file.
void expectEntriesWhole(const LogUnderTest& log, int processes, size_t size);

// An earlier version's file at the path, with mode 0644, which a process of
// nobody's opened, and at "<path>.1" in turn nothing, a file of nobody's, an
// empty folder of nobody's and one holding a file, and a folder of root's
// holding a file (the log's folder shared with everyone, as /tmp, where
// another user can make them): once the process has opened its log and
// written two entries, nobody has read nothing new and the path names a
// new file of mode 0600 holding the entries. The earlier file lies at
// "<path>.1", for its owner alone now (0400, as every file rolled over);
// what lay there lies whole at "<name>.1.moved<pid>-<digits>"; both are said
// in the log. Root only.
void expectEarlierReadersReadNothingNew(const LogUnderTest& log);

// A second name (a hard link) given to the log's file while the process
// keeps it, in the log's folder shared with everyone (as nobody where the
// kernel lets nobody link root's file, else as root): the next entry goes
// on into the file (the other name shows it too), the older file stays, and
// that the file has another name is said once; at its bound the file is
// rolled over as always, the older name taking the file of two names.
void expectASecondNameCostsNoGeneration(const LogUnderTest& log);

// A file with a second name at the log's path when the process opens it.
// In a folder shared with everyone, where the other name could be another
// user's link to a file of root's: the file becomes "<path>.1" as it is
// (its mode unchanged), said in the log and once on standard error, and
// the entries go to a new file (a log written only while it exists is not
// written, and that is said once). In a folder only root writes, the
// entries go into it.
void expectASecondNameAtOpeningCostsNoEntry(const LogUnderTest& log);

// Another user's file, empty folder, folder holding a file, FIFO and link
// at the log's path in its folder shared with everyone: the log takes its
// name back (its entries in a new file of root's, mode 0600), and what held
// it lies whole and unchanged at "<name>.moved<pid>-<digits>", said once
// on standard error and in the log. A log written only while it exists is
// not made so: it leaves the thing as it is and says so once. Root only.
void expectAnotherUsersThingAtItsNameMovedAside(const LogUnderTest& log);

} // namespace testsupport

#endif
