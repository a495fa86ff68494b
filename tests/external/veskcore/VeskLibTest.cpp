// The Vesk storage library over the simulated controllers: the configuration
// tree the providers read, and the control interface.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RaidLib/Util/SafteStatus.h"
#include "RaidModel/Interface/Array.h"
#include "RaidModel/Interface/Channel.h"
#include "RaidModel/Interface/Chunk.h"
#include "RaidModel/Interface/SES2EnclosureDevice.h"
#include "VeskLib.h"
#include "VeskSim.h"

namespace {

// Runs the storage library against simulated controllers and compares what it reads with literal
// tables of the simulator's default scenario. The simulator's state is global: SetUp resets it
// before creating a fresh library, and a test that needs other hardware passes its own scenario to
// reset and reads again. A read fills a tree of system, adapters, channels, disks, arrays and
// logical drives, which the tests walk by index, by address or by class name. Later tests check
// the simulator itself: its read counter, its diagnostic log and its one-shot allocation failure.
class VeskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vesksim::reset();
        lib.reset(new VeskLib);
        // The allocation can yield null, as the last test shows. A fatal failure here makes gtest
        // skip the test body, so no test runs without a library.
        ASSERT_TRUE(lib);
    }
    void TearDown() override
    {
        lib.reset();
        vesksim::reset();
    }

    // Reads the configuration and returns the library's tree, which the tests never delete. A
    // failed read is recorded without ending the test, since the fatal ASSERT macros need a void
    // function. After a further read, tests fetch their objects again instead of keeping old
    // pointers.
    System* read()
    {
        EXPECT_EQ(0, lib->getSystemConfig().getReturn());
        return lib->getSystem();
    }

    // Selects objects by class name and then casts them, so T and className must name the same
    // class. An object that matches by name but is not a T stays in the result as a null entry and
    // still counts in its size.
    template <class T>
    static std::vector<T*> below(RaidObject* root, const char* className)
    {
        std::vector<RaidObject*> found;
        root->getChildren(found, className, true, true);
        std::vector<T*> out;
        for (RaidObject* o : found)
            out.push_back(dynamic_cast<T*>(o));
        return out;
    }

    std::unique_ptr<VeskLib> lib;
};

// One row per adapter, filled by position: a field added in the middle shifts each value after it
// in the tables.
struct ExpectedAdapter {
    unsigned id;
    unsigned bus, device, function;
    const char* partNumber;
    const char* batteryFRU;
    const char* cardVersion;
    const char* fruNumber;
    int memoryMB;
    EnumBatteryStatus battery;
    std::vector<EnumChannelType> channelTypes;
    // Runs parallel to channelTypes, one entry per channel in channel order. IDE, FIBRE and
    // SATA_ON_SAS channels are expected as plain "Channel"; SCSI, SATA and SAS have class names of
    // their own.
    std::vector<const char*> channelClasses;
    unsigned hardDrives, arrays, logicalDrives, safteEnclosures, sesDevices;
};

