// The disk drive, pool, volume setting and concrete extent providers over
// whole configurations: small scenarios of the simulated Qorl and Pelm
// families (the Tarnell family's arrays on a tree made here), what each
// enumeration lists, what each association pairs and the values the
// associations carry.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "KRNAConcreteExtentProviders.h"
#include "KRNADiskDriveProviders.h"
#include "KRNAStoragePoolProviders.h"
#include "KRNAVolumeSettingProviders.h"
#include "KRNA_StorageVolume_Provider.h"
#include "ProviderTestSupport.h"
#include "RaidLib/Util/TextCopy.h"
#include "RaidModel/Implementation/Tarnell/TarnellAdapter.h"
#include "RaidModel/Interface/BasicArray.h"
#include "RaidModel/Interface/SpannedArray.h"

using namespace corvanecimple;
using providertest::Collected;
using providertest::logMessages;

namespace {

// The instances a provider lists, kept here.
template <class Provider>
struct Listed : Collected<typename Provider::Class> {
    // Runs a whole provider life in the constructor: load, enumerate, unload. The instances stay
    // usable after the unload because the Collected base holds them until this object goes. The
    // checks are EXPECT because gtest's ASSERT macros cannot be used in a constructor; tests
    // therefore check size() with ASSERT before they index.
    Listed()
    {
        Provider provider;
        EXPECT_EQ(0, provider.load());
        EXPECT_EQ(0, providertest::enumerate(provider, *this));
        provider.unload();
    }
    size_t size() const { return this->items.size(); }
    // at() throws on an index past the end, so a short list fails the test instead of reading
    // beyond the vector. The this-> is needed because items belongs to a base class that depends
    // on the template parameter.
    typename Provider::Class* operator[](size_t i) const { return this->items.at(i); }
};

// Declared without a general body: a type works here when it has its own specialization, as the
// controller system below has. A new type of association end needs one too.
template <class T>
std::string key(const T* end);
template <>
std::string key(const cimple::KRNA_ControllerComputerSystem* s)
{
    return s->Name.value.str();
}

// Reads the value alone; nothing here tells whether the property was set.
std::string text(const cimple::Property<cimple::String>& p) { return p.value.str(); }

// Builds a simulated drive that is online and has 100000 blocks unless told otherwise. Channel and
// target place it, and chunks refer to it by that same pair, so a test must keep the two in step.
vesksim::Drive disk(uint8_t channel, uint16_t target, const std::string& serial, uint64_t blocks = 100000,
                    EnumPhysicalDeviceState state = DRIVE_ONLINE)
{
    vesksim::Drive d;
    d.channel = channel;
    d.target = target;
    d.serial = serial;
    d.model = "MODEL";
    d.blocks = blocks;
    d.state = state;
    return d;
}

// Start and length are both in sectors. The chunk names its drive by channel and target, not by
// serial.
vesksim::Chunk chunk(uint8_t channel, uint16_t target, uint64_t start, uint64_t sectors)
{
    vesksim::Chunk c;
    c.channel = channel;
    c.target = target;
    c.startSector = start;
    c.sectors = sectors;
    return c;
}

// Sets just the number, size and chunks. RAID level and cache modes keep the defaults of the
// simulator's struct, so a test that depends on them assigns them afterwards.
vesksim::LogicalDrive vdrive(uint16_t number, uint64_t blocks, std::vector<vesksim::Chunk> chunks = {})
{
    vesksim::LogicalDrive d;
    d.number = number;
    d.blocks = blocks;
    d.chunks = chunks;
    return d;
}

class StorageProvidersTest : public providertest::ProviderTest {
protected:
    // Only these controllers, of the Qorl and Pelm families.
    static void only(const std::vector<vesksim::Controller>& vesk, const std::vector<pelmsim::Controller>& pelm = {})
    {
        // The resets replace the default scenarios that SetUp loaded. Scenarios are passed in
        // whole, so a test that changes its controller afterwards must call only() again for the
        // change to reach the simulator.
        vesksim::Scenario v;
        v.controllers = vesk;
        vesksim::reset(v);
        pelmsim::Scenario p;
        p.controllers = pelm;
        pelmsim::reset(p);
        // The scenario given here adds no Tarnell adapter to the listings, so the counts in the
        // tests come from the two lists passed in.
        tarnellsim::reset(tarnellsim::Scenario{});
    }

