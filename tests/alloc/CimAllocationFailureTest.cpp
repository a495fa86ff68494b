// Allocation failures, one per run, swept over one request of every kind
// through the provider module as a CIM server drives it (enumerate, get,
// associators, references, enabling and disabling the alert indications),
// over every allocation of the diagnostics' requests (their enumerations, a
// get and a run), over the framework's indication delivery with the test
// module, and over the framework's instance map. The diagnostics' requests
// are swept a second time with one instance that cannot be made (the
// framework's create answering null). Every run gives the whole answer or
// fails with CMPI_RC_ERR_FAILED; it leaves no memory (the leak check),
// descriptor or thread behind, changes nothing a failed request must not
// change, and the broker sees no misuse.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/Sanitizers.h"
#if defined(TARNELL_UNDER_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

#include "FailingAllocator.h"
#include "FailingCreate.h"
#include "IndicationSeams.h"
#include "ModuleTestSupport.h"
#include "ProgramSweep.h"
#include "SweepPoints.h"
#include "TestInstances.h"
#include "support/TestUtil.h"

using namespace cimbroker;

namespace {

const char* const ALERT = "KRNA_RaidMonitorAlertIndication";

std::string texts(const std::vector<Inst>& instances)
{
    std::string out;
    for (const Inst& i : instances)
        out += mofText(i);
    return out;
}

// Memory no longer reachable, reported by the leak checker; false without one.
bool leaked()
{
#if defined(TARNELL_UNDER_ASAN)
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

} // namespace

class CimAllocationFailure;

namespace {

// One request of a sweep.
struct Request {
    const char* name;
    // The most runs the sweep makes.
    unsigned long limit;
    // Only the request's own thread fails (not the threads it starts).
    bool ownThreadOnly;
    // Once, without failures: what the runs need.
    void (*prepare)(CimAllocationFailure&);
    // Before each run, without failures.
    void (*before)(CimAllocationFailure&);
    // The request, with a failure armed; its answer as text.
    Status (*request)(CimAllocationFailure&, std::string& answer);
    // After each run, without failures: what the request left, as text.
    std::string (*after)(CimAllocationFailure&, const Status& answered);
    // The request asks the libraries for no memory on its own thread (a
    // disabling stops threads and writes log lines, which take none), so
    // that no run fails; each is checked for what it leaves all the same.
    bool takesNoMemory = false;
};

// Failure messages name the request.
void PrintTo(const Request& r, std::ostream* os) { *os << r.name; }

// One kind of failure that a sweep arms, one per run: its counter and its
// arming, as allocfail's.
struct Failures {
    const char* what;
    void (*startCount)();
    unsigned long (*count)();
    void (*failAt)(unsigned long);
    bool (*disarm)();
};

const Failures ALLOCATIONS = {"allocation", allocfail::startCount, allocfail::count, allocfail::failAt,
                              allocfail::disarm};
const Failures CREATIONS = {"instance", createfail::startCount, createfail::count, createfail::failAt,
                            createfail::disarm};

} // namespace

class CimAllocationFailure : public providertest::WithIndicationSeams<moduletest::ModuleTest>,
                             public ::testing::WithParamInterface<Request> {
public:
    void SetUp() override
    {
        WithIndicationSeams::SetUp();
        // A first thread makes a sanitizer start its own helper thread, if any.
        std::thread([] {}).join();
    }

    // Older than the builders' 180-second cache and the diagnostic jobs'
    // five minutes.
    void letTimePass() { moduletest::now() += 301ull * 1000000ull; }

    size_t count(const std::string& cls)
    {
        std::vector<Inst> out;
        const Status st = broker->enumerateInstances(moduletest::NS, cls, out);
        EXPECT_TRUE(st.ok()) << cls << ": " << st.msg;
        return out.size();
    }

    // Sweeps the failures over the request: each run arms one.
    void sweep(const Failures& failures);

    using ModuleTest::broker;
    Path drive;
    Path device;
    Path service;
};

namespace {

Status enumerateVolumes(CimAllocationFailure& t, std::string& answer)
{
    std::vector<Inst> out;
    const Status st = t.broker->enumerateInstances(moduletest::NS, "KRNA_StorageVolume", out);
    answer = texts(out);
    return st;
}

// The instances of the class the request is named by.
Status enumerateNamedClass(CimAllocationFailure& t, std::string& answer)
{
    std::vector<Inst> out;
    const Status st = t.broker->enumerateInstances(moduletest::NS, t.GetParam().name, out);
    answer = texts(out);
    return st;
}

// A disk drive of the default scenarios, as the system-device association
// names it.
void findDrive(CimAllocationFailure& t)
{
    std::vector<Inst> links;
    ASSERT_TRUE(t.broker->enumerateInstances(moduletest::NS, "KRNA_DiskDriveSystemDevice", links).ok());
    ASSERT_FALSE(links.empty());
    const Value* part = links.back().prop("PartComponent");
    ASSERT_TRUE(part && part->ref);
    t.drive = *part->ref;
}

Status getDrive(CimAllocationFailure& t, std::string& answer)
{
    Inst out;
    const Status st = t.broker->getInstance(t.drive, out);
    answer = st.ok() ? mofText(out) : "";
    return st;
}

Status associatorsOfDrive(CimAllocationFailure& t, std::string& answer)
{
    std::vector<Inst> out;
    const Status st =
        t.broker->associators("KRNA_DiskDriveSystemDevice", t.drive, nullptr, nullptr, nullptr, nullptr, out);
    answer = texts(out);
    return st;
}

Status referencesOfDrive(CimAllocationFailure& t, std::string& answer)
{
    std::vector<Inst> out;
    const Status st = t.broker->references("KRNA_DiskDriveSystemDevice", t.drive, nullptr, nullptr, out);
    answer = texts(out);
    return st;
}

void findDiagnostic(CimAllocationFailure& t)
{
    t.service = moduletest::diagService("TestAdapterInfo");
    t.device = moduletest::diagDevice("VSK0042");
}

Status getService(CimAllocationFailure& t, std::string& answer)
{
    Inst out;
    const Status st = t.broker->getInstance(t.service, out);
    answer = st.ok() ? mofText(out) : "";
    return st;
}

Status runDiagnostic(CimAllocationFailure& t, std::string& answer)
{
    Named out;
    Value ret;
    const Named in = {{"ManagedElement", Value::reference(t.device)}};
    const Status st = t.broker->invokeMethod(t.service, "RunKRNADiagnostic", in, out, ret);
    answer = valueText(ret);
    for (const auto& arg : out)
        answer += " " + arg.first + "=" + valueText(arg.second);
    return st;
}

// One run of the diagnostic, whose job and records stay.
void runOnce(CimAllocationFailure& t)
{
    findDiagnostic(t);
    std::string answer;
    ASSERT_TRUE(runDiagnostic(t, answer).ok());
}

// What the runs of the diagnostic keep: a run that failed keeps nothing.
std::string diagnosticState(CimAllocationFailure& t, const Status&)
{
    std::string state;
    for (const char* cls : {"KRNA_DiagConcreteJob", "KRNA_DiagSettingRecord", "KRNA_DiagServiceRecord",
                            "KRNA_OwningJobElement", "KRNA_AffectedJobElement", "KRNA_LogManagesRecord"})
        state += std::string(cls) + " " + std::to_string(t.count(cls)) + "\n";
    return state;
}

// The filter activated, and one indication delivered and the delivery
// disabled again, so that the files that delivering opens once (the
// module's logs) are open before the sweep counts descriptors.
void activateAlerts(CimAllocationFailure& t)
{
    ASSERT_TRUE(t.broker->activateFilter(moduletest::NS, ALERT).ok());
    ASSERT_TRUE(t.broker->enableIndications(ALERT).ok());
    EXPECT_TRUE(t.broker->waitForDeliveries(1, testsupport::hangLimit(std::chrono::seconds(20))));
    ASSERT_TRUE(t.broker->disableIndications(ALERT).ok());
}

void enableAlerts(CimAllocationFailure& t) { ASSERT_TRUE(t.broker->enableIndications(ALERT).ok()); }

Status enableAlertsOnce(CimAllocationFailure& t, std::string&) { return t.broker->enableIndications(ALERT); }

Status disableAlertsOnce(CimAllocationFailure& t, std::string&) { return t.broker->disableIndications(ALERT); }

// Disabled again, so that nothing is left running (the delivering thread,
// let go, ends on its own); nothing to compare.
std::string disableAlerts(CimAllocationFailure& t, const Status&)
{
    EXPECT_TRUE(t.broker->disableIndications(ALERT).ok());
    EXPECT_TRUE(cimpletest::IndicationCounts::noThreadLeft());
    return "";
}

std::string disableAlertsIfFailed(CimAllocationFailure& t, const Status& answered)
{
    if (!answered.ok())
        return disableAlerts(t, answered);
    EXPECT_TRUE(cimpletest::IndicationCounts::noThreadLeft());
    return "";
}

void nothing(CimAllocationFailure&) {}
std::string nothingLeft(CimAllocationFailure&, const Status&) { return ""; }
void letTimePass(CimAllocationFailure& t) { t.letTimePass(); }

const Request REQUESTS[] = {
    {"Enumerate", 200, false, nothing, letTimePass, enumerateVolumes, nothingLeft},
    {"Get", 200, false, findDrive, letTimePass, getDrive, nothingLeft},
    {"Associators", 200, false, findDrive, letTimePass, associatorsOfDrive, nothingLeft},
    {"References", 200, false, findDrive, letTimePass, referencesOfDrive, nothingLeft},
    {"EnableIndications", 200, true, activateAlerts, nothing, enableAlertsOnce, disableAlerts},
    {"DisableIndications", 200, true, activateAlerts, enableAlerts, disableAlertsOnce, disableAlertsIfFailed, true},
};

// More than any of these requests makes: every point is swept (a tenth of
// them under ThreadSanitizer).
const unsigned long EVERY = 2000;

// The diagnostics' requests: the enumeration of each class (named by it), a
// get and a run; the stored instances of a run enumerated. The fixed
// instances carry the time they are built, so the time stays between the
// runs of an enumeration.
const Request DIAGNOSTICS[] = {
    {"KRNA_Device", EVERY, false, nothing, nothing, enumerateNamedClass, nothingLeft},
    {"KRNA_DiagService", EVERY, false, nothing, nothing, enumerateNamedClass, nothingLeft},
    {"KRNA_DiagLog", EVERY, false, nothing, nothing, enumerateNamedClass, nothingLeft},
    {"KRNA_DiagSetting", EVERY, false, nothing, nothing, enumerateNamedClass, nothingLeft},
    {"KRNA_DiagServiceCapabilities", EVERY, false, nothing, nothing, enumerateNamedClass, nothingLeft},
    {"KRNA_AvailableDiagService", EVERY, false, nothing, nothing, enumerateNamedClass, nothingLeft},
    {"KRNA_DiagLogForMSE", EVERY, false, nothing, nothing, enumerateNamedClass, nothingLeft},
    {"KRNA_DiagLogForService", EVERY, false, nothing, nothing, enumerateNamedClass, nothingLeft},
    {"KRNA_ElementCapabilities", EVERY, false, nothing, nothing, enumerateNamedClass, nothingLeft},
    {"GetDiagService", EVERY, false, findDiagnostic, nothing, getService, nothingLeft},
    {"Invoke", EVERY, false, findDiagnostic, letTimePass, runDiagnostic, diagnosticState},
    {"KRNA_DiagConcreteJob", EVERY, false, runOnce, nothing, enumerateNamedClass, nothingLeft},
    {"KRNA_DiagServiceRecord", EVERY, false, runOnce, nothing, enumerateNamedClass, nothingLeft},
};

} // namespace

void CimAllocationFailure::sweep(const Failures& failures)
{
    const Request& r = GetParam();
    r.prepare(*this);
    if (HasFatalFailure())
        return;
    // What a request without a failure answers and leaves; what a failed
    // one leaves (no request at all); the allocations of one request.
    std::string expected, again;
    r.before(*this);
    ASSERT_TRUE(r.request(*this, expected).ok());
    const std::string expectedState = r.after(*this, Status());
    r.before(*this);
    const std::string untouchedState = r.after(*this, Status{CMPI_RC_ERR_FAILED, ""});
    r.before(*this);
    allocfail::onlyThisThread(r.ownThreadOnly);
    failures.startCount();
    const Status counted = r.request(*this, again);
    const unsigned long total = failures.count();
    allocfail::onlyThisThread(false);
    ASSERT_TRUE(counted.ok());
    ASSERT_EQ(again, expected);
    ASSERT_EQ(r.after(*this, counted), expectedState);
    const int threads = testsupport::runningThreads(), descriptors = testsupport::openDescriptorsBesideLogs();
    const unsigned long unjoined = moduletest::unjoinedThreads();

    int faults = 0;
    int failedRuns = 0;
    for (unsigned long n : allocfail::sweepPoints(total, r.limit)) {
        if (faults >= allocfail::REPORTED_FAULTS)
            break;
        r.before(*this);
        std::string answer;
        allocfail::onlyThisThread(r.ownThreadOnly);
        failures.failAt(n);
        const Status st = r.request(*this, answer);
        failedRuns += failures.disarm();
        allocfail::onlyThisThread(false);
        const std::string state = r.after(*this, st);
        std::string fault;
        if (st.ok() && answer != expected)
            fault = "another answer with success";
        else if (!st.ok() && st.rc != CMPI_RC_ERR_FAILED)
            fault = std::string(rcName(st.rc)) + " " + st.msg;
        else if (state != (st.ok() ? expectedState : untouchedState))
            fault = "left behind:\n" + state;
        else if (moduletest::unjoinedThreads() != unjoined)
            fault = "threads not joined: " + std::to_string(moduletest::unjoinedThreads() - unjoined);
        // A thread left running; fewer is sound (a delivering thread, ended,
        // may still have been leaving when the count was taken).
        else if (const int now = testsupport::threadsSettlingTo(threads); now > threads)
            fault = "threads " + std::to_string(threads) + " -> " + std::to_string(now);
        else if (const int open = testsupport::openDescriptorsBesideLogs(); open != descriptors)
            fault = "descriptors " + std::to_string(descriptors) + " -> " + std::to_string(open);
        if (!fault.empty()) {
            ADD_FAILURE() << r.name << ", " << failures.what << " " << n << " of " << total << ": " << fault;
            ++faults;
        }
    }
    EXPECT_EQ(failedRuns == 0, r.takesNoMemory) << failedRuns << " runs failed";
    EXPECT_FALSE(leaked()) << r.name << ": memory leaked (see the report above)";
}

TEST_P(CimAllocationFailure, RequestIsWholeOrFailsAndLeavesNothingBehind) { sweep(ALLOCATIONS); }

namespace {

std::string requestName(const ::testing::TestParamInfo<Request>& info) { return info.param.name; }

} // namespace

INSTANTIATE_TEST_SUITE_P(EveryKind, CimAllocationFailure, ::testing::ValuesIn(REQUESTS), requestName);
INSTANTIATE_TEST_SUITE_P(Diagnostics, CimAllocationFailure, ::testing::ValuesIn(DIAGNOSTICS), requestName);

// The diagnostics' instances are made one by one in their builders and the
// run; one that cannot be made fails its request and never shortens a list
// answered as success.
class CimCreationFailure : public CimAllocationFailure {};

TEST_P(CimCreationFailure, AnInstanceThatCannotBeMadeFailsTheRequest) { sweep(CREATIONS); }

INSTANTIATE_TEST_SUITE_P(Diagnostics, CimCreationFailure, ::testing::ValuesIn(DIAGNOSTICS), requestName);

// The framework's delivery of a provider thread's indications (the test
// module's alerts, many more than one delivery queue chunk holds), with a
// failure anywhere: enabling fails whole with CMPI_RC_ERR_FAILED and
// delivers nothing, or every alert arrives in order but the one whose
// conversion or handing over failed; disabling leaves no thread, and
// nothing leaks.
TEST(CimAllocationFailureDelivery, AlertsArriveInOrderButTheOneThatFailed)
{
    const int ALERTS = 130;
    cimpletest::ImmediateDeliveries deliveries;
    std::thread([] {}).join();
    // One run in a broker of its own: enabling, and disabling, which waits
    // for the provider's thread, until every alert it handed over is
    // delivered or dropped and the delivering thread has ended; the alerts'
    // sequence numbers in the order of arrival.
    auto run = [&](std::vector<unsigned>& sequences, bool arm, unsigned long n) {
        const cimpletest::IndicationCounts counts;
        Broker broker;
        std::string error;
        EXPECT_TRUE(broker.loadModule(CIMPLE_TEST_MODULE, &error)) << error;
        void* module = dlopen(CIMPLE_TEST_MODULE, RTLD_NOW | RTLD_NOLOAD);
        auto knob = reinterpret_cast<bool (*)(const char*, int)>(module ? dlsym(module, "test_module_set") : nullptr);
        EXPECT_TRUE(knob && knob("Alert.count", ALERTS));
        EXPECT_TRUE(broker.activateFilter("root/test", "TEST_Alert").ok());
        EXPECT_TRUE(broker.loadMI("TEST_Alert", MIKind::Indication).ok());
        if (arm)
            allocfail::failAt(n);
        else
            allocfail::startCount();
        const Status st = broker.enableIndications("TEST_Alert");
        EXPECT_TRUE(broker.disableIndications("TEST_Alert").ok());
        const std::string settled = counts.settle();
        const bool ended = counts.threadsEnded();
        const bool failed = allocfail::disarm();
        EXPECT_EQ(settled, "");
        EXPECT_TRUE(ended);
        for (const Broker::Delivery& d : broker.deliveries())
            sequences.push_back(static_cast<unsigned>(std::stoul(valueText(*d.indication.prop("Sequence")))));
        if (knob)
            knob("Alert.count", 3);
        if (module)
            dlclose(module);
        broker.cleanupAll();
        for (const std::string& v : broker.violations())
            ADD_FAILURE() << v;
        return std::make_pair(st, failed);
    };
    std::vector<unsigned> sequences;
    ASSERT_TRUE(run(sequences, false, 0).first.ok());
    const unsigned long total = allocfail::count();
    ASSERT_EQ(sequences.size(), static_cast<size_t>(ALERTS));
    const int threads = testsupport::runningThreads();
    const unsigned long unjoined = moduletest::unjoinedThreads();

    int faults = 0;
    int failedRuns = 0;
    for (unsigned long n : allocfail::sweepPoints(total, 2000)) {
        if (faults >= allocfail::REPORTED_FAULTS)
            break;
        sequences.clear();
        const auto outcome = run(sequences, true, n);
        const Status& st = outcome.first;
        failedRuns += outcome.second;
        bool inOrder = true;
        for (size_t i = 1; i < sequences.size(); i++)
            inOrder = inOrder && sequences[i - 1] < sequences[i];
        std::string fault;
        if (!st.ok() && (st.rc != CMPI_RC_ERR_FAILED || !sequences.empty()))
            fault = std::string(rcName(st.rc)) + " with " + std::to_string(sequences.size()) + " alerts";
        else if (st.ok() && (!inOrder || sequences.size() + 1 < static_cast<size_t>(ALERTS)))
            fault = std::to_string(sequences.size()) + " alerts" + (inOrder ? "" : " out of order");
        else if (moduletest::unjoinedThreads() != unjoined)
            fault = "threads not joined: " + std::to_string(moduletest::unjoinedThreads() - unjoined);
        // A thread left running; fewer is sound (a delivering thread, ended,
        // may still have been leaving when the count was taken).
        else if (const int now = testsupport::threadsSettlingTo(threads); now > threads)
            fault = "threads " + std::to_string(threads) + " -> " + std::to_string(now);
        if (!fault.empty()) {
            ADD_FAILURE() << "allocation " << n << " of " << total << ": " << fault;
            ++faults;
        }
    }
    EXPECT_GT(failedRuns, 0);
    EXPECT_FALSE(leaked()) << "memory leaked (see the report above)";
}

// An insertion into the framework's instance map whose allocation fails
// (the entries' growth or the index's) throws and leaves the map as it was:
// the same size, every entry found where it was, the new key not found (its
// index entry would name a position past the end), and the new instance
// destroyed (the leak check).
TEST(CimAllocationFailureMap, AFailedInsertionLeavesTheMapAsItWas)
{
    using namespace cimple;
    auto link = [](unsigned slot) {
        // Made by the test, whose own requests never fail.
        Ref<TEST_Link> l(TEST_Link::create(false));
        l->Owner = test_widget("w");
        l->Part = test_gadget("g", slot);
        return l;
    };
    // Sizes at which the entries grow and at which they do not.
    for (unsigned held : {4u, 8u, 11u, 16u}) {
        Instance_Map<TEST_Link> map;
        for (unsigned slot = 0; slot < held; slot++)
            ASSERT_EQ(map.insert(link(slot)), 0);
        Ref<TEST_Link> probe = link(held);
        // The requests of one insertion at this size.
        unsigned long total;
        {
            Instance_Map<TEST_Link> trial;
            for (unsigned slot = 0; slot < held; slot++)
                ASSERT_EQ(trial.insert(link(slot)), 0);
            Ref<TEST_Link> extra = link(held);
            allocfail::startCount();
            ASSERT_EQ(trial.insert(std::move(extra)), 0);
            total = allocfail::count();
        }
        int failedRuns = 0;
        for (unsigned long n = 1; n <= total; n++) {
            Instance_Map<TEST_Link> trial;
            for (unsigned slot = 0; slot < held; slot++)
                ASSERT_EQ(trial.insert(link(slot)), 0);
            Ref<TEST_Link> extra = link(held);
            bool threw = false;
            allocfail::failAt(n);
            try {
                EXPECT_EQ(trial.insert(std::move(extra)), 0);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            failedRuns += allocfail::disarm();
            EXPECT_EQ(trial.size(), held + (threw ? 0 : 1)) << held << " " << n;
            EXPECT_EQ(trial.find(probe.ptr()), threw ? -1L : static_cast<long>(held)) << held << " " << n;
            for (unsigned slot = 0; slot < held; slot++) {
                Ref<TEST_Link> model = link(slot);
                EXPECT_EQ(trial.find(model.ptr()), static_cast<long>(slot)) << held << " " << n;
            }
        }
        EXPECT_GT(failedRuns, 0) << held;
    }
    EXPECT_FALSE(leaked());
}

// A removal of many entries at once (take_if) whose allocation fails throws
// and leaves the map and what the caller holds as they were; one that
// succeeds hands over the entries taken, and the rest stay found.
TEST(CimAllocationFailureMap, AFailedTakeOfManyLeavesTheMapAsItWas)
{
    using namespace cimple;
    const unsigned held = 12;
    auto fill = [](Instance_Map<TEST_Link>& map) {
        for (unsigned slot = 0; slot < held; slot++) {
            Ref<TEST_Link> l(TEST_Link::create(false));
            l->Owner = test_widget("w");
            l->Part = test_gadget("g", slot);
            ASSERT_EQ(map.insert(std::move(l)), 0);
        }
    };
    auto odd = [](const TEST_Link* l) { return static_cast<const TEST_Gadget*>(l->Part)->Slot.value % 2 == 1; };
    unsigned long total;
    {
        Instance_Map<TEST_Link> trial;
        fill(trial);
        std::vector<Ref<Instance>> taken;
        allocfail::startCount();
        trial.take_if(odd, taken);
        total = allocfail::count();
    }
    int failedRuns = 0;
    for (unsigned long n = 1; n <= total; n++) {
        Instance_Map<TEST_Link> trial;
        fill(trial);
        std::vector<Ref<Instance>> taken;
        taken.emplace_back(test_widget("already held"));
        bool threw = false;
        allocfail::failAt(n);
        try {
            trial.take_if(odd, taken);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        failedRuns += allocfail::disarm();
        EXPECT_EQ(trial.size(), threw ? held : held / 2) << n;
        EXPECT_EQ(taken.size(), threw ? 1u : 1 + held / 2) << n;
        for (unsigned slot = 0; slot < held; slot++) {
            Ref<TEST_Link> model(TEST_Link::create(false));
            model->Owner = test_widget("w");
            model->Part = test_gadget("g", slot);
            const long expected = threw ? static_cast<long>(slot) : slot % 2 ? -1L : static_cast<long>(slot / 2);
            EXPECT_EQ(trial.find(model.ptr()), expected) << n << " " << slot;
        }
    }
    EXPECT_GT(failedRuns, 0);
    EXPECT_FALSE(leaked());
}

// cim_enum listing the module's classes, with one request of the libraries
// failed from its start on (ProgramSweep.h), the module's load included: the
// load of a CIM server's provider process, where nothing may end the
// process. One that passes lists every class, as a run without a failure.
TEST(CimAllocationFailureLoad, EveryRunEndsWithAStatusAndAMessage)
{
    testsupport::TempCwd dir;
    const std::vector<std::string> args = {"--module", KRNACIM_MODULE, "--classes"};
    std::vector<allocfail::ProgramRun> reference = {
        allocfail::startProgram(CIM_ENUM_FAILING, args, {}, dir.path() + "/whole", 0)};
    allocfail::waitForPrograms(reference);
    ASSERT_EQ(reference[0].status, 0) << testsupport::readFile(dir.path() + "/whole/err");
    const std::string classes = testsupport::readFile(dir.path() + "/whole/out");
    allocfail::sweepProgram(dir.path(), CIM_ENUM_FAILING, args, {},
                            [&](const std::string& out) { return out == classes; });
}
