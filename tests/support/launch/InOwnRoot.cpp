// in_own_root <command> [<argument>...]
// Runs the command in namespaces and a root directory of its own where the
// system allows it (as root), as the test programs run
// (testsupport::takeRootOfItsOwn): the inter-process locks, their markers in
// "/" and the lock folder that the libraries use under it are its own, so
// that no other process on the machine can hold them and stall the check,
// and it touches none of the machine's. Elsewhere the command runs as it
// is. Its exit status is the command's; 127 when the command cannot be
// started.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "support/OwnRoot.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: in_own_root <command> [<argument>...]\n");
        return 2;
    }
    testsupport::takeRootOfItsOwn();
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "in_own_root: %s cannot be started: %s\n", argv[1], std::strerror(errno));
    return 127;
}
