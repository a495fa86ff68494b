// The storage volume provider: every logical drive as a KRNA_StorageVolume.
#include "KRNA_StorageVolume_Provider.h"

#include <cstdio>

#include "KRNAControllerUtil.h"
#include "RaidLevel.h"
#include "RaidModel/Interface/Adapter.h"

namespace corvanecimple {

namespace {

// Fills the properties of one CIM storage volume from one logical drive of the RAID model.
// krnaBuildInstance does the filling: it asks the drive's adapter for the size unit, has
// operationalStatus and installDate convert the state and the time stamp, and takes the redundancy
// properties from a RaidLevel. The hooks at the end only log, with the drive count their caller
// passes in. Nothing is kept from one drive to the next.
KRNALogger& volumeLogger = KRNALogger::unitLogger("krnaprov.log", KRNALogger::DEBUG_FLAG);

// Marks a time stamp field without a value; 0 is a real value, since hour 0 is midnight.
const cimple::uint32 UNSET = 0xFFFFFFFF;

} // namespace

// Migration does not change the status: MIGRATING reports 2 as OKAY does, CRITICAL_MIGRATING 3 as
// CRITICAL does. A state without a case here reports 6.
cimple::uint16 KRNA_StorageVolume_Provider::operationalStatus(EnumLogicalDeviceState state)
{
    switch (state) {
    case OKAY:
    case MIGRATING:
        return 2;
    case CRITICAL:
    case CRITICAL_MIGRATING:
        return 3;
    default:
        return 6;
    }
}

cimple::Datetime KRNA_StorageVolume_Provider::installDate(const TIMESTAMP_STRUCT& stamp)
{
    cimple::Datetime date;
    if (stamp.year == UNSET || stamp.month == UNSET || stamp.day == UNSET)
        return date;
    // One missing time field discards the other two as well: hour 14 with the minute unset still
    // gives midnight.
    if (stamp.hour == UNSET || stamp.minute == UNSET || stamp.second == UNSET) {
        date.set_timestamp(stamp.year, stamp.month, stamp.day, 0, 0, 0, 0, 0);
        return date;
    }
    // The model counts milliseconds, the CIM time stamp microseconds.
    const cimple::uint32 milli = stamp.msecond == UNSET ? 0 : stamp.msecond;
    // 999 ms becomes 999000, still under one second in microseconds; 1000 or more leaves the whole
    // date at zero, day included.
    if (milli < 1000)
        date.set_timestamp(stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second, milli * 1000, 0);
    return date;
}

void KRNA_StorageVolume_Provider::krnaBuildInstance(cimple::KRNA_StorageVolume* instance, LogicalDrive* drive, bool)
{
    KRNADebugTrace trace("KRNA_StorageVolume_Provider::krnaBuildInstance()");
    Adapter* adapter = drive->getAdapter();
    char number[16];
    // The longest 32-bit value, -2147483648, takes 11 characters and the terminator, so 16 bytes
    // hold any drive number uncut.
    snprintf(number, sizeof number, "%i", static_cast<int>(drive->getLogicalDriveID()));
    const cimple::String host = krnaHostName();

    instance->DeviceID.set(
        cimple::String(std::string(host.c_str()) + ":" + krnaAdapterUniqueID(adapter).c_str() + ":" + number));
    instance->CreationClassName.set(cimple::KRNA_StorageVolume::static_meta_class.name);
    instance->SystemCreationClassName.set(KRNAProvUtil::getSystemCreationClassName());
    instance->SystemName.set(host);

    instance->Name.set(cimple::String(std::string("Logical Drive ") + number));
    instance->NameFormat.set(1);

    cimple::Array_uint16 status;
    status.append(operationalStatus(drive->getState()));
    instance->OperationalStatus.set(status);
    cimple::Array_uint16 extent;
    extent.append(2);
    instance->ExtentStatus.set(extent);

    instance->BlockSize.set(512);
    const BLOCK_T dataSpace = drive->getDataSpace64();
    // Null is tested first because isInstanceOf is called through the pointer. Both answers are
    // used again for the install date.
    const bool tarnell = adapter && adapter->isInstanceOf("TarnellAdapter");
    const bool vesk = adapter && adapter->isInstanceOf("VeskAdapter");
    if (tarnell) {
        // 1 MB is 2048 blocks of 512 bytes, hence the shift by 11: 100 MB gives 204800 blocks.
        instance->NumberOfBlocks.set(dataSpace << 11);
    } else if (adapter && adapter->isInstanceOf("PelmAdapter")) {
        volumeLogger.debug("in PelmAdapter in krnaBuildInstance of Storagevolume\n");
        instance->NumberOfBlocks.set(dataSpace << 11);
    } else if (vesk) {
        instance->NumberOfBlocks.set(dataSpace);
    } else {
        volumeLogger.debug("Could not find the adapter type******\n");
    }
    // Copies the count set by the family branches, so it has to follow them.
    instance->ConsumableBlocks.set(instance->NumberOfBlocks.value);

    const RaidLevel level(drive->getRaidLevel());
    instance->IsBasedOnUnderlyingRedundancy.set(level.isBasedOnUnderlyingRedundancy());
    instance->NoSinglePointOfFailure.set(level.isNoSinglePointOfFailure());
    // RaidLevel answers 0, 1 or 2 for these counts, so the narrowing casts lose nothing.
    instance->DataRedundancy.set(static_cast<cimple::uint16>(level.getDataRedundancy()));
    instance->PackageRedundancy.set(static_cast<cimple::uint16>(level.getPackageRedundancy()));
    instance->DeltaReservation.set(static_cast<cimple::uint8>(level.getDeltaReservation()));

    instance->ElementName.set(drive->getName());

    if (tarnell || vesk)
        instance->InstallDate.set(installDate(drive->getCreateTimeStamp()));
}

void KRNA_StorageVolume_Provider::onEnumStart(unsigned long drives)
{
    // The cast gives %d the int it expects; an unsigned long can be wider.
    volumeLogger.debug("(KRNA_StorageVolume_Provider) enum_instances() No of Logical Drives = %d\n", static_cast<int>(drives));
}

void KRNA_StorageVolume_Provider::onEnumEnd(unsigned long drives)
{
    volumeLogger.info("Found %d Logical Drive(s)", static_cast<int>(drives));
}

void KRNA_StorageVolume_Provider::onGetStart(unsigned long drives)
{
    volumeLogger.debug("(KRNA_StorageVolume_Provider) get_instance() No of Logical Drives = %d\n", static_cast<int>(drives));
}

void KRNA_StorageVolume_Provider::onGetMatch()
{
    volumeLogger.debug("(KRNA_StorageVolume_Provider) get_instance() Key matches \n");
}

void KRNA_StorageVolume_Provider::onGetFound()
{
    volumeLogger.debug("Exiting - (KRNA_StorageVolume_Provider) get_instance() Instance Found\n");
}

CIMPLE_INSTANCE_PROVIDER(KRNA_StorageVolume_Provider);

} // namespace corvanecimple
