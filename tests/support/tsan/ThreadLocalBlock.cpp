// A library loaded with dlopen whose thread-local data lives in blocks glibc
// allocates for each thread that uses it.
thread_local int block[64];

extern "C" __attribute__((visibility("default"))) int useBlock()
{
    return ++block[3];
}
