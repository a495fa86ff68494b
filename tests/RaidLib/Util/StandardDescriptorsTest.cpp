// The files the core library opens for itself never take descriptors 0, 1
// or 2: in a program started with its standard output closed, a log opened
// there would receive the program's output, and the program would never
// learn that it has none.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RaidLib/Util/StorDebug.h"
#include "RaidLib/Util/StorOS.h"
#include "RaidModel/Implementation/Tarnell/TarnellUtils.h"
#include "support/TestUtil.h"

namespace {

using testsupport::readFile;
using testsupport::standardDescriptorsTakenBy;

// A descriptor closed when the last owner lets go of it.
std::shared_ptr<void> owning(int fd)
{
    return std::shared_ptr<void>(nullptr, [fd](void*) {
        if (fd >= 0)
            close(fd);
    });
}

std::shared_ptr<void> owning(FILE* file)
{
    return std::shared_ptr<void>(nullptr, [file](void*) {
        if (file)
            std::fclose(file);
    });
}

// The family log, closed again afterwards as the tests' fixtures leave it.
struct FamilyLog {
    FamilyLog() { TarnellUtils::openLog(); }
    ~FamilyLog() { TarnellUtils::closeLog(); }
};

TEST(LibraryFiles, OpenedWithTheStandardDescriptorsClosedLandAboveThemAndTakeWhatIsWritten)
{
    struct Case {
        const char* name;
        const char* file;
        // Opens the file, writes the text below into it and returns what
        // keeps it open.
        std::function<std::shared_ptr<void>()> openAndWrite;
        const char* text;
    };
    const Case cases[] = {
        {"StorOpenFd", "fd.txt",
         [] {
             const int fd = StorOpenFd("fd.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
             // What reached the file is checked below.
             const ssize_t written = fd >= 0 ? write(fd, "by descriptor", 13) : -1;
             (void)written;
             return owning(fd);
         },
         "by descriptor"},
        {"StorOpenFile", "stream.txt",
         [] {
             FILE* file = StorOpenFile("stream.txt", "w");
             if (file) {
                 std::fputs("by stream", file);
                 std::fflush(file);
             }
             return owning(file);
         },
         "by stream"},
        // The writer of the debug logs (error, trace, configuration, event).
        {"a debug log's writer", "tarnellerror.txt",
         [] {
             auto writer = std::make_shared<osFileWriter>("tarnellerror.txt", "a+");
             writer->Write("by writer");
             writer->Flush();
             return writer;
         },
         "by writer"},
        // Open from the start of an outermost scope to its end.
        {"the trace log during a scope", "tarnelltrace.txt",
         [] { return std::make_shared<StorDebugTracer>(STORLIB_TARNELL, STOR_DEBUG_TRACE, "ClosedDescriptors()"); },
         "ClosedDescriptors() IN"},
        // Open from the library's load on, as "TARNELLlog.txt".
        {"the family log", "TARNELLlog.txt",
         [] {
             auto log = std::make_shared<FamilyLog>();
             TarnellUtils::logMessage(WARNING_INFO, "by family log");
             return log;
         },
         "<Warning> by family log"},
    };
    // Tracing is on while the trace file exists.
    ASSERT_TRUE(testsupport::writeFile("tarnelltrace.txt", ""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(standardDescriptorsTakenBy(c.openAndWrite), std::vector<int>());
        EXPECT_NE(readFile(c.file).find(c.text), std::string::npos) << readFile(c.file);
    }
}

// A child process started by the host inherits no file of the libraries,
// whether the caller asked for close-on-exec or not.
TEST(LibraryFiles, AMovedDescriptorIsCloseOnExec)
{
    const auto byFd = [](const char* path, int flags) {
        return [=](int& fd) { return owning(fd = StorOpenFd(path, flags, 0644)); };
    };
    const auto byFile = [](const char* path, const char* mode) {
        return [=](int& fd) {
            FILE* file = StorOpenFile(path, mode);
            fd = file ? fileno(file) : -1;
            return owning(file);
        };
    };
    const struct {
        const char* name;
        // Opens a file, giving its descriptor; returns what keeps it open.
        std::function<std::shared_ptr<void>(int& fd)> open;
    } cases[] = {
        {"StorOpenFd with O_CLOEXEC", byFd("a.txt", O_RDWR | O_CREAT | O_CLOEXEC)},
        {"StorOpenFd without", byFd("b.txt", O_RDWR | O_CREAT)},
        {"StorOpenFile with e", byFile("c.txt", "we")},
        {"StorOpenFile without", byFile("d.txt", "w")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int fd = -1;
        int flags = -1;
        const std::vector<int> taken = standardDescriptorsTakenBy([&] {
            std::shared_ptr<void> held = c.open(fd);
            flags = fcntl(fd, F_GETFD);
            return held;
        });
        EXPECT_EQ(taken, std::vector<int>());
        EXPECT_GT(fd, 2);
        ASSERT_NE(flags, -1);
        EXPECT_NE(flags & FD_CLOEXEC, 0);
    }
}

} // namespace
