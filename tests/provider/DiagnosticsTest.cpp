// The diagnostics: the test engine over the Vesk stand-in, the service's
// runs and their reports, the stored jobs, records and associations with
// their expiry, the fixed instances and the static associations.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KRNADiagProviders.h"
#include "ProviderTestSupport.h"
#include "VeskLib.h"

using namespace corvanecimple;
using providertest::Collected;
using providertest::enumerate;
using providertest::splitLines;

namespace {

// Vendor, model prefix and block count are fixed because the reports are compared as literal text:
// serial "BAD1" always gives model "MODEL-BAD1". The pfa flag is independent of the state, so a
// drive can be online and still announce a predictive failure.
vesksim::Drive drive(uint8_t channel, uint16_t target, EnumPhysicalDeviceState state, const std::string& serial,
                     bool pfa = false)
{
    vesksim::Drive d;
    d.channel = channel;
    d.target = target;
    d.state = state;
    d.blocks = 1000;
    d.vendor = "VEND";
    d.model = "MODEL-" + serial;
    d.serial = serial;
    d.pfa = pfa;
    return d;
}

// A controller with one SCSI and one SAS channel and the drives given.
vesksim::Controller controller(uint32_t number, const std::string& serial, std::vector<vesksim::Drive> drives)
{
    vesksim::Controller c;
    c.number = number;
    // Bus and slot follow the number so that two controllers differ in both: controller 0 gets bus
    // 4 and slot 3, controller 1 bus 5 and slot 4. The "PCI slot 3" in the expected adapter report
    // comes from here.
    c.pciBus = static_cast<uint8_t>(4 + number);
    c.slot = 3 + static_cast<int>(number);
    c.name = "VESK TEST";
    c.serial = serial;
    c.biosVersion = "B1.2";
    c.driverVersion = "D3.4";
    vesksim::Channel scsi;
    scsi.number = 0;
    scsi.type = SCSI;
    vesksim::Channel sas;
    sas.number = 1;
    sas.type = SAS;
    c.channels = {scsi, sas};
    c.drives = std::move(drives);
    return c;
}

// Call this before the first KRNATests object is created. The engine keeps the library it builds
// then, so controllers given later stay unseen until resetDiagnostics() has dropped that library.
void useControllers(std::vector<vesksim::Controller> controllers)
{
    vesksim::Scenario s;
    s.controllers = std::move(controllers);
    vesksim::reset(s);
}

// Builds the managed element a client would pass to a run; the id is matched against a
// controller's serial, such as "S0". The caller takes over the returned instance, which run() does
// by wrapping it in a Ref.
cimple::KRNA_Device* device(const std::string& id)
{
    cimple::KRNA_Device* d = cimple::KRNA_Device::create(false);
    d->DeviceID.set(id);
    d->CreationClassName.set("KRNA_Device");
    d->SystemCreationClassName.set("PG_ComputerSystem");
    d->SystemName.set("localhost");
    return d;
}

// The name selects the test to run and must match in case: "SelfDriveTest" runs, "selfdrivetest"
// is refused. As with device(), the caller takes over the instance.
cimple::KRNA_DiagService* service(const std::string& name)
{
    cimple::KRNA_DiagService* s = cimple::KRNA_DiagService::create(false);
    s->Name.set(name);
    s->CreationClassName.set("KRNA_DiagService");
    s->SystemCreationClassName.set("PG_ComputerSystem");
    s->SystemName.set("localhost");
    return s;
}

class DiagnosticsTest : public providertest::ProviderTest {
protected:
    // The base fixture is set up first and torn down last, so both resets happen while its
    // environment is in force.
    void SetUp() override
    {
        ProviderTest::SetUp();
        resetDiagnostics();
    }
    void TearDown() override
    {
        resetDiagnostics();
        ProviderTest::TearDown();
    }

    // The engine's library and the maps of the runs belong to the process:
    // every test starts without them.
    static void resetDiagnostics()
    {
        // Deleting a null pointer does nothing, so the reset may run before any library exists.
        // The other pointers and the counts are cleared along with it so that none of them
        // outlives the deleted library.
        delete KRNATests::storlib;
        KRNATests::storlib = KRNATests::qorllib = nullptr;
        KRNATests::system = nullptr;
        KRNATests::controllerCount = KRNATests::storlibCount = 0;
        // A successful run stores one entry in each of these six maps, so they have to be cleared
        // together. Leaving one out would upset the comparisons made with storedCounts().
        KRNA_DiagConcreteJob_Provider::_map.clear();
        KRNA_DiagSettingRecord_Provider::_map.clear();
        KRNA_DiagServiceRecord_Provider::_map.clear();
        KRNA_OwningJobElement_Provider::_map.clear();
        KRNA_AffectedJobElement_Provider::_map.clear();
        KRNA_LogManagesRecord_Provider::_map.clear();
        // The counter supplies the number in the instance IDs; from 0, the first run of a test is
        // "KRNA_0" again.
        KRNA_DiagConcreteJob_Provider::count = 0;
    }

