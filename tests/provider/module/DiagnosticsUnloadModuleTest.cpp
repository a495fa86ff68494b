// The diagnostics' jobs and records across a CIM server's idle unload,
// through the module as the server loads it: a server that finds a provider
// idle cleans each of its MIs up without terminating, and unloads the module
// when they agree.
#include "ModuleTestSupport.h"

using namespace cimbroker;
using moduletest::diagDevice;
using moduletest::diagService;

namespace {

class DiagnosticsUnloadModule : public moduletest::ModuleTest {};

} // namespace

// While a run's job has not expired, every diagnostics MI answers an idle
// cleanup with CMPI_RC_DO_NOT_UNLOAD, as often as it is asked, and the job
// with its records and associations stays; a provider that keeps nothing is
// unloaded as before. Once the job has expired (five minutes), the same
// cleanups unload, and a later read finds nothing left.
TEST_F(DiagnosticsUnloadModule, IdleCleanupKeepsTheJobsOfARun)
{
    Named out;
    Value ret;
    ASSERT_TRUE(broker
                    ->invokeMethod(diagService("TestAdapterInfo"), "RunKRNADiagnostic",
                                   {{"ManagedElement", Value::reference(diagDevice("VSK0042"))}}, out, ret)
                    .ok());
    ASSERT_EQ(valueText(ret), "0");
    const struct {
        const char* cls;
        MIKind kind;
    } diagnostics[] = {
        {"KRNA_DiagService", MIKind::Method},       {"KRNA_DiagService", MIKind::Instance},
        {"KRNA_Device", MIKind::Instance},          {"KRNA_DiagConcreteJob", MIKind::Instance},
        {"KRNA_DiagServiceRecord", MIKind::Instance}, {"KRNA_OwningJobElement", MIKind::Association},
        {"KRNA_LogManagesRecord", MIKind::Instance},
    };
    for (const auto& mi : diagnostics)
        ASSERT_TRUE(broker->loadMI(mi.cls, mi.kind).ok()) << mi.cls;
    ASSERT_TRUE(broker->loadMI("KRNA_StorageVolume", MIKind::Instance).ok());
    EXPECT_TRUE(broker->cleanupMI("KRNA_StorageVolume", MIKind::Instance).ok());

    // Idle twice, the second time four minutes after the run.
    for (int minutes : {0, 4}) {
        moduletest::now() += minutes * 60ull * 1000000ull;
        for (const auto& mi : diagnostics)
            EXPECT_EQ(broker->cleanupMI(mi.cls, mi.kind).rc, CMPI_RC_DO_NOT_UNLOAD) << mi.cls << " " << minutes;
        EXPECT_EQ(enumerate("KRNA_DiagConcreteJob").size(), 1u) << minutes;
        EXPECT_EQ(enumerate("KRNA_DiagServiceRecord").size(), 1u) << minutes;
        EXPECT_EQ(enumerate("KRNA_LogManagesRecord").size(), 1u) << minutes;
        std::vector<Inst> jobs;
        EXPECT_TRUE(broker->associators("KRNA_OwningJobElement", diagService("TestAdapterInfo"), nullptr, nullptr,
                                        nullptr, nullptr, jobs)
                        .ok());
        EXPECT_EQ(jobs.size(), 1u) << minutes;
    }

    moduletest::now() += 61ull * 1000000ull;
    for (const auto& mi : diagnostics)
        EXPECT_TRUE(broker->cleanupMI(mi.cls, mi.kind).ok()) << mi.cls;
    EXPECT_TRUE(enumerate("KRNA_DiagConcreteJob").empty());
    EXPECT_TRUE(enumerate("KRNA_LogManagesRecord").empty());
}
