// The diagnostics providers: the services and their runs, the fixed
// instances and associations, the stored jobs, records and associations.
#include "KRNADiagProviders.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "RaidModel/Filters/FilterCollection.h"
#include "RaidModel/Interface/Channel.h"

namespace corvanecimple {

namespace {

// These texts tie the providers together: each is the Name of a service, the InstanceID of a log
// and of a capabilities instance, and the SettingID of a setting. The associations and
// RunKRNADiagnostic join on them by exact text, and the caption arrays of the builders run in the
// same order. Changing an entry here also means changing the literals that RunKRNADiagnostic
// compares, or the service can be listed but no longer run.
const char* const TEST_NAMES[3] = {"TestAdapterInfo", "SelfDriveTest", "TestAdapterTest"};

// A model text of a fixed-size field: at most width characters, "" for null.
std::string field(const char* text, size_t width) { return text ? std::string(text, strnlen(text, width)) : ""; }

// Appends one formatted piece to a record's report, whatever its length.
void appendf(cimple::KRNA_DiagServiceRecord* record, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats twice: the first pass only measures, the second writes into a buffer of that size. With
// "-Vendor : %s \n" and "ABC" the first pass gives 15, the buffer gets 16 bytes, and the piece is
// cut back to 15.
void appendf(cimple::KRNA_DiagServiceRecord* record, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass uses up the list it is given, so it works on a copy; passing args to
    // vsnprintf twice would be undefined behaviour.
    va_list copy;
    va_copy(copy, args);
    const int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // An empty piece or a formatting error leaves the record as it was, its null flag included.
    if (n > 0) {
        // The extra byte takes the terminating zero that vsnprintf writes; the resize below drops
        // it again, so that it does not end up inside the report.
        std::string piece(static_cast<size_t>(n) + 1, '\0');
        vsnprintf(&piece[0], piece.size(), format, args);
        piece.resize(static_cast<size_t>(n));
        record->RecordData.value.append(piece.c_str(), piece.size());
        // The text is appended to the value directly and not through set(), so the property has to
        // be marked as present by hand.
        record->RecordData.null = 0;
    }
    va_end(args);
}

// The format must take exactly one int. A line longer than 63 characters is cut off by snprintf,
// not overrun.
void logf(const char* format, int value)
{
    char line[64];
    snprintf(line, sizeof line, format, value);
    krnaDiagLog(line);
}

// The adapter's KRNA_Device DeviceID: its serial number text.
std::string deviceIdOf(Adapter* adapter) { return field(adapter->getSerialNumString(), Adapter::VERSION_SIZE); }

// The adapters of the test engine whose DeviceID is the one given, in order.
std::vector<Adapter*> matchingAdapters(const cimple::String& deviceID)
{
    // The result can hold several adapters when they report the same serial number, and the runs
    // then report on each of them in turn. It is empty when none matches. The pointers are the
    // engine's objects; nothing here frees them.
    std::vector<Adapter*> out;
    for (RaidObject* o : KRNATests::getAdapters()) {
        Adapter* adapter = dynamic_cast<Adapter*>(o);
        if (adapter && deviceIdOf(adapter) == deviceID.str())
            out.push_back(adapter);
    }
    return out;
}

// The hard drives below the adapter, in the engine's order.
std::vector<HardDrive*> drivesOf(Adapter* adapter)
{
    std::vector<HardDrive*> drives;
    // The collection is deleted on return while the callers go on using the drive pointers, so it
    // must not be the owner of the drives. A null collection gives an empty list, and elements
    // that are not hard drives are skipped.
    std::unique_ptr<FilterCollection> disks(KRNATests::getDisks(adapter));
    for (unsigned long i = 0; disks && i < disks->size(); i++)
        if (HardDrive* drive = dynamic_cast<HardDrive*>(disks->elementAt(static_cast<int>(i))))
            drives.push_back(drive);
    return drives;
}

// The vendor, model and serial number lines of a drive.
void appendDrive(cimple::KRNA_DiagServiceRecord* record, HardDrive* drive, const char* vendorFormat)
{
    // Only the vendor line's format comes from the caller, because its spacing differs between the
    // reports. Each text goes through field() with the width of its array, so a text that fills
    // the array without a terminating zero is not read past its end.
    appendf(record, vendorFormat, field(drive->getVendor(), PhysicalDevice::TEXT_SIZE).c_str());
    appendf(record, "-Model Number : %s \n", field(drive->getModel(), PhysicalDevice::TEXT_SIZE).c_str());
    appendf(record, "-Serial Number : %s \n", field(drive->getSerialNumber(), PhysicalDevice::SERIAL_SIZE).c_str());
}

// A copy of the instance in namespace "root/krna", with its owner.
template <class T>
cimple::Ref<T> copyInNamespace(const T* instance)
{
    // A null instance and a failed clone both give a null Ref. That is passed on without a check
    // here, because insertWhole turns a missing end into std::bad_alloc.
    cimple::Ref<T> copy(instance ? instance->clone() : nullptr);
    if (copy)
        copy->_name_space = "root/krna";
    return copy;
}

// One association of the two ends (both taken over) into the map; throws
// std::bad_alloc when nothing was stored: an end or the association could not
// be made (the diagnostics' associations are never a duplicate).
template <class Association, class LeftEnd, class LeftOwner, class RightEnd, class RightOwner, class Left,
          class Right>
void insertWhole(cimple::Instance_Map<Association>& map, LeftEnd* LeftOwner::*leftRole, cimple::Ref<Left> left,
                 RightEnd* RightOwner::*rightRole, cimple::Ref<Right> right)
{
    // Whether the association was stored is read from the map's size: with 4 entries before,
    // anything but a change to 5 throws. For a map shared between threads the caller must hold the
    // map lock, or another thread's insertion or sweep would falsify the comparison.
    const size_t before = map.size();
    krnaInsertAssociation(map, leftRole, std::move(left), rightRole, std::move(right));
    if (map.size() == before)
        throw std::bad_alloc();
}

// Removes everything stored with the job's id; nothing when that fails.
void removeRun(const cimple::String& jobID) noexcept
{
    // This is called from the handler of a failed run, which rethrows the first exception
    // afterwards. A second one leaving this noexcept function would end the process, so all of
    // them are swallowed here.
    try {
        // The job last: what fails on the way still expires with it.
        KRNA_DiagUtils::Removed removed;
        KRNA_DiagUtils::removeJobs({jobID.str()}, removed);
    } catch (...) {
        // Left to expire with the job's time.
    }
}

} // namespace

// ---- KRNA_Device ---------------------------------------------------------------------------

void KRNA_Device_Provider::krnaBuildMap(cimple::Instance_Map<Class>& map, bool)
{
    krnaDiagLog("In KRNA_Device_Provider::krnaBuildMap\n");
    // This provider has no engine member as KRNA_DiagService_Provider has, so a local object
    // stands for the engine while the static calls below use it.
    KRNATests tests;
    for (RaidObject* o : KRNATests::getAdapters()) {
        Adapter* adapter = dynamic_cast<Adapter*>(o);
        if (!adapter)
            continue;
        cimple::Ref<Class> device(krnaDiagMade(Class::create(false)));
        // The key is made by the same function that matchingAdapters compares with. That is what
        // lets a DeviceID taken from this instance pass verifyMSE and then find its adapter in a
        // run.
        device->DeviceID.set(deviceIdOf(adapter));
        device->CreationClassName.set("KRNA_Device");
        device->SystemCreationClassName.set(KRNA_DiagUtils::getSystemCreationClassName());
        device->SystemName.set(KRNA_DiagUtils::getSystemName());
        device->Caption.set("Corvane Raid Device");
        device->Description.set(" Corvane Raid Controller");
        device->Name.set("Corvane Raid Device");
        device->ElementName.set("Corvane Raid Device");
        device->Status.set("Working");
        map.insert(std::move(device));
    }
}

CIMPLE_INSTANCE_PROVIDER(KRNA_Device_Provider);

// ---- KRNA_DiagService ----------------------------------------------------------------------

void KRNA_DiagService_Provider::krnaBuildMap(cimple::Instance_Map<Class>& map, bool keysOnly)
{
    trace("krnaBuildMap");
    // The three arrays are read with the index of TEST_NAMES, so an entry moved in one must be
    // moved in all of them.
    static const char* const captions[3] = {"TestAdapterInfo", "Drive Self Test", "Adapter Test"};
    static const char* const descriptions[3] = {"Adapter Info", "Drive Self Test", "Adapter Test"};
    static const char* const elementNames[3] = {"Get Controller Information", "Drive Self Test", "Adapter Test"};
    // Taken once, so the three services of one answer carry the same InstallDate. It is the time
    // of the request, and differs from one enumeration to the next.
    const cimple::Datetime now = cimple::Datetime::now();
    for (int i = 0; i < 3; i++) {
        cimple::Ref<Class> service(krnaDiagMade(Class::create(false)));
        service->Name.set(TEST_NAMES[i]);
        service->CreationClassName.set("KRNA_DiagService");
        service->SystemCreationClassName.set(KRNA_DiagUtils::getSystemCreationClassName());
        service->SystemName.set(KRNA_DiagUtils::getSystemName());
        // The four properties above are set in either case; what follows is left out when only
        // keys are wanted.
        if (!keysOnly) {
            service->Caption.set(captions[i]);
            service->Description.set(descriptions[i]);
            service->ElementName.set(elementNames[i]);
            service->Status.set("OK");
            service->PrimaryOwnerName.set("Corvane Inc");
            service->PrimaryOwnerContact.set("Corvane Inc");
            service->InstallDate.set(now);
        }
        map.insert(std::move(service));
    }
}

// Builds the device instances afresh, so the answer follows the controllers the engine lists now.
// Only the DeviceID is compared: an element whose SystemName or class names differ still passes.
int KRNA_DiagService_Provider::verifyMSE(const cimple::KRNA_Device* element)
{
    trace("verifyMSE");
    if (!element)
        return 0;
    cimple::Instance_Map<cimple::KRNA_Device> devices;
    KRNA_Device_Provider::krnaBuildMap(devices, false);
    for (size_t i = 0; i < devices.size(); i++)
        if (devices[i]->DeviceID.value == element->DeviceID.value)
            return 1;
    return 0;
}

// Only reads state and writes it down; no test is started. What is wrong with a controller or
// drive shows in the text alone, as the result is 0 in every case. With no matching adapter the
// record stays untouched.
int KRNA_DiagService_Provider::run1(cimple::KRNA_DiagServiceRecord* record, cimple::String deviceID)
{
    trace("run1");
    // The index is the number getChannelType gives, so the order of these lines must follow those
    // numbers, 0 for SCSI up to 4 for SAS.
    static const char* const channelLines[5] = {"SCSI Channel Count : %d \n", "SATA Channel Count : %d \n",
                                                "IDE Channel Count : %d \n", "FIBRE Channel Count : %d \n",
                                                "SAS Channel Count : %d \n"};
    for (Adapter* adapter : matchingAdapters(deviceID)) {
        const std::vector<HardDrive*> drives = drivesOf(adapter);
        appendf(record, "Device Location : PCI slot %d \n", adapter->getPhysicalSlot());
        appendf(record, "Controller Type : %d \n", adapter->getAdapterType());
        appendf(record, "Physical Drive Count:   %d \n", static_cast<int>(drives.size()));
        appendf(record, "Adapter Status : %s",
                KRNATests::BriskAdapterStatusInfo(static_cast<int>(adapter->getAdapterID())) == 0
                    ? "Operating correctly \n"
                    : "Not Functional \n");
        // Channel types 1, 1, 4 and 7 give SATA 2, SAS 1 and 0 for the other three lines; the 7 is
        // counted nowhere. An element that is no Channel becomes -1 and is passed over in the same
        // way.
        int channels[5] = {0, 0, 0, 0, 0};
        std::unique_ptr<FilterCollection> found(KRNATests::getChannels(adapter));
        for (unsigned long i = 0; found && i < found->size(); i++) {
            Channel* channel = dynamic_cast<Channel*>(found->elementAt(static_cast<int>(i)));
            const int type = channel ? static_cast<int>(channel->getChannelType()) : -1;
            if (type >= 0 && type < 5)
                channels[type]++;
        }
        for (int type = 0; type < 5; type++)
            appendf(record, channelLines[type], channels[type]);
        appendf(record, "BIOS Version : %s \n", field(adapter->getBiosVersion(), Adapter::VERSION_SIZE).c_str());
        appendf(record, "Driver Version : %s \n",
                field(adapter->getDeviceDriverVersion(), Adapter::VERSION_SIZE).c_str());
        for (HardDrive* drive : drives) {
            // The two checks are independent, so a drive with a predicted failure that is also not
            // online is listed twice, each time with its own details.
            if (KRNATests::BriskDiskPfaError(drive) == 1) {
                // This piece has no line end, so the vendor line that appendDrive writes next
                // continues on the same line.
                appendf(record, "PFA Error Detected for Hard Drive: ** ");
                appendDrive(record, drive, "-Vendor : %s \n");
            }
            if (KRNATests::BriskDiskStatus(static_cast<int>(drive->getDeviceID())) > DRIVE_ONLINE) {
                appendf(record, "Following Hard Drive is not Ready or Online: ** ");
                appendDrive(record, drive, "-Vendor : %s  \n");
            }
        }
    }
    return 0;
}

// Tests the drives one after the other, so the call lasts as long as all of the engine's calls
// together. This is the reason RunKRNADiagnostic calls it without the map lock.
int KRNA_DiagService_Provider::run2(cimple::KRNA_DiagServiceRecord* record, cimple::String deviceID)
{
    trace("run2");
    // Counts every object the engine lists as an adapter, not just those that match the DeviceID.
    logf("Number of Adapters = %d\n", static_cast<int>(KRNATests::getAdapters().size()));
    for (Adapter* adapter : matchingAdapters(deviceID)) {
        krnaDiagLog("Adapter Found\n");
        // A controller that does not report 0 is noted in the report, but its drives are tested
        // all the same.
        if (KRNATests::BriskAdapterStatusInfo(static_cast<int>(adapter->getAdapterID())) != 0)
            appendf(record, "Controller Not Functional \n");
        const std::vector<HardDrive*> drives = drivesOf(adapter);
        const int count = static_cast<int>(drives.size());
        appendf(record, "Total Number of Hard Drives : %d \n", count);
        logf("Number of Disks = %d\n", count);
        krnaDiagLog("just for test\n");
        // Failures are counted per adapter. With 4 drives of which the third fails, the report
        // says "Disk 2 : Failed", since disks are numbered from 0, and ends with 3 successful and
        // 1 failed. An adapter without drives gets both closing lines with 0.
        int failures = 0;
        for (int i = 0; i < count; i++) {
            krnaDiagLog("Coming here\n");
            krnaDiagLog("starting disk drive test\n");
            const Ret ret = KRNATests::BriskStartDriveSelfTest(drives[static_cast<size_t>(i)],
                                                               DISK_DIAG_DEFAULT_SELF_TEST);
            krnaDiagLog("complete disk drive test\n");
            krnaDiagLog("Retrieving Disk Data\n");
            appendDrive(record, drives[static_cast<size_t>(i)], "-Vendor : %s \n");
            krnaDiagLog("Getting Disk Data\n");
            // The verdict on a drive is the return code of the call that started its test: 0
            // counts as success, anything else as failure. A failed drive does not stop the loop.
            if (ret.getReturn() != 0) {
                failures++;
                appendf(record, "-Drive Self Test Result for Disk %d : Failed \n", i);
            } else {
                appendf(record, "-Drive Self Test Result for Disk %d : SuccessFul \n", i);
            }
        }
        krnaDiagLog("Test Complete\n");
        appendf(record, "Test Successful for %d Hard Drive(s) \n", count - failures);
        appendf(record, "Test Failed for %d Hard Drive(s) \n", failures);
    }
    krnaDiagLog("Out KRNA_DiagService_Provider::run2\n");
    return 0;
}

int KRNA_DiagService_Provider::run3(cimple::KRNA_DiagServiceRecord* record, cimple::String deviceID)
{
    trace("run3");
    for (Adapter* adapter : matchingAdapters(deviceID)) {
        const int id = static_cast<int>(adapter->getAdapterID());
        KRNATests::BriskStartControllerDiagnostic(id, ADAPTER_DIAG_DEFAULT);
        // Asked after the diagnostic was started, and the only source of the verdict: exactly 1 is
        // reported as successful, every other value as stopped.
        const int verified = KRNATests::BriskVerifyEvents(id);
        krnaDiagLog("In KRNA_DiagService_Provider:: here only\n");
        if (verified == 1) {
            krnaDiagLog("In KRNA_DiagService_Provider::coming here\n");
            appendf(record, "Adapter Test Successful\n");
        } else {
            appendf(record, "Adapter Test Stopped\n");
        }
    }
    return 0;
}

// Works in three stages: under the map lock it sweeps, checks the cap and stores the job with its
// two records; without the lock it runs the test; under the lock again it completes the stored
// entries and adds the associations. The setting and job setting arguments are not used, and the
// job argument is left as it came in.
int KRNA_DiagService_Provider::RunKRNADiagnostic(const cimple::KRNA_DiagService* self,
                                                 const cimple::KRNA_Device* element,
                                                 const cimple::CIM_DiagnosticSetting*,
                                                 const cimple::CIM_JobSettingData*, cimple::CIM_ConcreteJob*&,
                                                 cimple::Property<cimple::uint32>& returnValue)
{
    trace("RunKRNADiagnostic");
    // Set to failure first and to 0 only at the very end, so each early return and each exception
    // leaves 1 behind.
    returnValue.set(1);
    // A missing element is refused like one that is no controller.
    if (!self || !element || verifyMSE(element) == 0)
        return cimple::INVOKE_METHOD_FAILED;
    const cimple::String name = self->Name.value;
    // An unknown name gives a null pointer and is refused before anything is stored, so no job
    // ever exists for a test that cannot run.
    int (*run)(cimple::KRNA_DiagServiceRecord*, cimple::String) =
        name == "TestAdapterInfo" ? run1 : name == "TestAdapterTest" ? run3 : name == "SelfDriveTest" ? run2 : nullptr;
    if (!run)
        return cimple::INVOKE_METHOD_FAILED;
    const cimple::String deviceID = element->DeviceID.value;

    // A part of the run that could not be made (out of memory) fails the run
    // whole, with what it stored.
    cimple::String jobID;
    try {
        // Both are declared outside the locked block because the refusal is logged and answered
        // only after the lock has been let go.
        std::string refused;
        bool sayRefusal = false;
        {
            // What the sweep removed is destroyed after the lock is let go.
            KRNA_DiagUtils::Removed removed;
            // Held over the cap check and the additions together, so two requests at once cannot
            // both take the last free place. The add functions and store() lock the same mutex
            // again inside, so it must be one that its holder can lock repeatedly.
            cimple::Auto_Mutex lock(KRNA_DiagUtils::mapLock());
            // Sweeping comes before the cap check, so that jobs whose time is over do not cause a
            // refusal.
            KRNA_DiagUtils::deleteExpiredInstances(removed);
            refused = KRNA_DiagUtils::runRefusal(sayRefusal);
            if (refused.empty()) {
                cimple::KRNA_DiagConcreteJob* job = krnaDiagMade(KRNA_DiagConcreteJob_Provider::addNewConcreteJob());
                // Noted as soon as the job is stored, because the handler below removes by this
                // id. If making the job itself fails, the id is still empty and there is nothing
                // to remove.
                jobID = job->InstanceID.value;
                krnaDiagMade(KRNA_DiagSettingRecord_Provider::addNewSettingRecord(jobID, name, deviceID));
                krnaDiagMade(KRNA_DiagServiceRecord_Provider::addNewServiceRecord(jobID, name, deviceID));
            }
        }
        // Beyond the cap: a CIM error that says why, nothing run or kept.
        if (!refused.empty()) {
            if (sayRefusal)
                KRNA_DiagUtils::logRefusal(refused);
            cimple::set_error_message(refused.c_str());
            return cimple::INVOKE_METHOD_FAILED;
        }

        // The test runs without the lock, into a report of its own that is
        // stored when the test is over: a long run blocks no other request and
        // never writes into a record that a sweep removed meanwhile.
        cimple::Ref<cimple::KRNA_DiagServiceRecord> report(krnaDiagMade(cimple::KRNA_DiagServiceRecord::create(false)));
        // The run looks its adapters up again by DeviceID, so a controller that has gone since
        // verifyMSE gives an empty report. The result is not used, because the findings are in the
        // report's text.
        run(report.ptr(), deviceID);

        cimple::Auto_Mutex lock(KRNA_DiagUtils::mapLock());
        // The map finds entries by key, so these two models carry only the InstanceID.
        cimple::Ref<cimple::KRNA_DiagConcreteJob> jobModel(krnaDiagMade(cimple::KRNA_DiagConcreteJob::create(false)));
        cimple::Ref<cimple::KRNA_DiagServiceRecord> recordModel(
            krnaDiagMade(cimple::KRNA_DiagServiceRecord::create(false)));
        jobModel->InstanceID.set(jobID);
        recordModel->InstanceID.set(jobID);
        // Looked up anew instead of keeping the pointers of the first stage: while the lock was
        // free a sweep may have removed the entries, and an old pointer would then dangle. When
        // the record is gone its report is dropped, and the call still ends with 0.
        cimple::KRNA_DiagServiceRecord* record = KRNA_DiagServiceRecord_Provider::_map.lookup(recordModel.ptr());
        if (record)
            record->RecordData.set(record->RecordData.value + report->RecordData.value);
        cimple::KRNA_DiagConcreteJob* job = KRNA_DiagConcreteJob_Provider::_map.lookup(jobModel.ptr());
        if (job) {
            // Moves the job on from the state that addNewConcreteJob gave it. This says that the
            // run is over, not that the test went well: a report full of failed drives ends the
            // same way.
            job->PercentComplete.set(100);
            job->JobState.set(7);
        }

        // The logs are built only for this search and go away with the block; the association
        // keeps a copy. One log carries the test's name, so one association is stored, and none
        // when the record is gone.
        cimple::Instance_Map<cimple::KRNA_DiagLog> logs;
        KRNA_DiagLog_Provider::krnaBuildMap(logs, false);
        for (size_t i = 0; record && i < logs.size(); i++)
            if (logs[i]->InstanceID.value == name)
                KRNA_LogManagesRecord_Provider::addNewAssoc(record, logs[i]);
        // The associations hold copies of their ends, so they have to be made after the job and
        // the record were completed above. Made earlier, they would go on showing an unfinished
        // job and an empty report.
        if (job) {
            KRNA_OwningJobElement_Provider::addNewAssoc(job, self);
            KRNA_AffectedJobElement_Provider::addNewAssoc(job, element);
        }
    } catch (...) {
        // What the run stored goes with it.
        if (!jobID.empty())
            removeRun(jobID);
        // Passed on so that the caller sees the failure. The locks taken inside the try block were
        // already released when the handler was entered.
        throw;
    }
    returnValue.set(0);
    return cimple::INVOKE_METHOD_OK;
}

CIMPLE_INSTANCE_PROVIDER(KRNA_DiagService_Provider);

// ---- KRNA_DiagLog, KRNA_DiagSetting, KRNA_DiagServiceCapabilities -----------------------------

void KRNA_DiagLog_Provider::krnaBuildMap(cimple::Instance_Map<Class>& map, bool keysOnly)
{
    trace("krnaBuildMap");
    const cimple::Datetime now = cimple::Datetime::now();
    for (const char* name : TEST_NAMES) {
        cimple::Ref<Class> log(krnaDiagMade(Class::create(false)));
        // The log is named after its test; KRNA_DiagLogForService_Provider and the end of a run
        // find it by this text.
        log->InstanceID.set(name);
        if (!keysOnly) {
            log->Caption.set(std::string("Diagnostic Log For ") + name);
            log->Description.set(std::string("Diagnostic log Information for ") + name);
            log->InstallDate.set(now);
        }
        map.insert(std::move(log));
    }
}

CIMPLE_INSTANCE_PROVIDER(KRNA_DiagLog_Provider);

// The flag for keys only is not looked at, so every setting is built in full.
void KRNA_DiagSetting_Provider::krnaBuildMap(cimple::Instance_Map<Class>& map, bool)
{
    trace("krnaBuildMap");
    static const char* const captions[3] = {"Get Controller Information For Test", "Setting For Self Drive Test",
                                            "Setting For Adapter Test"};
    static const char* const descriptions[3] = {"TestAdapterInfo test", "Setting for Test Drive Self test",
                                                "Setting For Adapter test"};
    static const char* const elementNames[3] = {"Get Controller Information", "SelfDriveTest", "TestAdapterTest"};
    for (int i = 0; i < 3; i++) {
        cimple::Ref<Class> setting(krnaDiagMade(Class::create(false)));
        setting->SettingID.set(TEST_NAMES[i]);
        setting->Caption.set(captions[i]);
        setting->Description.set(descriptions[i]);
        setting->ElementName.set(elementNames[i]);
        setting->ResultPersistence.set(300);
        map.insert(std::move(setting));
    }
}

CIMPLE_INSTANCE_PROVIDER(KRNA_DiagSetting_Provider);

void KRNA_DiagServiceCapabilities_Provider::krnaBuildMap(cimple::Instance_Map<Class>& map, bool keysOnly)
{
    // The same texts as those of the services, kept in a second set of arrays in TEST_NAMES order.
    // A new wording for a service has to be entered here as well.
    static const char* const captions[3] = {"TestAdapterInfo", "Drive Self Test", "Adapter Test"};
    static const char* const descriptions[3] = {"Adapter Info", "Drive Self Test", "Adapter Test"};
    static const char* const elementNames[3] = {"Get Controller Information", "Drive Self Test", "Adapter Test"};
    for (int i = 0; i < 3; i++) {
        cimple::Ref<Class> capabilities(krnaDiagMade(Class::create(false)));
        capabilities->InstanceID.set(TEST_NAMES[i]);
        if (!keysOnly) {
            capabilities->Caption.set(captions[i]);
            capabilities->Description.set(descriptions[i]);
            capabilities->ElementName.set(elementNames[i]);
        }
        map.insert(std::move(capabilities));
    }
}

CIMPLE_INSTANCE_PROVIDER(KRNA_DiagServiceCapabilities_Provider);

// ---- the static associations -------------------------------------------------------------------

void KRNA_AvailableDiagService_Provider::krnaBuildMap(cimple::Instance_Map<Class>& map, bool)
{
    trace("krnaBuildMap");
    // Pairs every service with every controller: 2 controllers give 2 x 3 = 6 associations, and no
    // controller gives none. Each insertion takes its ends over, so both are copied again for
    // every pair.
    cimple::Instance_Map<cimple::KRNA_Device> devices;
    KRNA_Device_Provider::krnaBuildMap(devices, false);
    cimple::Instance_Map<cimple::KRNA_DiagService> services;
    KRNA_DiagService_Provider::krnaBuildMap(services, false);
    for (size_t d = 0; d < devices.size(); d++)
        for (size_t s = 0; s < services.size(); s++)
            insertWhole(map, &Class::ServiceProvided, copyInNamespace(services[s]), &Class::UserOfService,
                 copyInNamespace(devices[d]));
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_AvailableDiagService_Provider);

void KRNA_DiagLogForMSE_Provider::krnaBuildMap(cimple::Instance_Map<Class>& map, bool)
{
    // Pairs without a condition as well: every log goes with every controller, so 2 controllers
    // give 6 associations with the log as Antecedent.
    cimple::Instance_Map<cimple::KRNA_Device> devices;
    KRNA_Device_Provider::krnaBuildMap(devices, false);
    cimple::Instance_Map<cimple::KRNA_DiagLog> logs;
    KRNA_DiagLog_Provider::krnaBuildMap(logs, false);
    for (size_t d = 0; d < devices.size(); d++)
        for (size_t l = 0; l < logs.size(); l++)
            insertWhole(map, &Class::Antecedent, copyInNamespace(logs[l]), &Class::Dependent,
                 copyInNamespace(devices[d]));
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_DiagLogForMSE_Provider);

void KRNA_DiagLogForService_Provider::krnaBuildMap(cimple::Instance_Map<Class>& map, bool)
{
    // Joined by name: of the 9 pairs of log and service, the 3 with equal texts are kept. No
    // controller takes part, so these associations exist even when the engine lists none.
    cimple::Instance_Map<cimple::KRNA_DiagLog> logs;
    KRNA_DiagLog_Provider::krnaBuildMap(logs, false);
    cimple::Instance_Map<cimple::KRNA_DiagService> services;
    KRNA_DiagService_Provider::krnaBuildMap(services, false);
    for (size_t l = 0; l < logs.size(); l++)
        for (size_t s = 0; s < services.size(); s++)
            if (logs[l]->InstanceID.value == services[s]->Name.value)
                insertWhole(map, &Class::Antecedent, copyInNamespace(logs[l]), &Class::Dependent,
                     copyInNamespace(services[s]));
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_DiagLogForService_Provider);

void KRNA_ElementCapabilities_Provider::krnaBuildMap(cimple::Instance_Map<Class>& map, bool)
{
    // Joined by name like the logs, one capabilities instance per service. A name that differs
    // between the two builders would cause no error; its association would just not appear.
    cimple::Instance_Map<cimple::KRNA_DiagService> services;
    KRNA_DiagService_Provider::krnaBuildMap(services, false);
    cimple::Instance_Map<cimple::KRNA_DiagServiceCapabilities> capabilities;
    KRNA_DiagServiceCapabilities_Provider::krnaBuildMap(capabilities, false);
    for (size_t s = 0; s < services.size(); s++)
        for (size_t c = 0; c < capabilities.size(); c++)
            if (services[s]->Name.value == capabilities[c]->InstanceID.value)
                insertWhole(map, &Class::ManagedElement, copyInNamespace(services[s]), &Class::Capabilities,
                     copyInNamespace(capabilities[c]));
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_ElementCapabilities_Provider);

// ---- the jobs ---------------------------------------------------------------------------------

int KRNA_DiagConcreteJob_Provider::count = 0;

cimple::KRNA_DiagConcreteJob* KRNA_DiagConcreteJob_Provider::addNewConcreteJob()
{
    // Covers the counter and the insertion together, so two runs at once cannot draw the same
    // number.
    cimple::Auto_Mutex lock(KRNA_DiagUtils::mapLock());
    trace("addNewConcreteJob");
    cimple::Ref<Class> job(Class::create(false));
    if (!job)
        return nullptr;
    // Keeps the counter from overflowing. The highest id is "KRNA_2147483645"; the next call finds
    // the limit and starts again with "KRNA_0".
    if (count == 0x7FFFFFFE)
        count = 0;
    // The longest id has 15 characters and a terminating zero, so 32 bytes are enough.
    char id[32];
    snprintf(id, sizeof id, "KRNA_%d", count);
    // Advanced before the job is stored, so an id that the map refuses is not tried again by the
    // next run.
    count++;
    job->InstanceID.set(id);
    job->Caption.set("Concrete Job instance");
    job->Description.set("This is created when RunDiagnostic is called");
    job->JobState.set(2);
    job->StartTime.set(cimple::Datetime::now());
    cimple::Datetime removal;
    // Five minutes, which expiresAt reads back as a limit of 300 seconds.
    removal.set_interval(0, 0, 5, 0, 0);
    job->TimeBeforeRemoval.set(removal);
    cimple::KRNA_DiagConcreteJob* stored = store(std::move(job));
    // The expiry is reported only for a job that is really in the map; a refused one gives null
    // and is never announced.
    if (stored)
        KRNA_DiagUtils::jobKept(expiresAt(stored));
    return stored;
}

// With a limit of 300 seconds the job expires 301 seconds after its start: at 300.9 seconds its
// age in whole seconds is still 300, which is not more than the limit. A start at 1000000000
// microseconds gives 1301000000.
cimple::uint64 KRNA_DiagConcreteJob_Provider::expiresAt(const Class* job)
{
    // Its age in whole seconds passes the limit once a whole second more
    // than the limit has passed since its start (a start later than now
    // gives an age of 0).
    cimple::uint32 days = 0, hours = 0, minutes = 0, seconds = 0, microseconds = 0;
    job->TimeBeforeRemoval.value.get_interval(days, hours, minutes, seconds, microseconds);
    // The ull factors make the sum 64 bits wide; in 32 bits the days alone would wrap from 49711
    // days on. The microseconds of the interval are read but do not count.
    const cimple::uint64 limit = days * 86400ull + hours * 3600ull + minutes * 60ull + seconds;
    return job->StartTime.value.usec() + (limit + 1) * cimple::Datetime::SEC;
}

CIMPLE_INSTANCE_PROVIDER(KRNA_DiagConcreteJob_Provider);

// ---- the records ---------------------------------------------------------------------------------

cimple::KRNA_DiagSettingRecord* KRNA_DiagSettingRecord_Provider::addNewSettingRecord(cimple::String jobID,
                                                                                     cimple::String serviceName,
                                                                                     cimple::String deviceID)
{
    cimple::Auto_Mutex lock(KRNA_DiagUtils::mapLock());
    trace("addNewSettingRecord");
    cimple::Ref<Class> record(Class::create(false));
    if (!record)
        return nullptr;
    // The record takes the job's id as its own key, which is how jobID() and so the removal of the
    // job find it. Each class has a map of its own, so the equal ids do not collide.
    record->InstanceID.set(jobID);
    record->Caption.set("Setting Record Instance");
    record->Description.set("An instance of Setting Record Instance");
    record->ElementName.set("Setting Record Instance");
    record->ServiceName.set(serviceName);
    record->ManagedElementName.set(deviceID);
    record->Locale.set("en_US_WIN");
    return store(std::move(record));
}

CIMPLE_INSTANCE_PROVIDER(KRNA_DiagSettingRecord_Provider);

cimple::KRNA_DiagServiceRecord* KRNA_DiagServiceRecord_Provider::addNewServiceRecord(cimple::String jobID,
                                                                                     cimple::String serviceName,
                                                                                     cimple::String deviceID)
{
    cimple::Auto_Mutex lock(KRNA_DiagUtils::mapLock());
    trace("addNewServiceRecord");
    cimple::Ref<Class> record(Class::create(false));
    if (!record)
        return nullptr;
    // Keyed by the job's id like the setting record. RecordData is not set here; it stays without
    // a report until RunKRNADiagnostic stores the finished one.
    record->InstanceID.set(jobID);
    record->Caption.set("Service Record Instance");
    record->Description.set("Service Record Instance");
    record->ElementName.set("Service Record Instance");
    record->ServiceName.set(serviceName);
    record->ManagedElementName.set(deviceID);
    record->Locale.set("en_US_WIN");
    record->CreationTimeStamp.set(cimple::Datetime::now());
    return store(std::move(record));
}

int KRNA_DiagServiceRecord_Provider::enum_instances(const Class*, cimple::Enum_Instances_Handler<Class>* handler)
{
    krnaDiagLog("In KRNA_DiagServiceRecord_Provider::enum_instances\n");
    // All copies are made before the first is handed over, so running out of memory throws before
    // anything was delivered. The lock is free again once this call returns.
    std::vector<cimple::Ref<Class>> copies = sweptCopies();
    krnaDiagLog("after deleting ExpiredInstances\n");
    for (cimple::Ref<Class>& copy : copies)
        handler->handle(copy.steal());
    krnaDiagLog("Out KRNA_DiagServiceRecord_Provider::enum_instances\n");
    return cimple::ENUM_INSTANCES_OK;
}

CIMPLE_INSTANCE_PROVIDER(KRNA_DiagServiceRecord_Provider);

// ---- the associations of the runs ------------------------------------------------------------------

namespace {

// The job id of the job (or record) an association end holds.
template <class T, class End>
cimple::String endID(End* end)
{
    // Asks for the general CIM class T, which is enough to reach the InstanceID. An end of another
    // class gives an empty id, which equals no "KRNA_<count>" id, so such an entry is not removed
    // with any job.
    const T* instance = cimple::cast<T>(end);
    return instance ? instance->InstanceID.value : cimple::String();
}

// Stores one association of copies of the two ends in a provider's map.
template <class Provider, class LeftEnd, class LeftOwner, class RightEnd, class RightOwner, class Left,
          class Right>
void storeAssociation(LeftEnd* LeftOwner::*leftRole, const Left* left, RightEnd* RightOwner::*rightRole,
                      const Right* right)
{
    // The association owns these copies, so removing the job or the record from its own map leaves
    // no dangling end here. In return, later changes to the originals do not show in it.
    cimple::Ref<Left> leftCopy = copyInNamespace(left);
    cimple::Ref<Right> rightCopy = copyInNamespace(right);
    // Needed for the size comparison in insertWhole as much as for the insertion. During a run the
    // caller holds this lock already and it is taken a second time.
    cimple::Auto_Mutex lock(KRNA_DiagUtils::mapLock());
    // A run's ends are new: nothing stored fails the run whole.
    insertWhole(Provider::_map, leftRole, std::move(leftCopy), rightRole, std::move(rightCopy));
}

} // namespace

cimple::String KRNA_OwningJobElement_Provider::jobID(const Class* association)
{
    // Must read the end into which addNewAssoc puts the job. Reading the service's end would find
    // no job id, and the association would outlive its job.
    return endID<cimple::CIM_ConcreteJob>(association->OwnedElement);
}

void KRNA_OwningJobElement_Provider::addNewAssoc(const cimple::KRNA_DiagConcreteJob* job,
                                                 const cimple::KRNA_DiagService* service)
{
    trace("addNewAssoc");
    // The service is the owner and the job is what it owns; the order of the arguments here is the
    // reverse of the parameters.
    storeAssociation<KRNA_OwningJobElement_Provider>(&Class::OwningElement, service, &Class::OwnedElement, job);
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_OwningJobElement_Provider);

cimple::String KRNA_AffectedJobElement_Provider::jobID(const Class* association)
{
    // Here the job is the affecting end and the controller the affected one, matching the roles
    // that addNewAssoc gives them.
    return endID<cimple::CIM_ConcreteJob>(association->AffectingElement);
}

void KRNA_AffectedJobElement_Provider::addNewAssoc(const cimple::KRNA_DiagConcreteJob* job,
                                                   const cimple::KRNA_Device* device)
{
    trace("addNewAssoc");
    storeAssociation<KRNA_AffectedJobElement_Provider>(&Class::AffectedElement, device, &Class::AffectingElement,
                                                       job);
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_AffectedJobElement_Provider);

cimple::String KRNA_LogManagesRecord_Provider::jobID(const Class* association)
{
    // No job takes part in this association. The record's InstanceID serves instead, since
    // addNewServiceRecord gave it the job's id, and so the association is removed together with
    // the job.
    return endID<cimple::CIM_DiagnosticRecord>(association->Record);
}

void KRNA_LogManagesRecord_Provider::addNewAssoc(const cimple::KRNA_DiagServiceRecord* record,
                                                 const cimple::KRNA_DiagLog* log)
{
    trace("addNewAssoc");
    // Clones the whole record, the report text included, so each run keeps its report twice in
    // memory until it expires.
    storeAssociation<KRNA_LogManagesRecord_Provider>(&Class::Log, log, &Class::Record, record);
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_LogManagesRecord_Provider);

} // namespace corvanecimple
