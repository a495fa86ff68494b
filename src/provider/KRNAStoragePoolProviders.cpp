// The storage pool providers: primordial and concrete pools and their
// associations.
#include "KRNAStoragePoolProviders.h"

#include <cstdio>
#include <string>
#include <utility>

#include "KRNADiskDriveProviders.h"
#include "KRNA_StorageVolume_Provider.h"
#include "RaidModel/Interface/HardDrive.h"

namespace corvanecimple {

namespace {

// Turns adapters, arrays, logical drives and hard drives into CIM storage pools and the links
// between them. The krnaBuildInstance methods fill a pool from one source object, with
// setPoolNames giving both kinds of concrete pool their keys and names, and convert sizes to
// bytes. Each association provider implements krnaLinkAdapter, which gets one adapter, obtains the
// two ends through krnaEnd and passes them with the map to krnaLink. The concrete pools' sources
// come from krnaEachSource, so a pool and the associations naming it must make the same choice
// between arrays and logical drives.
KRNALogger& poolLogger = KRNALogger::unitLogger("krnaprov.log", KRNALogger::DEBUG_FLAG);

// 1024 * 1024 held in 64 bits, so that a product with it is worked out in 64 bits too.
const cimple::uint64 MIB = 1048576;

// "<host>:<adapter unique id>:" and the rest.
std::string poolID(Adapter* adapter, const std::string& rest)
{
    // The pieces become std::string before they are joined; a host h, an adapter id a and the rest
    // 5 give "h:a:5".
    return std::string(krnaHostName().c_str()) + ":" + krnaAdapterUniqueID(adapter).c_str() + ":" + rest;
}

std::string decimal(long value)
{
    // A 32-bit int needs at most 11 characters, sign included, and the terminator, so 24 are
    // enough. The value is narrowed to int to match the format.
    char text[24];
    snprintf(text, sizeof text, "%i", static_cast<int>(value));
    return text;
}

// The keys and names of a concrete pool numbered number, its InstanceID
// ending in place (the number, or more); false when only the keys were
// asked for.
bool setPoolNames(cimple::KRNA_ConcreteStoragePool* instance, Adapter* adapter, long number,
                  const std::string& place, bool keysOnly)
{
    const std::string id = poolID(adapter, place);
    instance->InstanceID.set(cimple::String(id));
    // InstanceID is the key and is set by now. The false result tells the caller to stop as well,
    // before it asks the source for its sizes.
    if (keysOnly)
        return false;
    instance->PoolID.set(cimple::String(id));
    // The display name takes the bare number, not place: the pool whose InstanceID ends in
    // "Spanned:3" is still "Pool 3".
    instance->ElementName.set(cimple::String("Pool " + decimal(number)));
    instance->Primordial.set(false);
    return true;
}

// The end of a Tarnell array's pool InstanceID: its number, for a spanned
// array that shares its number with a basic array of its adapter (the two
// kinds are numbered apart) "Spanned:" and the number.
std::string arrayPlace(Array* array)
{
    const long number = static_cast<long>(array->getArrayID());
    bool shared = false;
    // Only a spanned array looks for a namesake, so a basic array keeps its plain number whatever
    // else exists. With basic array 0 and spanned arrays 0 and 1, the places are "0", "Spanned:0"
    // and "1". Without the prefix two pools of one adapter would share an InstanceID.
    if (array->isInstanceOf("SpannedArray"))
        krnaEachBelow<Array>(array->getAdapter(), "Array", [&](Array* other) {
            if (!other->isInstanceOf("SpannedArray") && static_cast<long>(other->getArrayID()) == number)
                shared = true;
        });
    return shared ? "Spanned:" + decimal(number) : decimal(number);
}

} // namespace

// ---- the pools -----------------------------------------------------------------------------

cimple::uint64 KRNA_PrimordialStoragePool_Provider::getTotalManagedSpace(Adapter* adapter)
{
    cimple::uint64 total = 0;
    // Drive sizes are counted in 512-byte blocks, and the cast comes before the multiplication so
    // that large drives don't overflow: 1953525168 blocks add 1000204886016 bytes. An adapter
    // without drives totals 0.
    krnaEachBelow<HardDrive>(adapter, "HardDrive",
                             [&](HardDrive* drive) { total += static_cast<cimple::uint64>(drive->getSize()) * 512; });
    return total;
}

void KRNA_PrimordialStoragePool_Provider::krnaBuildInstance(cimple::KRNA_PrimordialStoragePool* instance,
                                                            Adapter* adapter, bool keysOnly)
{
    KRNADebugTrace trace("KRNA_PrimordialStoragePool_Provider::krnaBuildInstance()");
    const cimple::String id(poolID(adapter, "PrimordialPool"));
    instance->InstanceID.set(id);
    // The size below needs a walk over all the drives of the adapter, which a request for keys
    // alone is spared.
    if (keysOnly)
        return;
    instance->PoolID.set(id);
    instance->ElementName.set(id);
    instance->TotalManagedSpace.set(getTotalManagedSpace(adapter));
    instance->RemainingManagedSpace.set(0);
    instance->Primordial.set(true);
}

const KRNA_PrimordialStoragePool_Provider::TraceNames& KRNA_PrimordialStoragePool_Provider::traceNames()
{
    // Static storage keeps the returned reference valid after the call.
    static constexpr TraceNames names = {"KRNA_PrimordialStoragePool_Provider::load()",
                                         "KRNA_PrimordialStoragePool_Provider::unload()",
                                         "KRNA_PrimordialStoragePool_Provider::enum_instances()",
                                         "KRNA_PrimordialStoragePool::get_instances()", ""};
    return names;
}

void KRNA_PrimordialStoragePool_Provider::onEnumEnd(unsigned long adapters)
{
    // An adapter has exactly one primordial pool, so the count of adapters is also the count of
    // pools.
    poolLogger.info("Found %d Primordial Storage Pool(s)", static_cast<int>(adapters));
}

CIMPLE_INSTANCE_PROVIDER(KRNA_PrimordialStoragePool_Provider);

void KRNA_ConcreteStoragePool_Provider::krnaBuildInstance(cimple::KRNA_ConcreteStoragePool* instance, Array* array,
                                                          bool keysOnly)
{
    KRNADebugTrace trace("KRNA_ConcreteStoragePool_Provider::krnaBuildInstance()");
    // The number and the place are passed apart because the place may carry the "Spanned:" prefix
    // while the name must not.
    if (!setPoolNames(instance, array->getAdapter(), static_cast<long>(array->getArrayID()), arrayPlace(array),
                      keysOnly))
        return;
    // Both sizes are widened before they are multiplied; an array of 2048 MiB gives 2147483648
    // bytes, which would not fit a signed 32-bit int.
    instance->TotalManagedSpace.set(static_cast<cimple::uint64>(array->getSize()) * MIB);
    instance->RemainingManagedSpace.set(static_cast<cimple::uint64>(array->getFreeSpace()) * MIB);
}

void KRNA_ConcreteStoragePool_Provider::krnaBuildInstance(cimple::KRNA_ConcreteStoragePool* instance,
                                                          LogicalDrive* drive, bool keysOnly)
{
    KRNADebugTrace trace("KRNA_ConcreteStoragePool_Provider::krnaBuildInstance(ld)");
    Adapter* adapter = drive->getAdapter();
    const long number = static_cast<long>(drive->getLogicalDriveID());
    // The logical drive's number serves as both name and place, with no search for a namesake as
    // for arrays. krnaEachSource hands over either the arrays or the logical drives of an adapter,
    // so the two kinds of number don't meet under one adapter.
    if (!setPoolNames(instance, adapter, number, decimal(number), keysOnly))
        return;
    // The Pelm library gives the data space in MB, the Vesk library in blocks.
    const bool megabytes = adapter && adapter->isInstanceOf("PelmAdapter");
    // A data space of 1000 becomes 1048576000 bytes on a Pelm adapter and 512000 on another. A
    // drive without an adapter is counted in blocks.
    instance->TotalManagedSpace.set(static_cast<cimple::uint64>(drive->getDataSpace64()) * (megabytes ? MIB : 512));
    instance->RemainingManagedSpace.set(0);
}

const KRNA_ConcreteStoragePool_Provider::TraceNames& KRNA_ConcreteStoragePool_Provider::traceNames()
{
    static constexpr TraceNames names = {"KRNA_ConcreteStoragePool_Provider::load()",
                                         "KRNA_ConcreteStoragePool_Provider::unload()",
                                         "KRNA_ConcreteStoragePool_Provider::enum_instances()",
                                         "(KRNA_ConcreteStoragePool::get_instances()", ""};
    return names;
}

void KRNA_ConcreteStoragePool_Provider::onEnumInstances(unsigned long pools)
{
    poolLogger.info("Found %d Concrete Storage Pool(s)", static_cast<int>(pools));
}

CIMPLE_INSTANCE_PROVIDER(KRNA_ConcreteStoragePool_Provider);

// ---- the associations ---------------------------------------------------------------------

void KRNA_HostedPrimordialStoragePool_Provider::krnaLinkAdapter(cimple::Instance_Map<Class>& map, Adapter* adapter)
{
    krnaLink(map, &Class::GroupComponent, krnaEnd<KRNA_ControllerComputerSystem_Provider>(adapter),
             &Class::PartComponent, krnaEnd<KRNA_PrimordialStoragePool_Provider>(adapter));
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_HostedPrimordialStoragePool_Provider);

void KRNA_HostedConcreteStoragePool_Provider::krnaLinkAdapter(cimple::Instance_Map<Class>& map, Adapter* adapter)
{
    // The source is an Array or a LogicalDrive depending on the adapter, so the lambda takes auto*
    // and is compiled for both; the pointer's type then selects the matching krnaBuildInstance
    // overload for the pool's end.
    KRNA_ConcreteStoragePool_Provider::krnaEachSource(adapter, [&](auto* source) {
        krnaLink(map, &Class::GroupComponent, krnaEnd<KRNA_ControllerComputerSystem_Provider>(adapter),
                 &Class::PartComponent, krnaEnd<KRNA_ConcreteStoragePool_Provider>(source));
    });
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_HostedConcreteStoragePool_Provider);

void KRNA_PoolAllocatedFromStoragePool_Provider::krnaLinkAdapter(cimple::Instance_Map<Class>& map, Adapter* adapter)
{
    KRNA_ConcreteStoragePool_Provider::krnaEachSource(adapter, [&](auto* source) {
        cimple::Ref<cimple::KRNA_ConcreteStoragePool> pool = krnaEnd<KRNA_ConcreteStoragePool_Provider>(source);
        // The size has to be read before the pool is moved into krnaLink, since the reference
        // can't be relied on to hold the pool afterwards. A null pool counts as 0.
        const cimple::uint64 consumed = pool ? pool->TotalManagedSpace.value : 0;
        krnaLink(map, &Class::Antecedent, krnaEnd<KRNA_PrimordialStoragePool_Provider>(adapter), &Class::Dependent,
                 std::move(pool), [&](Class* association) { association->SpaceConsumed.set(consumed); });
    });
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_PoolAllocatedFromStoragePool_Provider);

void KRNA_VolumeAllocatedFromStoragePool_Provider::krnaLinkAdapter(cimple::Instance_Map<Class>& map,
                                                                   Adapter* adapter)
{
    const bool tarnell = adapter->isInstanceOf("TarnellAdapter");
    krnaEachBelow<LogicalDrive>(adapter, "LogicalDrive", [&](LogicalDrive* drive) {
        // A Tarnell logical drive finds its pool through its array. Without one there is no pool
        // to name, and building one would dereference a null array.
        if (tarnell && !drive->getArray())
            return;
        // This choice must match krnaEachSource, or the Antecedent would name a pool that the
        // concrete pool provider doesn't enumerate.
        cimple::Ref<cimple::KRNA_ConcreteStoragePool> pool =
            tarnell ? krnaEnd<KRNA_ConcreteStoragePool_Provider>(drive->getArray())
                    : krnaEnd<KRNA_ConcreteStoragePool_Provider>(drive);
        // Kept in a variable because its block figures are needed for the size before it is moved
        // into the link; 2048 blocks of 512 bytes give 1048576.
        cimple::Ref<cimple::KRNA_StorageVolume> volume = krnaEnd<KRNA_StorageVolume_Provider>(drive);
        // The volume's size in bytes; the Tarnell family counts the data space in MB.
        const cimple::uint64 consumed =
            tarnell ? static_cast<cimple::uint64>(drive->getDataSpace64()) * MIB
                    : (volume ? volume->NumberOfBlocks.value * volume->BlockSize.value : 0);
        krnaLink(map, &Class::Antecedent, std::move(pool), &Class::Dependent, std::move(volume),
                 [&](Class* association) { association->SpaceConsumed.set(consumed); });
    });
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_VolumeAllocatedFromStoragePool_Provider);

void KRNA_PrimordialStoragePoolConcreteComponent_Provider::krnaLinkAdapter(cimple::Instance_Map<Class>& map,
                                                                           Adapter* adapter)
{
    // These are the same drives whose sizes getTotalManagedSpace adds up, so the linked extents
    // account for the primordial pool's total.
    krnaEachBelow<HardDrive>(adapter, "HardDrive", [&](HardDrive* drive) {
        krnaLink(map, &Class::GroupComponent, krnaEnd<KRNA_PrimordialStoragePool_Provider>(adapter),
                 &Class::PartComponent, krnaEnd<KRNA_DiskDriveStorageExtent_Provider>(drive));
    });
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_PrimordialStoragePoolConcreteComponent_Provider);

} // namespace corvanecimple
