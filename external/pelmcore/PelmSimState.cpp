// The simulation's one global state: its control interface, the scripted
// changes, and what the library reads of it.

#include <algorithm>
#include <mutex>

#include "LDPathUtils.h"
#include "PelmSimInternal.h"

namespace pelmsim {

namespace {

// Keeps one scripted set of controllers for the whole process and answers the library's questions
// from it. The control functions change the scenario, arm failures and move the clock; the
// functions in detail hand out copies, use up armed failures and write the call log. Both groups
// hold the mutex for their whole body, except for the allocation hook, which is atomic. The
// helpers in the unnamed namespace take no lock and count on the caller's. The mutex is not
// recursive, so code holding it must not call a function that locks again.
struct State {
    std::mutex mutex;
    Scenario sc = defaultScenario();
    simsupport::FailureTable failures;
    simsupport::CallLog<Call> log;
    simsupport::AllocationHook allocation;
};

// Never destroyed: polling threads may read it while the process ends, and
// the library registers no exit handler.
State& state()
{
    // The language runs this initialisation once even when several threads arrive together, so the
    // mutex inside can be reached without another lock.
    static State& s = *new State;
    return s;
}

// The guard must be kept in a named variable; as a temporary it would unlock at the end of its own
// statement.
std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(state().mutex); }

// The injected code of a call; 0 when it is to go ahead. With exact, only
// a failure naming this very controller matches (the per-controller parts
// of a configuration read).
int takeFailure(const char* operation, int adapter, bool exact)
{
    // The table leaves code alone when nothing matches, so an injected code of 0 would be used up
    // and still read as "go ahead".
    int code = 0;
    return state().failures.take(operation, adapter, code, exact) ? code : 0;
}

// The pointer leads into the scenario's vector: it is good only under the lock and until a
// controller is added, removed or the scenario is replaced.
Controller* findController(uint32_t number)
{
    for (Controller& c : state().sc.controllers) {
        if (c.number == number)
            return &c;
    }
    return nullptr;
}

Drive* findDrive(Controller& c, unsigned channel, unsigned target)
{
    for (Drive& d : c.drives) {
        if (d.channel == channel && d.target == target)
            return &d;
    }
    return nullptr;
}

LogicalDrive* findLogicalDrive(Controller& c, unsigned number)
{
    for (LogicalDrive& d : c.logicalDrives) {
        if (d.number == number)
            return &d;
    }
    return nullptr;
}

// Callers pass 0 for the parts that their kind of path does not use.
std::string relativePath(EnumLDTreeKind kind, unsigned channel, unsigned target, unsigned logicalDrive)
{
    _LDTree path = {};
    path.kind = kind;
    path.channel = static_cast<uint8_t>(channel);
    path.target = static_cast<uint16_t>(target);
    path.logicalDrive = static_cast<uint16_t>(logicalDrive);
    char text[LDPathUtils::MAX_TEXT + 1];
    LDPathUtils::sPrintRelativePath(path, text, sizeof text);
    return text;
}

// Overwrites whatever sequence the event carried; the event comes by value, so the caller's own
// stays as it was. With nextSequence at 5 the event becomes 5 and the next one 6.
uint32_t append(Controller& c, Event event)
{
    event.sequence = c.nextSequence++;
    c.events.push_back(event);
    return event.sequence;
}

// The sense codes a task appends when it starts and when it ends; false for
// a task type that appends none.
struct TaskCodes {
    int start;
    int end;
    const char* startText;
    const char* endText;
};

// On false, codes is left unset, so the caller must test the result before reading it.
bool taskCodes(EnumTaskType type, TaskCodes& codes)
{
    switch (type) {
    case TASK_REBUILD:
        codes = {0x10, 0x11, "Rebuild started", "Rebuild complete"};
        return true;
    case TASK_VERIFY:
    case TASK_VERIFY_NO_FIX:
        codes = {0x13, 0x14, "Synchronization started", "Synchronization complete"};
        return true;
    case TASK_CLEAR:
        codes = {0x19, 0x1a, "Initialization started", "Initialization complete"};
        return true;
    default:
        return false;
    }
}

const int QUAL_INFORMATION = 7;
const int QUAL_WARNING = 0;
const int SENSE_KEY_TASK = 1;
const int SENSE_KEY_MEDIUM_ERROR = 3;
const int STATUS_CHECK_CONDITION = 2;

void appendTaskEvent(Controller& c, const Task& task, bool start)
{
    TaskCodes codes;
    if (!taskCodes(task.type, codes))
        return;
    Event e;
    e.qual = QUAL_INFORMATION;
    e.senseKey = SENSE_KEY_TASK;
    e.additionalSenseCode = start ? codes.start : codes.end;
    e.ldPath = relativePath(LDTREE_LOGICAL_DRIVE, 0, 0, task.logicalDrive);
    e.description = start ? codes.startText : codes.endText;
    append(c, e);
}

// A rebuild that ends leaves its drive OKAY and its rebuilt disks online.
void finishTask(Controller& c, const Task& task)
{
    // The end event comes before the type test, so that verify and clear tasks report their end
    // too; only a rebuild goes on to change states.
    appendTaskEvent(c, task, false);
    if (task.type != TASK_REBUILD)
        return;
    LogicalDrive* logical = findLogicalDrive(c, task.logicalDrive);
    if (!logical)
        return;
    // Only CRITICAL is lifted; any other state a script has set survives the end of the rebuild.
    if (logical->state == CRITICAL)
        logical->state = OKAY;
    for (const Chunk& chunk : logical->chunks) {
        Drive* disk = findDrive(c, chunk.channel, chunk.target);
        // A chunk may name a slot without a disk, hence the null test. Disks in any state but
        // DRIVE_REBUILDING are left alone.
        if (disk && disk->state == DRIVE_REBUILDING)
            disk->state = DRIVE_ONLINE;
    }
}

void advanceTasks(Controller& c, uint32_t seconds)
{
    std::vector<Task> running;
    for (Task& task : c.tasks) {
        // Computed in 64 bits so that a large step cannot wrap. A task at 40 percent doing 7 per
        // second reaches 110 after 10 seconds, is capped to 100 and finishes; at 0 per second it
        // stays where it is.
        const uint64_t percent = uint64_t(task.percent) + uint64_t(task.percentPerSecond) * seconds;
        task.percent = uint32_t(std::min<uint64_t>(percent, 100));
        if (task.percent < 100)
            running.push_back(task);
        else
            finishTask(c, task);
    }
    // Unfinished tasks were collected aside, so nothing is erased from the list while it is being
    // walked.
    c.tasks = running;
}

} // namespace

