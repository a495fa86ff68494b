// The controller-side classes through the module as a CIM server loads it:
// computer systems, cards, products, software identities, caches and
// batteries, port controllers, logical ports, SCSI endpoints, protocol
// controllers, connectivity collections and replacement FRUs of the three
// simulated families, with the associations between them, through the test
// broker and through cim_enum.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModuleTestSupport.h"

using namespace cimbroker;
using moduletest::hostName;
using moduletest::text;

namespace {

// Adds the quotation marks that text() shows around a string value, so that a string known only at
// run time, such as the host name, can stand among the expected texts. Nothing inside is escaped.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The texts of one property of each instance.
std::vector<std::string> column(const std::vector<Inst>& instances, const char* property)
{
    // The texts keep the order of the instances, so comparing a column with a literal vector
    // checks the number of instances, their order and their values in one step.
    std::vector<std::string> out;
    for (const Inst& i : instances)
        out.push_back(text(i, property));
    return out;
}

// The path with the key set to a text.
Path withKey(Path path, const std::string& key, const Value& value)
{
    // The path comes by value, so the caller's own stays as it was. A key the path lacks is not
    // added: the copy then equals the original, and a lookup meant to fail would find the original
    // instance.
    for (auto& k : path.keys)
        if (k.first == key)
            k.second = value;
    return path;
}

// The classes of the controllers with what the default scenarios give: two
// controllers of each family, a battery on the Qorl and Tarnell ones, a
// replacement FRU on all but the Pelm ones, and 18 ports, each with its
// associations (three drive ports share their numbers with channels of
// their controllers, and are named by their channels too).
using moduletest::ClassCount;
// The last field marks an association, whose references the first test follows. The battery
// associations come to 6 against 4 batteries because they are made per controller, also where no
// battery is listed; KRNA_ControllerElementFRU follows the 4 FRUs instead.
const ClassCount DEFAULT_COUNTS[] = {
    {"KRNA_ControllerComputerSystem", 6, false},
    {"KRNA_ControllerCard", 6, false},
    {"KRNA_ControllerProduct", 6, false},
    {"KRNA_ControllerBIOSSoftwareIdentity", 6, false},
    {"KRNA_ControllerDriverSoftwareIdentity", 6, false},
    {"KRNA_ControllerFirmwareSoftwareIdentity", 6, false},
    {"KRNA_ControllerCacheMemory", 6, false},
    {"KRNA_ControllerCacheBattery", 4, false},
    {"KRNA_ControllerAssociatedCacheMemory", 6, true},
    {"KRNA_ControllerElementBIOSIdentity", 6, true},
    {"KRNA_ControllerElementDriverIdentity", 6, true},
    {"KRNA_ControllerElementFirmwareIdentity", 6, true},
    {"KRNA_ControllerBatterySystemDevice", 6, true},
    {"KRNA_ControllerBatteryConcreteDependency", 6, true},
    {"KRNA_ControllerPortController", 6, false},
    {"KRNA_PortControllerLogicalIdentity", 6, true},
    {"KRNA_ControllerLogicalPort", 18, false},
    {"KRNA_LogicalPortControlledByPortController", 18, true},
    {"KRNA_ControllerSCSIProtocolEndpoint", 18, false},
    {"KRNA_ControllerConnectivityCollection", 18, false},
    {"KRNA_ControllerMemberOfCollection", 18, true},
    {"KRNA_ControllerDeviceSAPImplementation", 18, true},
    {"KRNA_ControllerHostedAccessPoint", 18, true},
    {"KRNA_ControllerSCSIProtocolController", 18, false},
    {"KRNA_ControllerSAPAvailableForElement", 18, true},
    {"KRNA_ControllerRealizesCard", 6, true},
    {"KRNA_ControllerReplacementFRU", 4, false},
    {"KRNA_ControllerElementFRU", 4, true},
};

// The fixture's tests set up simulated controllers, ask the broker for instances and compare
// property texts. A test that resets no simulator counts on the default scenarios being in place.
class ControllerModule : public moduletest::ModuleTest {
protected:
    // Only the Qorl family's controllers, as the scenario gives them.
    static void onlyVesk(const std::vector<vesksim::Controller>& controllers)
    {
        // All three simulators are reset, since a listing joins the controllers of every family:
        // defaults left in the other two would add instances to the columns and counts a test
        // expects.
        vesksim::Scenario scenario;
        scenario.controllers = controllers;
        vesksim::reset(scenario);
        tarnellsim::reset(tarnellsim::Scenario{});
        pelmsim::reset(pelmsim::Scenario{});
    }

