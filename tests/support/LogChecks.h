#ifndef TESTSUPPORT_LOGCHECKS_H
#define TESTSUPPORT_LOGCHECKS_H

// What every log the libraries append to must do, checked the same way for
// each: it keeps to its bound, its entries stay whole however long they are
// and whatever other processes write at once, a descriptor that another
// user opened on an earlier version's file (mode 0644) reads none of them,
// a second name given to the file takes none of them, and a folder others
// may write is refused.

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
// nobody's opened (with nothing, or an older file of root's, at "<path>.1"):
// once the process has opened its log and written two entries, nobody has
// read nothing new and the path names a new file of mode 0600 holding the
// entries. The earlier file lies at "<path>.1" as it was; that is said once
// on standard error and in the log, in a line of the log's own form. Root
// only.
void expectEarlierReadersReadNothingNew(const LogUnderTest& log);

// A second name (a hard link, as root's "cp -al" makes) given to the log's
// file while the process keeps it: the next entry goes on into the file
// (the other name shows it too), the older file stays, and nothing is said;
// at its bound the file is rolled over as always, the older name taking the
// file of two names.
void expectASecondNameCostsNoGeneration(const LogUnderTest& log);

// A file with a second name at the log's path when the process opens it:
// the entries go into it, as into any file of its own.
void expectASecondNameAtOpeningCostsNoEntry(const LogUnderTest& log);

// The log's folder writable by others (sticky, as /tmp, or not): nothing is
// written there, a FIFO another user left at the log's name is left as it
// is (root only), the process goes on, and the refusal is said once
// ("not used: the folder ... may be written by other users").
void expectRefusedInAFolderOthersMayWrite(const LogUnderTest& log);

// An entry quoting a controller's words that would drive a terminal (clear
// its screen, a C1 control, a lone byte that is not UTF-8, a right-to-left
// override, a line end that forges a line): the log holds them escaped
// ("\xHH"), and no control byte but the line ends; a name in another
// language stays as it is.
void expectQuotedControlsEscaped(const LogUnderTest& log);

} // namespace testsupport

#endif
