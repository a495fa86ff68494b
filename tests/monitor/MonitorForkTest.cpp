// The monitor library's mutexes in a forked child: each one that another
// thread held at the fork is the child's to take (StorForkSafe.h).
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "MonitorFixture.h"
#include "TestRaidMonitor.h"
#include "monitor/NRMDebug.h"
#include "monitor/NRMEventCollection.h"
#include "support/ForkWhileHeld.h"

using namespace monitortest;

// A thread of the process writes a line of a monitor's log, holding the
// mutex of those logs while its writer opens the file, as another forks;
// the child's own line to such a log returns.
TEST(MonitorForkSafe, WhatAnotherThreadHeldAtTheForkIsTheChildsToTake)
{
    MonitorDir dir;
    mkdir(dir.logDir().c_str(), 0755);
    TestRaidMonitor monitor(nullptr);
    // After the monitor, which sets its own.
    DebugMask events(NRM_DEBUG_EVENTS);
    NRMEventCollection queue(dir.logDir() + "held-events.log", 100, NRM_EVENT_TASK_RUNNING);
    using Hold = std::function<void(const std::function<void()>&)>;
    struct Row {
        const char* name;
        // The log's file, removed first so that the held line opens it anew.
        std::string path;
        std::function<void()> write;
        std::function<void()> call;
    };
    const Row rows[] = {
        {"the debug log", dir.logDir() + "WATCHTESTDebug.log", [&] { monitor.logDebugMsg("the parent's\n"); },
         [&] { monitor.logDebugMsg("the child's own\n"); }},
        {"the events log", dir.logDir() + "held-events.log", [&] { queue.addEvent("the parent's"); },
         [&] {
             NRMEventCollection own(dir.logDir() + "child-events.log", 100, NRM_EVENT_TASK_RUNNING);
             own.addEvent("the child's own");
         }},
    };
    for (const Row& row : rows) {
        unlink(row.path.c_str());
        const Hold hold = [&](const std::function<void()>& whileHeld) {
            testsupport::pauseAtOpening(row.write, whileHeld);
        };
        EXPECT_EQ(0, testsupport::forkWhileHeld(hold, row.call)) << row.name;
    }
}