// ---------------------------------------------------------------- control interface

void reset(const Scenario& scenario)
{
    auto l = lock();
    State& s = state();
    s.sc = scenario;
    s.failures.clear();
    s.log.clear();
    // Called only to disarm a pending allocation failure; the answer is dropped.
    s.allocation.take();
}

// Takes no lock here, since the overload it calls does.
void reset() { reset(defaultScenario()); }

Scenario current()
{
    auto l = lock();
    return state().sc;
}

// Failures are tried in the order they were added. With after 2 and every false, two matching
// calls go through, the third fails and the entry is gone. For getSystemConfig, ANY_ADAPTER fails
// the whole read, while a controller's number only drops that controller from it.
void injectFailure(const std::string& operation, int code, int adapter, bool every, unsigned after)
{
    auto l = lock();
    state().failures.add(operation, code, adapter, every, after);
}

void clearFailures()
{
    auto l = lock();
    state().failures.clear();
}

void failNextAllocation() { state().allocation.armNext(); }

std::vector<Call> calls()
{
    auto l = lock();
    return state().log.all();
}

std::vector<Call> calls(const std::string& operation)
{
    auto l = lock();
    return state().log.where([&](const Call& c) { return c.operation == operation; });
}

void clearCalls()
{
    auto l = lock();
    state().log.clear();
}

// Changes this one state only: no event is appended and the logical drives on the disk keep
// theirs.
bool setDriveState(uint32_t controller, unsigned channel, unsigned target, EnumPhysicalDeviceState newState)
{
    auto l = lock();
    Controller* c = findController(controller);
    Drive* d = c ? findDrive(*c, channel, target) : nullptr;
    if (!d)
        return false;
    d->state = newState;
    return true;
}

bool setLogicalDriveState(uint32_t controller, unsigned logicalDrive, EnumLogicalDeviceState newState)
{
    auto l = lock();
    Controller* c = findController(controller);
    LogicalDrive* d = c ? findLogicalDrive(*c, logicalDrive) : nullptr;
    if (!d)
        return false;
    d->state = newState;
    return true;
}

bool startTask(uint32_t controller, unsigned logicalDrive, EnumTaskType type, uint32_t percent,
               uint32_t percentPerSecond)
{
    auto l = lock();
    Controller* c = findController(controller);
    if (!c || !findLogicalDrive(*c, logicalDrive))
        return false;
    // One task per logical drive; taskOf relies on this to give a single answer.
    for (const Task& t : c->tasks) {
        if (t.logicalDrive == logicalDrive)
            return false;
    }
    Task task;
    task.logicalDrive = static_cast<uint16_t>(logicalDrive);
    task.type = type;
    task.percent = std::min<uint32_t>(percent, 100);
    task.percentPerSecond = percentPerSecond;
    // The start event must precede finishTask, which appends the end event. A task started at 100
    // percent or more appends both at once and never enters the list.
    appendTaskEvent(*c, task, true);
    if (task.percent < 100)
        c->tasks.push_back(task);
    else
        finishTask(*c, task);
    return true;
}

