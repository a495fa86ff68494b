// One bounded log file of the module.
#include "KRNALogFile.h"

#include <cimple/Time.h>

void KRNALogFile::setRolloverHook(RolloverHook hook) { StorLogFile::SetRolloverHook(hook); }

void KRNALogFile::close() { file.Close(); }

bool KRNALogFile::resting(const std::string& path) const
{
    if (failedPath.empty())
        return false;
    const cimple::uint64 now = cimple::Time::now();
    return path == failedPath && now >= failedAt && now - failedAt < cimple::Time::SEC;
}

bool KRNALogFile::use(const std::string& path, long long maxSize)
{
    // The writer is asked to take a path only when it changes: its call,
    // with buffers for a relative path on the stack, costs a thread started
    // for one request (as a CIM server starts them) page faults of its own.
    if (path.empty() || resting(path) || (path != file.Path() && !file.SetPath(path.c_str())))
        return false;
    file.SetBound(maxSize > 0 ? static_cast<uint64_t>(maxSize) : 0, StorLogFile::ROLL_OVER);
    return true;
}

bool KRNALogFile::written(const std::string& path, bool done)
{
    if (done) {
        failedPath.clear();
        failed = false;
        return true;
    }
    // A file that cannot be opened rests a second; a refusal (said by the
    // opener) holds for this line only.
    if (!file.IsOpen() && file.LastOpen() == STOR_FILE_UNAVAILABLE) {
        failedPath = path;
        failedAt = cimple::Time::now();
        failed = true;
    }
    return false;
}

bool KRNALogFile::append(const std::string& path, const char* line, size_t size, long long maxSize)
{
    return use(path, maxSize) && written(path, file.Append(line, size));
}

bool KRNALogFile::appendLines(const std::string& path, const char* lines, size_t size, long long maxSize)
{
    return use(path, maxSize) && written(path, file.AppendLines(lines, size));
}

void KRNALogFile::rollOver(const std::string& path)
{
    if (use(path, 0))
        file.RollOver();
}
