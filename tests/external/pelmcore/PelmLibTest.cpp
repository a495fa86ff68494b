// The Pelm storage library over the simulated controllers: its configuration
// tree, event lists, tasks, paths, and the failures tests can make.

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "PelmTestSupport.h"
#include "RaidModel/Interface/Channel.h"
#include "RaidModel/Interface/Chunk.h"

using namespace pelmtest;

namespace {

// Runs the Pelm library against simulated controllers and compares what it returns with values
// written out in tables. A test sets the scene with pelmsim calls, reads the configuration into a
// tree of model objects, then asks for events, tasks or paths. The read comes first because event
// and path requests answer -2 while there is no current system. The simulator's state is shared by
// the whole program, so tests that loop over disturbing cases reset it for each one. Failure cases
// check the result code and also that the caller's output stays as it was.
struct ExpectedDrive {
    unsigned id;
    const char* name;
    uint64_t sizeMB;
    EnumRaidLevel level;
    EnumLogicalDeviceState state;
    EnumLogicalDriveCacheMode readCache;
    unsigned chunks;
    // Compared as raw bytes with the stamp the library returns, so every field has to be given
    // here, down to the fraction.
    TIMESTAMP_STRUCT created;
};

// Position matters in both lists: channels and logicalDrives are compared index by index with what
// the adapter returns.
struct ExpectedAdapter {
    unsigned id;
    unsigned bus, device, function;
    int raid0, raid1, ultra160;
    int memoryMB;
    const char* serial;
    std::vector<EnumChannelType> channels;
    unsigned hardDrives;
    std::vector<ExpectedDrive> logicalDrives;
};

TEST_F(PelmTest, DefaultScenarioReadsIntoPelmModelObjects)
{
    // An adapter's place in this table is its index in the tree, so the order of the rows is part
    // of the expectation.
    const std::vector<ExpectedAdapter> expected = {
        {0, 2, 4, 0, 1, 1, 1, 64, "PLM0004711", {SCSI, SCSI}, 8,
         {{0, "System", 34000, RAID1, OKAY, LD_CACHE_ENABLED, 2, {1, 11, 2, 2023, 1, 8, 15, 30, 120}},
          {1, "Data", 138000, RAID5, CRITICAL, LD_CACHE_ENABLED, 4, {1, 1, 15, 2024, 1, 13, 45, 0, 500}}}},
        {1, 3, 0, 0, 1, 1, 0, 0, "", {SATA, SAS}, 3,
         {{0, "Scratch", 400000, RAID0, OKAY, LD_CACHE_DISABLED, 2, {1, 3, 1, 2024, 1, 17, 2, 44, 0}}}},
    };
    System* system = read();
    ASSERT_NE(system, nullptr);
    // Has to stop the test on a mismatch, since the loop below uses the table's size to index the
    // system's adapters.
    ASSERT_EQ(system->getNumAdapters(), expected.size());
    // The library's own count is asked for separately and must agree with the tree.
    unsigned long count = 0;
    EXPECT_EQ(0, lib->getControllerCount(count).getReturn());
    EXPECT_EQ(count, expected.size());

    for (size_t i = 0; i < expected.size(); ++i) {
        const ExpectedAdapter& e = expected[i];
        SCOPED_TRACE("adapter " + std::to_string(e.id));
        Adapter* adapter = system->getAdapter(i);
        // An adapter answers to its own class name and to its base class name, but not to that of
        // another family.
        ASSERT_TRUE(adapter->isInstanceOf("PelmAdapter") && adapter->isInstanceOf("Adapter"));
        EXPECT_FALSE(adapter->isInstanceOf("TarnellAdapter"));
        EXPECT_EQ(adapter->getAdapterID(), e.id);
        EXPECT_EQ(adapter->getStorLibType(), STORLIB_PELM);
        EXPECT_EQ(adapter->getAdapterType(), PELM);
        EXPECT_EQ(std::vector<unsigned>({adapter->getPCIBus(), adapter->getPciDevice(), adapter->getPCIFunction()}),
                  std::vector<unsigned>({e.bus, e.device, e.function}));
        EXPECT_EQ(std::vector<int>({adapter->getFeature(FeatRaid0), adapter->getFeature(FeatRaid1),
                                    adapter->getFeature(FeatUltra160Scsi)}),
                  std::vector<int>({e.raid0, e.raid1, e.ultra160}));
        EXPECT_EQ(adapter->getInstalledMemory(), e.memoryMB);
        EXPECT_STREQ(adapter->getSerialNumString(), e.serial);
        std::vector<EnumChannelType> channels;
        for (uint32_t c = 0; c < adapter->getNumChannels(); ++c)
            channels.push_back(adapter->getChannel(c)->getChannelType());
        EXPECT_EQ(channels, e.channels);
        EXPECT_EQ(adapter->getNumHardDrives(), e.hardDrives);

        ASSERT_EQ(adapter->getNumLogicalDrives(), e.logicalDrives.size());
        for (size_t l = 0; l < e.logicalDrives.size(); ++l) {
            const ExpectedDrive& d = e.logicalDrives[l];
            LogicalDrive* logical = adapter->getLogicalDrive(l);
            ASSERT_TRUE(logical->isInstanceOf("PelmLogicalDrive"));
            EXPECT_EQ(logical->getLogicalDriveID(), d.id);
            EXPECT_STREQ(logical->getName(), d.name);
            EXPECT_EQ(logical->getDataSpace64(), d.sizeMB);
            EXPECT_EQ(logical->getRaidLevel(), d.level);
            EXPECT_EQ(logical->getState(), d.state);
            EXPECT_EQ(logical->getReadCacheMode(), d.readCache);
            // Comparing the whole record at once catches a difference in any field without naming
            // the fields.
            EXPECT_EQ(0, std::memcmp(&logical->getCreateTimeStamp(), &d.created, sizeof d.created));
            // Every chunk names the disk it lies on.
            ASSERT_EQ(logical->getNumHardDriveChunks(), d.chunks);
            for (unsigned long c = 0; c < d.chunks; ++c) {
                Chunk* chunk = logical->getHardDriveChunk(c);
                RaidObject* disk = chunk->getPhysicalDevice();
                // Stops here on a null disk because the next lines dereference it.
                ASSERT_NE(disk, nullptr);
                EXPECT_TRUE(disk->isInstanceOf("PelmHardDrive"));
                EXPECT_EQ(disk->getChannelID(), chunk->getChannelID());
                EXPECT_EQ(disk->getDeviceID(), chunk->getDeviceID());
                // A chunk's sectors times the number of data-bearing chunks must give the drive's
                // size, at 2048 sectors per MB. RAID5 gives up one chunk to parity: "Data" has 4
                // chunks, so 3 x 94208000 = 138000 x 2048. In RAID1 one chunk already holds
                // everything, and in RAID0 all chunks add up: "Scratch" has 2 x 409600000 = 400000
                // x 2048.
                EXPECT_EQ(chunk->getNumSector() * (d.level == RAID5 ? d.chunks - 1 : d.level == RAID1 ? 1 : d.chunks),
                          d.sizeMB * 2048);
            }
        }
    }
}

TEST_F(PelmTest, VersionsCarryTheirBuildInParentheses)
{
    Adapter* adapter = read()->getAdapter(0);
    EXPECT_STREQ(adapter->getBiosVersion(), "4.1 (123)");
    EXPECT_STREQ(adapter->getDeviceDriverVersion(), "1.3.0 (78)");
    // The BIOS and driver builds appear only inside the version texts, so their numeric getters
    // stay 0; the firmware build does come as a number.
    EXPECT_EQ(adapter->getBiosBuildNum(), 0u);
    EXPECT_EQ(adapter->getDriverBuildNum(), 0u);
    EXPECT_EQ(adapter->getFwBuildNum(), 456u);
}

TEST_F(PelmTest, DocumentOfTheReadHoldsEveryController)
{
    // The library allocates the document and the caller owns it, so it is copied into a string and
    // released with delete[] before any later check can end the test.
    char* xml = nullptr;
    ASSERT_EQ(0, lib->getSystemConfig(&xml).getReturn());
    ASSERT_NE(xml, nullptr);
    const std::string text = xml;
    delete[] xml;
    size_t controllers = 0;
    // Counts the opening tags by their text. Each search starts one character past the last hit;
    // starting at the hit itself would find the same tag for ever.
    for (size_t at = text.find("<Controller"); at != std::string::npos; at = text.find("<Controller", at + 1))
        ++controllers;
    EXPECT_EQ(controllers, 2u);
}

TEST_F(PelmTest, FullScenarioBuildsEveryController)
{
    // The scenario has to be replaced before the read, because the tree reflects the controllers
    // as they are when it is built.
    pelmsim::reset(pelmsim::fullScenario(16));
    System* system = read();
    ASSERT_EQ(system->getNumAdapters(), 16u);
    std::set<unsigned> triples;
    for (unsigned long i = 0; i < 16; ++i) {
        Adapter* a = system->getAdapter(i);
        EXPECT_EQ(a->getNumHardDrives(), 64u);
        EXPECT_EQ(a->getNumLogicalDrives(), 8u);
        // Packs bus, device and function into one number, so 02:04.0 becomes 0x020400. The set
        // drops duplicates, so its size equals the number of controllers only if no two share a
        // PCI place.
        triples.insert(a->getPCIBus() << 16 | a->getPciDevice() << 8 | a->getPCIFunction());
    }
    EXPECT_EQ(triples.size(), 16u);
}

// ---------------------------------------------------------------- event lists

TEST_F(PelmTest, EventListHoldsTheEventsFromASequenceOnInAscendingOrder)
{
    // The event is appended after this read and still appears in the lists below: events are
    // fetched from the controller at each call, not taken from the tree.
    read();
    pelmsim::Event late;
    late.description = "Appended";
    ASSERT_TRUE(pelmsim::appendEvent(0, late));
    // The start is inclusive: 3 gives 3 and 4. A start past the last event, such as 5, is no error
    // and gives an empty list with code 0.
    const struct {
        unsigned long from;
        std::vector<std::string> sequences;
    } cases[] = {
        {0, {"1", "2", "3", "4"}}, {1, {"1", "2", "3", "4"}}, {3, {"3", "4"}}, {4, {"4"}}, {5, {}}, {4000000000ul, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from));
        Fetched f = fetchEvents(*lib, 0, c.from);
        ASSERT_EQ(f.code, 0);
        EXPECT_EQ(sequencesIn(f.text), c.sequences);
    }
}