// Records the event only; the disk's state does not change.
bool mediaError(uint32_t controller, unsigned channel, unsigned target, bool repaired)
{
    auto l = lock();
    Controller* c = findController(controller);
    if (!c || !findDrive(*c, channel, target))
        return false;
    Event e;
    e.qual = repaired ? QUAL_INFORMATION : QUAL_WARNING;
    e.status = repaired ? 0 : STATUS_CHECK_CONDITION;
    e.senseKey = repaired ? SENSE_KEY_TASK : SENSE_KEY_MEDIUM_ERROR;
    e.additionalSenseCode = repaired ? 0x80 : 0x81;
    e.ldPath = relativePath(LDTREE_HARD_DRIVE, channel, target, 0);
    e.description = repaired ? "Media error repaired" : "Media error found";
    append(*c, e);
    return true;
}

bool appendEvent(uint32_t controller, const Event& event, uint32_t* sequence)
{
    auto l = lock();
    Controller* c = findController(controller);
    if (!c)
        return false;
    const uint32_t number = append(*c, event);
    // The number is written only on success, and a caller that does not need it may pass null.
    if (sequence)
        *sequence = number;
    return true;
}

bool addController(const Controller& controller)
{
    auto l = lock();
    // Numbers must stay unique because findController stops at the first match.
    if (findController(controller.number))
        return false;
    state().sc.controllers.push_back(controller);
    return true;
}

bool removeController(uint32_t controller)
{
    auto l = lock();
    std::vector<Controller>& all = state().sc.controllers;
    auto it = std::find_if(all.begin(), all.end(), [&](const Controller& c) { return c.number == controller; });
    if (it == all.end())
        return false;
    all.erase(it);
    return true;
}

bool moveController(uint32_t controller, uint8_t pciBus, uint8_t pciDevice, uint8_t pciFunction)
{
    auto l = lock();
    Controller* c = findController(controller);
    if (!c)
        return false;
    // Only the PCI place changes; the controller keeps its number, its events and its tasks.
    c->pciBus = pciBus;
    c->pciDevice = pciDevice;
    c->pciFunction = pciFunction;
    return true;
}

void advanceClock(uint32_t seconds)
{
    auto l = lock();
    // Time here is purely scripted: running tasks progress only through this call.
    state().sc.clock += seconds;
    for (Controller& c : state().sc.controllers)
        advanceTasks(c, seconds);
}

uint64_t clock()
{
    auto l = lock();
    return state().sc.clock;
}

// ---------------------------------------------------------------- what the library reads

namespace detail {

bool configurationReadFails()
{
    auto l = lock();
    // The injected code merely decides that the read fails; the logged result is RESOURCE whatever
    // the code was. A read that goes ahead is not logged here.
    if (takeFailure("getSystemConfig", ANY_ADAPTER, false) == 0)
        return false;
    Call call;
    call.operation = "getSystemConfig";
    call.result = Ret::RESOURCE;
    state().log.append(call);
    return true;
}

std::vector<Controller> readControllers(int& failedCode)
{
    auto l = lock();
    failedCode = 0;
    std::vector<Controller> read;
    for (const Controller& c : state().sc.controllers) {
        // The exact match keeps a failure meant for the whole read from being used up by a single
        // controller. If controllers 1 and 3 of three fail with -5 and -3, only 2 is returned and
        // failedCode is -3.
        const int code = takeFailure("getSystemConfig", int(c.number), true);
        if (code != 0)
            failedCode = code;
        else
            read.push_back(c);
    }
    return read;
}

uint32_t controllerCount()
{
    auto l = lock();
    return uint32_t(state().sc.controllers.size());
}

int injectedCode(const char* operation, int adapter)
{
    auto l = lock();
    // Not exact, so a failure armed for ANY_ADAPTER also hits a call that names a controller.
    return takeFailure(operation, adapter, false);
}

void logCall(const Call& call)
{
    auto l = lock();
    state().log.append(call);
}

bool allocationFails() { return state().allocation.take(); }

bool eventsOf(uint32_t controller, unsigned long from, std::vector<Event>& events)
{
    auto l = lock();
    const Controller* c = findController(controller);
    if (!c)
        return false;
    // Cleared only once the controller is found: a missing one leaves the caller's list as it was,
    // while one without matching events gives true and an empty list.
    events.clear();
    for (const Event& e : c->events) {
        if (e.sequence >= from)
            events.push_back(e);
    }
    // Appended events are already in order, but a scenario may bring its own in any order; equal
    // numbers keep their relative place.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.sequence < b.sequence; });
    return true;
}

bool taskOf(uint32_t controller, unsigned logicalDrive, Task& task, bool& running)
{
    auto l = lock();
    Controller* c = findController(controller);
    if (!c || !findLogicalDrive(*c, logicalDrive))
        return false;
    // With no task on the drive the call still succeeds, and task keeps what the caller had in it,
    // so running must be tested first.
    running = false;
    for (const Task& t : c->tasks) {
        if (t.logicalDrive == logicalDrive) {
            task = t;
            running = true;
        }
    }
    return true;
}

} // namespace detail

} // namespace pelmsim