TEST_F(VeskTest, DefaultScenarioReadsIntoVeskModelObjects)
{
    const std::vector<ExpectedAdapter> expected = {
        {0, 4, 0, 0, "VK-8I-2007-A", "BAT-FRU-0731", "Rev C", "FRU-VK8I-03", 256, BATTERY_STATUS_OK,
         {SCSI, SATA, SAS}, {"SCSIChannel", "SATAChannel", "SASChannel"}, 9, 3, 4, 1, 1},
        // The part number keeps its first 32 characters.
        {1, 5, 1, 0, "VK-4E-EXTERNAL-PORT-CARD-PN-0123", "BAT-FRU-0902", "Rev A", "FRU-VK4E-01", 128,
         BATTERY_STATUS_CHARGING, {IDE, FIBRE, SATA_ON_SAS}, {"Channel", "Channel", "Channel"}, 4, 1, 1, 1, 0},
    };
    System* system = read();
    EXPECT_EQ(lib->getStorLibType(), STORLIB_VESK);
    // Fatal, because the loop below indexes the adapters by the rows of the table.
    ASSERT_EQ(system->getNumAdapters(), expected.size());
    unsigned long count = 0;
    // The count comes from a separate call, not from the tree, and the two must agree.
    EXPECT_EQ(0, lib->getControllerCount(count).getReturn());
    EXPECT_EQ(count, expected.size());

    for (size_t i = 0; i < expected.size(); ++i) {
        const ExpectedAdapter& e = expected[i];
        SCOPED_TRACE("adapter " + std::to_string(e.id));
        Adapter* adapter = system->getAdapter(i);
        ASSERT_TRUE(adapter->isInstanceOf("VeskAdapter") && adapter->isInstanceOf("Adapter"));
        // The name check must also refuse: an isInstanceOf that accepted any name would pass the
        // line above.
        EXPECT_FALSE(adapter->isInstanceOf("PelmAdapter") || adapter->isInstanceOf("TarnellAdapter"));
        VeskAdapter* vesk = dynamic_cast<VeskAdapter*>(adapter);
        ASSERT_NE(vesk, nullptr);
        EXPECT_EQ(adapter->getAdapterID(), e.id);
        EXPECT_EQ(adapter->getStorLibType(), STORLIB_VESK);
        EXPECT_EQ(std::vector<unsigned>({adapter->getPCIBus(), adapter->getPciDevice(), adapter->getPCIFunction()}),
                  std::vector<unsigned>({e.bus, e.device, e.function}));
        EXPECT_STREQ(vesk->getPartNumber(), e.partNumber);
        EXPECT_STREQ(vesk->getBatteryFRU(), e.batteryFRU);
        EXPECT_STREQ(vesk->getCardVersion(), e.cardVersion);
        EXPECT_STREQ(vesk->getFRUNumber(), e.fruNumber);
        EXPECT_EQ(adapter->getInstalledMemory(), e.memoryMB);
        EXPECT_EQ(adapter->getBatStatus(), e.battery);
        std::vector<EnumChannelType> types;
        for (uint32_t c = 0; c < adapter->getNumChannels(); ++c) {
            Channel* channel = adapter->getChannel(c);
            types.push_back(channel->getChannelType());
            EXPECT_TRUE(channel->isInstanceOf(e.channelClasses[c])) << c;
        }
        // Comparing whole lists catches a missing or extra channel as well as a wrong type.
        EXPECT_EQ(types, e.channelTypes);
        EXPECT_EQ(adapter->getNumHardDrives(), e.hardDrives);
        EXPECT_EQ(below<Array>(adapter, "Array").size(), e.arrays);
        EXPECT_EQ(adapter->getNumLogicalDrives(), e.logicalDrives);
        EXPECT_EQ(adapter->getNumEnclosures(), e.safteEnclosures);
        EXPECT_EQ(adapter->getNumSES2EnclosureDevices(), e.sesDevices);
    }
}

