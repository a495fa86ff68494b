#include "RaidModel/Implementation/Tarnell/TarnellUtils.h"

#include <cstdio>
#include <new>

#include "RaidLib/Util/Date.h"
#include "RaidLib/Util/StorLogFile.h"
#include "RaidLib/Util/TarnellDirs.h"

const char* const TarnellUtils::LOG_FILE_NAME = TARNELL_LOG_PREFIX "TARNELLlog.txt";

namespace {

// What the log's writer says in it, as a line of the log's own.
void familyNotice(StorLogText& line, const char* text)
{
    line.AddFormat("%s <Warning> %s\n", TarnellUtils::getCurrentTime().c_str(), text);
}

// Points the log at its file; a log that cannot be made is none. In the
// current directory of now the log is the process's own: opened at once and
// emptied, each start beginning a new one. In the folder fixed at build time
// every process that loads the library shares it (a CIM server's provider,
// a console, the programs): opened at its first line, and never emptied,
// so that no process's start takes another's lines. So is it in a folder a
// process named as its own (tarnellSetOwnFolder), which the user's other
// runs share.
StorLogFile* openedLog(StorLogFile* log, const char* prefix = TARNELL_LOG_PREFIX)
{
    try {
        if (!log)
            log = new StorLogFile;
        log->SetNoticeForm(familyNotice);
        const std::string path = std::string(prefix) + "TARNELLlog.txt";
        log->OpenRolling(path.c_str(), *prefix ? StorLogFile::AT_FIRST_ENTRY : StorLogFile::EMPTY_NOW);
    } catch (const std::bad_alloc&) {
    }
    return log;
}

} // namespace

StorLogFile* TarnellUtils::outFile = openedLog(nullptr);
std::mutex TarnellUtils::outFileLock;
StorForkSafe TarnellUtils::outFileLockRenewed(outFileLock);
bool TarnellUtils::logWanted = true;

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
    if (!outFile || !logWanted)
        return;
    // The message may quote a controller's words: escaped.
    StorLogText line;
    line.Add(getCurrentTime().c_str());
    line.Add(" ", 1);
    line.Add(tagOf(logType));
    line.AddEscaped(message.data(), message.size());
    line.Add("\n", 1);
    // Opened first when it could not be before.
    outFile->Append(line.Data(), line.Size());
}

void TarnellUtils::openLog()
{
    std::lock_guard<std::mutex> guard(outFileLock);
    logWanted = true;
    outFile = openedLog(outFile, *tarnellOwnFolder() ? tarnellOwnFolder() : TARNELL_LOG_PREFIX);
}

void TarnellUtils::openLogIn(const char* pFolderPrefixIN)
{
    std::lock_guard<std::mutex> guard(outFileLock);
    logWanted = true;
    outFile = openedLog(outFile, pFolderPrefixIN);
}

void TarnellUtils::closeLog()
{
    std::lock_guard<std::mutex> guard(outFileLock);
    if (outFile)
        outFile->Close();
    logWanted = false;
}

bool TarnellUtils::isLogOpen()
{
    std::lock_guard<std::mutex> guard(outFileLock);
    return outFile && outFile->IsOpen();
}
