// The module unloaded and loaded again in one process, as a server does with
// an idle module (OpenPegasus closes its library and opens it again when a
// request comes): served, with indications enabled and a diagnostic run,
// cleaned up as sfcb's idle pass does once the indications are disabled and
// the job has expired, closed with dlclose and opened again. The second load
// answers as the first did, delivers and runs diagnostics, and no thread of
// the first load is left. The module stays mapped (it is linked never to be
// unloaded): its statics, never destroyed, stay reachable rather than lost
// on the heap at every unload, which the sanitizers at the end of this
// process would report (a module unmapped at the dlclose answers the same,
// but loses them).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cimple/Provider.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "IndicationSeams.h"
#include "ModuleTestSupport.h"
#include "storagedll/raidrec.h"
#include "support/TestUtil.h"

using namespace cimbroker;
using moduletest::diagService;
using moduletest::text;
using testsupport::runningThreads;
using testsupport::threadsSettlingTo;

namespace {

const char* const ALERT = "KRNA_RaidMonitorAlertIndication";

class ReloadModule : public providertest::WithIndicationSeams<moduletest::ModuleTest> {
protected:
    void SetUp() override
    {
        providertest::WithIndicationSeams<moduletest::ModuleTest>::SetUp();
        broker->answerHostUpcalls();
        // As sfcb loads a provider: every kind of MI its class has.
        broker->loadEveryKind(true);
    }

    // Every instance of every class the module serves (its indications
    // aside), as text, by class.
    std::map<std::string, std::vector<std::string>> answers()
    {
        std::map<std::string, std::vector<std::string>> out;
        void* handle = dlopen(KRNACIM_MODULE, RTLD_NOW | RTLD_NOLOAD);
        auto entry = handle ? reinterpret_cast<cimple::Module* (*)()>(dlsym(handle, "cimple_module")) : nullptr;
        EXPECT_NE(entry, nullptr);
        for (cimple::Registration* r = entry ? entry()->registrations : nullptr; r; r = r->next) {
            if (r->kind == cimple::Registration::INDICATION)
                continue;
            const std::string cls = moduletest::servedClass(*r);
            std::vector<std::string>& texts = out[cls];
            for (const Inst& i : enumerate(cls))
                texts.push_back(mofText(i));
        }
        if (handle)
            dlclose(handle);
        return out;
    }

    // Indications enabled until one arrives after `change`, and a
    // diagnostic run whose job is listed.
    void serveIndicationsAndADiagnostic(const std::function<void()>& change)
    {
        const size_t delivered = broker->deliveries().size();
        ASSERT_TRUE(broker->activateFilter(moduletest::NS, ALERT).ok());
        ASSERT_TRUE(broker->enableIndications(ALERT).ok());
        change();
        EXPECT_TRUE(broker->waitForDeliveries(delivered + 1, testsupport::hangLimit(std::chrono::seconds(20))));
        Value ret;
        ASSERT_TRUE(runDiagnostic("RunKRNADiagnostic", diagService("TestAdapterInfo"), "VSK0042", ret).ok());
        EXPECT_EQ("0", valueText(ret));
        EXPECT_EQ(1u, enumerate("KRNA_DiagConcreteJob").size());
        ASSERT_TRUE(broker->disableIndications(ALERT).ok());
        ASSERT_TRUE(broker->deactivateFilter(moduletest::NS, ALERT).ok());
    }
};

TEST_F(ReloadModule, AnswersAgainAfterAnIdleUnloadAndAReloadInTheSameProcess)
{
    // A first thread makes a sanitizer start its own helper thread, if any.
    std::thread([] {}).join();
    const int threads = runningThreads();
    const unsigned long unjoined = moduletest::unjoinedThreads();
    const cimple::uint64 start = moduletest::now();
    const auto first = answers();
    // The start-up checks report the default scenarios' critical Vesk drive.
    serveIndicationsAndADiagnostic([] {});

    // Idle, once the job has expired: every MI asked agrees, and the server
    // closes the module's library.
    moduletest::now() += 301ull * 1000000ull;
    const Broker::Pass pass = broker->idlePass();
    EXPECT_FALSE(pass.kept);
    EXPECT_FALSE(pass.steps.empty());
    EXPECT_EQ(unjoined, moduletest::unjoinedThreads());
    EXPECT_EQ(threads, threadsSettlingTo(threads));
    restoreLogs();
    restoreLogs = nullptr;
    std::string error;
    ASSERT_TRUE(broker->unloadModule(KRNACIM_MODULE, &error)) << error;
    EXPECT_EQ(unjoined, moduletest::unjoinedThreads());
    EXPECT_EQ(threads, threadsSettlingTo(threads));

    ASSERT_TRUE(broker->loadModule(KRNACIM_MODULE, &error)) << error;
    logHere();
    moduletest::now() = start;
    EXPECT_EQ(first, answers());
    serveIndicationsAndADiagnostic([] {
        vesksim::Scenario vesk = vesksim::current();
        vesk.controllers[0].arrays[0].logicalDrives[0].state = CRITICAL;
        vesksim::reset(vesk);
    });
    moduletest::now() += 301ull * 1000000ull;
    EXPECT_TRUE(enumerate("KRNA_DiagConcreteJob").empty());
}

} // namespace