    // Runs the test on the controller: the status, with the return value.
    int run(const std::string& test, const std::string& deviceID, cimple::uint32* returnValue = nullptr)
    {
        // A new provider per call is enough, because what a run leaves behind lives in static maps
        // that other provider objects read as well.
        KRNA_DiagService_Provider provider;
        cimple::Ref<cimple::KRNA_DiagService> self(service(test));
        cimple::Ref<cimple::KRNA_Device> element(device(deviceID));
        cimple::CIM_ConcreteJob* job = nullptr;
        cimple::Property<cimple::uint32> rv;
        const int status = provider.RunKRNADiagnostic(self.ptr(), element.ptr(), nullptr, nullptr, job, rv);
        // The job parameter stays null even after a successful run. The job itself is found in the
        // job provider's map.
        EXPECT_EQ(nullptr, job);
        if (returnValue)
            *returnValue = rv.value;
        return status;
    }

    // The report of the latest run.
    static std::string lastReport()
    {
        // Entries are kept in the order they were added, so the last index belongs to the latest
        // run. The size is checked first because size() - 1 on an empty map would not be a valid
        // index; the fixed text makes such a comparison fail readably.
        const auto& map = KRNA_DiagServiceRecord_Provider::_map;
        return map.size() ? map[map.size() - 1]->RecordData.value.str() : "(no record)";
    }

    // Counts by enumerating, not by the size of the map. For the stored classes the difference
    // matters: a read sweeps expired entries first, while the map still holds them until then.
    template <class Provider>
    static size_t count()
    {
        Provider provider;
        Collected<typename Provider::Class> out;
        EXPECT_EQ(0, enumerate(provider, out));
        return out.items.size();
    }