    static vesksim::Controller vesk(uint32_t number, const std::string& serial)
    {
        vesksim::Controller c;
        c.number = number;
        // Derives the bus from the number so that controllers of one scenario do not share it:
        // number 0 gets bus 1, number 1 gets bus 2.
        c.pciBus = static_cast<uint8_t>(number + 1);
        c.serial = serial;
        return c;
    }
};

// ---- the drive associations --------------------------------------------------------------------

TEST_F(StorageProvidersTest, DriveAssociationsRelateEveryDriveToItsNeighbours)
{
    // A: two SCSI channels of three drives; B: a SATA channel of three drives.
    vesksim::Controller a = vesk(0, "A");
    // The drive serials spell out their place: "A12" is controller A, channel 1, target 2. The
    // expected lists below can be read from that.
    a.channels = {{0, SCSI, SPEED_SCSI320}, {1, SCSI, SPEED_SCSI320}};
    for (uint8_t ch = 0; ch < 2; ch++)
        for (uint16_t t = 0; t < 3; t++)
            a.drives.push_back(disk(ch, t, "A" + std::to_string(ch) + std::to_string(t)));
    vesksim::Controller b = vesk(1, "B");
    b.channels = {{0, SATA, SPEED_SATA300}};
    // B's drives carry the target alone in their serials, B0 to B2, as they share channel 0.
    for (uint16_t t = 0; t < 3; t++)
        b.drives.push_back(disk(0, t, "B" + std::to_string(t)));
    only({a, b});

    Listed<KRNA_DiskDriveSystemDevice_Provider> systems;
    // Two channels of three drives on A and three drives on B make 2 * 3 + 3 = 9. ASSERT stops the
    // test here, before items are used.
    ASSERT_EQ(9u, systems.size());
    std::vector<std::string> groups;
    for (auto* s : systems.items) {
        auto* system = static_cast<cimple::KRNA_ControllerComputerSystem*>(s->GroupComponent);
        auto* drive = static_cast<cimple::KRNA_DiskDrive*>(s->PartComponent);
        groups.push_back(key(system));
        // Both ends are built in full.
        EXPECT_EQ("MODEL", text(drive->Name).substr(0, 5));
        // 100000 blocks of 512 bytes are 51200000 bytes, so the expected 51200 counts units of
        // 1000 bytes; units of 1024 would give 50000.
        EXPECT_EQ(51200u, drive->MaxMediaSize.value);
        EXPECT_FALSE(text(system->ElementName).empty());
    }
    // The order is part of the check: all of A's drives come before B's. The parentheses around
    // the vector keep the commas in its braces from being taken as separators of macro arguments.
    EXPECT_EQ((std::vector<std::string>{"A", "A", "A", "A", "A", "A", "B", "B", "B"}), groups);

    // Each temporary Listed loads, enumerates and unloads its provider within the statement, then
    // releases the instances, so these three checks leave nothing loaded behind.
    EXPECT_EQ(9u, (Listed<KRNA_DiskDriveElementSoftwareIdentity_Provider>().size()));
    EXPECT_EQ(9u, (Listed<KRNA_DiskDriveRealizesPhysicalPackage_Provider>().size()));
    EXPECT_EQ(9u, (Listed<KRNA_DiskDriveDeviceSAPImplementation_Provider>().size()));
    Listed<KRNA_DiskDriveMediaPresent_Provider> media;
    ASSERT_EQ(9u, media.size());
    EXPECT_EQ("A00:0", text(static_cast<cimple::KRNA_DiskDrive*>(media[0]->Antecedent)->DeviceID));
    auto* extent = static_cast<cimple::KRNA_DiskDriveStorageExtent*>(media[0]->Dependent);
    // The two ends name the same drive differently: the drive's DeviceID adds a number to the
    // serial, "A00:0", while its storage extent uses the bare serial, "A00".
    EXPECT_EQ("A00", text(extent->DeviceID));
    EXPECT_EQ(100000u, extent->NumberOfBlocks.value);

    // The channel's collection for each drive of a SCSI channel; each SATA
    // drive is a port, and a collection, of its own.
    Listed<KRNA_DiskDriveMemberOfCollection_Provider> members;
    std::vector<std::string> collections, endpoints;
    for (auto* m : members.items) {
        collections.push_back(text(static_cast<cimple::KRNA_ControllerConnectivityCollection*>(m->Collection)->InstanceID));
        auto* endpoint = static_cast<cimple::KRNA_DiskDriveSCSIProtocolEndpoint*>(m->Member);
        endpoints.push_back(text(endpoint->Name));
        EXPECT_EQ(3, endpoint->Role.value);
    }
    // On A the number after the serial is the channel, so three drives share "A:0" and three share
    // "A:1". On B it differs from drive to drive, giving "B:0" to "B:2".
    EXPECT_EQ((std::vector<std::string>{"A:0", "A:0", "A:0", "A:1", "A:1", "A:1", "B:0", "B:1", "B:2"}), collections);
    // The endpoint name is the drive's serial and its channel: A10 on channel 1 gives "A10:1", and
    // B2 on channel 0 gives "B2:0".
    EXPECT_EQ((std::vector<std::string>{"A00:0", "A01:0", "A02:0", "A10:1", "A11:1", "A12:1", "B0:0", "B1:0", "B2:0"}),
              endpoints);
    // The log gathers lines from all the listings above. The provider's name in the searched text
    // picks out the single listing of the system device association, whose map is built once for
    // nine instances.
    EXPECT_EQ(1u, logMessages("(KRNA_DiskDriveSystemDevice_Provider) krnaBuildMap() DONE").size());
}

TEST_F(StorageProvidersTest, TheDriveProvidersLogAndTraceUnderTheirOwnNames)
{
    vesksim::Controller a = vesk(0, "A");
    a.channels = {{0, SCSI, SPEED_SCSI320}};
    a.drives = {disk(0, 0, "S0"), disk(0, 1, "S1")};
    only({a});
    Listed<KRNA_DiskDrive_Provider> drives;
    EXPECT_EQ(2u, drives.size());
    // One listing has run so far, so one line is expected. Another enumeration of this provider
    // placed before this check would raise the count.
    EXPECT_EQ(1u, logMessages("(KRNA_DiskDrive_Provider) enum_instances() No of Hard Drives = 2").size());
    EXPECT_EQ(1u, logMessages("Found 2 Hard Drive(s)").size());

    // Listed unloaded its own provider, so the get needs a provider object that is loaded here and
    // unloaded below.
    KRNA_DiskDrive_Provider provider;
    ASSERT_EQ(0, provider.load());
    cimple::KRNA_DiskDrive* found = nullptr;
    // The listed instance serves as the model whose keys are looked up; the provider hands back a
    // separate instance through found.
    ASSERT_EQ(0, provider.get_instance(drives[1], found));
    // Takes over the instance returned by the get and releases it at the end of the test, even if
    // a later ASSERT leaves early.
    cimple::Ref<cimple::KRNA_DiskDrive> owned(found);
    // The drive S1 sits at channel 0, target 1, so the number after the serial is not the channel
    // here, unlike in the endpoint names of the test above.
    EXPECT_EQ("S1:1", text(found->DeviceID));
    EXPECT_EQ("DRIVE ONLINE", found->StatusDescriptions.value[0].str());
    EXPECT_EQ(1u, logMessages("ENTERING KRNA_DiskDrive_Provider)::get_instance()").size());
    // Two drives exist but a single match is logged, so the get took one drive as the answer.
    EXPECT_EQ(1u, logMessages("(KRNA_DiskDrive_Provider) get_instance() Key matches").size());
    provider.unload();

    // The realizes association marks its operations by lines of their own.
    Listed<KRNA_DiskDriveRealizesPhysicalPackage_Provider> packages;
    EXPECT_EQ(2u, packages.size());
    // Each line is expected once although two packages were listed: these lines mark operations,
    // not instances.
    for (const char* line : {"(KRNA_DiskDriveRealizesPhysicalPackage_Provider) load()",
                             "(KRNA_DiskDriveRealizesPhysicalPackage_Provider) enum_instances()",
                             "(KRNA_DiskDriveRealizesPhysicalPackage_Provider) krnaBuildInstance() DONE"})
        EXPECT_EQ(1u, logMessages(line).size()) << line;
    EXPECT_TRUE(logMessages("ENTERING (KRNA_DiskDriveRealizesPhysicalPackage").empty());
    Listed<KRNA_DiskDriveMediaPresent_Provider> media;
    EXPECT_EQ(1u, logMessages("ENTERING (KRNA_DiskDsriveMediaPresent_Provider::enum_instances()").size());
}

// ---- pools ------------------------------------------------------------------------------------

TEST_F(StorageProvidersTest, PoolsOfLogicalDrivesCountBytesByFamily)
{
    vesksim::Controller v = vesk(0, "VS1");
    v.channels = {{0, SCSI, SPEED_SCSI320}};
    // The sizes run from 1000 to 6000 blocks, which add up to 21000. Sizes that differ make a
    // drive left out or counted twice show in the total.
    for (uint16_t t = 0; t < 6; t++)
        v.drives.push_back(disk(0, t, "V" + std::to_string(t), 1000 * (t + 1)));
    vesksim::Array array;
    // Just the first logical drive has a chunk, and that one covers 1000 sectors of a drive with
    // 2000 blocks. The pool sizes expected below follow the blocks of the logical drive, not the
    // chunks.
    array.logicalDrives = {vdrive(0, 2000, {chunk(0, 0, 0, 1000)}), vdrive(1, 3000), vdrive(2, 5000)};
    v.arrays.push_back(array);
    pelmsim::Controller p;
    p.number = 0;
    p.pciBus = 9;
    p.serial = "PL1";
    // The two drives get 100 and 101 MB, so their pools differ in size as well as in number. This
    // controller is given no physical drives.
    for (uint16_t n = 0; n < 2; n++) {
        pelmsim::LogicalDrive d;
        d.number = n;
        d.sizeMB = 100 + n;
        p.logicalDrives.push_back(d);
    }
    only({v}, {p});

    Listed<KRNA_PrimordialStoragePool_Provider> primordial;
    // One primordial pool per controller, including the Pelm one that has no drives and so reports
    // a total of 0.
    ASSERT_EQ(2u, primordial.size());
    EXPECT_EQ("node1:VS1:PrimordialPool", text(primordial[0]->InstanceID));
    EXPECT_EQ("node1:VS1:PrimordialPool", text(primordial[0]->PoolID));
    EXPECT_EQ("node1:VS1:PrimordialPool", text(primordial[0]->ElementName));
    // 21000 blocks of 512 bytes, 10752000 bytes in all.
    EXPECT_EQ(21000u * 512, primordial[0]->TotalManagedSpace.value);
    // Nothing is reported as remaining, although the logical drives add up to 10000 blocks and the
    // physical ones to 21000.
    EXPECT_EQ(0u, primordial[0]->RemainingManagedSpace.value);
    EXPECT_TRUE(primordial[0]->Primordial.value);
    EXPECT_EQ(0u, primordial[1]->TotalManagedSpace.value); // no drives
    EXPECT_EQ(1u, logMessages("Found 2 Primordial Storage Pool(s)").size());

    // Vesk data space in blocks, Pelm in MB: both pools in bytes.
    Listed<KRNA_ConcreteStoragePool_Provider> concrete;
    // These two families get one concrete pool per logical drive: three from the Vesk controller
    // and two from the Pelm one.
    ASSERT_EQ(5u, concrete.size());
    // The ids are host name, controller serial and logical drive number. Numbers start again at 0
    // on the second controller, so the serial is what keeps the ids apart. A shift by 20 turns
    // megabytes into bytes: 100 becomes 104857600.
    const struct {
        const char* id;
        const char* name;
        cimple::uint64 bytes;
    } pools[] = {{"node1:VS1:0", "Pool 0", 2000u * 512},
                 {"node1:VS1:1", "Pool 1", 3000u * 512},
                 {"node1:VS1:2", "Pool 2", 5000u * 512},
                 {"node1:PL1:0", "Pool 0", 100ull << 20},
                 {"node1:PL1:1", "Pool 1", 101ull << 20}};
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(pools[i].id, text(concrete[i]->InstanceID));
        EXPECT_EQ(pools[i].id, text(concrete[i]->PoolID));
        EXPECT_EQ(pools[i].name, text(concrete[i]->ElementName));
        EXPECT_EQ(pools[i].bytes, concrete[i]->TotalManagedSpace.value);
        EXPECT_EQ(0u, concrete[i]->RemainingManagedSpace.value);
        EXPECT_FALSE(concrete[i]->Primordial.value);
    }
    EXPECT_EQ(1u, logMessages("Found 5 Concrete Storage Pool(s)").size());

