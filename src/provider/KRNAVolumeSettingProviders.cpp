// The volume storage setting provider and its two associations.
#include "KRNAVolumeSettingProviders.h"

#include <cstdio>
#include <string>

#include "KRNAControllerUtil.h"
#include "RaidLevel.h"

namespace corvanecimple {

// Describes the redundancy and cache settings of a logical drive as a CIM setting, and ties
// volumes to the computer system of their controller. krnaBuildInstance derives the redundancy
// values from the drive's RAID level and gets both cache texts from cacheModeText, which answers
// "Unknown" for a mode it doesn't list. krnaBuildMap walks the logical drives and links each one
// that has an adapter.
const char* KRNA_VolumeStorageSetting_Provider::cacheModeText(int mode)
{
    switch (mode) {
    case LD_CACHE_NOT_SUPPORTED:
        return "Not supported";
    case LD_CACHE_DISABLED:
        return "Disabled";
    case LD_CACHE_ENABLED:
        return "Enabled";
    case LD_CACHE_ENABLED_WHEN_PROTECTED:
        return "Enabled with battery backup";
    default:
        return "Unknown";
    }
}

// The unnamed last parameter is ignored: all properties are filled even when only keys are wanted.
void KRNA_VolumeStorageSetting_Provider::krnaBuildInstance(cimple::KRNA_VolumeStorageSetting* instance,
                                                           LogicalDrive* drive, bool)
{
    KRNADebugTrace trace("KRNA_VolumeStorageSetting_Provider::krnaBuildInstance()");
    char number[16];
    snprintf(number, sizeof number, "%i", static_cast<int>(drive->getLogicalDriveID()));
    // Logical drive 2 of an adapter with the id a becomes "a:2". The adapter's id is needed
    // because drive numbers can repeat between adapters.
    instance->InstanceID.set(
        cimple::String(std::string(krnaAdapterUniqueID(drive->getAdapter()).c_str()) + ":" + number));

    const RaidLevel level(drive->getRaidLevel());
    const cimple::uint16 data = static_cast<cimple::uint16>(level.getDataRedundancy());
    const cimple::uint16 package = static_cast<cimple::uint16>(level.getPackageRedundancy());
    const cimple::uint8 delta = static_cast<cimple::uint8>(level.getDeltaReservation());
    // The setting offers no range: Max, Min and Goal take the one value the level gives, so a data
    // redundancy of 2 appears as 2 in all three.
    instance->DataRedundancyMax.set(data);
    instance->DataRedundancyMin.set(data);
    instance->DataRedundancyGoal.set(data);
    instance->PackageRedundancyMax.set(package);
    instance->PackageRedundancyMin.set(package);
    instance->PackageRedundancyGoal.set(package);
    instance->DeltaReservationMax.set(delta);
    instance->DeltaReservationMin.set(delta);
    instance->DeltaReservationGoal.set(delta);
    instance->NoSinglePointOfFailure.set(level.isNoSinglePointOfFailure());
    instance->ElementName.set(RaidLevel::getElementName(drive->getRaidLevel()));
    instance->writeCacheMode.set(cacheModeText(drive->getWriteCacheMode()));
    instance->readCacheMode.set(cacheModeText(drive->getReadCacheMode()));
}

CIMPLE_INSTANCE_PROVIDER(KRNA_VolumeStorageSetting_Provider);

CIMPLE_ASSOCIATION_PROVIDER(KRNA_VolumeElementSettingData_Provider);

void KRNA_VolumeSystemDevice_Provider::krnaBuildMap(cimple::Instance_Map<Class>& map)
{
    KRNADebugTrace trace(traceNames().buildMap);
    krnaWalk("LogicalDrive", [&](const std::vector<RaidObject*>& drives) {
        for (RaidObject* o : drives) {
            LogicalDrive* drive = dynamic_cast<LogicalDrive*>(o);
            // An object that isn't a LogicalDrive casts to null and is skipped; so is a drive
            // without an adapter, as the GroupComponent end is built from it.
            if (drive && drive->getAdapter())
                krnaLink(map, &Class::GroupComponent,
                         krnaEnd<KRNA_ControllerComputerSystem_Provider>(drive->getAdapter()), &Class::PartComponent,
                         krnaEnd<KRNA_StorageVolume_Provider>(drive));
        }
    });
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_VolumeSystemDevice_Provider);

} // namespace corvanecimple
