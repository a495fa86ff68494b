/*
 * Takes one lock twice on the main thread and lets a fresh thread try it after each release, so
 * recursion, exclusion and the scoped grabber are checked without blocking.
 */
#include <gtest/gtest.h>

#include <thread>

#include "RaidLib/Util/StorThreadLocker.h"

TEST(osThreadLocker, RecursiveHoldBlocksOtherThreadsUntilLastUnlock)
{
    osThreadLocker locker;
    locker.Lock();
    locker.Lock();

    auto otherThreadGets = [&] {
        bool got = false;
        std::thread t([&] {
            got = locker.TryLock();
            if (got)
                locker.UnLock();
        });
        t.join();
        return got;
    };
    EXPECT_FALSE(otherThreadGets());
    locker.UnLock();
    EXPECT_FALSE(otherThreadGets());
    locker.UnLock();
    EXPECT_TRUE(otherThreadGets());

    {
        osThreadLockerGrabber grab(locker);
        EXPECT_FALSE(otherThreadGets());
    }
    EXPECT_TRUE(otherThreadGets());
    // A grabber given a null locker must construct and destruct harmlessly.
    osThreadLockerGrabber nothing(static_cast<osThreadLocker*>(nullptr));
}
