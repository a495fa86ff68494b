#include "monitor/NRMEventCollection.h"

#include <new>
#include <set>
#include <utility>

#include "RaidLib/Util/StorForkSafe.h"
#include "RaidLib/Util/StorLogFile.h"
#include "monitor/NRMDebug.h"
#include "monitor/NRMEventIds.h"

namespace {

// Serialises the lines of the events logs, for every queue: a member would
// change the layout that every monitor library shares. Made anew in a forked
// child, as the debug logs' mutex is.
std::mutex logWriting;
StorForkSafe logWritingRenewed(logWriting);

// The mutex of every queue of the process, made anew in a forked child: a
// thread of the parent may hold one across a line of the events log. Listed
// here, as the queue's layout is fixed; the list changes under its own
// lock, which a fork takes, so that the child finds it whole. In static
// storage and never destroyed (no exit handler): empty once its queues are
// gone, it holds no memory.
std::mutex queuesChange;
alignas(std::set<std::mutex*>) unsigned char queueLocksStorage[sizeof(std::set<std::mutex*>)];
std::set<std::mutex*>& queueLocks = *new (queueLocksStorage) std::set<std::mutex*>;

void lockQueues() { queuesChange.lock(); }
void unlockQueues() { queuesChange.unlock(); }
void renewQueueLocksInChild()
{
    for (std::mutex* locker : queueLocks)
        StorForkSafe::Renew(*locker);
    queuesChange.unlock();
}
StorForkSafe queueLocksAroundForks(lockQueues, unlockQueues, renewQueueLocksInChild);

// Makes room in a full queue: drops a tenth of the capacity less one, and
// turns the oldest survivor into the marker, which the taker then receives
// first. The marker, or null when the queue was not full or has no
// survivor.
NRMEvent* makeRoom(std::deque<NRMEvent>& events, int maxSize)
{
    if (static_cast<int>(events.size()) < maxSize)
        return nullptr;
    int drop = maxSize / 10 - 1;
    if (drop < 1)
        drop = 1;
    for (int i = 0; i < drop && !events.empty(); ++i)
        events.pop_front();
    if (events.empty())
        return nullptr;
    NRMEvent& marker = events.front();
    marker.reset();
    marker.eventId = nrmevent::QUEUE_OVERLOAD.id;
    marker.severity = nrmevent::QUEUE_OVERLOAD.severity;
    marker.text = nrmevent::QUEUE_OVERLOAD_TEXT;
    return &marker;
}

} // namespace

NRMEventCollection::NRMEventCollection(std::string logFileNameIN, int maxSizeIN, EnumEventType level)
    : maxSize(maxSizeIN >= MIN_SIZE ? maxSizeIN : MIN_SIZE),
      eventTypeLevel(level >= NRM_EVENT_TASK_RUNNING && level <= NRM_EVENT_INFORMATION_7 ? level
                                                                                          : NRM_EVENT_TASK_RUNNING),
      logFileName(std::move(logFileNameIN)),
      logFile(nullptr)
{
    {
        std::lock_guard<std::mutex> hold(queuesChange);
        queueLocks.insert(&locker);
    }
    if (!logFileName.empty())
        logFile = nrmOpenLog(logFileName);
}

NRMEventCollection::~NRMEventCollection()
{
    {
        std::lock_guard<std::mutex> hold(queuesChange);
        queueLocks.erase(&locker);
    }
    delete logFile;
}

void NRMEventCollection::addEvent(NRMEvent& event)
{
    if (event.severity > getEventTypeLevel()) {
        printEvent(event);
        return;
    }
    std::lock_guard<std::mutex> hold(locker);
    if (NRMEvent* marker = makeRoom(events, maxSize))
        printEvent(*marker);
    printEvent(event);
    events.push_back(event);
}

void NRMEventCollection::addEvents(std::vector<NRMEvent>& offered)
{
    const EnumEventType level = getEventTypeLevel();
    // The lines of the events log in the order addEvent would print them.
    std::vector<NRMEvent> lines;
    {
        std::lock_guard<std::mutex> hold(locker);
        // The queue as it will be is made beside the queue as it is, which
        // takes its place only once it is whole.
        std::deque<NRMEvent> next(events);
        lines.reserve(offered.size());
        for (NRMEvent& event : offered) {
            if (event.severity <= level) {
                if (NRMEvent* marker = makeRoom(next, maxSize))
                    lines.push_back(*marker);
                next.push_back(event);
            }
            lines.push_back(event);
        }
        events.swap(next);
    }
    try {
        for (NRMEvent& line : lines)
            printEvent(line);
    } catch (const std::bad_alloc&) {
        // The events are queued; only their log lines are lost.
    }
}

void NRMEventCollection::addEvent(const char* text)
{
    NRMEvent event;
    event.text = text ? text : "";
    addEvent(event);
}

std::vector<NRMEvent> NRMEventCollection::getEvents(int n)
{
    // At most n, and all of them when fewer are queued. Counting first and
    // taking all those counted would take more than n when the poll thread
    // appends in between, and a caller with room for n would lose the rest.
    return takeOldest(n);
}

std::vector<NRMEvent> NRMEventCollection::getAllEvents() { return takeOldest(getNumberOfEvents()); }

std::vector<NRMEvent> NRMEventCollection::takeOldest(int n)
{
    std::vector<NRMEvent> taken;
    for (int i = 0; i < n; ++i) {
        std::lock_guard<std::mutex> hold(locker);
        if (events.empty())
            break;
        taken.push_back(std::move(events.front()));
        events.pop_front();
    }
    return taken;
}

void NRMEventCollection::flushEvents(int n)
{
    std::lock_guard<std::mutex> hold(locker);
    if (n == 0 || n > static_cast<int>(events.size()))
        n = static_cast<int>(events.size());
    for (int i = 0; i < n && !events.empty(); ++i)
        events.pop_front();
}

int NRMEventCollection::getNumberOfEvents()
{
    std::lock_guard<std::mutex> hold(locker);
    return static_cast<int>(events.size());
}

void NRMEventCollection::setMaxSize(int size)
{
    std::lock_guard<std::mutex> hold(locker);
    if (size > MIN_SIZE && size != maxSize)
        maxSize = size;
}

bool NRMEventCollection::setEventTypeLevel(EnumEventType level)
{
    if (level < NRM_EVENT_ERROR || level > NRM_EVENT_INFORMATION_7)
        return false;
    eventTypeLevel.store(level, std::memory_order_relaxed);
    return true;
}

void NRMEventCollection::printEvent(NRMEvent event)
{
    if (!nrmDebugOn(NRM_DEBUG_EVENTS))
        return;
    // The event's text quotes a controller's words: escaped.
    const std::string text = event.toString();
    StorLogText line;
    line.AddEscaped(text.data(), text.size());
    line.Add("\n\n", 2);
    // One write of the whole line; a log that could not be opened (refused,
    // or missing its folder) is tried again here, once a second at most.
    std::lock_guard<std::mutex> hold(logWriting);
    if (logFile)
        logFile->Append(line.Data(), line.Size());
}