    EXPECT_EQ(2u, (Listed<KRNA_HostedPrimordialStoragePool_Provider>().size()));
    EXPECT_EQ(5u, (Listed<KRNA_HostedConcreteStoragePool_Provider>().size()));
    // Each pool's space is consumed once: its total, the volume's size in bytes.
    Listed<KRNA_PoolAllocatedFromStoragePool_Provider> poolAllocations;
    ASSERT_EQ(5u, poolAllocations.size());
    Listed<KRNA_VolumeAllocatedFromStoragePool_Provider> volumeAllocations;
    ASSERT_EQ(5u, volumeAllocations.size());
    // The three listings are compared by index, which relies on pools, pool allocations and volume
    // allocations coming in the same order.
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(pools[i].bytes, poolAllocations[i]->SpaceConsumed.value);
        EXPECT_EQ(pools[i].bytes, volumeAllocations[i]->SpaceConsumed.value);
        auto* pool = static_cast<cimple::KRNA_ConcreteStoragePool*>(volumeAllocations[i]->Antecedent);
        auto* volume = static_cast<cimple::KRNA_StorageVolume*>(volumeAllocations[i]->Dependent);
        EXPECT_EQ(pools[i].id, text(pool->InstanceID));
        // Volumes report blocks of 512 bytes for both families, so the Pelm volume of 100 MB must
        // have 204800 blocks.
        EXPECT_EQ(pools[i].bytes, volume->NumberOfBlocks.value * 512);
    }
    // Every drive of the adapter, assigned or not.
    Listed<KRNA_PrimordialStoragePoolConcreteComponent_Provider> components;
    // All six are Vesk drives, though the one chunk in the scenario lies on the drive at target 0.
    // The last is V5, which no logical drive uses.
    ASSERT_EQ(6u, components.size());
    EXPECT_EQ("V5", text(static_cast<cimple::KRNA_DiskDriveStorageExtent*>(components[5]->PartComponent)->DeviceID));
}

