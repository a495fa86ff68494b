// show_config: prints the configuration of the Tarnell controllers as the
// system configuration document, or with --tasks the tasks that the logical
// drives of each controller report, read through the family's storage
// library.
//
// Standard output carries the document alone: whatever the library prints
// there while it runs (such as the line of a controller library that cannot
// be loaded) goes to standard error instead.
//
// Exit status: 0 with the document printed; 1 when no controller was found
// (the document of an empty system is printed all the same); 2 for a bad
// argument, a failed request (also one that ran out of memory) or a document
// or usage that could not be written.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <unistd.h>

#include "HelpOption.h"
#include "RaidLib/TarnellLib.h"
#include "RaidLib/Util/ProgressCollection.h"
#include "RaidModel/Filters/FilterCollection.h"
#include "RaidModel/Interface/Adapter.h"
#include "StandardOutput.h"

namespace {

const char USAGE[] =
    "usage: show_config [--tasks]\n"
    "       show_config --help\n"
    "Reads the configuration of the Tarnell controllers through the family's\n"
    "storage library and prints it to standard output as the system\n"
    "configuration document (the library's XML text as it is, without an XML\n"
    "declaration). What the library itself prints goes to standard error.\n"
    "  --tasks  prints instead a \"TaskList\" document: for each controller, in\n"
    "           the order of the configuration, a comment naming it by its\n"
    "           controllerID and a \"ProgressCollection\" with the tasks its\n"
    "           logical drives report, running ones and those that ended\n"
    "           (completed, failed, stopped) while the controller still\n"
    "           reports them.\n"
    "  --help   prints this text.\n"
    "Exit status: 0 printed; 1 no controller found (the document of an empty\n"
    "system is printed all the same); 2 a bad argument, a failed request, no\n"
    "memory left, or output that could not be written.\n";

// The standard output the program was started with, as a stream of its
// own; standard output itself then leads to standard error. Null when that
// cannot be arranged.
FILE* takeStandardOutput()
{
    std::fflush(stdout);
    const int fd = dup(STDOUT_FILENO);
    if (fd < 0)
        return nullptr;
    FILE* document = fdopen(fd, "w");
    if (document == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        const int error = errno;
        std::fclose(document);
        errno = error;
        return nullptr;
    }
    return document;
}

// Writes the text to the stream, with a line end after it when the text
// does not end in one, and closes the stream; 0 when all of it was written,
// else the error number of the first step that failed, taken as that step
// failed.
int writeAndClose(FILE* out, const char* text, size_t length)
{
    int error = 0;
    errno = 0;
    const bool lineEnd = length == 0 || text[length - 1] != '\n';
    if (std::fwrite(text, 1, length, out) != length || (lineEnd && std::fputc('\n', out) == EOF))
        error = errno != 0 ? errno : EIO;
    errno = 0;
    if (std::fflush(out) != 0 && error == 0)
        error = errno != 0 ? errno : EIO;
    errno = 0;
    if (std::fclose(out) != 0 && error == 0)
        error = errno != 0 ? errno : EIO;
    return error;
}

// The tasks of every controller of the current system: one "TaskList"
// element holding, per controller, a comment with its controllerID and a
// "ProgressCollection" with the tasks its logical drives report, whatever
// their state (the family answers task questions per logical drive; a drive
// without a task answers one of type TASK_NONE, which is left out). The
// collections are the library's own text: the controller is named in a
// comment, not in an attribute they do not have.
int tasksDocument(TarnellLib& lib, std::string& document)
{
    document = "<TaskList>\n";
    for (unsigned long n = 0; n < lib.getNumAdapters(); ++n) {
        Adapter* adapter = lib.getAdapter(n);
        if (!adapter)
            continue;
        ProgressCollection reported;
        FilterCollection drives(adapter);
        drives.apply("LogicalDrive", false);
        for (unsigned long i = 0; i < drives.size(); ++i) {
            const Addr addr = drives.elementAt(static_cast<int>(i))->getAddr();
            ProgressCollection tasks;
            Ret ret = lib.getTasks(addr, tasks);
            if (ret.getReturn() != Ret::SUCCESS) {
                std::fprintf(stderr, "show_config: the tasks of controller %lu cannot be read (code %d)\n",
                             static_cast<unsigned long>(adapter->getAdapterID()), ret.getReturn());
                return 2;
            }
            for (int t = 0; t < tasks.getSize(); ++t) {
                if (tasks.getProgress(t).getType() != TASK_NONE)
                    reported.add(tasks.getProgress(t));
            }
        }
        document += "<!-- controller " + std::to_string(static_cast<unsigned long>(adapter->getAdapterID())) + " -->\n";
        document += reported.toXML();
        document += "\n";
    }
    document += "</TaskList>\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
try {
    reportBrokenPipes();
    switch (askedForHelp("show_config", argc, argv)) {
    case HelpAsked::ALONE:
        return writeUsage("show_config", USAGE);
    case HelpAsked::REFUSED:
        return 2;
    case HelpAsked::NO:
        break;
    }
    bool tasks = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tasks") == 0) {
            tasks = true;
        } else {
            std::fprintf(stderr, "show_config: unknown %s '%s' (show_config --help lists the options)\n",
                         argv[i][0] == '-' ? "option" : "argument", argv[i]);
            return 2;
        }
    }

    const int unusable = standardOutputError();
    FILE* out = unusable == 0 ? takeStandardOutput() : nullptr;
    if (out == nullptr) {
        std::fprintf(stderr, "show_config: standard output cannot be used: %s\n",
                     std::strerror(unusable != 0 ? unusable : errno));
        return 2;
    }

    TarnellLib lib;
    char* xml = nullptr;
    Ret ret = lib.getSystemConfig(&xml);
    if (ret.getReturn() != Ret::SUCCESS) {
        std::fprintf(stderr, "show_config: the configuration cannot be read (code %d)\n", ret.getReturn());
        lib.freeBuffer(xml);
        std::fclose(out);
        return 2;
    }
    // The configuration document is written from the library's buffer as it
    // is, with a line end after it when the text does not end in one.
    int error = 0;
    if (tasks) {
        std::string document;
        const int status = tasksDocument(lib, document);
        lib.freeBuffer(xml);
        if (status != 0) {
            std::fclose(out);
            return status;
        }
        error = writeAndClose(out, document.data(), document.size());
    } else {
        error = writeAndClose(out, xml ? xml : "", xml ? std::strlen(xml) : 0);
        lib.freeBuffer(xml);
    }
    if (error != 0) {
        std::fprintf(stderr, "show_config: the document cannot be written: %s\n", std::strerror(error));
        return 2;
    }
    if (lib.getNumAdapters() == 0) {
        std::fputs("show_config: no controller found (is libtarnellapi.so available?)\n", stderr);
        return 1;
    }
    return 0;
} catch (const std::bad_alloc&) {
    std::fputs("show_config: out of memory\n", stderr);
    return 2;
}
