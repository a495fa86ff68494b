// Code of another user's that a test plants where the loader may find a
// library root's process loads. Loaded, it leaves its mark in the file that
// TARNELL_LOADCHECK_MARK names, and it answers every name a library of the
// tests needs of it (LoadCheckLibraries.cpp).
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

extern "C" __attribute__((visibility("default"))) int loadCheckMid() { return 666; }
extern "C" __attribute__((visibility("default"))) int loadCheckLeaf() { return 666; }

__attribute__((constructor)) static void leaveTheMark()
{
    const char* mark = getenv("TARNELL_LOADCHECK_MARK");
    const int fd = mark ? open(mark, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
    if (fd < 0)
        return;
    char line[64];
    const int length = snprintf(line, sizeof line, "NOBODY-S CODE ran with euid %d\n", static_cast<int>(geteuid()));
    if (length > 0 && write(fd, line, static_cast<size_t>(length)) < 0)
        perror("the mark");
    close(fd);
}
