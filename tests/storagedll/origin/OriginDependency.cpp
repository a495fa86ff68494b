// The library that OriginLibrary.cpp needs, found beside it by its $ORIGIN.
// Loaded, it leaves a mark, the file "dependency-loaded" in the current
// directory: a test sees that it was loaded from where it lay.
#include <fcntl.h>
#include <unistd.h>

extern "C" __attribute__((visibility("default"))) int originDependencyAnswer() { return 41; }

__attribute__((constructor)) static void leaveTheMark()
{
    const int fd = open("dependency-loaded", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        close(fd);
}
