// One bounded log file of the module.
#include "KRNALogFile.h"

#include <cstring>

void KRNALogFile::setRolloverHook(RolloverHook hook) { StorLogFile::SetRolloverHook(hook); }

void KRNALogFile::close() { file.Close(); }

void KRNALogFile::dropResting() { file.Drop(1); }

bool KRNALogFile::use(const std::string& path, long long maxSize, const char* lines, size_t size)
{
    if (resting(path)) {
        // Counted among the lines the file could not take.
        size_t count = 0;
        for (const char* p = lines; (p = static_cast<const char*>(memchr(p, '\n', lines + size - p))); ++p)
            ++count;
        file.Drop(count + (size > 0 && lines[size - 1] != '\n'));
        return false;
    }
    // The writer is asked to take a path only when it changes: its call,
    // with buffers for a relative path on the stack, costs a thread started
    // for one request (as a CIM server starts them) page faults of its own.
    if (path.empty() || (path != file.Path() && !file.SetPath(path.c_str())))
        return false;
    file.SetBound(maxSize > 0 ? static_cast<uint64_t>(maxSize) : 0, StorLogFile::ROLL_OVER);
    return true;
}

bool KRNALogFile::written(bool done)
{
    failed.store(!done && file.Resting(), std::memory_order_relaxed);
    return done;
}

bool KRNALogFile::append(const std::string& path, const char* line, size_t size, long long maxSize)
{
    return use(path, maxSize, "\n", 1) && written(file.Append(line, size));
}

bool KRNALogFile::appendLines(const std::string& path, const char* lines, size_t size, long long maxSize)
{
    return use(path, maxSize, lines, size) && written(file.AppendLines(lines, size));
}

void KRNALogFile::rollOver(const std::string& path)
{
    if (use(path, 0, "", 0))
        file.RollOver();
}