TEST_F(PelmTest, EventsCarryTheListAttributes)
{
    read();
    pelmsim::Event quoted;
    // The numeric fields come out as unpadded lower-case hexadecimal, so 10 is expected as 0xa,
    // while the sequence stays decimal.
    quoted.qual = 10;
    quoted.status = 2;
    quoted.senseKey = 4;
    quoted.additionalSenseCode = 0x88;
    quoted.ldPath = "/c0/t1";
    quoted.description = "Disk \"A\" failed";
    ASSERT_TRUE(pelmsim::appendEvent(0, quoted));
    // Controller 0 starts with three events, so a list from 3 holds the last of those and the one
    // just appended.
    const std::vector<Attributes> events = eventsIn(fetchEvents(*lib, 0, 3).text);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (Attributes{{"Sequence", "3"},
                                     {"Qual", "0x7"},
                                     {"Status", "0x0"},
                                     {"SenseKey", "0x1"},
                                     {"AdditionalSenseCode", "0x10"},
                                     {"LDPath", "/ld1"},
                                     {"Description", "Rebuild started"}}));
    // The dialect decodes no entities: a double quote in a text becomes a single one.
    EXPECT_EQ(events[1], (Attributes{{"Sequence", "4"},
                                     {"Qual", "0xa"},
                                     {"Status", "0x2"},
                                     {"SenseKey", "0x4"},
                                     {"AdditionalSenseCode", "0x88"},
                                     {"LDPath", "/c0/t1"},
                                     {"Description", "Disk 'A' failed"}}));
}

