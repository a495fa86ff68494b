// The diagnostics' test engine over the Vesk family library.
#include "KRNATests.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "KRNADiagUtils.h"
#include "KRNAEventScan.h"
#include "RaidLib/Util/SCSICommand.h"
#include "RaidLib/Util/StorForkSafe.h"
#include "RaidModel/Filters/FilterCollection.h"
#include "RaidModel/Interface/Channel.h"
#include "RaidModel/Interface/System.h"
#include "VeskLib.h"

namespace corvanecimple {

// Runs drive and controller diagnostics through one library object shared by the whole process.
// The first KRNATests constructor that succeeds loads it under libraryCreation and fills these
// static members, which the other methods read, so an object must be made before the lookups are
// of use. Until then they see null pointers and a zero count and return null, an empty list or a
// fallback status. Adapters and drives are found by id in the kept system, and the tests then go
// to the object found or, by its address, to the library.
VeskLib* KRNATests::storlib = nullptr;
VeskLib* KRNATests::qorllib = nullptr;
System* KRNATests::system = nullptr;
int KRNATests::controllerCount = 0;
int KRNATests::storlibCount = 0;

namespace {

// Held across the library's creation; made anew in a forked child, where
// the thread that held it is gone.
std::mutex libraryCreation;
// Defined after the mutex because it is given that mutex, and objects in one source file are
// initialized in the order of their definitions.
StorForkSafe libraryCreationRenewed(libraryCreation);

// The address of a drive: its channel's adapter and channel, its device id.
Addr driveAddr(HardDrive* drive)
{
    Addr addr;
    // A drive without a channel keeps whatever adapter and channel ids a new Addr starts with;
    // only its device id is filled in.
    if (Channel* channel = drive->getChannel()) {
        addr.setAdapterID(channel->getAdapterID());
        addr.setChannelID(channel->getChannelID());
    }
    addr.setDeviceID(drive->getDeviceID());
    return addr;
}

FilterCollection* collection(RaidObject* root, const char* className)
{
    // Null is passed on rather than an empty collection, so callers must test the result before
    // they use it.
    if (!root)
        return nullptr;
    FilterCollection* objects = new FilterCollection(root);
    if (objects)
        objects->apply(className, false);
    return objects;
}

// The code of SEND DIAGNOSTIC with the self-test bit and no parameter list.
const unsigned char SEND_DIAGNOSTIC_SELF_TEST[6] = {0x1D, 0x04, 0x00, 0x00, 0x00, 0x00};
const uint32_t SELF_TEST_BUFFER_SIZE = 255;

} // namespace

KRNATests::KRNATests()
{
    // Held through the whole load, so a second thread waits here, then finds the count at 1 and
    // leaves.
    std::lock_guard<std::mutex> lock(libraryCreation);
    if (storlibCount != 0)
        return;
    // A failed load returns with the count still 0, which is what lets the next object try again.
    storlib = BriskLoadLibrary();
    if (!storlib)
        return;
    // Both names point to the same library: the configuration and event calls use storlib, the
    // disk diagnostics use qorllib.
    qorllib = storlib;
    // Counted before the system is asked for, so a library that yields no system is still kept and
    // not loaded again. controllerCount then stays 0 and the lookups return null.
    storlibCount++;
    system = storlib->getSystem();
    if (system) {
        Ret ret;
        controllerCount = static_cast<int>(system->getControllerCount(storlib, ret));
    }
}

std::mutex& KRNATests::creationLockForTest() { return libraryCreation; }

VeskLib* KRNATests::BriskLoadLibrary()
{
    char* xml = new (std::nothrow) char[1];
    VeskLib* lib = new VeskLib;
    if (!xml || !lib) {
        delete[] xml;
        delete lib;
        return nullptr;
    }
    xml[0] = '\0';
    // The call receives the address of the pointer, so the delete that follows applies to whatever
    // xml points to by then.
    lib->getSystemConfig(&xml);
    delete[] xml;
    return lib;
}

std::vector<RaidObject*> KRNATests::getAdapters()
{
    return system ? system->getChildren() : std::vector<RaidObject*>();
}

FilterCollection* KRNATests::getDisks(RaidObject* root) { return collection(root, "HardDrive"); }

FilterCollection* KRNATests::getChannels(RaidObject* root) { return collection(root, "Channel"); }

Adapter* KRNATests::GetAdapterFromId(int adapterID)
{
    // With no controllers counted the children aren't walked at all.
    if (controllerCount <= 0)
        return nullptr;
    for (RaidObject* o : getAdapters()) {
        // A child that isn't an Adapter casts to null and is passed over.
        Adapter* adapter = dynamic_cast<Adapter*>(o);
        if (adapter && adapter->getAdapterID() == static_cast<STORID_T>(adapterID))
            return adapter;
    }
    return nullptr;
}

HardDrive* KRNATests::GetHardDriveFromDeviceId(int deviceID)
{
    if (controllerCount <= 0)
        return nullptr;
    // Device ids are compared without regard to the adapter: if two adapters each have a device 8,
    // the drive of the first is returned.
    for (RaidObject* adapter : getAdapters()) {
        // The collection is the caller's to delete, and unique_ptr does so on the early return
        // too. The drive returned must outlive it, so it has to belong to the configuration and
        // not to the collection.
        std::unique_ptr<FilterCollection> disks(getDisks(adapter));
        for (unsigned long i = 0; disks && i < disks->size(); i++) {
            HardDrive* drive = dynamic_cast<HardDrive*>(disks->elementAt(static_cast<int>(i)));
            if (drive && drive->getDeviceID() == static_cast<STORID_T>(deviceID))
                return drive;
        }
    }
    return nullptr;
}

int KRNATests::BriskDiskPfaError(HardDrive* drive) { return drive && drive->getPfaError() ? 1 : 0; }

EnumPhysicalDeviceState KRNATests::BriskDiskStatus(int deviceID)
{
    HardDrive* drive = GetHardDriveFromDeviceId(deviceID);
    return drive ? drive->getState() : DRIVE_EMPTY;
}

EnumControllerStatus KRNATests::BriskAdapterStatusInfo(int adapterID)
{
    Adapter* adapter = GetAdapterFromId(adapterID);
    return adapter ? adapter->getAdapterStatus() : CONTROLLER_STATUS_UNKNOWN;
}

Ret KRNATests::BriskStartDriveSelfTest(HardDrive* drive, EnumDiskDiagType type)
{
    krnaDiagLog("In KRNATests::BriskStartDriveSelfTest\n");
    if (!drive)
        return Ret(-2);
    Ret ret;
    // This branch sends the command straight to the drive and needs no library; the other types
    // return -2 while qorllib is null.
    if (type == DISK_DIAG_DEFAULT_SELF_TEST) {
        Buffer cdb(sizeof SEND_DIAGNOSTIC_SELF_TEST, SEND_DIAGNOSTIC_SELF_TEST);
        SCSICommand command(cdb, SCSICommand::READWITHSENSE);
        // Both buffers are zeroed before the command gets them, so bytes the drive doesn't fill
        // read as 0.
        Buffer readData(SELF_TEST_BUFFER_SIZE), senseData(SELF_TEST_BUFFER_SIZE);
        if (readData.getAddr())
            memset(readData.getAddr(), 0, readData.getSize());
        if (senseData.getAddr())
            memset(senseData.getAddr(), 0, senseData.getSize());
        command.setReadData(readData);
        command.setSenseData(senseData);
        krnaDiagLog("Sending Command\n");
        ret = drive->scsiPassThruCommand(command);
        krnaDiagLog("Command Complete\n");
    } else {
        ret = qorllib ? qorllib->startDiskDiagnostic(driveAddr(drive), type) : Ret(-2);
    }
    krnaDiagLog("Out KRNATests::BriskStartDriveSelfTest\n");
    return ret;
}

Ret KRNATests::BriskAbortDriveSelfTest(VeskHardDrive* drive)
{
    if (!drive || !qorllib)
        return Ret(-2);
    return qorllib->abortDiskDiagnostic(driveAddr(drive));
}

EnumDiskDiagStatus KRNATests::BriskGetDriveSelfTestProgress(VeskHardDrive* drive, int* percent)
{
    // A status of 0 stands for a null drive, an absent library and a failed call alike, so the
    // caller can't tell these apart.
    if (!drive || !qorllib)
        return EnumDiskDiagStatus(0);
    // Zeroed, so that a failing library leaves no stale status behind.
    DISK_DIAGNOSTIC_STATE state = {};
    Ret ret = qorllib->getDiskDiagnosticProgress(driveAddr(drive), state);
    if (ret.getReturn() != Ret::SUCCESS)
        return EnumDiskDiagStatus(0);
    // The library counts in tenths of a percent and the division drops the rest: 455 is reported
    // as 45. After a failure percent isn't written, so callers should set it beforehand.
    if (percent)
        *percent = static_cast<int>(state.tenthsOfAPercent / 10u);
    return state.status;
}

EnumDiskDiagStatus KRNATests::BriskGetDriveSelfTestResults(VeskHardDrive* drive)
{
    if (!drive || !qorllib)
        return EnumDiskDiagStatus(0);
    DISK_DIAGNOSTIC_STATE state = {};
    Ret ret = qorllib->getDiskDiagnosticResults(driveAddr(drive), state);
    return ret.getReturn() == Ret::SUCCESS ? state.status : EnumDiskDiagStatus(0);
}

Ret KRNATests::BriskStartControllerDiagnostic(int adapterID, EnumAdapterDiagType type)
{
    Adapter* adapter = GetAdapterFromId(adapterID);
    return adapter ? adapter->startControllerDiagnostic(type) : Ret(-2);
}

bool KRNATests::eventDocumentShowsCompletion(const char* document, size_t length)
{
    return krnaEventDocumentShowsCompletion(document, length);
}

int KRNATests::BriskVerifyEvents(int adapterID)
{
    if (!GetAdapterFromId(adapterID) || !storlib)
        return 0;
    // The readings follow one another without a pause, and the first document that shows the event
    // ends the loop. A reading that yields no document uses up one of the tries.
    for (int i = 0; i < EVENT_TRIES; i++) {
        char* document = nullptr;
        storlib->getEvents(Addr(static_cast<STORID_T>(adapterID)), 0, &document);
        if (!document)
            continue;
        const bool found = eventDocumentShowsCompletion(document, strlen(document));
        // Freed before the result is looked at, so the document is released whether the loop ends
        // or goes on. The scan's answer must therefore not depend on the text any longer.
        delete[] document;
        if (found)
            return 1;
    }
    return 0;
}

} // namespace corvanecimple