// A Tarnell adapter with the serial a test gives it and the tree it builds.
class TarnellTree : public TarnellAdapter {
public:
    // Writes the serial straight into the adapter's inherited field, since no simulated library
    // stands behind this tree to supply one.
    explicit TarnellTree(const char* serial) { copyText(serialNumString, serial); }
    // The arrays and logical drives are made with new and handed over by addChild, so the tests do
    // not delete them; the tree lets go of its children here. Pointers taken from it must not be
    // used after it is gone.
    ~TarnellTree() override { deleteAllChildren(); }

    Array* array(int id, int sizeMB, int freeMB)
    {
        Array* a = new BasicArray(this, id, sizeMB, freeMB);
        addChild(a);
        return a;
    }
    // Differs from array() in the class alone. The number may repeat that of a basic array, which
    // is the case the pool names have to resolve.
    Array* spannedArray(int id, int sizeMB, int freeMB)
    {
        Array* a = new SpannedArray(this, id, sizeMB, freeMB);
        addChild(a);
        return a;
    }
    // The place in the tree and the array the drive belongs to are given apart: a drive outside
    // all arrays has the adapter as parent and a null array. Sizes are in MB, and RAID level,
    // state and cache modes are the same for all drives made here.
    LogicalDrive* logical(RaidObject* parent, Array* a, unsigned long id, BLOCK_T dataMB)
    {
        LogicalDrive* d = new LogicalDrive(this, a, id, OKAY, RAID5, dataMB, 0, false, LD_CACHE_DISABLED, false, false);
        parent->addChild(d);
        return d;
    }
};