TEST_F(PelmTest, SequencesAbove31BitsAreWrittenInFull)
{
    pelmsim::Scenario s = pelmsim::defaultScenario();
    // Six below 2^32, so both appended events fit without wrapping. Printed as a signed 32-bit
    // number, 4294967290 would come out as -6.
    s.controllers[1].nextSequence = 4294967290u;
    pelmsim::reset(s);
    read();
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(pelmsim::appendEvent(1, pelmsim::Event()));
    // Starts at 2^31, so the start value too must survive beyond the signed range, and the
    // controller's low-numbered events are left out.
    EXPECT_EQ(sequencesIn(fetchEvents(*lib, 1, 2147483648ul).text),
              (std::vector<std::string>{"4294967290", "4294967291"}));
}

// The codes tell the cases apart: -2 for a missing current system or a null text pointer, -12 for
// a controller that cannot be found, -3 when the text cannot be allocated.
TEST_F(PelmTest, EventListResultCodes)
{
    const struct {
        const char* what;
        // Brings the new library into the state under test; most cases need a read first, or they
        // would end in -2 for want of a current system.
        std::function<void(PelmLib&)> before;
        STORID_T adapter;
        bool nullText;
        int code;
    } cases[] = {
        {"success", [](PelmLib& l) { l.getSystemConfig(); }, 0, false, 0},
        {"no current system", [](PelmLib&) {}, 0, false, -2},
        {"null text", [](PelmLib& l) { l.getSystemConfig(); }, 0, true, -2},
        {"no such adapter", [](PelmLib& l) { l.getSystemConfig(); }, 7, false, -12},
        {"controller gone since the read",
         [](PelmLib& l) {
             l.getSystemConfig();
             pelmsim::removeController(1);
         },
         1, false, -12},
        {"text cannot be allocated",
         [](PelmLib& l) {
             l.getSystemConfig();
             pelmsim::failNextAllocation();
         },
         0, false, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Some cases remove a controller or arm an allocation failure, which would carry over into
        // the next case without this reset.
        pelmsim::reset();
        PelmLib fresh;
        c.before(fresh);
        // Allocated with new[] because on success the library releases the old text and puts its
        // own in its place. On failure the pointer and its contents must both stay as they are.
        char* old = new char[4];
        std::strcpy(old, "old");
        char* text = old;
        const int code = fresh.getEvents(adapterAddr(c.adapter), 1, c.nullText ? nullptr : &text).getReturn();
        EXPECT_EQ(code, c.code);
        if (code == 0) {
            EXPECT_EQ(eventsIn(text).size(), 3u); // the old text was released
        } else {
            EXPECT_EQ(text, old);
            EXPECT_STREQ(text, "old");
        }
        // Right in both outcomes: text points either to the library's new list or still to the old
        // buffer.
        delete[] text;
    }
}

TEST_F(PelmTest, AnAddressThatNamesNoControllerGivesNoSuchAdapter)
{
    read();
    char* text = nullptr;
    // Disk and logical drive addresses are refused even though controller 0 exists: only the
    // address of a controller itself selects an event list.
    EXPECT_EQ(lib->getEvents(driveAddr(0, 1, 2), 1, &text).getReturn(), -12);
    EXPECT_EQ(lib->getEvents(logicalAddr(0, 1), 1, &text).getReturn(), -12);
    EXPECT_EQ(text, nullptr);
}

// ---------------------------------------------------------------- tasks

TEST_F(PelmTest, TasksOfLogicalDrives)
{
    read();
    // The rebuild on logical drive 1 of controller 0 stands at 35 percent in the default scenario
    // and gains one percent a tick, so ten ticks give the 45 expected below.
    pelmsim::advanceClock(10);
    const struct {
        STORID_T adapter, logical;
        EnumTaskType type;
        EnumTaskState state;
        uint32_t percent;
    } cases[] = {
        {0, 1, TASK_REBUILD, TASK_STATE_IN_PROGRESS, 45},
        {0, 0, TASK_NONE, TASK_STATE_NONE, 0},
        {1, 0, TASK_NONE, TASK_STATE_NONE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("logical drive " + std::to_string(c.adapter) + ":" + std::to_string(c.logical));
        ProgressCollection tasks;
        ASSERT_EQ(lib->getTasks(logicalAddr(c.adapter, c.logical), tasks).getReturn(), 0);
        // An idle drive also yields one entry, of type TASK_NONE, so callers need not treat an
        // empty collection as "no task".
        ASSERT_EQ(tasks.getSize(), 1);
        Progress& task = tasks.getProgress(0);
        EXPECT_EQ(task.getType(), c.type);
        EXPECT_EQ(task.getStatus(), c.state);
        EXPECT_EQ(task.getPercent(), c.percent);
        EXPECT_EQ(task.getDeviceAddr(), logicalAddr(c.adapter, c.logical));
    }
    ProgressCollection none;
    // A logical drive that does not exist differs from an idle one: the call fails with -12 and
    // adds no entry.
    EXPECT_EQ(lib->getTasks(logicalAddr(0, 9), none).getReturn(), -12);
    EXPECT_EQ(none.getSize(), 0);
}

// ---------------------------------------------------------------- paths

std::string printed(const _LDTree& path)
{
    char text[48];
    // Filled with a non-zero byte so that the terminator found below must have been written by the
    // call and cannot be left over.
    std::memset(text, 'x', sizeof text);
    const int n = LDPathUtils::sPrintPath(path, text, sizeof text);
    // The result is the length without the terminator. The test for n >= 0 comes first, which
    // keeps a result of -1 from indexing before the buffer.
    EXPECT_TRUE(n >= 0 && n <= LDPathUtils::MAX_TEXT && text[n] == '\0') << n;
    return text;
}

TEST_F(PelmTest, PathTextsAreUniqueBoundedAndExtendTheirControllers)
{
    // The second scenario adds more controllers, so texts must differ between controllers as well
    // as within one.
    for (const pelmsim::Scenario& scenario : {pelmsim::defaultScenario(), pelmsim::fullScenario(3)}) {
        pelmsim::reset(scenario);
        read();
        std::set<std::string> texts;
        size_t objects = 0;
        for (const char* className : {"Adapter", "HardDrive", "LogicalDrive"}) {
            for (RaidObject* object : all<RaidObject>(className)) {
                ++objects;
                // Each object's path is obtained twice, from the object and from its address, and
                // both must print alike.
                _LDTree byObject = {}, byAddress = {}, ofAdapter = {};
                ASSERT_EQ(lib->getPath(object, byObject).getReturn(), 0);
                ASSERT_EQ(lib->getPath(object->getAddr(), byAddress).getReturn(), 0);
                Addr adapter = adapterAddr(object->getAdapterID());
                ASSERT_EQ(lib->getPath(adapter, ofAdapter).getReturn(), 0);
                const std::string text = printed(byObject);
                EXPECT_EQ(printed(byAddress), text);
                texts.insert(text);
                char relative[48];
                LDPathUtils::sPrintRelativePath(byObject, relative, sizeof relative);
                // The relative text is what follows the controller's own text, such as /c1/t2
                // after pelm/02:04.0. For an adapter both full texts are equal, so its relative
                // text must be empty.
                EXPECT_EQ(text, printed(ofAdapter) + relative);
            }
        }
        // Two objects with the same text would fall together in the set and leave it smaller than
        // the count.
        EXPECT_EQ(texts.size(), objects);
    }
}

TEST_F(PelmTest, EventPathsNameTheirObjectsBelowTheController)
{
    read();
    _LDTree adapter = {}, disk = {}, logical = {};
    Addr a = adapterAddr(0), d = driveAddr(0, 1, 2), l = logicalAddr(0, 1);
    ASSERT_EQ(lib->getPath(a, adapter).getReturn(), 0);
    ASSERT_EQ(lib->getPath(d, disk).getReturn(), 0);
    ASSERT_EQ(lib->getPath(l, logical).getReturn(), 0);
    // Events 2 and 3 of controller 0 concern the disk at channel 1, device 2 and logical drive 1.
    // An event carries only the part below the controller, so the controller's text is put in
    // front: pelm/02:04.0 and /ld1 give the logical drive's full text.
    const std::vector<Attributes> events = eventsIn(fetchEvents(*lib, 0, 2).text);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(printed(adapter), "pelm/02:04.0");
    EXPECT_EQ(printed(adapter) + events[0].at("LDPath"), printed(disk));
    EXPECT_EQ(printed(adapter) + events[1].at("LDPath"), printed(logical));
}

TEST(PelmPathText, IsCutToTheBufferAndAlwaysTerminated)
{
    _LDTree path = {};
    path.kind = LDTREE_HARD_DRIVE;
    // The largest bus, device and function numbers PCI allows, printed in hexadecimal; channel and
    // target are printed in decimal.
    path.pciBus = 0xFF;
    path.pciDevice = 0x1F;
    path.pciFunction = 7;
    path.channel = 255;
    path.target = 65535;
    // The result counts the characters actually written, not the length the full text would need
    // as snprintf does. A size of 13 leaves room for 12 characters and the terminator, one of 1
    // for the terminator alone.
    const struct {
        int size;
        int written;
        const char* text;
    } cases[] = {
        {48, 24, "pelm/ff:1f.7/c255/t65535"},
        {13, 12, "pelm/ff:1f.7"},
        {8, 7, "pelm/ff"},
        {1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Larger than the biggest size in the table, so that buffer[c.size] is still inside the
        // array.
        char buffer[64];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(LDPathUtils::sPrintPath(path, buffer, c.size), c.written);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(buffer[c.size], 'x'); // nothing beyond the size given
    }
    char untouched[4] = "abc";
    // With no room even for a terminator, or no buffer at all, the call answers -1 and writes
    // nothing.
    EXPECT_EQ(LDPathUtils::sPrintPath(path, untouched, 0), -1);
    EXPECT_EQ(LDPathUtils::sPrintPath(path, nullptr, 48), -1);
    EXPECT_STREQ(untouched, "abc");
    // A record of zeros names no object. It prints as an empty text with result 0, which is
    // different from the failure result -1.
    const _LDTree zero = {};
    char empty[8] = "abc";
    EXPECT_EQ(LDPathUtils::sPrintPath(zero, empty, sizeof empty), 0);
    EXPECT_STREQ(empty, "");
}

// A controller whose PCI place the record cannot hold.
class WideAdapter : public Adapter {
public:
    // 256, one more than the two hexadecimal digits of a bus number can express.
    WideAdapter() { pciBus = 0x100; }
};

TEST_F(PelmTest, PathResultCodes)
{
    _LDTree path = {};
    // Controller 0 exists but has no disk at channel 5, device 5, so once a system has been read
    // this address gives -12.
    Addr adapter = adapterAddr(0), missing = driveAddr(0, 5, 5);
    EXPECT_EQ(lib->getPath(adapter, path).getReturn(), -2); // no current system yet
    read();
    EXPECT_EQ(lib->getPath(missing, path).getReturn(), -12);
    EXPECT_EQ(lib->getPath(nullptr, path).getReturn(), -2);
    // A channel is a real object of the tree, but paths cover only adapters, hard drives and
    // logical drives.
    EXPECT_EQ(lib->getPath(all<RaidObject>("Channel").front(), path).getReturn(), -2);
    WideAdapter wide;
    EXPECT_EQ(lib->getPath(&wide, path).getReturn(), -2);
    EXPECT_EQ(path.kind, unsigned(LDTREE_NONE)); // failures leave the record alone
}

// ---------------------------------------------------------------- failures and the call log

// One call of an operation concerning a controller; its result code.
int callOn(PelmLib& lib, const std::string& operation, STORID_T adapter)
{
    if (operation == "getEvents")
        return fetchEvents(lib, adapter, 1).code;
    if (operation == "getTasks") {
        ProgressCollection tasks;
        // Logical drive 0 exists on both default controllers, so without an injected failure this
        // returns 0 for either.
        return lib.getTasks(logicalAddr(adapter, 0), tasks).getReturn();
    }
    // Reached by any other operation name, so a misspelt name in a table would quietly test
    // getPath.
    _LDTree path = {};
    Addr a = adapterAddr(adapter);
    return lib.getPath(a, path).getReturn();
}

TEST_F(PelmTest, InjectedFailuresByOperationAndController)
{
    const struct {
        const char* operation;
        int adapter;
        // False makes the failure strike once; true makes it strike every matching call until the
        // failures are cleared.
        bool every;
        // How many matching calls succeed before the failure strikes. With 2 and any adapter, the
        // calls give 0, 0, -5, 0.
        unsigned after;
        std::vector<STORID_T> calls;
        std::vector<int> codes;
    } cases[] = {
        {"getEvents", 1, false, 0, {0, 1, 1}, {0, -5, 0}},
        {"getEvents", pelmsim::ANY_ADAPTER, true, 0, {0, 1, 0}, {-5, -5, -5}},
        {"getTasks", pelmsim::ANY_ADAPTER, false, 2, {0, 1, 0, 0}, {0, 0, -5, 0}},
        {"getPath", 0, true, 1, {0, 1, 0, 0}, {0, 0, -5, -5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " adapter " + std::to_string(c.adapter));
        pelmsim::reset();
        read();
        // Comes after the read and before the listed calls, so only those count. In the getPath
        // case the first call on controller 0 passes, the one on controller 1 does not match, and
        // the next two on 0 fail.
        pelmsim::injectFailure(c.operation, -5, c.adapter, c.every, c.after);
        std::vector<int> codes;
        for (STORID_T adapter : c.calls)
            codes.push_back(callOn(*lib, c.operation, adapter));
        EXPECT_EQ(codes, c.codes);
        // Needed for the failures that strike every time, which would otherwise make the closing
        // call fail as well.
        pelmsim::clearFailures();
        EXPECT_EQ(callOn(*lib, c.operation, c.calls.front()), 0);
    }
}

TEST_F(PelmTest, AFailedConfigurationReadKeepsTheCurrentSystem)
{
    System* before = read();
    pelmsim::injectFailure("getSystemConfig", -5);
    // Injected without a controller, the failure stops the whole read: the library answers -3, not
    // the injected -5, and keeps the tree it had.
    EXPECT_EQ(lib->getSystemConfig().getReturn(), -3);
    EXPECT_EQ(lib->getSystem(), before);
    EXPECT_EQ(lib->getSystemConfig().getReturn(), 0);
    EXPECT_NE(lib->getSystem(), before);
}

TEST_F(PelmTest, AControllerThatCannotBeReadIsLeftOut)
{
    pelmsim::injectFailure("getSystemConfig", -5, 0);
    // Injected for one controller, the failure passes its own code through, yet a new tree is
    // still installed without that controller.
    EXPECT_EQ(lib->getSystemConfig().getReturn(), -5);
    ASSERT_EQ(lib->getSystem()->getNumAdapters(), 1u);
    // The remaining controller moves to index 0 but keeps number 1, so an index must not be taken
    // for an adapter ID.
    EXPECT_EQ(lib->getSystem()->getAdapter(0)->getAdapterID(), 1u);
    EXPECT_EQ(read()->getNumAdapters(), 2u);
}

TEST_F(PelmTest, CallLogRecordsEveryOperationWithItsResult)
{
    read();
    fetchEvents(*lib, 0, 2);
    fetchEvents(*lib, 5, 7);
    read();
    const std::vector<pelmsim::Call> log = pelmsim::calls();
    // Two reads and two event requests, logged in call order. The request to controller 5 fails
    // with -12 and is logged like the others.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(pelmsim::calls("getSystemConfig").size(), 2u);
    EXPECT_EQ(log[1].operation, "getEvents");
    EXPECT_EQ(log[1].adapter, 0);
    EXPECT_EQ(log[1].from, 2ul);
    EXPECT_EQ(log[1].address, adapterAddr(0));
    EXPECT_EQ(log[1].result, 0);
    EXPECT_EQ(log[2].adapter, 5);
    EXPECT_EQ(log[2].result, -12);
    EXPECT_EQ(log[3].operation, "getSystemConfig");
    pelmsim::clearCalls();
    EXPECT_TRUE(pelmsim::calls().empty());
}

TEST_F(PelmTest, NextLibraryAllocationFailsOnce)
{
    pelmsim::failNextAllocation();
    // A failed allocation shows as a null pointer here, not as an exception, so code that creates
    // a PelmLib has to check the pointer.
    PelmLib* none = new PelmLib;
    EXPECT_EQ(none, nullptr);
    std::unique_ptr<PelmLib> next(new PelmLib);
    EXPECT_NE(next, nullptr);
}

TEST_F(PelmTest, ResetForgetsFailuresCallsAndAPendingAllocationFailure)
{
    read();
    // Set to strike every time, so it would still be in force at the fetch below if the reset left
    // it behind.
    pelmsim::injectFailure("getEvents", -5, pelmsim::ANY_ADAPTER, true);
    pelmsim::failNextAllocation();
    pelmsim::reset();
    // Looked at before the next read, which adds an entry of its own to the log.
    EXPECT_TRUE(pelmsim::calls().empty());
    read();
    EXPECT_EQ(fetchEvents(*lib, 0, 1).code, 0);
    std::unique_ptr<PelmLib> next(new PelmLib);
    EXPECT_NE(next, nullptr);
}

// The program's lock folder goes when a test ends the process with exit()
// (as the child of a test that starts its own program again does): the
// child here names its folder in a file and exits in the test's body.
TEST(PrivateLockFolder, GoesWhenATestEndsItsProcessWithExit)
{
    // The same test body runs in both processes; this variable, set only in the child, selects the
    // child's part.
    const char* const CHILD = "TARNELL_LOCK_FOLDER_CHILD";
    if (const char* file = getenv(CHILD)) {
        if (FILE* out = fopen(file, "w")) {
            fputs(ipctest::PrivateLockFolder::folder().c_str(), out);
            fclose(out);
        }
        // Unlike _exit, exit runs the exit handlers and the destructors of static objects, which
        // is where the folder can be removed. It also skips the rest of the body, so the child
        // does not start a child of its own.
        exit(0);
    }
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const std::string named = std::string(here) + "/lock-folder";
    const testsupport::ChildEnd end = testsupport::runChild(
        [&](int) {
            setenv(CHILD, named.c_str(), 1);
            // The filter keeps the new program to this one test.
            testsupport::execInLane(testsupport::ownProgram(),
                                    {"--gtest_filter=PrivateLockFolder.GoesWhenATestEndsItsProcessWithExit"});
            // Reached only when the program could not be started. The non-zero status fails the
            // check below, and _exit keeps this copy of the process from running the parent's exit
            // handlers.
            _exit(127);
        },
        std::chrono::minutes(1), std::chrono::minutes(1));
    ASSERT_EQ(end.status, 0);
    const std::string folder = testsupport::readFile(named);
    // Checks that the name begins with the prefix. It also rules out an empty name, for which the
    // next check would pass without proving anything.
    ASSERT_EQ(folder.rfind("/tmp/tarnell-locks-", 0), 0u) << folder;
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
    // This process's own folder stays for its other tests.
    EXPECT_TRUE(std::filesystem::is_directory(ipctest::PrivateLockFolder::folder()));
}

} // namespace
