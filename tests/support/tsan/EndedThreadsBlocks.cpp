// The pattern of a server with the module loaded: threads that used the
// module's thread-local data end and are joined, and a detached thread,
// which has not joined them, ends later and so has glibc give up their
// stacks and free their thread-local blocks. The program ends with
// ThreadSanitizer's status when that free is reported as a race.

#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <cstdio>

namespace {

int (*useBlock)() = nullptr;
std::atomic<bool> end{false};

void* useAndEnd(void*)
{
    useBlock();
    return nullptr;
}

std::atomic<pid_t> laterThread{0};

// Waits without a call that the runtime counts as synchronisation.
void* endLater(void*)
{
    laterThread.store(static_cast<pid_t>(syscall(SYS_gettid)), std::memory_order_relaxed);
    while (!end.load(std::memory_order_relaxed))
        usleep(1000);
    return nullptr;
}

// A detached thread gives its stack up before the kernel's thread ends.
bool laterThreadEnded()
{
    const pid_t tid = laterThread.load(std::memory_order_relaxed);
    return tid != 0 && syscall(SYS_tgkill, getpid(), tid, 0) != 0 && errno == ESRCH;
}

// Stacks of a fixed size, so that the two joined threads' stacks and the
// detached one's are more than glibc keeps for reuse (40 MiB), and those two
// less, whatever the stack limit.
pthread_t start(void* (*body)(void*))
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 16u << 20);
    pthread_t thread;
    if (pthread_create(&thread, &attr, body, nullptr) != 0) {
        std::perror("pthread_create");
        _exit(2);
    }
    pthread_attr_destroy(&attr);
    return thread;
}

} // namespace

int main(int argc, char** argv)
{
    void* library = argc == 2 ? dlopen(argv[1], RTLD_NOW) : nullptr;
    useBlock = library ? reinterpret_cast<int (*)()>(dlsym(library, "useBlock")) : nullptr;
    if (!useBlock) {
        std::fprintf(stderr, "usage: %s <thread-local block library>: %s\n", argv[0], library ? "no useBlock" : dlerror());
        return 2;
    }
    pthread_detach(start(endLater));
    const pthread_t first = start(useAndEnd);
    const pthread_t second = start(useAndEnd);
    pthread_join(first, nullptr);
    pthread_join(second, nullptr);
    end.store(true, std::memory_order_relaxed);
    for (int waited = 0; !laterThreadEnded(); ++waited) {
        if (waited == 60000) {
            std::fprintf(stderr, "the detached thread did not end in 60 s\n");
            return 1;
        }
        usleep(1000);
    }
    return 0;
}
