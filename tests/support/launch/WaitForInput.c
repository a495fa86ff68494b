/* A small program that runs until its standard input ends: the tests put a
   copy of it where a library writes and run it as another user, so that
   the file is a running program (an open of it for writing gives
   ETXTBSY). */
#include <unistd.h>

int main(void)
{
    char block[64];
    while (read(STDIN_FILENO, block, sizeof block) > 0) {
    }
    return 0;
}
