// The alert-indication provider: the family libraries and monitors, the
// polling, delivery and stopper threads, and the stop sequence.

#include "KRNA_RaidMonitorAlertIndication_Provider.h"

#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "KRNAIndicationLog.h"
#include "PelmLib.h"
#include "QorlRaidMonitor.h"
#include "RaidLib/TarnellLib.h"
#include "RaidModel/Interface/System.h"
#include "VeskLib.h"
#include "monitor/pelm/PelmRaidMonitor.h"
#include "monitor/tarnell/TarnellRaidMonitor.h"

using namespace cimple;

namespace corvanecimple {

// Watches three families of RAID controllers and turns their events into CIM alert indications.
// load() starts a builder thread that makes a library and a monitor per family. Enabling then
// starts a polling thread for each monitor and one delivery thread, which passes queued events to
// the handler about once a second; an enabling that comes too early waits in pending until the
// builder starts it. stateLock guards built, pending and the enabling and disabling. Stopping has
// a fixed order: delivery, monitors, handler. Monitors and libraries stay until unload().
typedef KRNA_RaidMonitorAlertIndication_Provider Provider;

// The polling threads read these while the process ends: trivially
// destructible, they are never destroyed.
static_assert(std::is_trivially_destructible<MonitorSlot>::value, "a MonitorSlot must not need an exit handler");
MonitorSlot Provider::nrmQorlSet;
MonitorSlot Provider::nrmTarnellSet;
MonitorSlot Provider::nrmPelmSet;
// A family counts as found until a reading shows no controllers. When its library cannot be made
// the flag keeps its value, so one such family is enough to hold back the no-controllers
// indication.
bool Provider::IsQorlFound = true;
bool Provider::IsTarnellFound = true;
bool Provider::IsPelmFound = true;
// These own the libraries: buildFamily hands one over only once its monitor exists, and unload()
// deletes them after the monitors.
VeskLib* Provider::qorlLibPtr = nullptr;
TarnellLib* Provider::tarnellLibPtr = nullptr;
PelmLib* Provider::pelmLibPtr = nullptr;
// Raised to 1 for the delivery thread and lowered to 0 to end it; the thread looks at it once a
// round.
std::atomic<int32_t> Provider::nrmEventCollecCounter{0};

namespace {

KRNALogger& alertLogger = KRNALogger::unitLogger("krnaprov.log", KRNALogger::DEBUG_FLAG);

typedef Indication_Handler<KRNA_RaidMonitorAlertIndication> Handler;

// While set, this takes the place of the three monitor classes in makeMonitor.
const Provider::MonitorFactory* monitorFactory = nullptr;

// One family as every operation visits it, with the log texts that differ.
struct Family {
    long mask;
    MonitorSlot& slot;
    bool& found;
    // The factory that made the slot's monitor (null: the family's class).
    const Provider::MonitorFactory* madeBy;
    const char* nullLine;
    const char* stopLine;
    const char* countLine;
    const char* deliverLine;
    const char* skipLine;
    const char* exitLine;
};

// The order matters: it is the order of building and delivery, and a family's index is its bit in
// stopMonitorThread, whose loops and mask are written for three entries.
Family families[] = {
    {Provider::QORL_MASK, Provider::nrmQorlSet, Provider::IsQorlFound, nullptr, "load() QorlRaidMonitor is NULL\n",
     "stopMonitorThread() Stop Issued to Qorl Raid Monitor\n", "deliverIndications() Qorl event count is %d\n",
     "deliverIndications() Qorl : Delivering indication\n",
     "deliverIndications() Qorl : No controllers found event,Continue Polling\n",
     "deliverIndications() Exiting (After Qorl)\n"},
    {Provider::TARNELL_MASK, Provider::nrmTarnellSet, Provider::IsTarnellFound, nullptr,
     "load() TarnellRaidMonitor is NULL\n", "stopMonitorThread() Stop Issued to TARNELL Raid Monitor\n",
     "deliverIndications() Tarnell event count is %d\n", "deliverIndications() TARNELL : Delivering indication\n",
     "deliverIndications() TARNELL : No controllers found event,Continue Polling\n",
     "deliverIndications() Exiting (After TARNELL)\n"},
    {Provider::PELM_MASK, Provider::nrmPelmSet, Provider::IsPelmFound, nullptr, "load() PelmRaidMonitor is NULL\n",
     "stopMonitorThread() Stop Issued to Pelm Raid Monitor\n", "deliverIndications() Pelm event count is %d\n",
     "deliverIndications() Pelm : Delivering indication\n",
     "deliverIndications() Pelm : No controllers found event,Continue Polling\n",
     "deliverIndications() Exiting (After Pelm)\n"},
};

// Handled in two ways: deliverIndications sends this event itself when all three families are
// empty, but drops it when a single monitor reports it, since another family may still have
// controllers.
const int NO_CONTROLLERS_ID = 201;

// One fixed line (its own line end included) of the indication log.
void logLine(const char* line)
{
    // Prints up to the first line feed. The text goes in as an argument, so a % in it is not taken
    // as a format.
    indicationLogger.debug("%.*s", static_cast<int>(strcspn(line, "\n")), line);
}

bool anyMonitor()
{
    for (const Family& f : families) {
        if (f.slot.familyMonitor)
            return true;
    }
    return false;
}

// A count falls only when its thread could not be made or in joinPollingThreads, not when a
// monitor's start() returns. A family whose polling ended by itself therefore still counts as
// running until it is joined.
bool allFamiliesDone()
{
    for (const Family& f : families) {
        if (f.slot.threadCount.load() != 0)
            return false;
    }
    return true;
}

// The directory of the indication log, with its final "/".
std::string logDirectory()
{
    const std::string path = indicationLogger.getPath();
    const size_t slash = path.rfind('/');
    // "a/b.log" gives "a/"; a path without a slash gives an empty string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The controller count of the library's current System; 0 without one.
uint32_t controllerCount(StorLib* lib)
{
    RefSystem system(lib->getSystem());
    if (!system)
        return 0;
    Ret ret;
    return system->getControllerCount(lib, ret);
}

BaseRaidMonitor* makeMonitor(long mask, StorLibPlugin* lib, const std::string& dir)
{
    if (monitorFactory)
        return monitorFactory->create(mask, lib, dir);
    // The casts rely on the mask and the library belonging together, which buildMonitor ensures by
    // pairing them. It also turns away unknown masks, so the default case means Pelm.
    switch (mask) {
    case Provider::QORL_MASK:
        return new QorlRaidMonitor(static_cast<VeskLib*>(lib), dir);
    case Provider::TARNELL_MASK:
        return new TarnellRaidMonitor(static_cast<TarnellLib*>(lib), dir);
    default:
        return new PelmRaidMonitor(static_cast<PelmLib*>(lib), dir);
    }
}

// Destroys a monitor through the class that made it.
void destroyMonitor(const Family& f, BaseRaidMonitor* monitor)
{
    // The factory noted at build time decides, not the current one, which may have been exchanged
    // since. Without a factory, the mask must be the one makeMonitor was given, as it selects the
    // class to delete.
    if (f.madeBy) {
        f.madeBy->destroy(f.mask, monitor);
        return;
    }
    switch (f.mask) {
    case Provider::QORL_MASK:
        delete static_cast<QorlRaidMonitor*>(monitor);
        break;
    case Provider::TARNELL_MASK:
        delete static_cast<TarnellRaidMonitor*>(monitor);
        break;
    default:
        delete static_cast<PelmRaidMonitor*>(monitor);
        break;
    }
}

// The log lines of one family's buildMonitor.
struct BuildTexts {
    const char* libraryFailed;
    const char* noControllers;
    const char* monitorFailed;
    const char* done;
};

// One family's library, refreshed (the Tarnell and Pelm libraries with a
// document that is released at once, through a 1-byte buffer made first),
// the family's found flag from its controller count, and its monitor. Null
// when the library, the buffer or the monitor cannot be made; the library
// is then deleted. A reading that fails for want of memory counts as found:
// it tells nothing of the controllers.
template <class Lib>
BaseRaidMonitor* buildFamily(long mask, bool withDocument, Lib*& libPtr, bool& found, const BuildTexts& texts,
                             const std::string& dir)
{
    // Holds the library until the monitor exists, so each early return deletes it and leaves
    // libPtr untouched.
    std::unique_ptr<Lib> lib;
    Ret read;
    try {
        // The stand-in libraries' own allocation answers null when it fails.
        lib.reset(new Lib);
        if (!lib) {
            logLine(texts.libraryFailed);
            return nullptr;
        }
        if (withDocument) {
            char* buffer = new char[1];
            // The call gets the address of the pointer and may put another buffer in its place, so
            // the delete[] below frees whatever the pointer holds afterwards.
            read = lib->getSystemConfig(&buffer);
            delete[] buffer;
        } else {
            read = lib->getSystemConfig();
        }
    } catch (const std::bad_alloc&) {
        logLine(texts.libraryFailed);
        return nullptr;
    }
    // The RESOURCE test comes first, so the controllers are not counted after a reading that ran
    // out of memory. No controllers is no reason to stop: the monitor is still made, and only the
    // flag differs.
    found = read.getReturn() == Ret::RESOURCE || controllerCount(lib.get()) != 0;
    if (!found)
        logLine(texts.noControllers);
    BaseRaidMonitor* monitor = nullptr;
    try {
        // An exception and a null result end the same way, through the null test below.
        monitor = makeMonitor(mask, lib.get(), dir);
    } catch (const std::bad_alloc&) {
    }
    if (!monitor) {
        logLine(texts.monitorFailed);
        return nullptr;
    }
    // Ownership passes to the provider's static pointer only now. The monitor was given this same
    // library, so the library must outlive it.
    libPtr = lib.release();
    logLine(texts.done);
    return monitor;
}

} // namespace

// Returns the previous factory so that the caller can put it back. It must not change while the
// builder runs, because the factory is read once to make a monitor and again to note who made it.
const Provider::MonitorFactory* Provider::setMonitorFactoryForTest(const MonitorFactory* factory)
{
    const MonitorFactory* before = monitorFactory;
    monitorFactory = factory;
    return before;
}

BaseRaidMonitor* Provider::buildMonitor(long familyMask)
{
    indicationLogger.debug("buildMonitor() Entering\n");
    const std::string dir = logDirectory();
    switch (familyMask) {
    case QORL_MASK:
        return buildFamily(familyMask, false, qorlLibPtr, IsQorlFound,
                           {"buildMonitor() Exiting - Memory Allocation failed for QorlLib\n",
                            "buildMonitor() No VESK controllers found\n",
                            "buildMonitor() Exiting - Memory Allocation failed for QorlRaidMonitor\n",
                            "buildMonitor() FENTA_LIBRARY Exiting\n"},
                           dir);
    case TARNELL_MASK:
        return buildFamily(familyMask, true, tarnellLibPtr, IsTarnellFound,
                           {"buildMonitor() Exiting - Memory Allocation failed for TarnellLib\n",
                            "buildMonitor() No TARNELL controllers found\n",
                            "buildMonitor() Exiting - Memory Allocation failed for TarnellMonitor\n",
                            "buildMonitor() TARNELL_LIBRARY Exiting\n"},
                           dir);
    case PELM_MASK:
        return buildFamily(familyMask, true, pelmLibPtr, IsPelmFound,
                           {"buildMonitor() Exiting - Memory Allocation failed for PelmLib\n",
                            "buildMonitor() No PELM controllers found\n",
                            "buildMonitor() Exiting - Memory Allocation failed for PelmRaidMonitor\n",
                            "buildMonitor()  PELM_LIBRARY Exiting\n"},
                           dir);
    default:
        indicationLogger.debug("buildMonitor() buildMonitor called for neither of Qorl,Tarnell,Pelm\n");
        indicationLogger.debug("buildMonitor() Exiting\n");
        return nullptr;
    }
}

int Provider::load()
{
    indicationLogger.debug("Entering - KRNA_RaidMonitorAlertIndication_Provider load()");
    {
        // The lock has a block of its own because buildMonitors takes the same non-recursive mutex
        // and may run on this very thread below.
        std::lock_guard<std::mutex> lock(stateLock);
        built = false;
    }
    // Cleared before the builder starts, since it fills the slots one by one while load() has
    // already returned.
    for (Family& f : families)
        f.slot.familyMonitor = nullptr;
    // Built here when no thread can be made for it.
    if (Thread::create_joinable(builderThread, buildMonitors, this) != 0)
        buildMonitors(this);
    indicationLogger.debug("Exiting KRNA_RaidMonitorAlertIndication_Provider load()");
    return 0;
}

namespace {

// Set while an enabling waits for the monitors to be built.
std::atomic<bool> enablingPending{false};

} // namespace

void* Provider::buildMonitors(void* arg)
{
    Provider* self = static_cast<Provider*>(arg);
    // The slow work runs without stateLock, so an enabling that arrives meanwhile can park its
    // handler and return.
    for (Family& f : families) {
        BaseRaidMonitor* monitor = buildMonitor(f.mask);
        f.madeBy = monitorFactory;
        if (!monitor)
            logLine(f.nullLine);
        // A null monitor is stored too: it marks the family as absent, and starting, delivery and
        // stopping all pass over it.
        f.slot.familyMonitor = monitor;
    }
    std::lock_guard<std::mutex> lock(self->stateLock);
    self->built = true;
    // Setting built and looking at pending happen under one lock. An enabling therefore either
    // parks its handler before this point and is started here, or sees built and starts the
    // threads itself.
    if (Handler* waiting = self->pending) {
        self->pending = nullptr;
        indicationLogger.debug("buildMonitors() The monitors are built: starting the enabled indications\n");
        self->startThreads(waiting);
        // Cleared after startThreads has raised its counters, because indicationsRunning() reads
        // without the lock and could otherwise see a moment with nothing running.
        enablingPending = false;
    }
    self->builtChanged.notify_all();
    return nullptr;
}

void Provider::awaitMonitors()
{
    std::unique_lock<std::mutex> lock(stateLock);
    // The condition is tested before waiting, so a call made after the build returns at once.
    builtChanged.wait(lock, [this] { return built; });
}

// Takes ownership of the handler on each path: it is deleted, parked or put to use. The answer is
// 0 in all cases, even when polling has yet to start.
int Provider::enable_indications(Handler* newHandler)
{
    indicationLogger.debug("enable_indications() Entering\n");
    std::lock_guard<std::mutex> lock(stateLock);
    if (threadsRunning() || pending) {
        // Already enabled: the running threads keep the handler they have.
        delete newHandler;
        indicationLogger.debug("enable_indications() Exiting\n");
        return 0;
    }
    if (!built) {
        pending = newHandler;
        enablingPending = true;
        indicationLogger.debug("enable_indications() The monitors are still being built: polling starts once they "
                               "are\n");
        indicationLogger.debug("enable_indications() Exiting\n");
        return 0;
    }
    startThreads(newHandler);
    indicationLogger.debug("enable_indications() Exiting\n");
    return 0;
}

// Called with stateLock held, by enable_indications or by the builder, and only once the monitors
// are built.
void Provider::startThreads(Handler* newHandler)
{
    // Set before any thread exists, because the delivery thread reads it once as it starts.
    handler = newHandler;
    indicationLogger.debug("enable_indications() Creating 3 threads for Event Polling\n");
    for (Family& f : families) {
        if (!f.slot.familyMonitor)
            continue;
        // Both marks are set before the thread is made, since the new thread clears polling itself
        // and might do so at once. A failed creation takes them back, leaving the family out of
        // the later count.
        f.slot.threadCount++;
        f.slot.polling = true;
        if (Thread::create_joinable(f.slot.thread, startMonitorThread, &f.slot) != 0) {
            f.slot.threadCount--;
            f.slot.polling = false;
        }
    }
    indicationLogger.debug(
        "enable_indications() All 3 polling threads are started, Now spawning the delivery thread\n");
    if (anyMonitor()) {
        // Raised before the thread is made; a thread that read 0 in its first round would end at
        // once.
        nrmEventCollecCounter++;
        // Marked before the thread exists: a handler it calls may disable at
        // once, on another thread, while this call has not yet returned.
        deliveryStarted = true;
        if (Thread::create_joinable(deliveryThread, deliverIndications, this) != 0) {
            deliveryStarted = false;
            nrmEventCollecCounter--;
        }
    }
    indicationLogger.debug("enable_indications() Delivery thread created\n");
    indicationLogger.debug("QORL controller  %d\n", IsQorlFound ? 1 : 0);
    indicationLogger.debug("Tarnell Controller   %d\n", IsTarnellFound ? 1 : 0);
    indicationLogger.debug("Pelm Controller  %d\n", IsPelmFound ? 1 : 0);
}

// start() keeps this thread until the monitor is stopped. No exception may leave the function, as
// that would end the process.
void* Provider::startMonitorThread(void* arg)
{
    indicationLogger.debug("startMonitorThread() Entering\n");
    MonitorSlot* slot = static_cast<MonitorSlot*>(arg);
    try {
        if (slot && slot->familyMonitor)
            slot->familyMonitor->start();
    } catch (...) {
        indicationLogger.debug("startMonitorThread() The monitor failed\n");
    }
    indicationLogger.debug("startMonitorThread() Exiting, Monitor has been stopped\n");
    // Tells the stopper that start() has returned, so isStopped() can now settle the matter. The
    // thread count is left for joinPollingThreads to lower.
    if (slot)
        slot->polling = false;
    return nullptr;
}

namespace {

// One delivery of the delivery thread; one that throws (runs out of memory,
// or a monitor or handler fails) ends there, what it took from a queue is
// lost, the failure is logged and the thread goes on.
template <class Delivery>
void deliverOrLog(Delivery delivery)
{
    try {
        delivery();
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler has to come first to be reached.
        indicationLogger.debug("deliverIndications() No memory: indications were lost\n");
    } catch (const std::exception& e) {
        indicationLogger.debug("deliverIndications() Delivery failed (%s): indications were lost\n", e.what());
    } catch (...) {
        indicationLogger.debug("deliverIndications() Delivery failed: indications were lost\n");
    }
}

} // namespace

void* Provider::deliverIndications(void* arg)
{
    Provider* self = static_cast<Provider*>(arg);
    // Set before this thread was made, and kept until it is joined.
    Handler* target = self->handler;
    indicationLogger.debug("deliverIndications() Entering\n");
    // The monitors are built: the builder has ended, or ends once it has let
    // go of the state it started this thread under. Joined here rather than
    // only at the unload, so that a server that exits without one leaves no
    // ended thread unjoined (unload's join then finds none).
    void* built = nullptr;
    Thread::join(self->builderThread, built);
    int cycles = 0;
    indicationLogger.debug("Polling\n");
    // One indication speaks for the whole system, sent once per enabling and only when all three
    // flags are false. The thread then goes on into its loop, for the monitors exist even without
    // controllers.
    if (!IsQorlFound && !IsTarnellFound && !IsPelmFound) {
        indicationLogger.debug("deliverIndications() - Delivering No Controller event\n");
        deliverOrLog([&] {
            NRMEvent event;
            event.eventId = NO_CONTROLLERS_ID;
            event.severity = 3;
            event.text = "No controllers were found in this system.";
            KRNA_RaidMonitorAlertIndication* indication = constructIndication(event);
            if (target)
                target->handle(indication);
            else if (indication)
                destroy(indication);
        });
        indicationLogger.debug("deliverIndications() Exiting, No controller Indication deliverd\n");
    }
    for (;;) {
        // With one second of sleep a round, this line appears about every 61 seconds as a sign of
        // life.
        if (cycles > 60) {
            indicationLogger.debug("Polling\n");
            cycles = 0;
        }
        // The usual way out. stopDelivery lowers the counter and then waits here for up to a
        // round: one sleep and any delivery under way.
        if (nrmEventCollecCounter.load() == 0) {
            indicationLogger.debug("deliverIndications()  Breaking out of while loop\n");
            return nullptr;
        }
        if (target) {
            for (const Family& f : families) {
                if (BaseRaidMonitor* monitor = f.slot.familyMonitor) {
                    const int n = monitor->getNumberOfEvents();
                    if (n > 0) {
                        indicationLogger.debug(f.countLine, n);
                        deliverOrLog([&] {
                            // Sized by the count just read, but only the m entries that getEvents
                            // reports are used. The array is freed even when the handler throws.
                            std::unique_ptr<NRMEvent[]> events(new NRMEvent[n]);
                            const int m = monitor->getEvents(events.get(), n);
                            for (int i = 0; i < m; ++i) {
                                if (events[i].eventId == NO_CONTROLLERS_ID) {
                                    logLine(f.skipLine);
                                    continue;
                                }
                                KRNA_RaidMonitorAlertIndication* indication = constructIndication(events[i]);
                                logLine(f.deliverLine);
                                target->handle(indication);
                            }
                        });
                    }
                }
                // The counts are lowered for a stop only after this thread has been joined, so
                // this exit is taken when no polling thread could be made: the thread then ends
                // after its first family.
                if (allFamiliesDone()) {
                    logLine(f.exitLine);
                    return nullptr;
                }
            }
        }
        Time::sleep(Time::SEC);
        ++cycles;
    }
}

void* Provider::stopMonitorThread(void*)
{
    indicationLogger.debug("stopMonitorThread() Entering\n");
    // One bit for each family: 1 + 2 + 4 = 7. If only the second has no monitor, stopped begins at
    // 2 and the other two add 1 and 4.
    const int all = 7;
    int stopped = 0;
    for (int i = 0; i < 3; ++i) {
        if (!families[i].slot.familyMonitor)
            stopped |= 1 << i;
    }
    // All monitors are told to stop before any is waited for, so they wind down side by side.
    for (const Family& f : families) {
        if (f.slot.familyMonitor) {
            f.slot.familyMonitor->stop();
            logLine(f.stopLine);
        }
    }
    for (;;) {
        indicationLogger.debug("stopMonitorThread() Waiting for the monitors to stop\n");
        for (int i = 0; i < 3; ++i) {
            MonitorSlot& slot = families[i].slot;
            if (!slot.familyMonitor || (stopped & (1 << i)))
                continue;
            // A polling thread that entered start() after the first stop()
            // runs until it is told again.
            if (slot.polling.load())
                slot.familyMonitor->stop();
            else if (slot.familyMonitor->isStopped())
                stopped |= 1 << i;
        }
        if (stopped == all)
            break;
        Time::sleep(Time::SEC);
    }
    indicationLogger.debug("stopMonitorThread() All NRM monitors stopped\n");
    indicationLogger.debug("stopMonitorThread() Exiting\n");
    return nullptr;
}

void Provider::stopDelivery()
{
    // Guards the counter and the join: a second call would take the counter below 0 and join a
    // thread that is gone.
    if (!deliveryStarted)
        return;
    // Must come before the join, which would otherwise wait for a loop that has no reason to end.
    nrmEventCollecCounter--;
    void* value = nullptr;
    Thread::join(deliveryThread, value);
    deliveryStarted = false;
}

bool Provider::threadsRunning() const { return deliveryStarted || !allFamiliesDone(); }

// Reads only atomics, so it can answer without stateLock while a disabling holds it. The three
// terms cover an enabling that waits, the delivery thread and the polling threads.
bool Provider::indicationsRunning()
{
    return enablingPending.load() || nrmEventCollecCounter.load() != 0 || !allFamiliesDone();
}

bool Provider::startStopper()
{
    return anyMonitor() && Thread::create_joinable(stopperThread, stopMonitorThread, nullptr) == 0;
}

void Provider::joinPollingThreads()
{
    // Only a count above 0 is lowered, as a family whose thread could not be made is already at 0.
    for (Family& f : families) {
        if (f.slot.familyMonitor && f.slot.threadCount.load() > 0)
            f.slot.threadCount--;
    }
    // Each join lasts until that monitor's start() returns, so the stopper has to be started
    // first.
    for (Family& f : families) {
        void* value = nullptr;
        if (f.slot.familyMonitor)
            Thread::join(f.slot.thread, value);
    }
}

void Provider::joinStopper()
{
    void* value = nullptr;
    Thread::join(stopperThread, value);
}

// Only for use once the delivery thread is joined, since that thread keeps its own copy of the
// pointer. The null indication is the last call the handler gets before it is deleted.
void Provider::releaseHandler()
{
    if (!handler)
        return;
    handler->handle(nullptr);
    delete handler;
    handler = nullptr;
}

void Provider::releasePending()
{
    if (!pending)
        return;
    // Moved into handler so that a handler that never ran gets the same ending as one that did. A
    // parked handler exists only before the threads start, so the two do not compete.
    handler = pending;
    pending = nullptr;
    enablingPending = false;
    releaseHandler();
}

int Provider::disable_indications()
{
    indicationLogger.debug("disable_indications() Entering\n");
    // Held for the whole stop, so a new enabling waits until the old threads are gone. The
    // delivery thread itself must not call this, because it is joined below.
    std::lock_guard<std::mutex> lock(stateLock);
    releasePending();
    if (!threadsRunning()) {
        // Disabled before (a server may disable twice): the threads stopped once.
        releaseHandler();
        indicationLogger.debug("disable_indications() Exiting\n");
        return 0;
    }
    indicationLogger.debug("disable_indications() Stopping the delivery Thread, Counter = %d\n",
                           static_cast<int>(nrmEventCollecCounter.load()));
    // Delivery goes first, so nothing uses the handler or reads the queues while the monitors
    // stop. The monitors remain, which lets a later enabling start without another build.
    stopDelivery();
    indicationLogger.debug(
        "disable_indications() delivery thread stopped, Spawning a thread to stop the 3 polling threads\n");
    startStopper();
    indicationLogger.debug("disable_indications() Waiting for the polling threads to stop (the monitors and "
                           "libraries stay until unload)\n");
    joinPollingThreads();
    indicationLogger.debug("disable_indications() Stopping the stop thread\n");
    joinStopper();
    releaseHandler();
    indicationLogger.debug("disable_indications() Exiting\n");
    return 0;
}

int Provider::unload()
{
    indicationLogger.debug("Entering - KRNA_RaidMonitorAlertIndication unload()\n");
    {
        // An enabling that waits for the monitors starts nothing now.
        std::lock_guard<std::mutex> lock(stateLock);
        releasePending();
    }
    void* value = nullptr;
    // Joined after the lock is released: the builder needs stateLock for its last step, and
    // waiting for it with the lock held would never end.
    Thread::join(builderThread, value);
    if (threadsRunning()) {
        stopDelivery();
        indicationLogger.debug("unload() Deliver Thread Stopped\n");
        indicationLogger.debug("unload() Creating Thread to Stop The monitors\n");
        startStopper();
        joinPollingThreads();
        indicationLogger.debug("unload() All The monitors Stopped\n");
        joinStopper();
    }
    releaseHandler();
    // Monitors go before the libraries they were built with. Clearing the slots and pointers
    // leaves a later load() a fresh start.
    for (Family& f : families) {
        if (f.slot.familyMonitor)
            destroyMonitor(f, f.slot.familyMonitor);
        f.slot.familyMonitor = nullptr;
        f.madeBy = nullptr;
    }
    delete qorlLibPtr;
    delete tarnellLibPtr;
    delete pelmLibPtr;
    qorlLibPtr = nullptr;
    tarnellLibPtr = nullptr;
    pelmLibPtr = nullptr;
    indicationLogger.debug("Exiting - KRNA_RaidMonitorAlertIndication unload()\n");
    return 0;
}

CIMPLE_INDICATION_PROVIDER(KRNA_RaidMonitorAlertIndication_Provider);

} // namespace corvanecimple
