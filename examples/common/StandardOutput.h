#ifndef EXAMPLES_STANDARDOUTPUT_H
#define EXAMPLES_STANDARDOUTPUT_H

// The programs' standard output: shared by show_config, watch_events,
// cim_enum and the benchmark programs.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Whether the program's standard output can take its output, asked before
// the program does any work: 0 when it is open for writing, else the error
// number that a write would meet (EBADF for one closed or open for reading
// only).
inline int standardOutputError()
{
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0)
        return errno;
    return (flags & O_ACCMODE) == O_RDONLY ? EBADF : 0;
}

// Makes a write to a pipe whose reader has gone (as after "| head -1") fail
// with EPIPE, "Broken pipe", instead of ending the program by SIGPIPE
// without a word: the program then reports it, status 2, as any output that
// cannot be written. Called first thing in main.
inline void reportBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

// Writes the usage text to standard output and flushes it; 0, or 2 after
// "<program>: the usage cannot be written: <reason>" on standard error.
inline int writeUsage(const char* program, const char* usage)
{
    errno = 0;
    int error = 0;
    if (std::fputs(usage, stdout) == EOF)
        error = errno != 0 ? errno : EIO;
    errno = 0;
    if (std::fflush(stdout) != 0 && error == 0)
        error = errno != 0 ? errno : EIO;
    if (error == 0)
        return 0;
    std::fprintf(stderr, "%s: the usage cannot be written: %s\n", program, std::strerror(error));
    return 2;
}

#endif
