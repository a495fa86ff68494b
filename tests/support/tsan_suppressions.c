/* Linked into every program of a ThreadSanitizer build: the reports the
 * runtime is to leave out.
 *
 * glibc keeps the stacks of ended threads for reuse, and frees the
 * thread-local blocks of a dlopen'ed library (libkrnacim, and the libraries
 * it brings) that such a thread used when it gives its stack up: in a
 * detached thread that ends later, under a lock of glibc's own that the
 * runtime does not see. That free is reported as racing with the ended
 * thread's last use of its own thread-local data, which no other thread can
 * reach.
 *
 * The test broker's handler of a stop request starts a thread, as sfcb's
 * does (tests/cim_broker/Broker.cpp): unsafe in a handler, played on
 * purpose, and reported as a signal-unsafe call. */
const char* __tsan_default_suppressions(void);
const char* __tsan_default_suppressions(void)
{
    return "race:_dl_deallocate_tls\n"
           "signal:onStopRequest\n";
}