TEST_F(VeskTest, LogicalDrivesCountBlocksAndCarryNamesAndFullTimeStamps)
{
    // The chunk figures follow from the RAID level. RAID1 chunks are as long as the drive; RAID0
    // "Scratch" splits 400000000 blocks into 200000000 on each of two disks; RAID5 "Data" has
    // 800000000 blocks in chunks of 400000000, two disks' worth of data plus one of parity. "Logs"
    // starts at 64000000 because "Boot" takes that much of the same disks.
    const struct {
        unsigned adapter, id, array;
        const char* name;
        uint64_t blocks;
        EnumRaidLevel level;
        EnumLogicalDeviceState state;
        TIMESTAMP_STRUCT created;
        uint64_t chunkStart, chunkSectors;
    } cases[] = {
        {0, 0, 0, "Boot", 64000000, RAID1, OKAY, {1, 3, 5, 2007, 1, 14, 30, 15, 250}, 0, 64000000},
        {0, 1, 0, "Logs", 20000000, RAID1, OKAY, {1, 3, 6, 2007, 1, 9, 0, 0, 0}, 64000000, 20000000},
        {0, 2, 1, "Data", 800000000, RAID5, CRITICAL, {1, 1, 20, 2008, 1, 11, 5, 42, 7}, 0, 400000000},
        {0, 3, 2, "Scratch", 400000000, RAID0, OKAY, {1, 6, 30, 2009, 1, 23, 59, 59, 999}, 0, 200000000},
        {1, 0, 0, "Archive", 200000000, RAID1, OKAY, {1, 12, 24, 2008, 1, 18, 0, 0, 0}, 0, 200000000},
    };
    System* system = read();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Adapter* adapter = system->getAdapter(c.adapter);
        LogicalDrive* drive = nullptr;
        for (uint32_t i = 0; i < adapter->getNumLogicalDrives(); ++i) {
            // Matches on the ID, so the test does not depend on the order in which the adapter
            // lists its drives.
            if (adapter->getLogicalDrive(i)->getLogicalDriveID() == c.id)
                drive = adapter->getLogicalDrive(i);
        }
        ASSERT_NE(drive, nullptr);
        EXPECT_TRUE(drive->isInstanceOf("VeskLogicalDrive"));
        EXPECT_STREQ(drive->getName(), c.name);
        EXPECT_EQ(drive->getDataSpace64(), c.blocks);
        EXPECT_EQ(drive->getRaidLevel(), c.level);
        EXPECT_EQ(drive->getState(), c.state);
        ASSERT_NE(drive->getArray(), nullptr);
        EXPECT_EQ(drive->getArray()->getArrayID(), c.array);
        // A logical drive hangs below its array in the tree, not directly below the adapter.
        EXPECT_EQ(drive->getParent(), drive->getArray());
        EXPECT_EQ(0, std::memcmp(&drive->getCreateTimeStamp(), &c.created, sizeof c.created));
        // Without this, a drive with no chunks would skip the loop and pass unchecked.
        ASSERT_GT(drive->getNumHardDriveChunks(), 0u);
        for (unsigned long i = 0; i < drive->getNumHardDriveChunks(); ++i) {
            Chunk* chunk = drive->getHardDriveChunk(i);
            EXPECT_EQ(chunk->getStartSector(), c.chunkStart);
            EXPECT_EQ(chunk->getNumSector(), c.chunkSectors);
            RaidObject* disk = chunk->getPhysicalDevice();
            ASSERT_NE(disk, nullptr);
            EXPECT_TRUE(disk->isInstanceOf("VeskHardDrive"));
            EXPECT_EQ(disk->getChannelID(), chunk->getChannelID());
            EXPECT_EQ(disk->getDeviceID(), chunk->getDeviceID());
        }
    }
    // An array spans what its logical drives take of its disks.
    Array* first = below<Array>(system->getAdapter(0), "Array").front();
    // Size counts raw sectors on both mirrored disks: 2 * 64000000 + 2 * 20000000 = 168000000,
    // twice the data space of the two drives.
    EXPECT_EQ(first->getSize(), 2u * 64000000 + 2u * 20000000);
}

