#ifndef TESTS_EXTERNAL_CIMPLE_INDICATIONCOUNTS_H
#define TESTS_EXTERNAL_CIMPLE_INDICATIONCOUNTS_H

// The framework's counts of the indications that the process's providers
// handed over, and of those delivered and dropped, since the object was
// made: every one handed over is delivered or dropped (each drop with its
// line in the module's log).

#include <chrono>
#include <string>
#include <thread>

#include <cimple/Provider.h>

#include "support/TestUtil.h"
#include "support/Sanitizers.h"

namespace cimpletest {

class IndicationCounts {
public:
    IndicationCounts()
        : handed(cimple::indications_handed_over_for_test()), delivered0(cimple::indications_delivered_for_test()),
          dropped0(cimple::indications_dropped_for_test()), threads(cimple::delivering_threads_for_test())
    {
    }

    unsigned long long handedOver() const { return cimple::indications_handed_over_for_test() - handed; }
    unsigned long long delivered() const { return cimple::indications_delivered_for_test() - delivered0; }
    unsigned long long dropped() const { return cimple::indications_dropped_for_test() - dropped0; }

    // Waits until every indication handed over since is delivered or
    // dropped (a guard of a minute against a hang: a delivery may still be
    // under way on its own thread); answers what is wrong, or "".
    std::string settle() const
    {
        using namespace std::chrono;
        unsigned long long h = 0, d = 0, x = 0;
        for (const auto end = steady_clock::now() + minutes(1); steady_clock::now() < end;) {
            h = handedOver();
            d = delivered();
            x = dropped();
            if (h == d + x)
                return "";
            std::this_thread::sleep_for(milliseconds(5));
        }
        return std::to_string(h) + " indications handed over, " + std::to_string(d) + " delivered and " +
               std::to_string(x) + " dropped";
    }

    // Waits until the delivering threads are no more than when the object
    // was made (each ends on its own once its provider let it go); false
    // after a minute, a guard against a hang.
    bool threadsEnded() const { return threadsDownTo(threads); }

    // The same for every delivering thread of the process.
    static bool noThreadLeft() { return threadsDownTo(0); }

    // Waits until no delivering thread is left and this thread is the
    // process's only one but a sanitizer's own, so that a child forked next
    // holds no lock another thread held: a delivering thread counts itself
    // out before its end, in which AddressSanitizer's allocator takes its
    // locks, and a child forked meanwhile kept them taken for good. False
    // after a minute, a guard against a hang.
    static bool aloneToFork()
    {
        using namespace std::chrono;
#if defined(TARNELL_UNDER_TSAN)
        // ThreadSanitizer's background thread.
        const int alone = 2;
#else
        const int alone = 1;
#endif
        if (!noThreadLeft())
            return false;
        for (const auto end = steady_clock::now() + minutes(1); steady_clock::now() < end;) {
            if (testsupport::runningThreads() <= alone)
                return true;
            std::this_thread::sleep_for(milliseconds(2));
        }
        return false;
    }

private:
    static bool threadsDownTo(unsigned count)
    {
        using namespace std::chrono;
        for (const auto end = steady_clock::now() + minutes(1); steady_clock::now() < end;) {
            if (cimple::delivering_threads_for_test() <= count)
                return true;
            std::this_thread::sleep_for(milliseconds(2));
        }
        return false;
    }

    unsigned long long handed, delivered0, dropped0;
    unsigned threads;
};

} // namespace cimpletest

#endif
