#include "RaidModel/Implementation/Tarnell/TarnellUtils.h"

#include <cstdio>

#include "RaidLib/Util/Date.h"
#include "RaidLib/Util/StorOS.h"
#include "RaidLib/Util/TarnellDirs.h"

const char* const TarnellUtils::LOG_FILE_NAME = TARNELL_LOG_PREFIX "TARNELLlog.txt";

FILE* TarnellUtils::outFile = StorOpenFile(LOG_FILE_NAME, "w");
std::mutex TarnellUtils::outFileLock;
bool TarnellUtils::logWanted = true;

// Runs when the library unloads, at dlclose or at the end of the process.
// It waits for no line: while one is being written (a thread still running
// while the process ends) the file stays open.
__attribute__((destructor)) void closeTarnellLogAtUnload()
{
    std::unique_lock<std::mutex> guard(TarnellUtils::outFileLock, std::try_to_lock);
    if (guard) {
        TarnellUtils::logWanted = false;
        if (TarnellUtils::outFile)
            std::fclose(TarnellUtils::outFile);
        TarnellUtils::outFile = nullptr;
    }
}

namespace {

const char* tagOf(LOG_TYPE logType)
{
    switch (logType) {
    case INFORMATION_INFO:
        return "<Information> ";
    case WARNING_INFO:
        return "<Warning> ";
    case FATAL_INFO:
        return "<Fatal> ";
    case DEBUG_INFO:
        return "<Debug> ";
    }
    return "";
}

} // namespace

std::string TarnellUtils::getCurrentTime()
{
    Date now;
    char text[80];
    std::snprintf(text, sizeof(text), "%u/%u/%u %u:%u:%u ", now.getMonth() + 1, now.getDay(),
                  now.getYear() + 1900, now.getHour(), now.getMinutes(), now.getSeconds());
    return text;
}

void TarnellUtils::logMessage(LOG_TYPE logType, std::string message)
{
    std::lock_guard<std::mutex> guard(outFileLock);
    if (!outFile && logWanted)
        outFile = StorOpenFile(LOG_FILE_NAME, "w");
    if (!outFile)
        return;
    std::string line = getCurrentTime();
    line += ' ';
    line += tagOf(logType);
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), outFile);
    std::fflush(outFile);
}

void TarnellUtils::openLog()
{
    std::lock_guard<std::mutex> guard(outFileLock);
    if (outFile)
        std::fclose(outFile);
    logWanted = true;
    outFile = StorOpenFile(LOG_FILE_NAME, "w");
}

void TarnellUtils::closeLog()
{
    std::lock_guard<std::mutex> guard(outFileLock);
    if (outFile)
        std::fclose(outFile);
    outFile = nullptr;
    logWanted = false;
}

bool TarnellUtils::isLogOpen()
{
    std::lock_guard<std::mutex> guard(outFileLock);
    return outFile != nullptr;
}