// Runs a provider's linking step on one adapter directly, without load or enumeration, which is
// how a tree made by hand can be tested. The pointers returned refer to instances in the caller's
// map, so the map has to outlive the vector.
template <class Provider>
std::vector<typename Provider::Class*> linked(cimple::Instance_Map<typename Provider::Class>& map, Adapter* adapter)
{
    Provider::krnaLinkAdapter(map, adapter);
    std::vector<typename Provider::Class*> out;
    for (size_t i = 0; i < map.size(); i++)
        out.push_back(map[i]);
    return out;
}

// The basic and the spanned arrays are numbered apart: a spanned array that
// shares its number with a basic one is named "Spanned:<number>", one with a
// number of its own keeps the plain name.
TEST_F(StorageProvidersTest, ATarnellAdapterHasAPoolPerArray)
{
    TarnellTree tarnell("TN1");
    // The figures fit together: 300 of 1000 MB are free because the drives below take 400 and 300.
    // The second array is full, and the spanned one keeps 100 of 3000 MB beside its drive of 2900.
    Array* first = tarnell.array(0, 1000, 300);
    Array* second = tarnell.array(1, 2000, 0);
    Array* spanned = tarnell.spannedArray(1, 3000, 100);
    // An array without logical drives, whose number 5 no basic array uses. It must still yield a
    // pool, and under the plain name.
    tarnell.spannedArray(5, 500, 0);
    tarnell.logical(first, first, 0, 400);
    tarnell.logical(first, first, 1, 300);
    tarnell.logical(second, second, 2, 2000);
    tarnell.logical(&tarnell, nullptr, 3, 50); // belongs to no array
    tarnell.logical(spanned, spanned, 4, 2900);

    std::vector<std::string> ids, names;
    std::vector<cimple::uint64> totals, remaining;
    // False asks for full instances. The callback owns each pool it gets and so must destroy it
    // after copying the values out.
    KRNA_ConcreteStoragePool_Provider::krnaEachInstance(&tarnell, false, [&](cimple::KRNA_ConcreteStoragePool* pool) {
        ids.push_back(text(pool->InstanceID));
        names.push_back(text(pool->ElementName));
        totals.push_back(pool->TotalManagedSpace.value);
        remaining.push_back(pool->RemainingManagedSpace.value);
        EXPECT_EQ(text(pool->InstanceID), text(pool->PoolID));
        cimple::destroy(pool);
        return true;
    });
    // The second array numbered 1 gets the word "Spanned" in its id, as "node1:TN1:1" is already
    // taken by the basic array; number 5 is free and needs none.
    EXPECT_EQ((std::vector<std::string>{"node1:TN1:0", "node1:TN1:1", "node1:TN1:Spanned:1", "node1:TN1:5"}), ids);
    // The display name does not tell the two arrays numbered 1 apart; both are "Pool 1". The
    // InstanceID is what identifies a pool.
    EXPECT_EQ((std::vector<std::string>{"Pool 0", "Pool 1", "Pool 1", "Pool 5"}), names);
    EXPECT_EQ((std::vector<cimple::uint64>{1000ull << 20, 2000ull << 20, 3000ull << 20, 500ull << 20}), totals);
    EXPECT_EQ((std::vector<cimple::uint64>{300ull << 20, 0, 100ull << 20, 0}), remaining);
    // A keys-only build names each pool alike.
    std::vector<std::string> keys;
    // True asks for keys alone. The Ref takes the place of the destroy call above and releases the
    // pool when the callback returns.
    KRNA_ConcreteStoragePool_Provider::krnaEachInstance(&tarnell, true, [&](cimple::KRNA_ConcreteStoragePool* pool) {
        cimple::Ref<cimple::KRNA_ConcreteStoragePool> owned(pool);
        keys.push_back(text(pool->InstanceID));
        return true;
    });
    // Both builds must work out the same ids in the same order, or a reference made from keys
    // would not match the full instance it stands for.
    EXPECT_EQ(ids, keys);

    // Every pool hosted and allocated on its own.
    cimple::Instance_Map<cimple::KRNA_HostedConcreteStoragePool> hosted;
    // Four arrays give four hosted pools; the five logical drives do not change the count.
    EXPECT_EQ(4u, (linked<KRNA_HostedConcreteStoragePool_Provider>(hosted, &tarnell).size()));
    // The array's size, not its size and its free space again.
    cimple::Instance_Map<cimple::KRNA_PoolAllocatedFromStoragePool> pools;
    auto allocated = linked<KRNA_PoolAllocatedFromStoragePool_Provider>(pools, &tarnell);
    ASSERT_EQ(4u, allocated.size());
    EXPECT_EQ(1000ull << 20, allocated[0]->SpaceConsumed.value);
    EXPECT_EQ(2000ull << 20, allocated[1]->SpaceConsumed.value);
    EXPECT_EQ(3000ull << 20, allocated[2]->SpaceConsumed.value);
    // The third allocation must lead to the spanned pool. With a plain number as its id it would
    // point to the basic array 1 instead.
    EXPECT_EQ(ids[2], text(static_cast<cimple::KRNA_ConcreteStoragePool*>(allocated[2]->Dependent)->InstanceID));

    // Each volume from its array's pool, consuming its data space.
    cimple::Instance_Map<cimple::KRNA_VolumeAllocatedFromStoragePool> volumes;
    auto fromPools = linked<KRNA_VolumeAllocatedFromStoragePool_Provider>(volumes, &tarnell);
    // Five logical drives but four allocations: drive 3 belongs to no array, so there is no pool
    // for it to draw on.
    ASSERT_EQ(4u, fromPools.size());
    std::vector<std::string> antecedents;
    std::vector<cimple::uint64> consumed;
    for (auto* v : fromPools) {
        antecedents.push_back(text(static_cast<cimple::KRNA_ConcreteStoragePool*>(v->Antecedent)->InstanceID));
        consumed.push_back(v->SpaceConsumed.value);
    }
    // The first pool appears twice because two volumes share it. Their 400 and 300 MB are the 700
    // MB that its array does not have free.
    EXPECT_EQ((std::vector<std::string>{"node1:TN1:0", "node1:TN1:0", "node1:TN1:1", "node1:TN1:Spanned:1"}),
              antecedents);
    EXPECT_EQ((std::vector<cimple::uint64>{400ull << 20, 300ull << 20, 2000ull << 20, 2900ull << 20}), consumed);
}