    // The order is jobs, setting records, service records, owning, affected and log associations;
    // the expected vectors rely on it. Braced initializers are evaluated from left to right, so
    // the jobs are enumerated first.
    static std::vector<size_t> storedCounts()
    {
        return {count<KRNA_DiagConcreteJob_Provider>(), count<KRNA_DiagSettingRecord_Provider>(),
                count<KRNA_DiagServiceRecord_Provider>(), count<KRNA_OwningJobElement_Provider>(),
                count<KRNA_AffectedJobElement_Provider>(), count<KRNA_LogManagesRecord_Provider>()};
    }
};

// The report prints the controller type as a number, so the expected text is built from the
// constant.
const std::string FENTA_TYPE = std::to_string(FENTA);

// ---- the engine --------------------------------------------------------------------------------

TEST_F(DiagnosticsTest, DefaultSelfTestSendsSendDiagnosticThroughTheDrive)
{
    useControllers({controller(0, "S0", {drive(1, 5, DRIVE_ONLINE, "D5")})});
    KRNATests tests;
    HardDrive* d = KRNATests::GetHardDriveFromDeviceId(5);
    ASSERT_NE(nullptr, d);
    vesksim::setDriveDiagnosticResult("scsiPassThruCommand", 1, 5, 7);
    EXPECT_EQ(7, KRNATests::BriskStartDriveSelfTest(d, DISK_DIAG_DEFAULT_SELF_TEST).getReturn());
    // Another kind goes to the library, addressed by adapter, channel, device.
    EXPECT_EQ(0, KRNATests::BriskStartDriveSelfTest(d, EnumDiskDiagType(1)).getReturn());
    // Without a drive the engine answers -2 by itself: the call list below holds two entries, not
    // three.
    EXPECT_EQ(-2, KRNATests::BriskStartDriveSelfTest(nullptr, DISK_DIAG_DEFAULT_SELF_TEST).getReturn());

    const std::vector<vesksim::DiagnosticCall> calls = vesksim::diagnosticCalls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("scsiPassThruCommand", calls[0].operation);
    // 0x1D is the SCSI SEND DIAGNOSTIC operation code, and 0x04 in the second byte is its SelfTest
    // bit, which asks for the default self-test. The parameter list length is zero, which agrees
    // with the write size of 0 below.
    EXPECT_EQ(std::vector<uint8_t>({0x1D, 0x04, 0x00, 0x00, 0x00, 0x00}), calls[0].cdb);
    EXPECT_EQ(4, calls[0].kind); // READWITHSENSE
    EXPECT_EQ(255u, calls[0].readSize);
    EXPECT_EQ(255u, calls[0].senseSize);
    EXPECT_EQ(0u, calls[0].writeSize);
    EXPECT_EQ("startDiskDiagnostic", calls[1].operation);
    EXPECT_EQ(1, calls[1].kind);
    EXPECT_EQ(0u, calls[1].controller);
    EXPECT_EQ(1u, calls[1].channel);
    EXPECT_EQ(5u, calls[1].device);
}

TEST_F(DiagnosticsTest, LookupsTakeTheFirstAdapterAndProgressIsInWholePercent)
{
    // Both controllers have a drive with target 2, so the answer depends on the search order. The
    // dead drive of controller 0 has to win, although the one on controller 1 is online.
    useControllers({controller(0, "S0", {drive(0, 2, DRIVE_DEAD, "first")}),
                    controller(1, "S1", {drive(0, 2, DRIVE_ONLINE, "second")})});
    KRNATests tests;
    ASSERT_EQ(2, KRNATests::controllerCount);
    EXPECT_STREQ("first", KRNATests::GetHardDriveFromDeviceId(2)->getSerialNumber());
    EXPECT_EQ(DRIVE_DEAD, KRNATests::BriskDiskStatus(2));
    // Unknown IDs give an answer of their own kind and no failure: an empty drive, an unknown
    // controller status, or -2 when a diagnostic was to be started.
    EXPECT_EQ(DRIVE_EMPTY, KRNATests::BriskDiskStatus(9));
    EXPECT_EQ(CONTROLLER_STATUS_UNKNOWN, KRNATests::BriskAdapterStatusInfo(7));
    EXPECT_EQ(-2, KRNATests::BriskStartControllerDiagnostic(7, ADAPTER_DIAG_DEFAULT).getReturn());

    // The lookup returns the base type, while the progress and result calls are given a
    // VeskHardDrive, hence the checked cast.
    VeskHardDrive* d = dynamic_cast<VeskHardDrive*>(KRNATests::GetHardDriveFromDeviceId(2));
    ASSERT_NE(nullptr, d);
    // The library's progress of 999 must come back as 99: the division by ten drops the remainder,
    // so a test that is still running is not shown as 100 percent. The percentage is optional, as
    // the call with a null pointer shows.
    vesksim::setDiskDiagnosticState(EnumDiskDiagStatus(2), 999);
    int percent = -1;
    EXPECT_EQ(EnumDiskDiagStatus(2), KRNATests::BriskGetDriveSelfTestProgress(d, &percent));
    EXPECT_EQ(99, percent);
    EXPECT_EQ(EnumDiskDiagStatus(2), KRNATests::BriskGetDriveSelfTestProgress(d, nullptr));
    EXPECT_EQ(EnumDiskDiagStatus(2), KRNATests::BriskGetDriveSelfTestResults(d));
    // A failing library reports status 0, not what the record held before.
    vesksim::setDiagnosticResult("getDiskDiagnosticResults", -1);
    EXPECT_EQ(EnumDiskDiagStatus(0), KRNATests::BriskGetDriveSelfTestResults(d));

    // A controller added later is not seen: the library is kept.
    useControllers({controller(0, "S0", {}), controller(1, "S1", {}), controller(2, "S2", {})});
    KRNATests again;
    EXPECT_EQ(2u, KRNATests::getAdapters().size());
    EXPECT_EQ(nullptr, KRNATests::GetAdapterFromId(2));
}

TEST_F(DiagnosticsTest, EventDocumentsAreJudgedElementByElement)
{
    // A document shows completion when a single event element has event code 0x10000000, sub-code
    // 3 and a smart, task function or battery event code of 1. Numbers may be decimal or
    // hexadecimal: 268435456 equals 0x10000000. Elements that do not match are passed over, and
    // malformed or empty text counts as no completion.
    struct Case {
        const char* document;
        bool found;
    } cases[] = {
        {"<events><event eventCode=\"0x10000000\" subTypeCode=\"3\" smartEventCode=\"1\"/></events>", true},
        {"<events><event eventCode=\"268435456\" subTypeCode=\"0x3\" taskFunctionCode=\"0x1\"/></events>", true},
        {"<events><event eventCode=\"0x20\" subTypeCode=\"1\" groupCode=\"2\"/>"
         "<event eventCode=\"0x10000000\" subTypeCode=\"3\" batteryEventCode=\"1\"/></events>",
         true},
        // The second element lacks the sub-code: it does not inherit the first's.
        {"<events><event eventCode=\"0x5\" subTypeCode=\"3\" smartEventCode=\"1\"/>"
         "<event eventCode=\"0x10000000\" subTypeCode=\"3\"/></events>",
         false},
        {"<events><event eventCode=\"0x10000000\" subTypeCode=\"3\" otherCode=\"1\"/></events>", false},
        {"<events><event eventCode=\"0x10000000\" subTypeCode=\"2\" smartEventCode=\"1\"/></events>", false},
        {"<events><event/><event eventCode=\"0x10000000\" subTypeCode=\"3\" smartEventCode=\"1\"/></events>",
         true},
        {"<events><event eventCode=0x10000000/></events>", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, KRNATests::eventDocumentShowsCompletion(c.document, strlen(c.document))) << c.document;
}

TEST_F(DiagnosticsTest, EventVerificationReadsUpToOneHundredTimes)
{
    useControllers({controller(0, "S0", {})});
    KRNATests tests;
    // The two documents differ in the event code alone, so nothing else can decide the outcome.
    const std::string other = "<events><event eventCode=\"0x20\" subTypeCode=\"3\" smartEventCode=\"1\"/></events>";
    const std::string done = "<events><event eventCode=\"0x10000000\" subTypeCode=\"3\" smartEventCode=\"1\"/></events>";

    // Each read takes the next document and the last one is repeated. Completion is in the third,
    // so verification must stop after exactly three reads.
    vesksim::setEventDocuments({other, other, done});
    EXPECT_EQ(1, KRNATests::BriskVerifyEvents(0));
    EXPECT_EQ(3u, vesksim::eventReads());

    // Resetting to the current scenario keeps the controller but starts the read count again.
    // Otherwise the next check would see 3 + 100 = 103 reads.
    vesksim::reset(vesksim::current());
    vesksim::setEventDocuments({other});
    EXPECT_EQ(0, KRNATests::BriskVerifyEvents(0));
    EXPECT_EQ(100u, vesksim::eventReads());

    vesksim::reset(vesksim::current());
    vesksim::setEventDocuments({});
    // No documents at all, and an adapter that does not exist, both count as "not completed" and
    // give 0, not an error code.
    EXPECT_EQ(0, KRNATests::BriskVerifyEvents(0));
    EXPECT_EQ(0, KRNATests::BriskVerifyEvents(5));
}

TEST_F(DiagnosticsTest, TwoThreadsCreateOneLibrary)
{
    useControllers({controller(0, "S0", {})});
    // Both threads may find no library yet, so the check and the creation have to happen as one
    // step. If they did not, the count could reach 2 or the configuration could be read twice.
    std::thread a([] { KRNATests t; });
    std::thread b([] { KRNATests t; });
    a.join();
    b.join();
    EXPECT_EQ(1, KRNATests::storlibCount);
    EXPECT_EQ(1u, vesksim::configurationReads());
}

TEST_F(DiagnosticsTest, AFailedCreationIsTriedAgain)
{
    // The failure hits the first construction, which must leave neither a count nor adapters
    // behind. The second object then builds the library, so a failed attempt must not be
    // remembered as done.
    vesksim::failNextAllocation();
    { KRNATests t; }
    EXPECT_EQ(0, KRNATests::storlibCount);
    EXPECT_TRUE(KRNATests::getAdapters().empty());
    { KRNATests t; }
    EXPECT_EQ(1, KRNATests::storlibCount);
}

// ---- the service's runs ------------------------------------------------------------------------

TEST_F(DiagnosticsTest, AdapterInfoReportsDrivesWithAPredictiveFailureOrNotReady)
{
    // BAD1 is both dead and marked for predictive failure, so it appears in both drive sections of
    // the report. OK0 appears in neither, yet is included in the count of 2.
    useControllers({controller(0, "S0", {drive(0, 0, DRIVE_ONLINE, "OK0"), drive(1, 1, DRIVE_DEAD, "BAD1", true)})});
    // The 9 is a value no run is expected to return, so a 0 afterwards must have been written by
    // the run.
    cimple::uint32 rv = 9;
    ASSERT_EQ(0, run("TestAdapterInfo", "S0", &rv));
    EXPECT_EQ(0u, rv);
    // Blanks are part of the comparison. The vendor line ends with one blank in the PFA section
    // and with two in the not-ready section.
    EXPECT_EQ("Device Location : PCI slot 3 \n"
              "Controller Type : " + FENTA_TYPE + " \n"
              "Physical Drive Count:   2 \n"
              "Adapter Status : Operating correctly \n"
              "SCSI Channel Count : 1 \n"
              "SATA Channel Count : 0 \n"
              "IDE Channel Count : 0 \n"
              "FIBRE Channel Count : 0 \n"
              "SAS Channel Count : 1 \n"
              "BIOS Version : B1.2 \n"
              "Driver Version : D3.4 \n"
              "PFA Error Detected for Hard Drive: ** -Vendor : VEND \n"
              "-Model Number : MODEL-BAD1 \n"
              "-Serial Number : BAD1 \n"
              "Following Hard Drive is not Ready or Online: ** -Vendor : VEND  \n"
              "-Model Number : MODEL-BAD1 \n"
              "-Serial Number : BAD1 \n",
              lastReport());
}

TEST_F(DiagnosticsTest, SelfDriveTestCountsFailuresAndAdaptersWithoutDrives)
{
    auto stopped = controller(1, "S1", {});
    stopped.status = CONTROLLER_STATUS_FAILED;
    useControllers({controller(0, "S0", {drive(0, 0, DRIVE_ONLINE, "A"), drive(0, 1, DRIVE_ONLINE, "B")}), stopped});
    // Any non-zero result counts as a failed drive. Target 1 is drive B, so A succeeds, B fails,
    // and the totals are 1 and 1.
    vesksim::setDriveDiagnosticResult("scsiPassThruCommand", 0, 1, 3);
    ASSERT_EQ(0, run("SelfDriveTest", "S0"));
    const std::vector<std::string> report = splitLines(lastReport());
    // One total line, four lines for each of the two drives and two closing sums make 1 + 2 * 4 +
    // 2 = 11. Disk 0 fills indexes 1 to 4 and disk 1 indexes 5 to 8.
    ASSERT_EQ(11u, report.size());
    EXPECT_EQ("Total Number of Hard Drives : 2 ", report[0]);
    EXPECT_EQ("-Drive Self Test Result for Disk 0 : SuccessFul ", report[4]);
    EXPECT_EQ("-Serial Number : B ", report[7]);
    EXPECT_EQ("-Drive Self Test Result for Disk 1 : Failed ", report[8]);
    EXPECT_EQ("Test Successful for 1 Hard Drive(s) ", report[9]);
    EXPECT_EQ("Test Failed for 1 Hard Drive(s) ", report[10]);

    // A failed controller does not make the run itself fail: the status is still 0 and the
    // condition is told in the report alone. With no drives, all three counts are 0.
    ASSERT_EQ(0, run("SelfDriveTest", "S1"));
    EXPECT_EQ("Controller Not Functional \n"
              "Total Number of Hard Drives : 0 \n"
              "Test Successful for 0 Hard Drive(s) \n"
              "Test Failed for 0 Hard Drive(s) \n",
              lastReport());
}

TEST_F(DiagnosticsTest, AdapterTestIsJudgedByTheCompletionEvent)
{
    useControllers({controller(0, "S0", {})});
    ASSERT_EQ(0, run("TestAdapterTest", "S0"));
    EXPECT_EQ("Adapter Test Successful\n", lastReport());
    const std::vector<vesksim::DiagnosticCall> calls = vesksim::diagnosticCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("startControllerDiagnostic", calls[0].operation);

    // The event list holds no completion and the start call fails with -1. The run still returns 0
    // with return value 0, so a caller has to read the report to learn that the test stopped.
    vesksim::setEventDocuments({"<events/>"});
    vesksim::setDiagnosticResult("startControllerDiagnostic", -1);
    cimple::uint32 rv = 9;
    ASSERT_EQ(0, run("TestAdapterTest", "S0", &rv));
    EXPECT_EQ(0u, rv);
    EXPECT_EQ("Adapter Test Stopped\n", lastReport());
}

TEST_F(DiagnosticsTest, RefusedRunsLeaveNothing)
{
    useControllers({controller(0, "S0", {})});
    // A name in the wrong case, an unknown test and an unknown device are refused alike, with
    // status 130 and return value 1.
    struct Case {
        const char* test;
        const char* device;
    } cases[] = {{"selfdrivetest", "S0"}, {"Unknown", "S0"}, {"TestAdapterInfo", "NOPE"}};
    for (const Case& c : cases) {
        // Starts at 0, unlike elsewhere, because 1 is the value expected here.
        cimple::uint32 rv = 0;
        EXPECT_EQ(130, run(c.test, c.device, &rv)) << c.test << " " << c.device;
        EXPECT_EQ(1u, rv);
    }
    // A call without its element is refused, not dereferenced.
    KRNA_DiagService_Provider provider;
    cimple::Ref<cimple::KRNA_DiagService> self(service("TestAdapterInfo"));
    cimple::CIM_ConcreteJob* job = nullptr;
    cimple::Property<cimple::uint32> rv;
    EXPECT_EQ(130, provider.RunKRNADiagnostic(self.ptr(), nullptr, nullptr, nullptr, job, rv));
    EXPECT_EQ(1u, rv.value);
    // The checks have to come before anything is stored. A job added ahead of them would show up
    // in these counts after a refused run.
    EXPECT_EQ(std::vector<size_t>({0, 0, 0, 0, 0, 0}), storedCounts());
}

TEST_F(DiagnosticsTest, RunsLeaveAJobWithFiveCompanions)
{
    useControllers({controller(0, "S0", {})});
    ASSERT_EQ(0, run("SelfDriveTest", "S0"));
    ASSERT_EQ(0, run("SelfDriveTest", "S0"));
    EXPECT_EQ(std::vector<size_t>({2, 2, 2, 2, 2, 2}), storedCounts());

    // This is a reference to the static map, not a copy, so it also shows the runs made after the
    // reset further down.
    const auto& jobs = KRNA_DiagConcreteJob_Provider::_map;
    EXPECT_EQ("KRNA_0", jobs[0]->InstanceID.value.str());
    EXPECT_EQ("KRNA_1", jobs[1]->InstanceID.value.str());
    // 7 is "Completed" among the CIM job states. The test runs inside the method call, so the
    // stored job is already finished when the call returns.
    EXPECT_EQ(7, jobs[1]->JobState.value);
    EXPECT_EQ(100, jobs[1]->PercentComplete.value);
    const auto& logs = KRNA_LogManagesRecord_Provider::_map;
    // The association holds its ends as general instances, so they are cast to the class the
    // provider puts there. The log is identified by the test's name, the record by the ID it
    // shares with its job.
    EXPECT_EQ("SelfDriveTest", static_cast<cimple::KRNA_DiagLog*>(logs[1]->Log)->InstanceID.value.str());
    const auto* record = static_cast<cimple::KRNA_DiagServiceRecord*>(logs[1]->Record);
    EXPECT_EQ("KRNA_1", record->InstanceID.value.str());
    EXPECT_EQ(lastReport(), record->RecordData.value.str());
    const auto* setting = KRNA_DiagSettingRecord_Provider::_map[0];
    EXPECT_EQ("SelfDriveTest", setting->ServiceName.value.str());
    EXPECT_EQ("S0", setting->ManagedElementName.value.str());
    EXPECT_EQ("en_US_WIN", setting->Locale.value.str());

    // The counter wraps before 0x7FFFFFFE.
    resetDiagnostics();
    // Set after the reset, which would put it back to 0. 0x7FFFFFFD is 2147483645 and is the last
    // number given out: the first run uses it, and the second gets 0 in place of 0x7FFFFFFE.
    KRNA_DiagConcreteJob_Provider::count = 0x7FFFFFFD;
    ASSERT_EQ(0, run("TestAdapterInfo", "S0"));
    ASSERT_EQ(0, run("TestAdapterInfo", "S0"));
    EXPECT_EQ("KRNA_2147483645", jobs[0]->InstanceID.value.str());
    EXPECT_EQ("KRNA_0", jobs[1]->InstanceID.value.str());
}

TEST_F(DiagnosticsTest, RunsWriteTheirDebugLines)
{
    useControllers({controller(0, "S0", {})});
    ASSERT_EQ(0, run("TestAdapterInfo", "S0"));
    // The lines pin down the order of a run: the element is verified, expired jobs are swept, then
    // the job, setting and service record are added, the test runs, and the associations follow. A
    // new debug line or a changed order anywhere on this path breaks the comparison, as does a
    // change to the lines that lack "In".
    EXPECT_EQ(std::vector<std::string>({"In KRNA_DiagService_Provider::RunKRNADiagnostic",
                                        "In KRNA_DiagService_Provider::verifyMSE",
                                        "In KRNA_Device_Provider::krnaBuildMap",
                                        "In KRNA_DiagConcreteJob_Provider::deleteExpiredInstance",
                                        "In KRNA_DiagConcreteJob_Provider::addNewConcreteJob",
                                        "KRNA_DiagSettingRecord_Provider::addNewSettingRecord",
                                        "KRNA_DiagServiceRecord_Provider::addNewServiceRecord",
                                        "In KRNA_DiagService_Provider::run1",
                                        "KRNA_DiagLog_Provider::krnaBuildMap",
                                        "KRNA_LogManagesRecord_Provider::addNewAssoc",
                                        "In KRNA_OwningJobElement_Provider::addNewAssoc",
                                        "In KRNA_AffectedJobElement_Provider::addNewAssoc"}),
              splitLines(testsupport::readFile("KRNA_Debug.log")));
}

// The debug file is bounded as the module's log is: a message that would take
// it past the log's maximum size renames it to "KRNA_Debug.log.1", and every
// message stays as formed, whole and in order across the two files.
TEST_F(DiagnosticsTest, TheDebugFileRollsOverAtTheModuleLogsMaximumSize)
{
    // Integer division gives the number of whole messages that fit below the maximum size; ten
    // more force exactly one rollover.
    const size_t messageSize = 1000, fitting = KRNALogger::DEFAULT_MAX_SIZE / messageSize, more = 10;
    std::string all;
    for (size_t i = 0; i < fitting + more; i++) {
        // Five digits and a blank make 6 characters, so each message is 6 + 993 + 1 = 1000 bytes
        // long. The number makes every message different, so that a lost or swapped one is
        // noticed.
        char head[16];
        snprintf(head, sizeof head, "%05zu ", i);
        const std::string message = head + std::string(messageSize - strlen(head) - 1, 'd') + "\n";
        krnaDiagLog(message.c_str());
        all += message;
    }
    const std::string older = testsupport::readFile("KRNA_Debug.log.1");
    const std::string current = testsupport::readFile("KRNA_Debug.log");
    // The older file ends at the last message that fitted whole. The message that would have
    // crossed the limit opens the new file, followed by the remaining nine.
    EXPECT_EQ(fitting * messageSize, older.size());
    EXPECT_EQ(more * messageSize, current.size());
    EXPECT_TRUE(older + current == all) << "messages changed, lost or out of order";
}

// A message whose file cannot be written is dropped: nothing goes to the
// standard output, which is the CIM server's. A place that works takes the
// next message at once.
TEST_F(DiagnosticsTest, AMessageThatCannotBeWrittenIsDroppedNotPrinted)
{
    // The directory does not exist, so the debug file cannot be opened there.
    KRNALogger::setLogDirectory((providertest::currentDirectory() + "/missing").c_str());
    // Text still buffered from earlier output must leave before the descriptor is switched, or it
    // would land in stdout.txt and fail the check.
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    close(out);
    krnaDiagLog("dropped\n");
    // Anything printed could still sit in the stdio buffer. Without this flush it would come out
    // after standard output is restored, and the file would look empty even if the message had
    // been printed.
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ("", testsupport::readFile("stdout.txt"));
    KRNALogger::setLogDirectory(providertest::currentDirectory().c_str());
    krnaDiagLog("written\n");
    EXPECT_EQ("written\n", testsupport::readFile("KRNA_Debug.log"));
}

// ---- expiry ------------------------------------------------------------------------------------

TEST_F(DiagnosticsTest, AJobExpiresAfterFiveMinutesWithItsCompanions)
{
    useControllers({controller(0, "S0", {})});
    ASSERT_EQ(0, run("TestAdapterInfo", "S0"));
    // The limit of 300 seconds is inclusive: at 299 and at 300 everything is still there, and at
    // 301 it is gone. The reads in between must not remove anything or extend the job's life.
    providertest::advanceSeconds(299);
    EXPECT_EQ(std::vector<size_t>({1, 1, 1, 1, 1, 1}), storedCounts());
    providertest::advanceSeconds(1);
    EXPECT_EQ(std::vector<size_t>({1, 1, 1, 1, 1, 1}), storedCounts());
    providertest::advanceSeconds(1);
    EXPECT_EQ(1u, KRNA_DiagConcreteJob_Provider::_map.size()); // kept until a read sweeps
    EXPECT_EQ(std::vector<size_t>({0, 0, 0, 0, 0, 0}), storedCounts());
}

TEST_F(DiagnosticsTest, ASweepRemovesEveryExpiredJobOldestFirst)
{
    useControllers({controller(0, "S0", {})});
    ASSERT_EQ(0, run("TestAdapterInfo", "S0"));
    providertest::advanceSeconds(10);
    ASSERT_EQ(0, run("TestAdapterInfo", "S0"));
    providertest::advanceSeconds(100);
    ASSERT_EQ(0, run("TestAdapterInfo", "S0"));
    // A job whose companions are gone already is removed all the same.
    KRNA_LogManagesRecord_Provider::_map.clear();
    // The runs were made at 0, 10 and 110 seconds and the clock now stands at 360. The jobs are
    // therefore 360, 350 and 250 seconds old: the first two are past 300 and go, the third stays.
    providertest::advanceSeconds(250);
    KRNA_DiagUtils::deleteExpiredInstances();
    EXPECT_EQ(1u, KRNA_DiagConcreteJob_Provider::_map.size());
    // The last count is 0 because the log associations of all three runs were cleared by hand
    // above, not because of the sweep.
    EXPECT_EQ(std::vector<size_t>({1, 1, 1, 1, 1, 0}), storedCounts());
    EXPECT_EQ("KRNA_2", KRNA_DiagServiceRecord_Provider::_map[0]->InstanceID.value.str());
}

TEST_F(DiagnosticsTest, RunsAndReadsOnSeveralThreadsKeepTheMapsConsistent)
{
    useControllers({controller(0, "S0", {drive(0, 0, DRIVE_ONLINE, "A")})});
    // Creating the library up front leaves the threads to compete for the maps and not for its
    // creation.
    KRNATests tests;
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; t++)
        threads.emplace_back([this] {
            for (int i = 0; i < 5; i++)
                EXPECT_EQ(0, run("SelfDriveTest", "S0"));
        });
    // Ten steps of 40 seconds move the clock by 400, beyond the 300 a job may live, so sweeps can
    // remove old entries while the other threads add new ones.
    threads.emplace_back([] {
        for (int i = 0; i < 10; i++) {
            count<KRNA_DiagServiceRecord_Provider>();
            count<KRNA_LogManagesRecord_Provider>();
            providertest::advanceSeconds(40);
        }
    });
    for (std::thread& t : threads)
        t.join();
    // How many of the 15 runs survive depends on how the threads interleave, so no number is
    // expected. The six counts must agree, since a job and its companions are added and removed
    // together.
    const std::vector<size_t> counts = storedCounts();
    for (size_t n : counts)
        EXPECT_EQ(counts[0], n);
    // 400 seconds is more than even the newest job may live, so nothing may be left.
    providertest::advanceSeconds(400);
    EXPECT_EQ(std::vector<size_t>({0, 0, 0, 0, 0, 0}), storedCounts());
}

// ---- the fixed instances and associations ----------------------------------------------------------

TEST_F(DiagnosticsTest, FixedAssociationsPairEveryControllerWithEveryTest)
{
    struct Case {
        size_t controllers;
        // With three tests, the first two counts are three times the number of controllers. The
        // last two belong to the tests alone and stay at 3 even without a controller.
        std::vector<size_t> counts; // available services, logs for MSE, logs for service, capabilities
    } cases[] = {{0, {0, 0, 3, 3}}, {1, {3, 3, 3, 3}}, {2, {6, 6, 3, 3}}};
    for (const Case& c : cases) {
        // The library is kept once it exists, so each case must drop it first or it would still
        // see the controllers of the case before.
        resetDiagnostics();
        std::vector<vesksim::Controller> controllers;
        for (size_t i = 0; i < c.controllers; i++)
            controllers.push_back(controller(static_cast<uint32_t>(i), "S" + std::to_string(i), {}));
        useControllers(controllers);
        EXPECT_EQ(c.counts, std::vector<size_t>({count<KRNA_AvailableDiagService_Provider>(),
                                                 count<KRNA_DiagLogForMSE_Provider>(),
                                                 count<KRNA_DiagLogForService_Provider>(),
                                                 count<KRNA_ElementCapabilities_Provider>()}))
            << c.controllers << " controllers";
        EXPECT_EQ(c.controllers, count<KRNA_Device_Provider>());
    }
    // All the first controller's tests come before the second's, in order.
    KRNA_AvailableDiagService_Provider provider;
    Collected<cimple::KRNA_AvailableDiagService> out;
    enumerate(provider, out);
    ASSERT_EQ(6u, out.items.size());
    // The loop ended with two controllers, which are still in force and give 2 * 3 = 6 pairs.
    // Indexes 0 to 2 belong to S0 and 3 to 5 to S1, so index 1 is the second test of S0.
    EXPECT_EQ("SelfDriveTest", static_cast<cimple::KRNA_DiagService*>(out.items[1]->ServiceProvided)->Name.value.str());
    EXPECT_EQ("S0", static_cast<cimple::KRNA_Device*>(out.items[2]->UserOfService)->DeviceID.value.str());
    EXPECT_EQ("S1", static_cast<cimple::KRNA_Device*>(out.items[3]->UserOfService)->DeviceID.value.str());
}

TEST_F(DiagnosticsTest, FixedInstancesAnswerGetsByKey)
{
    useControllers({controller(0, "", {})});
    KRNA_Device_Provider devices;
    Collected<cimple::KRNA_Device> found;
    enumerate(devices, found);
    ASSERT_EQ(1u, found.items.size());
    EXPECT_EQ("", found.items[0]->DeviceID.value.str());
    EXPECT_EQ(" Corvane Raid Controller", found.items[0]->Description.value.str());

    KRNA_DiagServiceCapabilities_Provider capabilities;
    cimple::Ref<cimple::KRNA_DiagServiceCapabilities> model(cimple::KRNA_DiagServiceCapabilities::create(false));
    model->InstanceID.set("SelfDriveTest");
    cimple::KRNA_DiagServiceCapabilities* out = nullptr;
    // The capabilities provider answers 61 even though the key names an existing test. The log
    // provider below does serve gets: 0 for a known key and 60 for an unknown one.
    EXPECT_EQ(61, capabilities.get_instance(model.ptr(), out));

    KRNA_DiagSetting_Provider settings;
    Collected<cimple::KRNA_DiagSetting> all;
    enumerate(settings, all);
    // There is one setting for each test. The 300 seconds they announce must agree with the age at
    // which stored jobs expire.
    ASSERT_EQ(3u, all.items.size());
    for (const auto* s : all.items)
        EXPECT_EQ(300u, s->ResultPersistence.value);

    KRNA_DiagLog_Provider logs;
    cimple::Ref<cimple::KRNA_DiagLog> logModel(cimple::KRNA_DiagLog::create(false));
    logModel->InstanceID.set("SelfDriveTest");
    cimple::KRNA_DiagLog* log = nullptr;
    ASSERT_EQ(0, logs.get_instance(logModel.ptr(), log));
    // The instance returned now belongs to the caller; the Ref releases it at the end of the test.
    cimple::Ref<cimple::KRNA_DiagLog> owned(log);
    EXPECT_EQ("Diagnostic Log For SelfDriveTest", log->Caption.value.str());
    logModel->InstanceID.set("Other");
    cimple::KRNA_DiagLog* none = nullptr;
    // On a miss the output pointer must stay null, so that the caller has nothing to release.
    EXPECT_EQ(60, logs.get_instance(logModel.ptr(), none));
    EXPECT_EQ(nullptr, none);
}

} // namespace
