// Allocation failures, one per run, swept over a poll of the Pelm monitor
// that compares a changed configuration (a controller removed, a drive
// failed, a media error reported): a poll that runs out of memory queues
// nothing and leaves its records as they were, so that the next poll raises
// exactly the events of a poll without failures; nothing leaks (memory,
// descriptors), and the monitor holds the one configuration it compared
// last.
#include <gtest/gtest.h>

#include <new>
#include <set>
#include <string>
#include <vector>

#include "FailingAllocator.h"
#include "PelmMonitorTestUtil.h"
#include "SweepPoints.h"
#include "support/TestUtil.h"

using namespace pelmmonitortest;

namespace {

class PelmPollAllocationFailure : public PelmMonitorTest {
protected:
    // A monitor that has started and refreshed once, over controllers that
    // changed since: the next poll compares the change.
    void prepare()
    {
        TearDown();
        SetUp();
        FixedClock::set(T0);
        make();
        startUp();
        comparePoll();
        ASSERT_TRUE(pelmsim::removeController(1));
        ASSERT_TRUE(pelmsim::setDriveState(0, 0, 1, DRIVE_DEAD));
        ASSERT_TRUE(pelmsim::mediaError(0, 1, 2));
        FixedClock::advance(PelmRaidMonitor::REFRESH_INTERVAL);
    }
    // The poll with the allocation n failing (0: none), then a poll without
    // failures a refresh interval later; their events.
    struct Polls {
        bool threw = false;
        bool happened = false;
        std::vector<std::string> failing;
        std::vector<std::string> next;
        bool recordsKept = true;
    };
    Polls polls(unsigned long n)
    {
        Polls result;
        prepare();
        const System* live = monitor->liveSystem.GetSystem();
        const size_t records = monitor->previousAdapterList.size();
        if (n != 0)
            allocfail::failAt(n);
        else
            allocfail::startCount();
        try {
            monitor->poll(BaseRaidMonitor::COMPARE_CONFIG, *monitor->eventQueue);
        } catch (const std::bad_alloc&) {
            result.threw = true;
        }
        result.happened = allocfail::disarm();
        if (result.threw) {
            result.recordsKept = monitor->liveSystem.GetSystem() == live &&
                                 monitor->previousSystem.GetSystem() == live &&
                                 monitor->previousAdapterList.size() == records;
            for (const PelmRaidMonitor::Data_Adapter& record : monitor->previousAdapterList)
                result.recordsKept = result.recordsKept && !record.matched;
        }
        result.failing = brief(monitor->getEvents(0));
        FixedClock::advance(PelmRaidMonitor::REFRESH_INTERVAL);
        result.next = brief(comparePoll());
        return result;
    }
};

TEST_F(PelmPollAllocationFailure, PollRaisesAllOrNothingAndTheNextOneTheRest)
{
    const Polls baseline = polls(0);
    const unsigned long total = allocfail::count();
    ASSERT_FALSE(baseline.threw);
    ASSERT_TRUE(baseline.next.empty());
    const std::multiset<std::string> expected(baseline.failing.begin(), baseline.failing.end());
    ASSERT_EQ(expected.count("202/1 agentEventErrController at 1/-/-/-"), 1u);
    ASSERT_GT(expected.size(), 2u);
    const int descriptors = testsupport::openDescriptorsBesideLogs();

    int faults = 0;
    int threw = 0;
    for (unsigned long n : allocfail::sweepPoints(total, 150)) {
        if (faults >= allocfail::REPORTED_FAULTS)
            break;
        const Polls run = polls(n);
        threw += run.threw;
        if (run.threw && !run.failing.empty()) {
            ADD_FAILURE() << "allocation " << n << ": a failed poll queued " << run.failing.size() << " events";
            ++faults;
        }
        if (!run.recordsKept) {
            ADD_FAILURE() << "allocation " << n << ": a failed poll changed the records";
            ++faults;
        }
        std::multiset<std::string> raised(run.failing.begin(), run.failing.end());
        raised.insert(run.next.begin(), run.next.end());
        if (raised != expected) {
            std::string list;
            for (const std::string& e : raised)
                list += "\n  " + e;
            ADD_FAILURE() << "allocation " << n << (run.threw ? " (thrown)" : "") << ": the two polls raised"
                          << list;
            ++faults;
        }
        monitor.reset();
        if (testsupport::openDescriptorsBesideLogs() > descriptors) {
            ADD_FAILURE() << "allocation " << n << ": descriptors " << descriptors << " became "
                          << testsupport::openDescriptorsBesideLogs();
            ++faults;
        }
    }
    EXPECT_GT(threw, 0);
}

} // namespace