// ---- volume settings --------------------------------------------------------------------------

TEST_F(StorageProvidersTest, EveryVolumeHasASettingUntilItsDriveIsDeleted)
{
    // The first member is an int so that a number such as 77 can be tried. The text function is
    // called without a provider object, so this part needs no load.
    const std::pair<int, const char*> modes[] = {{LD_CACHE_NOT_SUPPORTED, "Not supported"},
                                                 {LD_CACHE_DISABLED, "Disabled"},
                                                 {LD_CACHE_ENABLED, "Enabled"},
                                                 {LD_CACHE_ENABLED_WHEN_PROTECTED, "Enabled with battery backup"},
                                                 {LD_CACHE_NO_CHANGE, "Unknown"},
                                                 {LD_CACHE_CLEARCACHE, "Unknown"},
                                                 {77, "Unknown"}};
    for (const auto& m : modes)
        EXPECT_EQ(m.second, std::string(KRNA_VolumeStorageSetting_Provider::cacheModeText(m.first)));

    vesksim::Controller v = vesk(0, "SN12345");
    vesksim::Array array;
    array.logicalDrives = {vdrive(0, 100), vdrive(1, 200)};
    // The two drives are given different levels and cache modes, so that a setting built from the
    // wrong volume would show.
    array.logicalDrives[0].level = RAID1;
    array.logicalDrives[0].writeCache = LD_CACHE_ENABLED_WHEN_PROTECTED;
    array.logicalDrives[0].readCache = LD_CACHE_DISABLED;
    array.logicalDrives[1].level = RAID0;
    array.logicalDrives[1].writeCache = LD_CACHE_NO_CHANGE;
    v.arrays.push_back(array);
    only({v});

    Listed<KRNA_VolumeStorageSetting_Provider> settings;
    ASSERT_EQ(2u, settings.size());
    auto* s = settings[0];
    EXPECT_EQ("SN12345:0", text(s->InstanceID)); // no host name
    EXPECT_EQ("RAID1", text(s->ElementName));
    EXPECT_EQ("Enabled with battery backup", text(s->writeCacheMode));
    EXPECT_EQ("Disabled", text(s->readCacheMode));
    EXPECT_TRUE(s->NoSinglePointOfFailure.value);
    // Goal, maximum and minimum are expected to be the same figure for both volumes, as the
    // setting describes what a volume has and offers no range.
    for (auto* t : settings.items) {
        EXPECT_EQ(t->DataRedundancyGoal.value, t->DataRedundancyMax.value);
        EXPECT_EQ(t->DataRedundancyGoal.value, t->DataRedundancyMin.value);
        EXPECT_EQ(t->PackageRedundancyGoal.value, t->PackageRedundancyMax.value);
        EXPECT_EQ(t->PackageRedundancyGoal.value, t->PackageRedundancyMin.value);
        EXPECT_EQ(1, t->DeltaReservationMax.value);
        EXPECT_EQ(1, t->DeltaReservationMin.value);
        EXPECT_EQ(1, t->DeltaReservationGoal.value);
    }
    // These are the figures of the RAID levels: RAID1 has a data redundancy of 2, while RAID0 has
    // 1 and a package redundancy of 0.
    EXPECT_EQ(2, s->DataRedundancyMax.value);
    EXPECT_EQ(1, settings[1]->DataRedundancyMax.value);
    EXPECT_EQ(0, settings[1]->PackageRedundancyMax.value);
    EXPECT_EQ("Unknown", text(settings[1]->writeCacheMode));

    Listed<KRNA_VolumeElementSettingData_Provider> data;
    ASSERT_EQ(2u, data.size());
    for (auto* d : data.items) {
        EXPECT_EQ(0, d->IsDefault.value);
        EXPECT_EQ(0, d->IsCurrent.value);
    }
    // The two ends name volume 1 differently: the volume's DeviceID starts with the host name, the
    // setting's InstanceID with the controller serial.
    EXPECT_EQ("node1:SN12345:1", text(static_cast<cimple::KRNA_StorageVolume*>(data[1]->ManagedElement)->DeviceID));
    EXPECT_EQ("SN12345:1", text(static_cast<cimple::KRNA_VolumeStorageSetting*>(data[1]->SettingData)->InstanceID));
    Listed<KRNA_VolumeSystemDevice_Provider> devices;
    ASSERT_EQ(2u, devices.size());
    EXPECT_EQ("SN12345", key(static_cast<cimple::KRNA_ControllerComputerSystem*>(devices[0]->GroupComponent)));
    EXPECT_EQ("SN12345", key(static_cast<cimple::KRNA_ControllerComputerSystem*>(devices[1]->GroupComponent)));

    // Drive 1 deleted on the controller: after the next refresh nothing names it.
    v.arrays[0].logicalDrives.pop_back();
    // The simulator works on the scenario it was given, so the shortened array has to be passed in
    // again.
    only({v});
    // The module's clock stands still unless a test moves it, so the 181 seconds have to be added
    // by hand before the listings.
    providertest::advanceSeconds(181);
    KRNA_StorageVolume_Provider keep; // keeps the builders between the listings
    // While keep is loaded, the unload at the end of each Listed is not the last one, so the four
    // listings share the same builders. Without it each would start from new ones and a stale
    // entry could not show.
    ASSERT_EQ(0, keep.load());
    EXPECT_EQ(1u, (Listed<KRNA_StorageVolume_Provider>().size()));
    EXPECT_EQ(1u, (Listed<KRNA_VolumeStorageSetting_Provider>().size()));
    EXPECT_EQ(1u, (Listed<KRNA_VolumeElementSettingData_Provider>().size()));
    EXPECT_EQ(1u, (Listed<KRNA_VolumeSystemDevice_Provider>().size()));
    keep.unload();
}