TEST_F(VeskTest, DisksCarryTheirSpeedsCacheAndFailurePrediction)
{
    System* system = read();
    const struct {
        unsigned adapter, channel, device;
        EnumPhysicalDeviceState state;
        EnumSpeed speed;
        EnumHardDriveCacheMode writeCache;
        bool pfa;
        const char* serial;
    } cases[] = {
        {0, 0, 0, DRIVE_ONLINE, SPEED_SCSI320, HARD_DRIVE_CACHE_MODE_WRITE_THROUGH, false, "3HZ1A001"},
        {0, 1, 2, DRIVE_DEAD, SPEED_SATA300, HARD_DRIVE_CACHE_MODE_WRITE_THROUGH, true, "L50C0003"},
        {0, 2, 0, DRIVE_ONLINE, SPEED_SAS300, HARD_DRIVE_CACHE_MODE_WRITE_BACK, false, "3LN1B001"},
        {1, 1, 1, DRIVE_ONLINE, SPEED_FIBRE2GB, HARD_DRIVE_CACHE_MODE_WRITE_THROUGH, false, "3HY0F002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        // Only adapter, channel and device are set; the undefined parts leave an address that
        // names a physical disk.
        Addr address(c.adapter, STORID_UNDEFINED, STORID_UNDEFINED, c.channel, c.device, BLOCK_UNDEFINED,
                     STORID_UNDEFINED, STORID_UNDEFINED);
        HardDrive* disk = dynamic_cast<HardDrive*>(system->getObject(address));
        // Null covers both cases: nothing at the address, or an object there that is not a
        // HardDrive.
        ASSERT_NE(disk, nullptr);
        EXPECT_EQ(disk->getState(), c.state);
        EXPECT_EQ(disk->getNegotiatedSpeed(), c.speed);
        EXPECT_EQ(disk->getWriteCacheEnable(), c.writeCache);
        EXPECT_EQ(disk->getPfaError(), c.pfa);
        EXPECT_STREQ(disk->getSerialNumber(), c.serial);
        ASSERT_NE(disk->getChannel(), nullptr);
        // The disk has to agree with the channel it sits on: the last row's disk, for instance, is
        // on adapter 1's FIBRE channel.
        EXPECT_EQ(disk->getInterfaceType(), disk->getChannel()->getChannelType());
    }
}

TEST_F(VeskTest, EnclosuresWithAndWithoutSafteDataAndAnSesDevice)
{
    System* system = read();
    Enclosure* shelf = system->getAdapter(0)->getEnclosure(0);
    ASSERT_NE(shelf, nullptr);
    EXPECT_STREQ(shelf->getModel(), "SAFTE SHELF 14");
    EXPECT_STREQ(shelf->getFruNumber(), "ENC-FRU-0815");
    // These two are fatal because the status is dereferenced below.
    ASSERT_NE(shelf->getSafteConfig(), nullptr);
    ASSERT_NE(shelf->getSafteStatus(), nullptr);
    EXPECT_EQ(shelf->getFanCount(), 3u);
    EXPECT_EQ(shelf->getPowerSupplyCount(), 2u);
    EXPECT_EQ(shelf->getSafteStatus()->ucFanStatus[0], 0);
    EXPECT_EQ(shelf->getSafteStatus()->ucFanStatus[2], 2);
    EXPECT_EQ(shelf->getSafteStatus()->ucPowerSupplyStatus[1], 1);
    EXPECT_FALSE(shelf->isTempOutOfRange());

    Enclosure* jbod = system->getAdapter(1)->getEnclosure(0);
    ASSERT_NE(jbod, nullptr);
    // An enclosure without SAF-TE data still appears in the tree, with null for both, so callers
    // must test the pointers before use.
    EXPECT_EQ(jbod->getSafteConfig(), nullptr);
    EXPECT_EQ(jbod->getSafteStatus(), nullptr);

    // SES devices are kept in a list apart from the enclosures, with an index of their own.
    SES2EnclosureDevice* expander = system->getAdapter(0)->getSES2EnclosureDevice(0);
    ASSERT_NE(expander, nullptr);
    EXPECT_STREQ(expander->getModel(), "Z12SAS EXPANDER");
    ASSERT_NE(expander->getChannel(), nullptr);
    EXPECT_EQ(expander->getChannel()->getChannelType(), SAS);
}

TEST_F(VeskTest, ConfigurationReadsAreCounted)
{
    // Zero here also shows that constructing the library reads no configuration.
    EXPECT_EQ(vesksim::configurationReads(), 0u);
    read();
    read();
    // Passed by address, so delete[] releases whatever pointer the call leaves in xml.
    char* xml = new char[1];
    EXPECT_EQ(lib->getSystemConfig(&xml).getReturn(), 0);
    delete[] xml;
    // Two calls of read() and the XML form, which counts like the plain one.
    EXPECT_EQ(vesksim::configurationReads(), 3u);
    unsigned long count = 0;
    lib->getControllerCount(count); // asks the controllers, reads no configuration
    EXPECT_EQ(vesksim::configurationReads(), 3u);
    vesksim::reset();
    EXPECT_EQ(vesksim::configurationReads(), 0u);
}

TEST_F(VeskTest, ScenariosOfTheTestsOwn)
{
    vesksim::Scenario one = vesksim::defaultScenario();
    one.controllers.erase(one.controllers.begin());
    // The remaining controller sits at index 0 but must report ID 3, so the ID follows the
    // controller's number, not its position.
    one.controllers[0].number = 3;
    // The library from SetUp stays in use: it picks up the new scenario at its next read.
    vesksim::reset(one);
    EXPECT_EQ(vesksim::current().controllers.size(), 1u);
    System* system = read();
    ASSERT_EQ(system->getNumAdapters(), 1u);
    EXPECT_EQ(system->getAdapter(0)->getAdapterID(), 3u);

    vesksim::reset(vesksim::Scenario());
    // Having no controllers is a successful read of an empty system, not an error.
    EXPECT_EQ(read()->getNumAdapters(), 0u);
    // Starts at 9 so that the zero below proves the call wrote it.
    unsigned long count = 9;
    EXPECT_EQ(0, lib->getControllerCount(count).getReturn());
    EXPECT_EQ(count, 0u);
}

// The diagnostic requests are logged oldest first, the newest 20000 kept:
// a long run of diagnostics does not grow the log without end. A reset
// empties it.
TEST_F(VeskTest, DiagnosticCallLogKeepsTheNewestRequestsInOrder)
{
    // Must equal the simulator's log limit. With 20003 requests the first 3 drop out, so calls[0]
    // holds kind 3 and calls[19999] holds kind 20002.
    const size_t kept = 20000, extra = 3;
    Adapter* adapter = read()->getAdapter(0);
    ASSERT_NE(adapter, nullptr);
    // The loop index doubles as the diagnostic type, giving each request a distinct mark by which
    // its place in the log can be checked.
    for (size_t i = 0; i < kept + extra; ++i)
        adapter->startControllerDiagnostic(EnumAdapterDiagType(i));
    std::vector<vesksim::DiagnosticCall> calls = vesksim::diagnosticCalls();
    ASSERT_EQ(calls.size(), kept);
    for (size_t i = 0; i < kept; ++i) {
        // Fatal, so a shifted log stops at its first wrong entry instead of reporting thousands.
        ASSERT_EQ(calls[i].kind, int(i + extra)) << i;
        ASSERT_EQ(calls[i].operation, "startControllerDiagnostic") << i;
    }

    vesksim::reset();
    EXPECT_TRUE(vesksim::diagnosticCalls().empty());
    read()->getAdapter(0)->startControllerDiagnostic(ADAPTER_DIAG_DEFAULT);
    calls = vesksim::diagnosticCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, int(ADAPTER_DIAG_DEFAULT));
}

TEST_F(VeskTest, NextLibraryAllocationFailsOnce)
{
    vesksim::failNextAllocation();
    // The armed failure makes this new expression return null instead of throwing. The library
    // from SetUp already exists and is not affected.
    VeskLib* none = new VeskLib;
    EXPECT_EQ(none, nullptr);
    // The failure is used up by one allocation, so this one succeeds.
    std::unique_ptr<VeskLib> next(new VeskLib);
    EXPECT_NE(next, nullptr);

    vesksim::failNextAllocation();
    // A pending failure must not outlive a reset, or it would strike the SetUp of a later test.
    vesksim::reset(); // forgets it
    std::unique_ptr<VeskLib> after(new VeskLib);
    EXPECT_NE(after, nullptr);
}

} // namespace
