// The provider module's mutexes in a forked child: each one that another
// thread held at the fork is the child's to take (StorForkSafe.h).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "KRNAConfigBuilder.h"
#include "KRNADiagUtils.h"
#include "KRNALogger.h"
#include "KRNAProfileProviders.h"
#include "KRNATests.h"
#include "KRNA_RaidMonitorAlertIndication_Provider.h"
#include "ProviderTestSupport.h"
#include "RaidLib/StorLib.h"
#include "support/ForkWhileHeld.h"
#include "support/Sanitizers.h"
#include "support/TestUtil.h"

namespace {

class ModuleForkSafe : public providertest::ProviderTest {};

using corvanecimple::KRNAConfigBuilder;
using Hold = std::function<void(const std::function<void()>&)>;

// A family's library whose configuration read does what the test gives
// it, on the thread it names, and finds no system.
std::atomic<pid_t> readingThread{0};
const std::function<void()>* whileReading = nullptr;
struct PausingLib : StorLib {
    PausingLib() : StorLib(STORLIB_TARNELL) {}
    System* newSystem() override
    {
        if (readingThread.load() == gettid()) {
            readingThread = 0;
            (*whileReading)();
        }
        return nullptr;
    }
};

// A builder of that library.
struct PausingBuilder : KRNAConfigBuilder {
    static const Family family;
    PausingBuilder() : KRNAConfigBuilder(family) {}
};
const KRNAConfigBuilder::Family PausingBuilder::family = {
    "PausingBuilder", "PausingLib", "pausingLib", "PausingBuilder()", "PausingBuilder::getConfig",
    "~PausingBuilder()", "(%s) Cache is Fresh\n", "(%s) Deleting %s\n", "pausingLib",
    []() -> StorLib* { return new PausingLib; }, false};

// An indication handler whose release, when the provider lets it go, does
// what the test gives it.
cimple::Indication_Handler<cimple::KRNA_RaidMonitorAlertIndication>* releasing(const std::function<void()>& atRelease)
{
    return new cimple::Indication_Handler<cimple::KRNA_RaidMonitorAlertIndication>(cimple::Handler_Init{
        nullptr, const_cast<std::function<void()>*>(&atRelease),
        [](void* data) { (*static_cast<const std::function<void()>*>(data))(); }});
}

} // namespace

// A thread of the process holds a mutex of the module while another forks:
// by itself, or inside a call that holds it: a line of the module's log or
// of the diagnostics' file, holding the mutexes of that line while its
// writer opens the file; a builder's read of its family; the end of an
// indication handler, which disabling lets go. The child's own call that
// takes the mutex returns. The loggers' registry is held by a thread that
// re-points every logger (setLogDirectory) and waits, under it, for the
// logger whose line is being written.
TEST_F(ModuleForkSafe, WhatAnotherThreadHeldAtTheForkIsTheChildsToTake)
{
    const std::string here = providertest::currentDirectory(), moved = here + "/moved";
    ASSERT_EQ(0, mkdir(moved.c_str(), 0755));
    KRNALogger first("first.log", KRNALogger::DEBUG_FLAG);
    KRNALogger logger("forked.log", KRNALogger::DEBUG_FLAG);
    KRNALogger sameFile("forked.log", KRNALogger::DEBUG_FLAG);
    const auto writeLine = [&] { logger.info("the parent's"); };
    // Holds the registry while the line is held: once the logger before the
    // one writing has been re-pointed.
    const auto repointWhileWriting = [&](const std::function<void()>& whileHeld) {
        std::thread repointing;
        testsupport::pauseAtOpening(writeLine, [&] {
            repointing = std::thread([&] { KRNALogger::setLogDirectory(moved.c_str()); });
            const auto end = std::chrono::steady_clock::now() + testsupport::hangLimit(std::chrono::minutes(1));
            while (first.getPath() != moved + "/first.log" && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (first.getPath() == moved + "/first.log")
                whileHeld();
        });
        repointing.join();
        KRNALogger::setLogDirectory(here.c_str());
    };
    const auto whileWriting = [&](const std::function<void()>& whileHeld) {
        testsupport::pauseAtOpening(writeLine, whileHeld);
    };
    // The hold of a line whose file is removed first, so that the line
    // opens it anew.
    const auto anew = [](std::string path, Hold hold) -> Hold {
        return [path, hold](const std::function<void()>& whileHeld) {
            unlink(path.c_str());
            hold(whileHeld);
        };
    };
    PausingBuilder builder;
    corvanecimple::KRNA_RaidMonitorAlertIndication_Provider alerts;
    using corvanecimple::KRNA_DiagUtils;
    using corvanecimple::KRNAProvider;
    using testsupport::holding;
    struct Row {
        const char* name;
        Hold hold;
        std::function<void()> call;
        // The call opens a trace scope, whose lines start a writer of held
        // lines in the child: ThreadSanitizer ends a process forked from
        // one with threads when it starts a thread.
        bool traced = false;
    };
    const Row rows[] = {
        {"the loggers' registry", anew(here + "/forked.log", repointWhileWriting),
         [] { KRNALogger::redirectedDirectory(); }},
        {"a logger", anew(here + "/forked.log", whileWriting), [&] { logger.getPath(); }},
        {"the writer of a file", anew(here + "/forked.log", whileWriting), [&] { sameFile.error("the child's own"); }},
        {"the diagnostics' debug file",
         anew(here + "/KRNA_Debug.log",
              [](const std::function<void()>& whileHeld) {
                  testsupport::pauseAtOpening([] { corvanecimple::krnaDiagLog("the parent's\n"); }, whileHeld);
              }),
         [] { corvanecimple::krnaDiagLog("the child's own\n"); }},
        {"the providers' walks", holding(KRNAProvider::globalLock), [&] { base.unload(); }, true},
        {"the builders", holding(KRNAProvider::configLock), [] { KRNAProvider::getLib(nullptr); }},
        {"a builder",
         [&](const std::function<void()>& whileHeld) {
             whileReading = &whileHeld;
             readingThread = gettid();
             RefSystem ref;
             builder.getConfig(ref, true);
         },
         [&] {
             RefSystem ref;
             builder.getConfig(ref, false);
         },
         true},
        {"the diagnostics' library", holding(corvanecimple::KRNATests::creationLockForTest()),
         [] { corvanecimple::KRNATests tests; }},
        {"the diagnostics' utilities", holding(KRNA_DiagUtils::creationLockForTest()),
         [] { KRNA_DiagUtils::getInstance(); }},
        {"the diagnostics' runs", holding(KRNA_DiagUtils::mapLock()), [] { KRNA_DiagUtils::moduleCanUnload(); }},
        {"the interop namespace", holding(corvanecimple::krnaInteropLockForTest()),
         [] {
             corvanecimple::krnaInteropUserLoaded();
             corvanecimple::krnaInteropUserUnloaded();
         }},
        {"the alert provider's state",
         [&](const std::function<void()>& whileHeld) {
             alerts.enable_indications(releasing(whileHeld));
             alerts.disable_indications();
         },
         [&] { alerts.awaitMonitors(); }},
    };
    for (const Row& row : rows) {
#if defined(TARNELL_UNDER_TSAN)
        if (row.traced)
            continue;
#endif
        EXPECT_EQ(0, testsupport::forkWhileHeld(row.hold, row.call)) << row.name;
    }
}
