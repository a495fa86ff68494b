#ifndef KRNA_RAIDMONITORALERTINDICATION_PROVIDER_H
#define KRNA_RAIDMONITORALERTINDICATION_PROVIDER_H

// The alert-indication provider. Its load starts a builder thread that
// makes, for the Qorl, Tarnell and Pelm families in that order, the family's
// storage library and its monitor (which take seconds: load returns at once,
// so that nothing of a CIM server's start waits for them). Enabling
// indications starts one polling thread per monitor (the monitor's poll
// loop) and a delivery thread, at once or, while the monitors are still being
// built, once they are; the delivery thread once a second takes the
// queued events of the three monitors, turns each into an instance of one
// of the 112 KRNA_RaidMonitorAlertIndication subclasses (constructIndication)
// and hands it to the CIM server. Disabling, or unloading while enabled,
// stops the delivery thread, has a stopper thread stop the monitors and
// joins every thread; once stopped, a further disabling (a server may
// disable twice) stops nothing. Unloading deletes the monitors and
// libraries.
//
// Every line goes to "KRNAIndication.log". The state the threads share is
// one process-wide set (the statics below), not part of the provider object.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include <cimple/Thread.h>

#include "KRNA_Classes.h"
#include "RaidLib/Util/StorForkSafe.h"
#include "monitor/BaseRaidMonitor.h"

class StorLibPlugin;
class VeskLib;
class TarnellLib;
class PelmLib;

namespace corvanecimple {

using cimple::KRNA_RaidMonitorAlertIndication;

// One family's monitor and its polling thread.
struct MonitorSlot {
    BaseRaidMonitor* familyMonitor = nullptr;
    cimple::Thread thread;
    // 1 while the polling thread is meant to run.
    std::atomic<int32_t> threadCount{0};
    // True from the polling thread's creation until it leaves the monitor's
    // start(); the stopper waits for it as well as for isStopped().
    std::atomic<bool> polling{false};
};

class KRNA_RaidMonitorAlertIndication_Provider {
public:
    typedef KRNA_RaidMonitorAlertIndication Class;

    // The family masks of buildMonitor (those of KRNAProvider::getConfig).
    static const long QORL_MASK = 0x1000;
    static const long TARNELL_MASK = 0x1;
    static const long PELM_MASK = 0x100;

    KRNA_RaidMonitorAlertIndication_Provider() = default;
    ~KRNA_RaidMonitorAlertIndication_Provider() = default;
    KRNA_RaidMonitorAlertIndication_Provider(const KRNA_RaidMonitorAlertIndication_Provider&) = delete;
    KRNA_RaidMonitorAlertIndication_Provider& operator=(const KRNA_RaidMonitorAlertIndication_Provider&) = delete;

    // All four answer 0.
    int load();
    int unload();
    // Takes the handler over.
    int enable_indications(cimple::Indication_Handler<KRNA_RaidMonitorAlertIndication>* handler);
    int disable_indications();

    // Whether indications are enabled: the delivery thread or a polling
    // thread runs, or they start once the monitors are built.
    static bool indicationsRunning();

    // Waits until the monitors of the last load are built (at once when
    // they are).
    void awaitMonitors();

    // One family's library and monitor (the library kept in the family's
    // library pointer); null, with a log line, when either cannot be made
    // or the mask names no family. A family whose library finds no
    // controller still gets both; its found flag is cleared.
    static BaseRaidMonitor* buildMonitor(long familyMask);

    // The event as a new indication of the class its id selects (the caller
    // owns it), or null for an id without a class.
    static KRNA_RaidMonitorAlertIndication* constructIndication(NRMEvent& event);

    // Thread routines: the builder (arg: the provider), a family's poll
    // loop (arg: its MonitorSlot), the stopper (arg unused) and the delivery
    // loop (arg: the provider, whose handler it delivers to).
    static void* buildMonitors(void* provider);
    static void* startMonitorThread(void* slot);
    static void* stopMonitorThread(void* unused);
    static void* deliverIndications(void* provider);

    // Test seam: makes and destroys the monitors in place of the families'
    // own classes (the libraries are still the real ones). create answers
    // null for a monitor that cannot be made. setMonitorFactoryForTest(null)
    // restores the families' classes; it answers the factory before.
    struct MonitorFactory {
        BaseRaidMonitor* (*create)(long familyMask, StorLibPlugin* lib, const std::string& logDir);
        void (*destroy)(long familyMask, BaseRaidMonitor* monitor);
    };
    static const MonitorFactory* setMonitorFactoryForTest(const MonitorFactory* factory);

    // The shared state, one set per process.
    static MonitorSlot nrmQorlSet;
    static MonitorSlot nrmTarnellSet;
    static MonitorSlot nrmPelmSet;
    static bool IsQorlFound;
    static bool IsTarnellFound;
    static bool IsPelmFound;
    static VeskLib* qorlLibPtr;
    static TarnellLib* tarnellLibPtr;
    static PelmLib* pelmLibPtr;
    // The delivery thread's run counter.
    static std::atomic<int32_t> nrmEventCollecCounter;
    // The sequence number of the next indication.
    static int eventID;

private:
    // Whether the delivery thread or a polling thread runs (enabled and not
    // stopped since).
    bool threadsRunning() const;
    // Starts the polling and delivery threads with the handler.
    void startThreads(cimple::Indication_Handler<KRNA_RaidMonitorAlertIndication>* handler);
    // Releases a handler kept for when the monitors are built.
    void releasePending();
    // The stop sequence's steps: the delivery thread, the stopper thread,
    // the polling threads, the stopper joined.
    void stopDelivery();
    bool startStopper();
    void joinPollingThreads();
    void joinStopper();
    // Calls the handler once without an indication and deletes it.
    void releaseHandler();

    cimple::Indication_Handler<KRNA_RaidMonitorAlertIndication>* handler = nullptr;
    cimple::Thread deliveryThread;
    cimple::Thread stopperThread;
    // Whether the delivery thread runs and is not yet joined.
    bool deliveryStarted = false;

    // The builder thread, and what enabling and disabling share with it:
    // whether the monitors are built, and the handler of an enabling that
    // came before (its threads start once they are).
    cimple::Thread builderThread;
    std::mutex stateLock;
    std::condition_variable builtChanged;
    // Both made anew in a forked child: another thread may hold the lock at
    // the fork (an enabling or disabling, which starts and joins threads),
    // or wait for the monitors, a waiter that the child does not have.
    StorForkSafeMember stateLockRenewed{stateLock};
    StorForkSafeMember builtChangedRenewed{builtChanged};
    bool built = true;
    cimple::Indication_Handler<KRNA_RaidMonitorAlertIndication>* pending = nullptr;
};

} // namespace corvanecimple

#endif