// ---- concrete extents --------------------------------------------------------------------------

TEST_F(StorageProvidersTest, ChunksAreExtentsBetweenDrivesAndVolumes)
{
    vesksim::Controller v = vesk(0, "SN12345");
    // The channel numbers matter: the SATA drive at target 1 of channel 2 has the same number as
    // SCSI channel 1, a clash that the protocol controller names below must resolve.
    v.channels = {{1, SCSI, SPEED_SCSI320}, {2, SATA, SPEED_SATA300}};
    // The drive at target 2 is dead, which the status of the chunk on it reflects.
    for (uint16_t t = 0; t < 4; t++)
        v.drives.push_back(disk(1, t, "C" + std::to_string(t), 100000, t == 2 ? DRIVE_DEAD : DRIVE_ONLINE));
    v.drives.push_back(disk(2, 0, "S0"));
    v.drives.push_back(disk(2, 1, "S1"));
    vesksim::Array array;
    // The chunks number 4 + 2 + 2 + 2 = 10, listed by logical drive and then in the order given
    // here; the indexes used below depend on that.
    array.logicalDrives = {
        vdrive(0, 4000, {chunk(1, 0, 2048, 1000), chunk(1, 1, 2048, 1000), chunk(1, 2, 2048, 1000), chunk(1, 3, 2048, 1000)}),
        vdrive(1, 500, {chunk(1, 0, 8192, 500), chunk(1, 1, 8192, 500)}),  // a mirror on one SCSI channel
        vdrive(2, 500, {chunk(2, 0, 0, 500), chunk(2, 1, 0, 500)}),        // a mirror on a SATA channel
        vdrive(3, 1600, {chunk(1, 3, 20000, 700), chunk(1, 3, 30000, 900)}), // two chunks on one drive
    };
    v.arrays.push_back(array);
    only({v});

    Listed<KRNA_ConcreteStorageExtent_Provider> extents;
    ASSERT_EQ(10u, extents.size());
    // The parts are host name, controller serial, logical drive number, channel and target.
    EXPECT_EQ("node1:SN12345:0:1:0", text(extents[0]->DeviceID));
    EXPECT_EQ(1000u, extents[0]->NumberOfBlocks.value);
    // The third chunk lies on the dead drive 1:2 and carries 6 as its first status value.
    EXPECT_EQ(std::vector<cimple::uint16>{6}, std::vector<cimple::uint16>(1, extents[2]->OperationalStatus.value[0]));
    // Two chunks of one logical drive on one drive are told apart by their
    // start sectors; a chunk alone on its drive keeps the plain name (as the
    // first above, though drive 1:0 holds a chunk of another logical drive).
    EXPECT_EQ("node1:SN12345:3:1:3:20000", text(extents[8]->DeviceID));
    EXPECT_EQ("node1:SN12345:3:1:3:30000", text(extents[9]->DeviceID));
    EXPECT_EQ(1u, logMessages("Found 10 Concrete Storage Extent").size());

    // A get answers each of the two by its own keys.
    KRNA_ConcreteStorageExtent_Provider provider;
    ASSERT_EQ(0, provider.load());
    // Indexes 8 and 9 are the two chunks of logical drive 3, after the 4 + 2 + 2 of the drives
    // before it. They differ in name by the start sector alone.
    for (size_t i : {8, 9}) {
        cimple::KRNA_ConcreteStorageExtent* found = nullptr;
        ASSERT_EQ(0, provider.get_instance(extents[i], found));
        cimple::Ref<cimple::KRNA_ConcreteStorageExtent> owned(found);
        // Compares the whole instance with the listed one, so a get that found the other chunk of
        // the pair would fail here.
        EXPECT_TRUE(cimple::identical(extents[i], found)) << i;
    }
    provider.unload();

    // Each chunk has its associations.
    Listed<KRNA_ConcreteExtentBasedOnPrimordialExtent_Provider> below;
    ASSERT_EQ(10u, below.size());
    EXPECT_EQ("C0", text(static_cast<cimple::KRNA_DiskDriveStorageExtent*>(below[0]->Antecedent)->DeviceID));
    EXPECT_EQ(2048u, below[0]->StartingAddress.value);
    // The end is the start plus the chunk's length: 2048 + 1000 = 3048.
    EXPECT_EQ(3048u, below[0]->EndingAddress.value);
    EXPECT_EQ(20000u, below[8]->StartingAddress.value);
    EXPECT_EQ(30000u, below[9]->StartingAddress.value);
    // The upper end must be the chunk's own extent with its start sector in the name, not the
    // other chunk on the same drive.
    EXPECT_EQ(text(extents[9]->DeviceID),
              text(static_cast<cimple::KRNA_ConcreteStorageExtent*>(below[9]->Dependent)->DeviceID));
    Listed<KRNA_StorageVolumeBasedOnStorageExtent_Provider> above;
    ASSERT_EQ(10u, above.size());
    // The first four associations are the chunks of logical drive 0, and all lead to the same
    // volume. Both addresses are 0 here, unlike in the association with the physical extents
    // above.
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ("node1:SN12345:0", text(static_cast<cimple::KRNA_StorageVolume*>(above[i]->Dependent)->DeviceID));
        EXPECT_EQ(0u, above[i]->StartingAddress.value);
        EXPECT_EQ(0u, above[i]->EndingAddress.value);
    }
    // The map is built once for the listing, not once for each of the ten chunks.
    EXPECT_EQ(1u, logMessages("(KRNA_StorageVolumeBasedOnStorageExtent_Provider) krnaBuildMap()").size());

    // One protocol controller per SCSI channel, one per SATA drive (drive
    // 2:1 shares its number with SCSI channel 1, and so is named by its
    // channel too).
    Listed<KRNA_ControllerProtocolControllerForUnit_Provider> units;
    std::vector<std::string> pairs;
    for (auto* u : units.items)
        pairs.push_back(text(static_cast<cimple::KRNA_ControllerSCSIProtocolController*>(u->Antecedent)->DeviceID) + " " +
                        text(static_cast<cimple::KRNA_StorageVolume*>(u->Dependent)->DeviceID));
    // Volume 0 has four chunks on SCSI channel 1 but appears once, as pairs are not repeated.
    // Volume 2 appears twice, once for each of its SATA drives: 2:0 is plain "SN12345:0", and 2:1
    // becomes "SN12345:2:1" because "SN12345:1" already names the SCSI channel.
    EXPECT_EQ((std::vector<std::string>{"SN12345:1 node1:SN12345:0", "SN12345:1 node1:SN12345:1",
                                        "SN12345:0 node1:SN12345:2", "SN12345:2:1 node1:SN12345:2",
                                        "SN12345:1 node1:SN12345:3"}),
              pairs);
}

