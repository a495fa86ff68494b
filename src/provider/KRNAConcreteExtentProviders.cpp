// The concrete storage extent provider and its three associations.
#include "KRNAConcreteExtentProviders.h"

#include <cstdio>

#include "RaidModel/Interface/Adapter.h"
#include "RaidModel/Interface/Channel.h"

namespace corvanecimple {

namespace {

// Turns the chunks found below logical drives into extent instances and into three association
// maps. krnaBuildInstance derives an extent's key and properties from one chunk, while each
// krnaBuildMap walks the object tree, visits chunks through krnaEachChunk and hands pairs of ends
// to krnaLink. attachedDrive decides what a missing drive means: the extent and its link to the
// volume remain, but the two associations that need the drive or its channel leave the chunk out.
// No method here keeps state between calls, so every result reflects the tree as it is walked.
KRNALogger& extentLogger = KRNALogger::unitLogger("krnaprov.log", KRNALogger::DEBUG_FLAG);

// The chunk's drive when it is in the tree with its channel; null otherwise.
HardDrive* attachedDrive(Chunk* chunk)
{
    // A drive without a channel counts as absent, so callers may use the channel of a non-null
    // result without testing it.
    HardDrive* drive = krnaChunkDrive(chunk);
    return drive && drive->getChannel() ? drive : nullptr;
}

// Whether another chunk of the chunk's logical drive lies on the same drive
// (the same channel and device).
bool driveShared(Chunk* chunk)
{
    // Only chunks under the same parent are compared, because the logical drive id already
    // separates the DeviceIDs of different logical drives. A chunk without a parent has no
    // siblings and counts as unshared.
    RaidObject* parent = chunk->getParent();
    if (!parent)
        return false;
    std::vector<RaidObject*> siblings;
    parent->getChildren(siblings, "Chunk", false, true);
    for (RaidObject* other : siblings) {
        // The chunk itself is among its parent's children and is left out by pointer; otherwise
        // every chunk would match its own address and be reported as shared.
        if (other != chunk && other->getChannelID() == chunk->getChannelID() &&
            other->getDeviceID() == chunk->getDeviceID())
            return true;
    }
    return false;
}

} // namespace

void KRNA_ConcreteStorageExtent_Provider::krnaBuildInstance(cimple::KRNA_ConcreteStorageExtent* instance,
                                                            Chunk* chunk, bool keysOnly)
{
    KRNADebugTrace trace("KRNA_ConcreteStorageExtent_Provider::krnaBuildInstance()");
    // The cast gives null when the parent is missing or is no logical drive. The id then falls
    // back to the logical drive number held by the chunk itself, and the adapter is passed on as
    // null.
    LogicalDrive* parent = dynamic_cast<LogicalDrive*>(chunk->getParent());
    const cimple::String host = krnaHostName();
    const cimple::String uniqueID = krnaAdapterUniqueID(parent ? parent->getAdapter() : nullptr);
    // The 72 extra bytes cover the rest at its longest: four colons and three ints of up to 11
    // characters make 37, the start sector suffix adds a colon and 20 digits, and the terminator
    // brings it to 59.
    char id[KRNAProvUtil::HOST_NAME_SIZE + KRNAProvUtil::UNIQUE_ID_SIZE + 72];
    // snprintf returns the length the full text needs, so the suffix is added only when the text
    // fitted, and it starts on the terminator. With host "h1", unique id "A", drive 0, channel 1
    // and device 4 the id is "h1:A:0:1:4"; if two chunks share that device, the one at sector 2048
    // becomes "h1:A:0:1:4:2048". Both sharing chunks get a suffix, since each finds the other.
    const int written = snprintf(id, sizeof id, "%s:%s:%i:%i:%i", host.c_str(), uniqueID.c_str(),
                                 static_cast<int>(parent ? parent->getLogicalDriveID() : chunk->getLogicalDriveID()),
                                 static_cast<int>(chunk->getChannelID()), static_cast<int>(chunk->getDeviceID()));
    // Two chunks of one logical drive on one drive are told apart by where
    // they start.
    if (written > 0 && static_cast<size_t>(written) < sizeof id && driveShared(chunk))
        snprintf(id + written, sizeof id - static_cast<size_t>(written), ":%llu",
                 static_cast<unsigned long long>(chunk->getStartSector()));
    instance->DeviceID.set(id);
    instance->CreationClassName.set(cimple::KRNA_ConcreteStorageExtent::static_meta_class.name);
    instance->SystemCreationClassName.set(KRNAProvUtil::getSystemCreationClassName());
    instance->SystemName.set(host);
    // The four properties above are set in both modes, so a chunk has the same identity whether or
    // not the rest is asked for.
    if (keysOnly)
        return;
    instance->BlockSize.set(512);
    instance->NumberOfBlocks.set(chunk->getNumSector());
    instance->ConsumableBlocks.set(chunk->getNumSector());
    const HardDrive* drive = attachedDrive(chunk);
    instance->OperationalStatus.set(drive ? krnaDriveOperationalStatus(drive->getState()) : cimple::Array_uint16());
    cimple::Array_uint16 extent;
    extent.append(2);
    instance->ExtentStatus.set(extent);
    instance->Primordial.set(false);
}

void KRNA_ConcreteStorageExtent_Provider::onEnumInstances(unsigned long extents)
{
    extentLogger.info("Found %d Concrete Storage Extent", static_cast<int>(extents));
}

CIMPLE_INSTANCE_PROVIDER(KRNA_ConcreteStorageExtent_Provider);

void KRNA_ConcreteExtentBasedOnPrimordialExtent_Provider::krnaBuildMap(cimple::Instance_Map<Class>& map)
{
    KRNADebugTrace trace(traceNames().buildMap);
    krnaWalk("LogicalDrive", [&](const std::vector<RaidObject*>& drives) {
        krnaEachChunk(drives, [&](LogicalDrive*, Chunk* chunk) {
            HardDrive* disk = attachedDrive(chunk);
            // Leaves only this chunk's lambda call; the walk goes on with the next chunk.
            if (!disk)
                return;
            const cimple::uint64 start = chunk->getStartSector();
            const cimple::uint64 end = start + chunk->getNumSector();
            krnaLink(map, &Class::Antecedent, krnaEnd<KRNA_DiskDriveStorageExtent_Provider>(disk), &Class::Dependent,
                     krnaEnd<KRNA_ConcreteStorageExtent_Provider>(chunk), [&](Class* association) {
                         association->StartingAddress.set(start);
                         association->EndingAddress.set(end);
                         association->OrderIndex.set(0);
                     });
        });
    });
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_ConcreteExtentBasedOnPrimordialExtent_Provider);

// No drive is looked up here: both ends come from the chunk and its logical drive, so a chunk
// whose disk is gone still appears below its volume. The addresses and the order index are
// constant zeros and tell nothing about the chunk's place in the volume.
void KRNA_StorageVolumeBasedOnStorageExtent_Provider::krnaBuildMap(cimple::Instance_Map<Class>& map)
{
    extentLogger.debug("(KRNA_StorageVolumeBasedOnStorageExtent_Provider) krnaBuildMap()\n");
    krnaWalk("LogicalDrive", [&](const std::vector<RaidObject*>& drives) {
        krnaEachChunk(drives, [&](LogicalDrive* drive, Chunk* chunk) {
            krnaLink(map, &Class::Antecedent, krnaEnd<KRNA_ConcreteStorageExtent_Provider>(chunk), &Class::Dependent,
                     krnaEnd<KRNA_StorageVolume_Provider>(drive), [](Class* association) {
                         association->StartingAddress.set(0);
                         association->EndingAddress.set(0);
                         association->OrderIndex.set(0);
                     });
        });
    });
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_StorageVolumeBasedOnStorageExtent_Provider);

void KRNA_ControllerProtocolControllerForUnit_Provider::krnaBuildMap(cimple::Instance_Map<Class>& map)
{
    KRNADebugTrace trace(traceNames().buildMap);
    krnaWalk("Adapter", [&](const std::vector<RaidObject*>& adapters) {
        for (RaidObject* adapter : adapters) {
            std::vector<RaidObject*> drives;
            // krnaEachChunk takes a list of objects, so the adapter's logical drives are gathered
            // first.
            krnaEachBelow<LogicalDrive>(adapter, "LogicalDrive", [&](LogicalDrive* d) { drives.push_back(d); });
            krnaEachChunk(drives, [&](LogicalDrive* drive, Chunk* chunk) {
                // A non-null disk also has a channel, which the choice of port below dereferences
                // unchecked.
                HardDrive* disk = attachedDrive(chunk);
                if (!disk)
                    return;
                // On a SATA channel every drive is a port of its own.
                RaidObject* port = disk->getChannel()->isInstanceOf("SATAChannel") ? static_cast<RaidObject*>(disk)
                                                                                    : disk->getChannel();
                // Reached once per chunk, not once per port: a volume with four drives on one
                // non-SATA channel passes the same two ends four times. The loop does not filter
                // these repeats.
                krnaLink(map, &Class::Antecedent, krnaEnd<KRNA_ControllerSCSIProtocolController_Provider>(port),
                         &Class::Dependent, krnaEnd<KRNA_StorageVolume_Provider>(drive));
            });
        }
    });
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_ControllerProtocolControllerForUnit_Provider);

} // namespace corvanecimple
