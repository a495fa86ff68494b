// The diagnostics' jobs and records across a CIM server's idle unload,
// through the module as the server loads it: a server that finds a provider
// idle cleans its MIs up without terminating (sfcb only the newest of each
// kind), and unloads the module when they agree.
#include "ModuleTestSupport.h"

using namespace cimbroker;
using moduletest::diagService;

namespace {

class DiagnosticsUnloadModule : public moduletest::ModuleTest {
protected:
    // One diagnostic run on the Vesk controller; its job lasts five minutes.
    void runAdapterTest()
    {
        Value ret;
        ASSERT_TRUE(runDiagnostic("RunKRNADiagnostic", diagService("TestAdapterInfo"), "VSK0042", ret).ok());
        ASSERT_EQ(valueText(ret), "0");
    }
};

} // namespace

// While a run's job has not expired, every MI of the module, diagnostics or
// not, answers an idle cleanup with CMPI_RC_DO_NOT_UNLOAD, as often as it is
// asked, and the job with its records and associations stays. Once the job
// has expired (five minutes), the same cleanups unload, and a later read
// finds nothing left.
TEST_F(DiagnosticsUnloadModule, IdleCleanupKeepsTheJobsOfARun)
{
    runAdapterTest();
    const struct {
        const char* cls;
        MIKind kind;
    } mis[] = {
        {"KRNA_DiagService", MIKind::Method},         {"KRNA_DiagService", MIKind::Instance},
        {"KRNA_Device", MIKind::Instance},            {"KRNA_DiagConcreteJob", MIKind::Instance},
        {"KRNA_DiagServiceRecord", MIKind::Instance}, {"KRNA_OwningJobElement", MIKind::Association},
        {"KRNA_LogManagesRecord", MIKind::Instance},  {"KRNA_StorageVolume", MIKind::Instance},
        {"KRNA_VolumeSystemDevice", MIKind::Association},
    };
    for (const auto& mi : mis)
        ASSERT_TRUE(broker->loadMI(mi.cls, mi.kind).ok()) << mi.cls;

    // Idle twice, the second time four minutes after the run.
    for (int minutes : {0, 4}) {
        moduletest::now() += minutes * 60ull * 1000000ull;
        for (const auto& mi : mis)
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
    for (const auto& mi : mis)
        EXPECT_TRUE(broker->cleanupMI(mi.cls, mi.kind).ok()) << mi.cls;
    EXPECT_TRUE(enumerate("KRNA_DiagConcreteJob").empty());
    EXPECT_TRUE(enumerate("KRNA_LogManagesRecord").empty());
}

// sfcb loads every kind of MI of a provider at once and its idle pass asks
// only the newest MI of each kind: after a run, an inventory request and an
// association traversal, those are the association's. They keep the module
// with the job 100 seconds later; once the job has expired the pass lets the
// provider process end.
TEST_F(DiagnosticsUnloadModule, SfcbIdlePassKeepsTheJobWhicheverProviderItAsks)
{
    broker->loadEveryKind(true);
    EXPECT_FALSE(enumerate("KRNA_Device").empty());
    runAdapterTest();
    const std::vector<Inst> volumes = enumerate("KRNA_StorageVolume");
    ASSERT_FALSE(volumes.empty());
    std::vector<Inst> systems;
    ASSERT_TRUE(
        broker->associators("KRNA_VolumeSystemDevice", volumes[0].path, nullptr, nullptr, nullptr, nullptr, systems)
            .ok());
    EXPECT_EQ(systems.size(), 1u);

    moduletest::now() += 100ull * 1000000ull;
    Broker::Pass pass = broker->idlePass();
    EXPECT_TRUE(pass.kept);
    ASSERT_EQ(pass.steps.size(), 1u);
    EXPECT_EQ(pass.steps[0].cls, "krna_volumesystemdevice");
    EXPECT_EQ(pass.steps[0].status.rc, CMPI_RC_DO_NOT_UNLOAD);
    EXPECT_EQ(enumerate("KRNA_DiagConcreteJob").size(), 1u);

    moduletest::now() += 300ull * 1000000ull;
    pass = broker->idlePass();
    EXPECT_FALSE(pass.kept);
    for (const Broker::PassStep& step : pass.steps)
        EXPECT_TRUE(step.status.ok()) << step.cls;
}
