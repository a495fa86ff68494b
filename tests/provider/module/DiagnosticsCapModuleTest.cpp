// What a CIM client's diagnostic runs can make the module keep, through the
// module as the server loads it: at most the cap's jobs (a test seam sets a
// small one), a run beyond it refused with a CIM error that says why and said
// in the module's log; and the sweep of the cap's worth of expired jobs,
// which an idle unload waits for, one pass over the maps.
#include <chrono>
#include <string>

#include <cimple/Instance_Map.h>

#include "ModuleTestSupport.h"
#include "support/HangLimit.h"
#include "support/Sanitizers.h"

using namespace cimbroker;
using moduletest::diagService;

namespace {

const unsigned long long SECOND = 1000000ull;

// How often the module's log says the text.
size_t inModuleLog(const std::string& text)
{
    return moduletest::occurrences(testsupport::readFile("krnaprov.log"), text);
}

class DiagnosticsCapModule : public moduletest::ModuleTest {
protected:
    void TearDown() override
    {
        // The jobs belong to the module, which outlives the test: expired
        // and swept, with the cap back at its default.
        moduletest::now() += 400 * SECOND;
        enumerate("KRNA_DiagConcreteJob");
        setCap(0);
        ModuleTest::TearDown();
    }

    // The most jobs the module keeps (krnaSetDiagnosticJobCap; 0: the default).
    static void setCap(unsigned cap)
    {
        void* module = dlopen(KRNACIM_MODULE, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(nullptr, module);
        auto seam = reinterpret_cast<void (*)(unsigned)>(dlsym(module, "krnaSetDiagnosticJobCap"));
        dlclose(module);
        ASSERT_NE(nullptr, seam);
        seam(cap);
    }

    // One run of the adapter test on the Vesk controller.
    Status run()
    {
        Value ret;
        const Status st = runDiagnostic("RunKRNADiagnostic", diagService("TestAdapterInfo"), "VSK0042", ret);
        if (st.ok()) {
            EXPECT_EQ(valueText(ret), "0");
        }
        return st;
    }
};

// The bytes one job keeps, with its records and associations, at most
// (docs/logs-and-memory.md): the adapter test's report of the default Vesk
// controller is short, so most of it is the instances themselves.
const size_t JOB_BYTES = 16 * 1024;

} // namespace

// With a cap of 20, 20 runs are kept and the 200 after them are refused
// with a CIM error that says why and when room comes; the heap grows by no
// more than the 20 jobs' bound, and the log says the refusals once. Once the
// jobs have expired, runs are kept again, and the next refusal is said again.
TEST_F(DiagnosticsCapModule, RunsBeyondTheCapAreRefusedAndKeepNothing)
{
    const unsigned cap = 20;
    setCap(cap);
    // What the first run makes for good (the test engine, the logs' buffers)
    // is made before the heap is measured.
    ASSERT_TRUE(run().ok());
    moduletest::now() += 301 * SECOND;
    EXPECT_TRUE(enumerate("KRNA_DiagConcreteJob").empty());
    const size_t before = heapBytesInUse();

    for (unsigned i = 0; i < cap; i++)
        ASSERT_TRUE(run().ok()) << i;
    const std::string why = "RunKRNADiagnostic refused: 20 diagnostic jobs are kept, the most the module keeps "
                            "(each five minutes after its run); the oldest goes in ";
    unsigned refused = 0;
    for (unsigned i = 0; i < 200; i++) {
        moduletest::now() += (i == 100 ? 100 : 0) * SECOND;
        const Status st = run();
        refused += st.rc == CMPI_RC_ERR_FAILED && st.msg == why + (i < 100 ? "301 s" : "201 s");
    }
    EXPECT_EQ(refused, 200u);
    const size_t after = heapBytesInUse();
    EXPECT_LE(after, before + cap * JOB_BYTES) << "kept: " << after - before << " bytes";
    EXPECT_EQ(enumerate("KRNA_DiagConcreteJob").size(), cap);
    EXPECT_EQ(enumerate("KRNA_LogManagesRecord").size(), cap);
    EXPECT_EQ(inModuleLog("[warn]  " + why), 1u);

    moduletest::now() += 201 * SECOND;
    for (unsigned i = 0; i < cap; i++)
        ASSERT_TRUE(run().ok()) << i;
    EXPECT_EQ(run().rc, CMPI_RC_ERR_FAILED);
    EXPECT_EQ(inModuleLog("[warn]  " + why), 2u);
}

// An idle cleanup that finds the cap's worth of expired jobs (1,000 of the
// default cap) unloads at once: its sweep goes over each map's entries and
// index once (a few steps per entry), not over the whole index for each
// job. The time is a guard against a hang, not the measure (the benchmark
// BM_DiagnosticJobs/sweep times it).
TEST_F(DiagnosticsCapModule, AnIdleUnloadSweepsTheCapsWorthInOnePass)
{
    const unsigned cap = 1000;
    for (unsigned i = 0; i < cap; i++)
        ASSERT_TRUE(run().ok()) << i;
    EXPECT_EQ(run().rc, CMPI_RC_ERR_FAILED);
    moduletest::now() += 301 * SECOND;

    const unsigned long long before = cimple::Instance_Map_Base::removal_steps_for_test();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(broker->cleanupMI("KRNA_DiagService", MIKind::Method).ok());
    EXPECT_LT(std::chrono::steady_clock::now() - start, testsupport::hangLimit(std::chrono::seconds(30)));
    // Six maps of 1,000 entries, each gone over once with its index: 12,000
    // steps (one at a time, about 6,000,000).
    EXPECT_LE(cimple::Instance_Map_Base::removal_steps_for_test() - before, 6ull * 3 * cap);
    EXPECT_TRUE(enumerate("KRNA_DiagConcreteJob").empty());
}