    size_t count(const std::string& cls) { return enumerate(cls).size(); }

    static bool logged(const std::string& line)
    {
        // The whole log is searched for a piece of text, so a match may stem from any earlier
        // request logged there. Callers end the text with a newline to pin the end of the line as
        // well, and blanks count exactly.
        return testsupport::readFile("krnaprov.log").find(line) != std::string::npos;
    }
};

// Lists each class of the table, compares the count, and fetches the first instance again by its
// path. For associations it then fetches both ends of every link, which catches a reference whose
// keys differ from those the other class uses.
TEST_F(ControllerModule, EveryClassListsTheDefaultControllersAndGetsWhatItLists)
{
    for (const ClassCount& c : DEFAULT_COUNTS) {
        SCOPED_TRACE(c.cls);
        const std::vector<Inst> all = enumerate(c.cls);
        // A wrong count ends the whole test, not just this class, and so also guards all[0] below
        // against an empty list.
        ASSERT_EQ(c.count, all.size());
        Inst got;
        ASSERT_TRUE(broker->getInstance(all[0].path, got).ok());
        // Comparing the MOF texts covers the properties together, so a lookup that fills in less
        // than the listing does, or other values, fails here.
        EXPECT_EQ(mofText(all[0]), mofText(got));
        if (!c.association)
            continue;
        // Each end is an instance its own class's provider finds.
        for (const Inst& link : all)
            for (const auto& property : link.props) {
                // Properties that are plain values carry no reference and are passed over.
                if (!property.second.ref)
                    continue;
                Inst end;
                EXPECT_TRUE(broker->getInstance(*property.second.ref, end).ok()) << property.second.ref->text();
            }
    }
}

// One cim_enum for every class.
TEST_F(ControllerModule, CimEnumListsEveryClass)
{
    // The table is shared with the test above, so a class added there is checked through both the
    // broker and the command.
    moduletest::expectCimEnumCounts(DEFAULT_COUNTS);
}

// Controller a lacks a serial number and vendor, while b has them padded with blanks. The expected
// columns list a first, then b, and show which properties trim the blanks and which keep them.
TEST_F(ControllerModule, AControllerAsComputerSystemCardAndProduct)
{
    vesksim::Controller a;
    a.number = 0;
    // Bus, function and device get different numbers, so the expected "2-0-5" also proves their
    // order in the key.
    a.pciBus = 2;
    a.pciFunction = 0;
    a.pciDevice = 5;
    a.name = "VESK A";
    a.buildNumber = 1234;
    a.cardVersion = "Rev B";
    a.partNumber = "PN-1";
    a.copyBack = true;
    vesksim::Controller b;
    b.number = 1;
    b.pciBus = 3;
    b.name = " VESK B ";
    b.serial = "  SN7 ";
    b.vendor = " Veskon  ";
    b.status = CONTROLLER_STATUS_FAILED;
    b.dataScrubbing = true;
    onlyVesk({a, b});

    const std::vector<Inst> systems = enumerate("KRNA_ControllerComputerSystem");
    ASSERT_EQ(2u, systems.size());
    // No serial number: the PCI place, bus, function and device.
    EXPECT_EQ((std::vector<std::string>{"\"2-0-5\"", "\"  SN7 \""}), column(systems, "Name"));
    // The failed controller reports a lone 0, where the other has a 2 beside it.
    EXPECT_EQ((std::vector<std::string>{"{0, 2}", "{0}"}), column(systems, "OperationalStatus"));
    // The two flags are set on opposite controllers, so swapping either the properties or the
    // controllers would show in these two columns.
    EXPECT_EQ((std::vector<std::string>{"true", "false"}), column(systems, "copyBackEnabled"));
    EXPECT_EQ((std::vector<std::string>{"false", "true"}), column(systems, "dataScrubbingActive"));
    EXPECT_EQ("\"KRNA_ControllerComputerSystem\"", text(systems[0], "CreationClassName"));
    EXPECT_EQ("\"Corvane RAID Controller\"", text(systems[0], "Caption"));
    EXPECT_EQ("\"RAID Controller\"", text(systems[0], "ElementName"));
    EXPECT_EQ("\"RAID Controller\"", text(systems[0], "Description"));
    EXPECT_EQ("\"Other\"", text(systems[0], "NameFormat"));
    EXPECT_EQ("{30}", text(systems[0], "Dedicated"));

    const std::vector<Inst> cards = enumerate("KRNA_ControllerCard");
    ASSERT_EQ(2u, cards.size());
    // The tag is the same untrimmed key as the system's Name, whereas SerialNumber below is
    // trimmed: "  SN7 " stays whole here and becomes "SN7" there. Likewise the vendor is trimmed
    // but the model is not.
    EXPECT_EQ((std::vector<std::string>{"\"2-0-5\"", "\"  SN7 \""}), column(cards, "Tag"));
    EXPECT_EQ((std::vector<std::string>{"\"\"", "\"Veskon\""}), column(cards, "Manufacturer"));
    EXPECT_EQ((std::vector<std::string>{"\"VESK A\"", "\" VESK B \""}), column(cards, "Model"));
    EXPECT_EQ((std::vector<std::string>{"\"VESK A\"", "\" VESK B \""}), column(cards, "ElementName"));
    EXPECT_EQ((std::vector<std::string>{"\"\"", "\"SN7\""}), column(cards, "SerialNumber"));
    EXPECT_EQ((std::vector<std::string>{"\"Rev B\"", "\"\""}), column(cards, "Version"));
    EXPECT_EQ((std::vector<std::string>{"\"PN-1\"", "\"\""}), column(cards, "PartNumber"));
    EXPECT_EQ((std::vector<std::string>{"true", "true"}), column(cards, "CanBeFRUed"));
    EXPECT_EQ("false", text(cards[0], "HostingBoard"));
    EXPECT_TRUE(logged("[info]  Found 2 Controller(s)\n"));
    EXPECT_TRUE(logged("[debug] Device Name =  VESK A\n"));
    EXPECT_TRUE(logged("[debug] VeskAdapter version string is populated\n"));

    const std::vector<Inst> products = enumerate("KRNA_ControllerProduct");
    ASSERT_EQ(2u, products.size());
    // Both products bear the host's name, so it is the IdentifyingNumber that tells them apart.
    EXPECT_EQ((std::vector<std::string>{quoted(hostName()), quoted(hostName())}), column(products, "Name"));
    EXPECT_EQ((std::vector<std::string>{"\"2-0-5\"", "\"  SN7 \""}), column(products, "IdentifyingNumber"));
    EXPECT_EQ((std::vector<std::string>{"\"\"", "\"Veskon\""}), column(products, "Vendor"));
    // A build number left unset reads as "Build 0", not as an empty version.
    EXPECT_EQ((std::vector<std::string>{"\"Build 1234\"", "\"Build 0\""}), column(products, "Version"));
    EXPECT_EQ((std::vector<std::string>{"\"\"", "\"SN7\""}), column(products, "SKUNumber"));
    EXPECT_EQ("\"Controller Product\"", text(products[0], "Caption"));
    EXPECT_EQ("\"Controller Product\"", text(products[0], "Description"));
    EXPECT_EQ("\"VESK A\"", text(products[0], "ElementName"));
    // In the CIM datetime format a colon before the last three digits marks an interval, so this
    // is an interval of zero length and not a date.
    EXPECT_EQ("\"00000000000000.000000:000\"", text(products[0], "WarrantyStartDate"));
    EXPECT_TRUE(logged("[info]  Found 2  Controller Product(s)\n"));
    // The four keys name the product, the empty vendor among them.
    Inst got;
    ASSERT_TRUE(broker->getInstance(products[0].path, got).ok());
    EXPECT_EQ(mofText(products[0]), mofText(got));
}

// One of the three flags is enough to avoid "Non-RAID": the third case has raid0 alone, the fifth
// raid1, the fourth ultra160. After that the first channel decides, so {SATA, SCSI} gives "SATA
// Tolmar"; no channel gives plain "Tolmar", and a first channel of type IDE an empty model.
TEST_F(ControllerModule, PelmCardsByRaidSupportAndFirstChannel)
{
    struct Case {
        bool raid0, raid1, ultra160;
        std::vector<EnumChannelType> channels;
        const char* model;
    } cases[] = {
        {false, false, false, {SATA}, "\"Non-RAID\""},
        {true, true, false, {SATA, SCSI}, "\"SATA Tolmar\""},
        {true, false, false, {SAS}, "\"SAS/SATA Tolmar\""},
        {false, false, true, {SCSI, SAS}, "\"SCSI Tolmar\""},
        {false, true, false, {}, "\"Tolmar\""},
        {true, true, true, {IDE, SCSI}, "\"\""},
    };
    // The cases become controllers of a single scenario, and `models` grows in step with them, so
    // one listing checks them together.
    pelmsim::Scenario scenario;
    std::vector<std::string> models;
    for (const Case& c : cases) {
        pelmsim::Controller p;
        // The size before the push numbers the controllers 0 to 5, which puts them on buses 1 to
        // 6, so no two share a number or a PCI place.
        p.number = uint32_t(scenario.controllers.size());
        p.pciBus = uint8_t(p.number + 1);
        p.name = "PELM";
        p.raid0 = c.raid0;
        p.raid1 = c.raid1;
        p.ultra160 = c.ultra160;
        // Channels are numbered in the order given, so the first type of a case is channel 0.
        for (EnumChannelType type : c.channels)
            p.channels.push_back({uint8_t(p.channels.size()), type, SPEED_UNKNOWN});
        scenario.controllers.push_back(p);
        models.push_back(c.model);
    }
    vesksim::reset(vesksim::Scenario{});
    tarnellsim::reset(tarnellsim::Scenario{});
    pelmsim::reset(scenario);
    const std::vector<Inst> cards = enumerate("KRNA_ControllerCard");
    EXPECT_EQ(models, column(cards, "Model"));
    EXPECT_EQ(std::vector<std::string>(models.size(), "false"), column(cards, "CanBeFRUed"));
    EXPECT_EQ(std::vector<std::string>(models.size(), "\"PELM\""), column(cards, "ElementName"));
}

// Checks that looking up an association compares its two ends with each other, and that the three
// kinds of software identity use one key per controller.
TEST_F(ControllerModule, IdentitiesPairEachControllerWithItsOwnSystem)
{
    onlyVesk(vesksim::defaultScenario().controllers);
    for (const char* cls : {"KRNA_ControllerElementBIOSIdentity", "KRNA_ControllerElementDriverIdentity",
                            "KRNA_ControllerElementFirmwareIdentity"}) {
        SCOPED_TRACE(cls);
        const std::vector<Inst> links = enumerate(cls);
        ASSERT_EQ(2u, links.size());
        Inst got;
        // A proper pair must be found first; otherwise the failure expected below could come from
        // a lookup that finds nothing at all.
        EXPECT_TRUE(broker->getInstance(links[1].path, got).ok());
        // The first controller's identity with the second one's system.
        const Path crossed = withKey(links[0].path, "Dependent", *links[1].prop("Dependent"));
        // Both ends of the crossed path exist, so a provider that merely checked them one by one
        // would wrongly report the link as found.
        EXPECT_EQ(CMPI_RC_ERR_NOT_FOUND, broker->getInstance(crossed, got).rc);
    }
    // The three identities of a controller share their key.
    for (const char* cls : {"KRNA_ControllerBIOSSoftwareIdentity", "KRNA_ControllerDriverSoftwareIdentity",
                            "KRNA_ControllerFirmwareSoftwareIdentity"})
        EXPECT_EQ((std::vector<std::string>{"\"VSK0042\"", "\"5-0-1\""}), column(enumerate(cls), "InstanceID")) << cls;

    const std::vector<Inst> firmware = enumerate("KRNA_ControllerFirmwareSoftwareIdentity");
    Inst got;
    // This lookup puts the get_instance() lines into the log that the checks below search for. The
    // blank after "Key matches" belongs to the logged text.
    ASSERT_TRUE(broker->getInstance(firmware[1].path, got).ok());
    EXPECT_TRUE(logged("[debug] (KRNA_ControllerFirmwareSoftwareIdentity) enum_instances() No of adapters = 2\n"));
    EXPECT_TRUE(logged("[debug] (KRNA_ControllerFirmwareSoftwareIdentity) get_instance() No of adapters = 2\n"));
    EXPECT_TRUE(logged("[debug] (KRNA_ControllerFirmwareSoftwareIdentity) get_instance() Key matches \n"));
    EXPECT_TRUE(logged("[debug] Exiting - (KRNA_ControllerFirmwareSoftwareIdentity) get_instance() Instance Found\n"));
}

// The first controller's battery, "VSK0042", is set as not installed and the second's, "5-0-1", as
// working. The listing leaves the first out, yet a lookup by key and the associations still reach
// it.
TEST_F(ControllerModule, ABatteryThatIsNotInstalledIsFoundButNotListed)
{
    std::vector<vesksim::Controller> controllers = vesksim::defaultScenario().controllers;
    controllers[0].battery = BATTERY_STATUS_NOT_INSTALLED;
    controllers[1].battery = BATTERY_STATUS_OK;
    controllers[1].batteryCurrentDraw = 100;
    onlyVesk(controllers);

    const std::vector<Inst> batteries = enumerate("KRNA_ControllerCacheBattery");
    ASSERT_EQ(1u, batteries.size());
    EXPECT_EQ("\"5-0-1\"", text(batteries[0], "DeviceID"));
    EXPECT_EQ("{2}", text(batteries[0], "OperationalStatus"));
    EXPECT_EQ("3", text(batteries[0], "BatteryStatus"));
    EXPECT_EQ("2400", text(batteries[0], "EstimatedRunTime"));
    EXPECT_EQ("40", text(batteries[0], "EstimatedChargeRemaining"));
    EXPECT_EQ("3600", text(batteries[0], "DesignCapacity"));
    EXPECT_EQ("\"BAT-FRU-0902\"", text(batteries[0], "batteryFRU"));

    Inst missing;
    // No listed path names the absent battery, so one is made from the other battery's path by
    // exchanging the DeviceID.
    ASSERT_TRUE(broker->getInstance(withKey(batteries[0].path, "DeviceID", Value::string("VSK0042")), missing).ok());
    EXPECT_EQ("{0}", text(missing, "OperationalStatus"));
    EXPECT_EQ("2", text(missing, "BatteryStatus"));
    EXPECT_EQ("0", text(missing, "EstimatedRunTime"));
    EXPECT_EQ("\"BAT-FRU-0731\"", text(missing, "batteryFRU"));
    // One link per controller although one battery is listed; the link to the absent battery still
    // leads somewhere because the lookup above finds it.
    EXPECT_EQ(2u, count("KRNA_ControllerBatterySystemDevice"));
    EXPECT_EQ(2u, count("KRNA_ControllerBatteryConcreteDependency"));

    const std::vector<Inst> caches = enumerate("KRNA_ControllerCacheMemory");
    EXPECT_EQ((std::vector<std::string>{"256", "128"}), column(caches, "NumberOfBlocks"));
    EXPECT_TRUE(logged("[debug] (KRNA_ControllerCacheMemory_Provider) enum_instances() No of adapters = 2\n"));
    EXPECT_TRUE(logged("[debug] Exiting - (KRNA_ControllerCacheMemory_Provider) enum_instances()\n"));
}

// Ports arise in two ways here: from channels on controller A and from drives on controller B.
// Either way there are three, so classes with one instance per port give 6 and those with one per
// controller give 2.
TEST_F(ControllerModule, TwoControllersWithThreePortsEach)
{
    vesksim::Controller a;
    a.serial = "A";
    a.slot = 5;
    // These channels are ports themselves, the SAS one included, with the serial number and the
    // channel number as key: "A:0" to "A:2".
    a.channels = {{0, SCSI, SPEED_SCSI320}, {1, SCSI, SPEED_SCSI320}, {2, SAS, SPEED_SAS300}};
    vesksim::Controller b;
    b.number = 1;
    b.serial = "B";
    // The slot is passed on as text even when negative, as "-1" in OtherIdentifyingInfo.
    b.slot = -1;
    // A SATA channel is no port itself; its drives are, numbered by target. Targets 0, 1 and 4
    // therefore give "B:0", "B:1" and "B:4", and channel 1, which has no drive, adds nothing.
    b.channels = {{0, SATA, SPEED_SATA300}, {1, SATA, SPEED_SATA300}};
    for (uint16_t target : {0, 1, 4})
        b.drives.push_back(familysim::disk(0, target, DRIVE_ONLINE, 1000, SPEED_SATA300, "V", "M", "S"));
    onlyVesk({a, b});

    const std::vector<Inst> portControllers = enumerate("KRNA_ControllerPortController");
    // Controller A mixes SCSI and SAS channels but reports the single type "SCSI".
    EXPECT_EQ((std::vector<std::string>{"\"SCSI\"", "\"SATA\""}), column(portControllers, "OtherControllerType"));
    EXPECT_EQ((std::vector<std::string>{"{\"5\"}", "{\"-1\"}"}), column(portControllers, "OtherIdentifyingInfo"));
    EXPECT_TRUE(logged("[info]  Found 2 Controller Port Controller(s)\n"));
    const std::vector<Inst> ports = enumerate("KRNA_ControllerLogicalPort");
    EXPECT_EQ((std::vector<std::string>{"\"A:0\"", "\"A:1\"", "\"A:2\"", "\"B:0\"", "\"B:1\"", "\"B:4\""}),
              column(ports, "DeviceID"));
    EXPECT_EQ((std::vector<std::string>{"\"Channel 0\"", "\"Channel 1\"", "\"Channel 2\"", "\"Port 0\"", "\"Port 1\"",
                                        "\"Port 4\""}),
              column(ports, "ElementName"));
    EXPECT_TRUE(logged("[info]  Found 6 Controller Logical Port(s)\n"));
    for (const char* cls : {"KRNA_ControllerSCSIProtocolEndpoint", "KRNA_ControllerSCSIProtocolController",
                            "KRNA_ControllerConnectivityCollection", "KRNA_LogicalPortControlledByPortController",
                            "KRNA_ControllerMemberOfCollection", "KRNA_ControllerDeviceSAPImplementation",
                            "KRNA_ControllerHostedAccessPoint", "KRNA_ControllerSAPAvailableForElement"})
        EXPECT_EQ(6u, count(cls)) << cls;
    EXPECT_EQ(2u, count("KRNA_PortControllerLogicalIdentity"));
    EXPECT_EQ(2u, count("KRNA_ControllerRealizesCard"));
    EXPECT_EQ((std::vector<std::string>{"\"Channel 0 Connectivity\"", "\"Channel 1 Connectivity\"",
                                        "\"Channel 2 Connectivity\"", "\"Port 0 Connectivity\"",
                                        "\"Port 1 Connectivity\"", "\"Port 4 Connectivity\""}),
              column(enumerate("KRNA_ControllerConnectivityCollection"), "ElementName"));

    // A controller without channels: a port controller, a card realizing
    // it, and nothing of ports.
    vesksim::Controller bare;
    bare.serial = "C";
    onlyVesk({bare});
    // The reset alone is not enough: until the clock moves on, a listing may still answer from the
    // configuration of A and B read above. A test that changes the scenario after its first
    // request needs the same step.
    moduletest::now() += 180ull * 1000000ull; // the cached configuration grows stale
    // at(0) throws on an empty list, which fails the test instead of reading past the end.
    EXPECT_EQ("\"Other\"", text(enumerate("KRNA_ControllerPortController").at(0), "OtherControllerType"));
    EXPECT_EQ(1u, count("KRNA_ControllerRealizesCard"));
    EXPECT_EQ(0u, count("KRNA_ControllerLogicalPort"));
    EXPECT_EQ(0u, count("KRNA_LogicalPortControlledByPortController"));
}

// A drive port whose number a channel port has too is named by its channel
// as well, in each of its instances and in every association that names
// them.
TEST_F(ControllerModule, ADrivePortThatSharesItsNumberWithAChannelIsNamedByItsChannelToo)
{
    // Channel 2 and the drive with device id 2 on SATA channel 3.
    vesksim::Controller c;
    c.serial = "D";
    // By number alone both ports would be "D:2". The channel keeps that name, and the drive,
    // target 2 on channel 3, becomes "D:3:2".
    c.channels = {{2, SCSI, SPEED_SCSI320}, {3, SATA, SPEED_SATA300}};
    c.drives = {familysim::disk(3, 2, DRIVE_ONLINE, 1000, SPEED_SATA300, "V", "M", "S")};
    onlyVesk({c});
    const std::vector<std::string> ids = {"\"D:2\"", "\"D:3:2\""};
    // The same two ids are expected in all four classes, though the property that holds them
    // differs.
    const std::pair<const char*, const char*> classes[] = {
        {"KRNA_ControllerLogicalPort", "DeviceID"},
        {"KRNA_ControllerSCSIProtocolEndpoint", "Name"},
        {"KRNA_ControllerSCSIProtocolController", "DeviceID"},
        {"KRNA_ControllerConnectivityCollection", "InstanceID"},
    };
    for (const auto& k : classes) {
        SCOPED_TRACE(k.first);
        const std::vector<Inst> ports = enumerate(k.first);
        EXPECT_EQ(ids, column(ports, k.second));
        // Both ports are fetched, not just the first: a lookup that matched on the number 2 alone
        // would return the same instance twice, and the comparison would fail for one of them.
        for (const Inst& port : ports) {
            Inst got;
            ASSERT_TRUE(broker->getInstance(port.path, got).ok());
            EXPECT_EQ(mofText(port), mofText(got));
        }
    }
    // The channel enters the key but not the display name, which stays "Port 2".
    EXPECT_EQ((std::vector<std::string>{"\"Channel 2\"", "\"Port 2\""}),
              column(enumerate("KRNA_ControllerLogicalPort"), "ElementName"));
    for (const char* cls : {"KRNA_LogicalPortControlledByPortController", "KRNA_ControllerMemberOfCollection",
                            "KRNA_ControllerDeviceSAPImplementation", "KRNA_ControllerHostedAccessPoint",
                            "KRNA_ControllerSAPAvailableForElement"})
        EXPECT_EQ(2u, count(cls)) << cls;
    // The drive's endpoint is in its own port's collection.
    const std::vector<Inst> members = enumerate("KRNA_DiskDriveMemberOfCollection");
    ASSERT_EQ(1u, members.size());
    const cimbroker::Value* collection = members[0].prop("Collection");
    ASSERT_TRUE(collection && collection->ref);
    // The closing quotation mark is part of the search, so the whole key must match; the
    // collection of channel 2, "D:2", would fail.
    EXPECT_NE(std::string::npos, collection->ref->text().find("InstanceID=\"D:3:2\"")) << collection->ref->text();
}

TEST_F(ControllerModule, ReplacementFRUsLeaveThePelmControllersOut)
{
    // With the Qorl controllers gone, two Tarnell and two Pelm ones remain from the default
    // scenarios.
    vesksim::reset(vesksim::Scenario{});
    const std::vector<Inst> frus = enumerate("KRNA_ControllerReplacementFRU");
    EXPECT_EQ((std::vector<std::string>{"\"ZQA3120045\"", "\"0-0-0\""}), column(frus, "InstanceID"));
    // Product data gives the FRU number; without it there is none.
    EXPECT_EQ((std::vector<std::string>{"\"71P8642\"", "\"\""}), column(frus, "ElementName"));
    EXPECT_EQ("\"Controller FRU\"", text(frus[0], "Caption"));
    EXPECT_EQ("false", text(frus[0], "CustomerReplaceable"));
    EXPECT_EQ(2u, count("KRNA_ControllerElementFRU"));
    // Four cards against two FRUs show that the Pelm controllers are present and that it is the
    // FRU classes that pass over them.
    EXPECT_EQ(4u, count("KRNA_ControllerCard"));
    Inst got;
    EXPECT_EQ(CMPI_RC_ERR_NOT_FOUND,
              broker->getInstance(withKey(frus[0].path, "InstanceID", Value::string("PLM0004711")), got).rc);
}

} // namespace