// Each request looks the host name up once, however many instances carry it:
// an enumeration of volumes, a get of one, and an association map of chunk
// extents and volumes.
TEST_F(StorageProvidersTest, EachRequestLooksTheHostNameUpOnce)
{
    // The counter is a static that lives as long as the program, so it must start from 0 here. The
    // scenarios are the defaults from SetUp, and TearDown takes the counting lookup out again.
    providertest::hostNameLookups() = 0;
    KRNAProvUtil::setHostNameLookup(providertest::countedHostName);
    Listed<KRNA_StorageVolume_Provider> volumes;
    // With a single volume, one lookup would not tell a lookup per request from one per instance.
    ASSERT_GT(volumes.size(), 1u);
    EXPECT_EQ(1, providertest::hostNameLookups().load());
    KRNA_StorageVolume_Provider provider;
    ASSERT_EQ(0, provider.load());
    cimple::KRNA_StorageVolume* found = nullptr;
    ASSERT_EQ(0, provider.get_instance(volumes[volumes.size() - 1], found));
    cimple::Ref<cimple::KRNA_StorageVolume> owned(found);
    provider.unload();
    // The count goes from 1 to 2 across load, get and unload together, so the load and unload add
    // no lookup of their own.
    EXPECT_EQ(2, providertest::hostNameLookups().load());
    Listed<KRNA_StorageVolumeBasedOnStorageExtent_Provider> above;
    ASSERT_GT(above.size(), 1u);
    // One more lookup covers the whole map, although the names of both its volumes and its chunk
    // extents contain the host name.
    EXPECT_EQ(3, providertest::hostNameLookups().load());
    EXPECT_EQ("node1", text(static_cast<cimple::KRNA_StorageVolume*>(above[0]->Dependent)->SystemName));
}

} // namespace
