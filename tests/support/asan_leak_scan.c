/* Linked into every program of an AddressSanitizer build.
 *
 * The leak check at a program's exit reads every word of each loaded
 * object's data, the sanitizer runtime's own zero-initialized data among
 * them (about 10 MB), which the program has mostly never touched: each of
 * those pages faulted in alone, some 2,300 faults, a third of the processor
 * time of a short program on a virtual machine where a fault is dear. They
 * are mapped in one call at the program's start instead, read-only zero
 * pages as the faults would map them, 2 MB at a time where the system
 * gives huge pages to a region that asks for them. A kernel without
 * MADV_POPULATE_READ (before Linux 5.14) refuses it, and nothing changes. */
#define _GNU_SOURCE
#include <link.h>
#include <string.h>
#include <sys/mman.h>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

static int populateRuntimeData(struct dl_phdr_info* info, size_t size, void* data)
{
    (void)size;
    (void)data;
    if (!strstr(info->dlpi_name, "libclang_rt.asan") && !strstr(info->dlpi_name, "libasan.so"))
        return 0;
    const ElfW(Addr) page = 4096;
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr)* segment = &info->dlpi_phdr[i];
        if (segment->p_type != PT_LOAD || !(segment->p_flags & PF_W) || segment->p_memsz <= segment->p_filesz)
            continue;
        /* The pages past the file's bytes: the zero-initialized data. */
        const ElfW(Addr) start = (info->dlpi_addr + segment->p_vaddr + segment->p_filesz + page - 1) & ~(page - 1);
        const ElfW(Addr) end = (info->dlpi_addr + segment->p_vaddr + segment->p_memsz + page - 1) & ~(page - 1);
        if (end > start) {
            /* Where the system backs regions that ask for it with huge
               pages, a read maps 2 MB of zeros at once. */
            madvise((void*)start, end - start, MADV_HUGEPAGE);
            madvise((void*)start, end - start, MADV_POPULATE_READ);
        }
    }
    return 1;
}

__attribute__((constructor)) static void populateBeforeTheLeakCheck(void)
{
    dl_iterate_phdr(populateRuntimeData, NULL);
}
