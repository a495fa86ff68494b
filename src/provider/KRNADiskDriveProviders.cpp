// The disk drive providers: every hard drive as a KRNA_DiskDrive with its
// software identity, physical package, storage extent and SCSI protocol
// endpoint, and their six associations.
#include "KRNADiskDriveProviders.h"

#include <cstdio>
#include <string>

#include "KRNAControllerUtil.h"
#include "RaidModel/Interface/Adapter.h"
#include "RaidModel/Interface/Channel.h"
#include "RaidModel/Interface/Chunk.h"

namespace corvanecimple {

namespace {

// One logger serves the whole file, bound at load by reference, so the hooks and debug lines below
// write through the same object. It is asked for by the same log name and flag as the diagnostics'
// logger.
KRNALogger& diskLogger = KRNALogger::unitLogger("krnaprov.log", KRNALogger::DEBUG_FLAG);

// The value is narrowed to int before it is printed, so where long has 64 bits 4294967295 comes
// out as "-1". The text becomes part of instance keys, so another format would change the keys
// clients hold. An int needs at most 11 characters and the terminator, well within the 24 bytes.
std::string decimal(long value)
{
    char text[24];
    snprintf(text, sizeof text, "%i", static_cast<int>(value));
    return text;
}

// A state without a case of its own reads "DRIVE EMPTY", not only the empty one. A new state
// therefore needs its case here, or clients are told that the slot holds nothing.
const char* driveStateText(int state)
{
    switch (state) {
    case DRIVE_READY:
        return "DRIVE READY";
    case DRIVE_ONLINE:
        return "DRIVE ONLINE";
    case DRIVE_DEAD:
        return "DRIVE DEAD";
    case DEVICE_STANDBY:
        return "DRIVE STANDBY";
    case DRIVE_SPARE:
        return "DRIVE SPARE";
    case DRIVE_REBUILDING:
        return "DRIVE REBUILDING";
    case DRIVE_PARTITIONED_SINGLE:
        return "DRIVE PARTITIONED SINGLE";
    default:
        return "DRIVE EMPTY";
    }
}

const char* writeCacheText(int mode)
{
    // "Not available" and "Not supported" are modes the drive reports; "Unknown" is kept for a
    // value that matches none of the cases.
    switch (mode) {
    case HARD_DRIVE_CACHE_MODE_WRITE_BACK:
        return "Write back";
    case HARD_DRIVE_CACHE_MODE_WRITE_THROUGH:
        return "Write through";
    case HARD_DRIVE_CACHE_MODE_NOT_AVAILABLE:
        return "Not available";
    case HARD_DRIVE_CACHE_MODE_NOT_SUPPORTED:
        return "Not supported";
    default:
        return "Unknown";
    }
}

// The names of the device types, as the module has always spelt them.
const char* deviceTypeText(int type)
{
    // The text is published as the drive's ElementName, so a changed spelling is seen by clients.
    switch (type) {
    case HARD_DRIVE:
        return "HARD DRIVE";
    case ENCLOSURE:
        return "ENCLOSURE";
    case STORAGE_ARRAY_CONTROLLER_DEVICE:
        return "STORAGE_ARRAY_CONTROLLER_DEVICE";
    case ENCLOSURE_SERVICES_DEVICE:
        return "ENLOSURE_SERVICES_DEVICE";
    case SIMPLIFIED_DIRECT_ACCESS_DEVICE:
        return "SIMPLIFIED_DIRECT_ACCESS_DEVICE";
    default:
        return "UNKNOWN_DEVICE";
    }
}

// The keys of a device of the controller's computer system.
template <class T>
void setDeviceKeys(T* instance, const cimple::String& host, const cimple::String& deviceID)
{
    // T can be any class with these four key properties. The class name comes from T itself, so a
    // drive and its extent stay apart by CreationClassName even where their other keys are alike.
    instance->DeviceID.set(deviceID);
    instance->CreationClassName.set(T::static_meta_class.name);
    instance->SystemCreationClassName.set(KRNAProvUtil::getSystemCreationClassName());
    instance->SystemName.set(host);
}

} // namespace

// ---- shared with the other storage providers -----------------------------------------------

cimple::String krnaDriveSerial(const HardDrive* drive)
{
    // The result is the base of the keys of the drive, its software identity, package, extent and
    // endpoint. Any change to how it is tidied changes all of these keys together, and with them
    // the ends of the associations. Where nothing is appended to it, the serial alone has to tell
    // two drives apart.
    cimple::String serial(drive->getSerialNumber());
    KRNAProvUtil::compressString(serial);
    KRNAProvUtil::trim_String(serial);
    return serial;
}

// The array has one entry or none: 6 for a dead drive, 2 for a state from DRIVE_READY to
// DRIVE_PARTITIONED_SINGLE, and nothing for a state outside that range. The range relies on the
// numeric order of the state constants, so a state added between these two counts as 2 without any
// change here.
cimple::Array_uint16 krnaDriveOperationalStatus(int state)
{
    cimple::Array_uint16 status;
    // Dead is tested first, so it gives 6 wherever its value lies relative to the range tested
    // next.
    if (state == DRIVE_DEAD)
        status.append(6);
    else if (state >= DRIVE_READY && state <= DRIVE_PARTITIONED_SINGLE)
        status.append(2);
    return status;
}

// Finds the drive a chunk lies on, by the chunk's own link if it has one, else by its channel and
// device address on the adapter above it. The result is null when the chunk is null, has no
// adapter above it, has no full address, or when the address leads to something other than a hard
// drive.
HardDrive* krnaChunkDrive(Chunk* chunk)
{
    if (!chunk)
        return nullptr;
    if (HardDrive* provider = chunk->getProviderHardDrive())
        return provider;
    // The chunk's parent need not be the adapter itself, so the climb goes on until an object says
    // it is one or the parents run out.
    RaidObject* adapter = chunk->getParent();
    while (adapter && !adapter->isInstanceOf("Adapter"))
        adapter = adapter->getParent();
    // Both parts of the address are required: with either undefined, the lookup below would not
    // name one particular device.
    if (!adapter || chunk->getChannelID() == STORID_UNDEFINED || chunk->getDeviceID() == STORID_UNDEFINED)
        return nullptr;
    // Only the adapter, channel and device fields are filled in; the rest stay undefined, so that
    // the address names a device and not a block or another kind of object.
    RaidObject* device = adapter->getObject(Addr(adapter->getAdapterID(), STORID_UNDEFINED, STORID_UNDEFINED,
                                                 chunk->getChannelID(), chunk->getDeviceID(), BLOCK_UNDEFINED,
                                                 STORID_UNDEFINED, STORID_UNDEFINED));
    // Other devices, such as an enclosure, can have a channel and device address too, so the type
    // is checked before the object is handed out as a drive.
    return device && device->isInstanceOf("HardDrive") ? dynamic_cast<HardDrive*>(device) : nullptr;
}

// The line is passed as an argument and not as the format, so a percent sign in it is printed as
// it stands.
KRNADebugLine::KRNADebugLine(const char* line) { diskLogger.debug("%s\n", line); }

// ---- the disk drive -----------------------------------------------------------------------

cimple::uint32 KRNA_DiskDrive_Provider::dataRate(int speed)
{
    // The rate is the figure in the speed's name times 1000: SPEED_SAS300 gives 300000. SATA and
    // SAS of equal speed share a result, and a speed not listed gives 0.
    switch (speed) {
    case SPEED_SCSI160:
        return 160000;
    case SPEED_SCSI320:
        return 320000;
    case SPEED_SATA150:
    case SPEED_SAS150:
        return 150000;
    case SPEED_SATA300:
    case SPEED_SAS300:
        return 300000;
    case SPEED_SATA600:
    case SPEED_SAS600:
        return 600000;
    default:
        return 0;
    }
}

cimple::uint64 KRNA_DiskDrive_Provider::unitsUsed(BLOCK_T size, BLOCK_T freeSectors)
{
    // The comparison comes before the subtraction, so free space larger than the drive gives 0 and
    // not a negative or wrapped count. The difference is widened before it is multiplied, which
    // keeps the byte count in 64 bits. With a size of 1000 sectors and 200 free, 800 * 512 =
    // 409600; with 1200 free the result is 0.
    return freeSectors > size ? 0 : static_cast<cimple::uint64>(size - freeSectors) * 512;
}

// The keys are set first and the rest only when keysOnly is false, so a caller that needs just the
// identity of the drive is spared the other queries and the rebuilding of its free space.
void KRNA_DiskDrive_Provider::krnaBuildInstance(cimple::KRNA_DiskDrive* instance, HardDrive* drive, bool keysOnly)
{
    KRNADebugTrace trace("KRNA_DiskDrive_Provider::krnaBuildInstance()");
    const cimple::String host = krnaHostName();
    // A serial "ABC" with device ID 4 gives "ABC:4". The extent's DeviceID is the serial alone, so
    // the two are not interchangeable.
    const std::string id = krnaDriveSerial(drive).str() + ":" + decimal(static_cast<long>(drive->getDeviceID()));
    setDeviceKeys(instance, host, cimple::String(id));
    if (keysOnly)
        return;

    // The description and the status come from the same state but need not be equally long: there
    // is one text for any state, while OperationalStatus is empty for a state outside its range.
    cimple::Array_String descriptions;
    descriptions.append(driveStateText(drive->getState()));
    instance->StatusDescriptions.set(descriptions);
    instance->OperationalStatus.set(krnaDriveOperationalStatus(drive->getState()));
    instance->Name.set(drive->getModel());
    // Sectors become thousands of bytes, rounded down: 1000001 sectors give 512000512 / 1000 =
    // 512000. The cast comes first so that the product is formed in 64 bits, and the division last
    // so that no more than the final remainder is lost.
    instance->MaxMediaSize.set(static_cast<cimple::uint64>(drive->getSize()) * 512 / 1000);
    instance->writeCache.set(writeCacheText(drive->getWriteCacheEnable()));
    instance->UncompressedDataRate.set(dataRate(drive->getNegotiatedSpeed()));
    // The error flag is read only from a drive that supports the prediction; one that does not
    // reports false, so false does not prove that the drive was checked.
    instance->pfaError.set(drive->getPfaSupported() ? drive->getPfaError() : false);
    instance->ElementName.set(deviceTypeText(drive->getDeviceType()));

    // Rebuilt from the reserves and the chunks each time, so a second build
    // counts the same.
    drive->InitFreeSpace(0);
    // The list must be read after InitFreeSpace, which fills it. A drive with no free extent
    // leaves the sum at 0 and so counts as wholly used.
    BLOCK_T freeSectors = 0;
    for (const FreeSpace& extent : drive->getFreeSpace())
        freeSectors += extent.numSectors;
    // This is in bytes, while MaxMediaSize above is in thousands of bytes; the two cannot be
    // compared without converting one.
    instance->UnitsUsed.set(unitsUsed(drive->getSize(), freeSectors));
}

const KRNA_DiskDrive_Provider::TraceNames& KRNA_DiskDrive_Provider::traceNames()
{
    // The table is static because a reference to it is returned and must stay valid after the
    // call. The texts are matched to their operations by position, so their order matters.
    static constexpr TraceNames names = {"KRNA_DiskDrive_Provider::load()", "KRNA_DiskDrive_Provider::unload()",
                                         "KRNA_DiskDrive_Provider::enum_instances()",
                                         "KRNA_DiskDrive_Provider)::get_instance()", ""};
    return names;
}

void KRNA_DiskDrive_Provider::onEnumStart(unsigned long drives)
{
    // The count is cast because %d reads an int; an unsigned long passed through the variable
    // arguments would not match the format.
    diskLogger.debug("(KRNA_DiskDrive_Provider) enum_instances() No of Hard Drives = %d\n", static_cast<int>(drives));
}

void KRNA_DiskDrive_Provider::onEnumEnd(unsigned long drives)
{
    // The number found is logged at info level, unlike the other hooks of this class, which write
    // debug lines.
    diskLogger.info("Found %d Hard Drive(s)", static_cast<int>(drives));
}

void KRNA_DiskDrive_Provider::onGetStart(unsigned long drives)
{
    diskLogger.debug("(KRNA_DiskDrive_Provider) get_instance() No of Hard Drives = %d\n", static_cast<int>(drives));
}

void KRNA_DiskDrive_Provider::onGetMatch() { diskLogger.debug("(KRNA_DiskDrive_Provider) get_instance() Key matches \n"); }

CIMPLE_INSTANCE_PROVIDER(KRNA_DiskDrive_Provider);

// ---- its firmware, package, media and endpoint ----------------------------------------------

void KRNA_DiskDriveSoftwareIdentity_Provider::krnaBuildInstance(cimple::KRNA_DiskDriveSoftwareIdentity* instance,
                                                                HardDrive* drive, bool keysOnly)
{
    KRNADebugTrace trace("KRNA_DiskDriveSoftwareIdentity_Provider:::krnaBuildInstance()");
    // The serial is the whole key here, with no host, class name or device ID beside it.
    instance->InstanceID.set(krnaDriveSerial(drive));
    if (keysOnly)
        return;
    instance->VersionString.set(drive->getFirmwareLevel());
    instance->Description.set("Represents the Harddrives connected to the RAID controller");
    cimple::String vendor;
    KRNAProvUtil::getHardDriveVendor(drive, vendor);
    instance->Manufacturer.set(vendor);
    // Classifications and ClassificationDescriptions are parallel arrays: entry 0 of one, the
    // value 10, is explained by entry 0 of the other, "Firmware". An entry added to one needs its
    // partner in the other.
    cimple::Array_uint16 classifications;
    classifications.append(10);
    instance->Classifications.set(classifications);
    cimple::Array_String descriptions;
    descriptions.append("Firmware");
    instance->ClassificationDescriptions.set(descriptions);
}

const KRNA_DiskDriveSoftwareIdentity_Provider::TraceNames& KRNA_DiskDriveSoftwareIdentity_Provider::traceNames()
{
    static constexpr TraceNames names = {"KRNA_DiskDriveSoftwareIdentity_Provider::load()",
                                         "(KRNA_DiskDriveSoftwareIdentity_Provider::unload()",
                                         "KRNA_DiskDriveSoftwareIdentity_Provider::enum_instances()",
                                         "KRNA_DiskDriveSoftwareIdentity_Provider::get_instance()", ""};
    return names;
}

CIMPLE_INSTANCE_PROVIDER(KRNA_DiskDriveSoftwareIdentity_Provider);

void KRNA_DiskDrivePhysicalPackage_Provider::krnaBuildInstance(cimple::KRNA_DiskDrivePhysicalPackage* instance,
                                                               HardDrive* drive, bool keysOnly)
{
    KRNADebugTrace trace("KRNA_DiskDrivePhysicalPackage_Provider::krnaBuildInstance()");
    // The package is keyed by serial and class name only, without the system's keys that
    // setDeviceKeys gives the drive and the extent.
    instance->Tag.set(krnaDriveSerial(drive));
    instance->CreationClassName.set(cimple::KRNA_DiskDrivePhysicalPackage::static_meta_class.name);
    if (keysOnly)
        return;
    // One string serves three queries in turn, so each result has to be set on the instance before
    // the next call reuses it.
    cimple::String text;
    KRNAProvUtil::getHardDriveVendor(drive, text);
    instance->Manufacturer.set(text);
    KRNAProvUtil::getHardDriveModel(drive, text);
    instance->Model.set(text);
    // This serial comes from another helper than the Tag, so the two texts need not be formatted
    // alike; match a package by its Tag.
    KRNAProvUtil::getHardDriveSerialNumString(drive, text);
    instance->SerialNumber.set(text);
    instance->fruNumber.set(drive->getFruNumber());
    // For an empty slot PoweredOn is left unset and not set to false, so a client sees no
    // statement about power at all.
    if (drive->getState() != DRIVE_EMPTY)
        instance->PoweredOn.set(true);
}

void KRNA_DiskDrivePhysicalPackage_Provider::onGetNotFound(unsigned long)
{
    diskLogger.debug("(KRNA_DiskDrivePhysicalPackage_Provider) get_instance() DONE FAILURE\n");
}

CIMPLE_INSTANCE_PROVIDER(KRNA_DiskDrivePhysicalPackage_Provider);

void KRNA_DiskDriveStorageExtent_Provider::krnaBuildInstance(cimple::KRNA_DiskDriveStorageExtent* instance,
                                                             HardDrive* drive, bool keysOnly)
{
    KRNADebugTrace trace("KRNA_DiskDriveStorageExtent_Provider::krnaBuildInstance()");
    // The DeviceID is the bare serial, without the ":<device ID>" that the drive's own key
    // carries.
    setDeviceKeys(instance, krnaHostName(), krnaDriveSerial(drive));
    if (keysOnly)
        return;
    // The extent is described in blocks of 512 bytes, so the sector count goes in unconverted:
    // 1000000 blocks stand for 512000000 bytes. Both block counts are the whole drive, whatever
    // part of it arrays already use; the used part is shown by UnitsUsed of the drive.
    instance->BlockSize.set(512);
    instance->NumberOfBlocks.set(drive->getSize());
    instance->ConsumableBlocks.set(drive->getSize());
    instance->OperationalStatus.set(krnaDriveOperationalStatus(drive->getState()));
    // ExtentStatus is the same for every drive. A dead one can be told only by the
    // OperationalStatus set above.
    cimple::Array_uint16 extent;
    extent.append(2);
    instance->ExtentStatus.set(extent);
    instance->Primordial.set(true);
    instance->Name.set(drive->getWWNString());
}

void KRNA_DiskDriveStorageExtent_Provider::onEnumStart(unsigned long drives)
{
    diskLogger.debug("(KRNA_DiskDriveStorageExtent_Provider) enum_instances() No of Hard Drives = %d\n",
                 static_cast<int>(drives));
}

void KRNA_DiskDriveStorageExtent_Provider::onGetStart(unsigned long drives)
{
    diskLogger.debug("(KRNA_DiskDriveStorageExtent_Provider) get_instance() No of Hard Drives = %d\n",
                 static_cast<int>(drives));
}

void KRNA_DiskDriveStorageExtent_Provider::onGetMatch()
{
    diskLogger.debug("(KRNA_DiskDriveStorageExtent_Provider) get_instance() Key matches \n");
}

CIMPLE_INSTANCE_PROVIDER(KRNA_DiskDriveStorageExtent_Provider);

void KRNA_DiskDriveSCSIProtocolEndpoint_Provider::krnaBuildInstance(
    cimple::KRNA_DiskDriveSCSIProtocolEndpoint* instance, HardDrive* drive, bool keysOnly)
{
    KRNADebugTrace trace("KRNA_DiskDriveSCSIProtocolEndpoint_Provider::krnaBuildInstance()");
    const cimple::String host = krnaHostName();
    // A drive may have no channel object. Its own channel ID then goes into the key, so the
    // endpoint can still be named.
    const Channel* channel = drive->getChannel();
    const STORID_T channelID = channel ? channel->getChannelID() : drive->getChannelID();
    // The suffix is the channel and not the device ID: serial "ABC" on channel 1 gives "ABC:1".
    // The drive's DeviceID has the same form, so the two texts can look alike and still mean
    // different things.
    instance->Name.set(cimple::String(krnaDriveSerial(drive).str() + ":" + decimal(static_cast<long>(channelID))));
    instance->CreationClassName.set(cimple::KRNA_DiskDriveSCSIProtocolEndpoint::static_meta_class.name);
    instance->SystemCreationClassName.set(KRNAProvUtil::getSystemCreationClassName());
    instance->SystemName.set(host);
    if (keysOnly)
        return;
    // Without a channel the type is unknown and -1 is passed in its place, so krnaTransport has to
    // accept a value that is no channel type.
    const KRNATransport t = krnaTransport(channel ? static_cast<int>(channel->getChannelType()) : -1);
    instance->ProtocolIFType.set(t.protocolIFType);
    instance->ConnectionType.set(t.connectionType);
    // The free text accompanies protocol type 1 only; for any other type the number says enough
    // and the property stays unset.
    if (t.protocolIFType == 1)
        instance->OtherTypeDescription.set(t.description);
    instance->Role.set(3);
}

const KRNA_DiskDriveSCSIProtocolEndpoint_Provider::TraceNames& KRNA_DiskDriveSCSIProtocolEndpoint_Provider::traceNames()
{
    static constexpr TraceNames names = {"KRNA_DiskDriveSCSIProtocolEndpoint_Provider::load()",
                                         "KRNA_DiskDriveSCSIProtocolEndpoint_Provider::unload()",
                                         "KRNA_DiskDriveSCSIProtocolEndpoint_Provider::enum_instance()",
                                         "(KRNA_DiskDriveSCSIProtocolEndpoint_Provider::get_instance()", ""};
    return names;
}

CIMPLE_INSTANCE_PROVIDER(KRNA_DiskDriveSCSIProtocolEndpoint_Provider);

// ---- the associations ---------------------------------------------------------------------

void KRNA_DiskDriveSystemDevice_Provider::krnaBuildMap(cimple::Instance_Map<Class>& map)
{
    // The trace text is taken from the class's own name table, so renaming it there is enough.
    KRNADebugTrace trace(traceNames().buildMap);
    // The lambdas hold the map and the adapter by reference, which is valid only while this call
    // runs, so they must not be kept for later.
    krnaWalk("Adapter", [&](const std::vector<RaidObject*>& adapters) {
        for (RaidObject* o : adapters) {
            Adapter* adapter = dynamic_cast<Adapter*>(o);
            // Each drive below an adapter gives one link from that adapter's computer system to
            // the drive: an adapter with three drives adds three links with the same
            // GroupComponent. An adapter without drives adds none.
            krnaEachBelow<HardDrive>(adapter, "HardDrive", [&](HardDrive* drive) {
                krnaLink(map, &Class::GroupComponent, krnaEnd<KRNA_ControllerComputerSystem_Provider>(adapter),
                         &Class::PartComponent, krnaEnd<KRNA_DiskDrive_Provider>(drive));
            });
        }
    });
    diskLogger.debug("(KRNA_DiskDriveSystemDevice_Provider) krnaBuildMap() DONE\n");
}

const KRNA_DiskDriveSystemDevice_Provider::TraceNames& KRNA_DiskDriveSystemDevice_Provider::traceNames()
{
    static constexpr TraceNames names = {"KRNA_DiskDriveSystemDevice_Provider::load()",
                                         "(KRNA_DiskDriveSystemDevice_Provider::unload()",
                                         "KRNA_DiskDriveSystemDevice_Provider::enum_instances()",
                                         "KRNA_DiskDriveSystemDevice_Provider::getInstance()",
                                         "KRNA_DiskDriveSystemDevice_Provider::krnaBuildMap()"};
    return names;
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_DiskDriveSystemDevice_Provider);

const KRNA_DiskDriveElementSoftwareIdentity_Provider::TraceNames&
KRNA_DiskDriveElementSoftwareIdentity_Provider::traceNames()
{
    static constexpr TraceNames names = {"KRNA_DiskDriveElementSoftwareIdentity_Provider::load()",
                                         "KRNA_DiskDriveElementSoftwareIdentity_Provider::unload()",
                                         "KRNA_DiskDriveElementSoftwareIdentity_Provider::enum_instances()",
                                         "KRNA_DiskDriveElementSoftwareIdentity_Provider::getInstance()",
                                         "KRNA_DiskDriveElementSoftwareIdentity_Provider::krnaBuildInstance()"};
    return names;
}

void KRNA_DiskDriveElementSoftwareIdentity_Provider::onBuildMapEnd()
{
    // The line says krnaBuildInstance, as the class's name table does for the same step, although
    // the hook marks the end of building the map. Look for that name when reading the log.
    diskLogger.debug("(KRNA_DiskDriveElementSoftwareIdentity_Provider) krnaBuildInstance() DONE\n");
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_DiskDriveElementSoftwareIdentity_Provider);

const KRNA_DiskDriveMediaPresent_Provider::TraceNames& KRNA_DiskDriveMediaPresent_Provider::traceNames()
{
    static constexpr TraceNames names = {"KRNA_DiskDriveMediaPresent_Provider:load()",
                                         "KRNA_DiskDriveMediaPresent_Provider:: unload()",
                                         "(KRNA_DiskDsriveMediaPresent_Provider::enum_instances()",
                                         "KRNA_DiskDriveMediaPresent_Provider::getInstance()",
                                         "KRNA_DiskDriveMediaPresent_Provider::krnaBuildInstance()"};
    return names;
}

void KRNA_DiskDriveMediaPresent_Provider::onBuildMapEnd()
{
    diskLogger.debug("(KRNA_DiskDriveMediaPresent_Provider) krnaBuildInstance() DONE\n");
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_DiskDriveMediaPresent_Provider);

const KRNA_DiskDriveRealizesPhysicalPackage_Provider::TraceNames&
KRNA_DiskDriveRealizesPhysicalPackage_Provider::traceNames()
{
    // These names carry parentheses around the class, unlike those of the other associations, so a
    // log search for "Provider::load()" does not find this class.
    static constexpr TraceNames names = {"(KRNA_DiskDriveRealizesPhysicalPackage_Provider) load()",
                                         "(KRNA_DiskDriveRealizesPhysicalPackage_Provider) unload()",
                                         "(KRNA_DiskDriveRealizesPhysicalPackage_Provider) enum_instances()",
                                         "(KRNA_DiskDriveRealizesPhysicalPackage_Provider) getInstance()",
                                         "(KRNA_DiskDriveRealizesPhysicalPackage_Provider) krnaBuildInstance()"};
    return names;
}

void KRNA_DiskDriveRealizesPhysicalPackage_Provider::onBuildMapEnd()
{
    diskLogger.debug("(KRNA_DiskDriveRealizesPhysicalPackage_Provider) krnaBuildInstance() DONE\n");
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_DiskDriveRealizesPhysicalPackage_Provider);

const KRNA_DiskDriveDeviceSAPImplementation_Provider::TraceNames&
KRNA_DiskDriveDeviceSAPImplementation_Provider::traceNames()
{
    static constexpr TraceNames names = {"KRNA_DiskDriveDeviceSAPImplementation_Provider::load()",
                                         "KRNA_DiskDriveDeviceSAPImplementation_Provider:unload()",
                                         "KRNA_DiskDriveDeviceSAPImplementation_Provider::enum_instances()",
                                         "KRNA_DiskDriveDeviceSAPImplementation_Provider::get_instance()",
                                         "KRNA_DiskDriveDeviceSAPImplementation_Provider::krnaBuildMap()"};
    return names;
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_DiskDriveDeviceSAPImplementation_Provider);

void KRNA_DiskDriveMemberOfCollection_Provider::krnaLinkPort(cimple::Instance_Map<Class>& map, Adapter*,
                                                             RaidObject* port)
{
    // A port may be a drive itself, which gives one link: the drive serves as the port that names
    // the collection and also as the member. The cast is needed because the endpoint's keys are
    // built from a HardDrive and not from a plain RaidObject.
    if (port->isInstanceOf("HardDrive")) {
        krnaLink(map, &Class::Collection, krnaEnd<KRNA_ControllerConnectivityCollection_Provider>(port),
                 &Class::Member, krnaEnd<KRNA_DiskDriveSCSIProtocolEndpoint_Provider>(dynamic_cast<HardDrive*>(port)));
    } else if (port->isInstanceOf("Channel")) {
        // Behind a channel there may be many drives, and each becomes a member of that channel's
        // one collection: eight drives give eight links with the same Collection end. A port that
        // is neither a drive nor a channel adds nothing.
        krnaEachBelow<HardDrive>(port, "HardDrive", [&](HardDrive* drive) {
            krnaLink(map, &Class::Collection, krnaEnd<KRNA_ControllerConnectivityCollection_Provider>(port),
                     &Class::Member, krnaEnd<KRNA_DiskDriveSCSIProtocolEndpoint_Provider>(drive));
        });
    }
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_DiskDriveMemberOfCollection_Provider);

} // namespace corvanecimple
