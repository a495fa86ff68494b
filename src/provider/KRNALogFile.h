#ifndef KRNALOGFILE_H
#define KRNALOGFILE_H

// One bounded log file of the module, appended to line by line: the module's
// logs (KRNALogger) and the diagnostics' debug file write through it. It is
// not thread-safe: each owner serialises its lines with a mutex of its own.
//
// The file is written as the libraries write every log (StorLogFile): kept
// open between lines, each line one write after one look at the file; the
// file the path names is opened anew when the one kept is no longer there
// (moved away, removed, or rolled over by another writer). A line that
// would take the file past its maximum size first rolls it over to
// "<path>.1" under the rule of StorLogFile.h, and goes to a new file. What
// the writer says in the file itself is a line of the module's form
// ("[<time>] [warn]  ...").
//
// When the file cannot be used (missing folder, no permission, refused),
// the lines of the rest of that second (of the core's clock,
// StorClockSeconds) are dropped without another try.

#include <atomic>
#include <cstddef>
#include <string>

#include "RaidLib/Util/StorLogFile.h"

class KRNALogFile {
public:
    KRNALogFile() = default;
    KRNALogFile(const KRNALogFile&) = delete;
    KRNALogFile& operator=(const KRNALogFile&) = delete;

    // Appends the line to the file at path, created when missing; rolls the
    // file over first when the line would take it past maxSize bytes (0 or
    // less: never). A line longer than the maximum goes whole into an empty
    // file. False when the line was dropped.
    bool append(const std::string& path, const char* line, size_t size, long long maxSize);
    bool append(const std::string& path, const std::string& line, long long maxSize)
    {
        return append(path, line.data(), line.size(), maxSize);
    }
    // The same for several lines, each ending in a line end, written as
    // StorLogFile::AppendLines writes them: a rollover comes between two
    // lines, so that each file holds at most its maximum size and one line.
    bool appendLines(const std::string& path, const char* lines, size_t size, long long maxSize);

    // Rolls the file at path over to "<path>.1" now; the next line starts a
    // new file. Nothing when there is no file.
    void rollOver(const std::string& path);

    void close();

    // True while lines to the path are dropped without a try: it could not
    // be used in this second. An owner asks before it formats a line.
    bool resting(const std::string& path) const { return path == file.Path() && file.Resting(); }
    // A line its owner dropped, the file resting: counted among those the
    // file could not take, which it says once it takes lines again.
    void dropResting();
    // False while the file has not failed since it was last written: it is
    // not resting then. Read without the owner's mutex.
    bool mayRest() const { return failed.load(std::memory_order_relaxed); }

    // Test seam: called at each step that changes the log's names
    // (StorLogFile::SetRolloverHook). Null: none.
    using RolloverHook = StorLogFile::RolloverHook;
    static void setRolloverHook(RolloverHook hook);

private:
    // Points the file at the path with the maximum size, unless it rests
    // (the lines then counted among those it could not take).
    bool use(const std::string& path, long long maxSize, const char* lines, size_t size);
    // After an entry: whether the file failed.
    bool written(bool done);

    StorLogFile file;
    std::atomic<bool> failed{false};
};

#endif
