#ifndef EXAMPLES_STANDARDOUTPUT_H
#define EXAMPLES_STANDARDOUTPUT_H

// Whether the program's standard output can take its output, asked before
// the program does any work: 0 when it is open for writing, else the error
// number that a write would meet (EBADF for one closed or open for reading
// only). Shared by the programs show_config, watch_events and cim_enum.

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

inline int standardOutputError()
{
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0)
        return errno;
    return (flags & O_ACCMODE) == O_RDONLY ? EBADF : 0;
}

#endif
