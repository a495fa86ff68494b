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

// A thread of the process holds a mutex of the monitor library while
// another forks: by itself, or writing a line of a monitor's log, holding
// the mutexes of that line while its writer opens the file (a queue's, and
// that of those logs); the child's own call that takes the mutex returns.
TEST(MonitorForkSafe, WhatAnotherThreadHeldAtTheForkIsTheChildsToTake)
{
    MonitorDir dir;
    mkdir(dir.logDir().c_str(), 0755);
    TestRaidMonitor monitor(nullptr);
    // After the monitor, which sets its own.
    DebugMask events(NRM_DEBUG_EVENTS);
    NRMEventCollection queue(dir.logDir() + "held-events.log", 100, NRM_EVENT_TASK_RUNNING);
    NRMEvent queued(1, NRM_EVENT_ERROR, "the parent's", "Queued");
    using Hold = std::function<void(const std::function<void()>&)>;
    // Writes a line to the log, whose file is removed first so that the
    // line opens it anew.
    const auto writing = [](std::string path, std::function<void()> write) -> Hold {
        return [path, write](const std::function<void()>& whileHeld) {
            unlink(path.c_str());
            testsupport::pauseAtOpening(write, whileHeld);
        };
    };
    struct Row {
        const char* name;
        Hold hold;
        std::function<void()> call;
    };
    const Row rows[] = {
        {"the debug log",
         writing(dir.logDir() + "WATCHTESTDebug.log", [&] { monitor.logDebugMsg("the parent's\n"); }),
         [&] { monitor.logDebugMsg("the child's own\n"); }},
        {"the events log", writing(dir.logDir() + "held-events.log", [&] { queue.addEvent("the parent's"); }),
         [&] {
             NRMEventCollection own(dir.logDir() + "child-events.log", 100, NRM_EVENT_TASK_RUNNING);
             own.addEvent("the child's own");
         }},
        {"a queue", writing(dir.logDir() + "held-events.log", [&] { queue.addEvent(queued); }),
         [&] { queue.getNumberOfEvents(); }},
        {"the library folder's name", testsupport::holding(BaseRaidMonitor::libraryFolderLockForTest()),
         [] { BaseRaidMonitor::setLibraryFolderForTest(""); }},
    };
    for (const Row& row : rows)
        EXPECT_EQ(0, testsupport::forkWhileHeld(row.hold, row.call)) << row.name;
}
