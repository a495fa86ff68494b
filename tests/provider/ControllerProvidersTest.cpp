// The builds of the controller-side providers, on model objects of the
// three families made here: software versions, battery status and
// estimates, the ports of an adapter and what each port's instances say of
// it, and the replacement FRU. (The enumerations and associations over whole
// configurations are driven through the module in module/ControllerModuleTest.)
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "KRNAControllerCacheProviders.h"
#include "KRNAControllerEndpointProviders.h"
#include "KRNAControllerFRUProviders.h"
#include "KRNAControllerIdentityProviders.h"
#include "KRNAControllerPortProviders.h"
#include "PelmAdapter.h"
#include "PelmSim.h"
#include "ProviderTestSupport.h"
#include "RaidLib/Util/TextCopy.h"
#include "RaidModel/Implementation/Tarnell/TarnellAdapter.h"
#include "RaidModel/Interface/Channel.h"
#include "RaidModel/Interface/LogicalDrive.h"
#include "VeskLib.h"
#include "VeskSim.h"

using namespace corvanecimple;
using cimple::Ref;
using providertest::logMessages;

namespace {

// A Tarnell adapter with the texts and product data a test gives it.
class TestTarnellAdapter : public TarnellAdapter {
public:
    // The product data is copied, so a test can pass the address of a local object. A null pointer
    // skips the copy and gives the case of an adapter without product data.
    TestTarnellAdapter(const char* serial, const char* vendor, const char* bios, const AdapterVPDInfo* vpd)
    {
        copyText(serialNumString, serial);
        copyText(deviceVendor, vendor);
        copyVersion(biosVersion, bios);
        if (vpd)
            vpdInfo = new AdapterVPDInfo(*vpd);
    }
};

// An adapter of no family in a PCI slot, with the channels a test adds.
class SlotAdapter : public Adapter {
public:
    // Nothing but the slot is set. With no serial, the adapter's unique id is "0-0-0", which is
    // why the ids expected from it begin with that text.
    explicit SlotAdapter(int slot) { physicalSlot = slot; }
    // Channels and drives that a test creates with new and passes to addChild are deleted here, so
    // the tests must not delete them or put them on the stack.
    ~SlotAdapter() override { deleteAllChildren(); }
};

// Runs a provider's build on a fresh instance and returns it in a Ref, which releases it when the
// test is done. Expected instances further down also start from create(false), so comparing them
// with identical() shows exactly what the build has set.
template <class Provider, class Object>
Ref<typename Provider::Class> build(Object* object, bool keysOnly = false)
{
    Ref<typename Provider::Class> instance(Provider::Class::create(false));
    Provider::krnaBuildInstance(instance.ptr(), object, keysOnly);
    return instance;
}

// Copies the array into a vector so that EXPECT_EQ can compare size and contents at once and print
// both sides on a failure.
std::vector<std::string> texts(const cimple::Array_String& a)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < a.size(); i++)
        out.push_back(a[i].str());
    return out;
}

// Widens the values to int, which lets the tables hold their expected lists as plain vectors of
// int. An array with no entries becomes an empty vector.
std::vector<int> numbers(const cimple::Array_uint16& a)
{
    std::vector<int> out;
    for (size_t i = 0; i < a.size(); i++)
        out.push_back(a[i]);
    return out;
}

class ControllerProvidersTest : public providertest::ProviderTest {};

// ---- software identities -------------------------------------------------------------

TEST_F(ControllerProvidersTest, PelmVersionTextsGiveTheVersionAndTheBuild)
{
    // The version ends before the first "(", less one blank, and the build is read from what
    // follows. Reading stops at the first character that is no digit: "9) (12" gives 9 and "B7"
    // gives 0. A build field other than 0 wins over the text, yet the version is still cut, as the
    // case with 77 shows.
    struct Case {
        const char* text;
        uint32_t buildField;
        const char* version;
        int build;
    } cases[] = {
        {"4.1 (123)", 0, "4.1", 123},
        {"4.1 (B7)", 0, "4.1", 0},
        {"4.1  (123)", 0, "4.1 ", 123},   // only one blank goes
        {"4.1(9) (12)", 0, "4.1", 9},     // first "(" to last ")"
        {"(123)", 0, "", 123},
        {"4.1 ()", 5, "4.1", 5},          // no build text: the field stays
        {"4.1 (123)", 77, "4.1", 77},     // a build the controller gave is kept
        {"4.1 (123", 0, "4.1 (123", 0},   // no ")"
        {"4.1 123)", 0, "4.1 123)", 0},   // no "("
        {"4.1) (7", 0, "4.1) (7", 0},     // the last ")" before the first "(": the text stays whole
        {"4.1", 3, "4.1", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        pelmsim::Controller record;
        // The same text goes into the three versions, so one row checks both the identities that
        // parse it and the firmware identity that does not.
        record.biosVersion = record.driverVersion = record.firmwareVersion = c.text;
        record.biosBuild = record.driverBuild = record.firmwareBuild = c.buildField;
        PelmAdapter pelm(record);
        auto bios = build<KRNA_ControllerBIOSSoftwareIdentity_Provider>(static_cast<Adapter*>(&pelm));
        auto driver = build<KRNA_ControllerDriverSoftwareIdentity_Provider>(static_cast<Adapter*>(&pelm));
        // The two instances have different classes but share the base CIM_SoftwareIdentity,
        // through which one pair of checks serves both. The pointers stay valid because the Refs
        // above outlive the loop.
        for (const cimple::CIM_SoftwareIdentity* identity :
             {static_cast<cimple::CIM_SoftwareIdentity*>(bios.ptr()), static_cast<cimple::CIM_SoftwareIdentity*>(driver.ptr())}) {
            EXPECT_EQ(c.version, identity->VersionString.value.str());
            EXPECT_EQ(c.build, identity->BuildNumber.value);
        }
        // The firmware text is never parsed.
        auto firmware = build<KRNA_ControllerFirmwareSoftwareIdentity_Provider>(static_cast<Adapter*>(&pelm));
        EXPECT_EQ(c.text, firmware->VersionString.value.str());
        // For "4.1 (123)" with field 0 the firmware build therefore stays 0, where the BIOS and
        // driver identities give 123.
        EXPECT_EQ(c.buildField, firmware->BuildNumber.value);
    }
    // Nor is the text of any other family.
    TestTarnellAdapter tarnell("", "", "4.1 (123)", nullptr);
    // The text has the form that would be split for a Pelm adapter. Here it stays whole and the
    // build remains 0.
    auto bios = build<KRNA_ControllerBIOSSoftwareIdentity_Provider>(static_cast<Adapter*>(&tarnell));
    EXPECT_EQ("4.1 (123)", bios->VersionString.value.str());
    EXPECT_EQ(0, bios->BuildNumber.value);
}

TEST_F(ControllerProvidersTest, TheThreeIdentitiesShareTheKeyAndNameTheirKind)
{
    // Versions and builds differ between the three kinds wherever a mix-up could hide. The
    // firmware text even ends in 1418, the BIOS build, while the firmware build is 1419, so a
    // build read from the wrong place would be noticed.
    vesksim::Controller record;
    record.serial = " VS1 ";
    record.biosVersion = "5.2.0";
    record.driverVersion = "2.1.4";
    record.firmwareVersion = "5.2.0-1418";
    record.biosBuild = 1418;
    record.driverBuild = 12;
    record.firmwareBuild = 1419;
    // The vendor is left unset in the record at this point, which the Manufacturer check in the
    // loop relies on.
    VeskAdapter vesk(record);
    Adapter* adapter = &vesk;
    auto bios = build<KRNA_ControllerBIOSSoftwareIdentity_Provider>(adapter);
    auto driver = build<KRNA_ControllerDriverSoftwareIdentity_Provider>(adapter);
    auto firmware = build<KRNA_ControllerFirmwareSoftwareIdentity_Provider>(adapter);
    struct Expected {
        const cimple::CIM_SoftwareIdentity* identity;
        const char* caption;
        const char* description;
        int classification;
        const char* classificationDescription;
        const char* version;
        int build;
    } expected[] = {
        {bios.ptr(), "Corvane BIOS Version", "Controller BIOS Details (BIOS Version and Build Number)", 11,
         "BIOS/FCode", "5.2.0", 1418},
        {driver.ptr(), "Corvane Driver Version", "Controller Driver Details (Device Driver Version and Build Number)",
         2, "Driver", "2.1.4", 12},
        {firmware.ptr(), "Corvane Firmware Version", "Controller Firmware Details (Firmware Version , Build Number)",
         10, "Firmware", "5.2.0-1418", 1419},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.caption);
        // The unique id is the serial text as it stands; the serial number is trimmed.
        EXPECT_EQ(" VS1 ", e.identity->InstanceID.value.str());
        EXPECT_EQ("VS1", e.identity->SerialNumber.value.str());
        EXPECT_EQ(e.caption, e.identity->Caption.value.str());
        EXPECT_EQ(e.description, e.identity->Description.value.str());
        EXPECT_EQ(std::vector<int>{e.classification}, numbers(e.identity->Classifications.value));
        EXPECT_EQ(std::vector<std::string>{e.classificationDescription},
                  texts(e.identity->ClassificationDescriptions.value));
        EXPECT_EQ(e.version, e.identity->VersionString.value.str());
        EXPECT_EQ(e.build, e.identity->BuildNumber.value);
        // The numeric version parts hold 9999 even for a text such as "5.2.0": they are not
        // derived from VersionString, which is the property to read for the version.
        EXPECT_EQ(9999, e.identity->MajorVersion.value);
        EXPECT_EQ(9999, e.identity->MinorVersion.value);
        EXPECT_EQ(9999, e.identity->RevisionNumber.value);
        // No vendor text: the module's own name.
        EXPECT_EQ("ZEQ", e.identity->Manufacturer.value.str());
        EXPECT_EQ(cimple::Datetime(), e.identity->ReleaseDate.value);
    }
    record.vendor = "  Veskon ";
    // A new adapter is made for each changed vendor, so the checks do not depend on whether an
    // existing adapter would notice a change to the record.
    VeskAdapter named(record);
    EXPECT_EQ("Veskon",
              build<KRNA_ControllerDriverSoftwareIdentity_Provider>(static_cast<Adapter*>(&named))->Manufacturer.value.str());
    // A vendor text of blanks only is a vendor text: trimmed, it leaves nothing.
    record.vendor = "   ";
    VeskAdapter blank(record);
    EXPECT_EQ("", build<KRNA_ControllerBIOSSoftwareIdentity_Provider>(static_cast<Adapter*>(&blank))->Manufacturer.value.str());
}

// ---- cache memory and battery -----------------------------------------------------------

TEST_F(ControllerProvidersTest, BatteryStatusesAndEstimates)
{
    // The largest 32-bit value. Multiplying it by 600 or 100 no longer fits in 32 bits, so the
    // rows that use it show that the estimates are computed wider and then held to their limits.
    const uint32_t MAX = 0xFFFFFFFF;
    // With R remaining, F full and D draw, the run time is R * 600 / D, the charge R * 100 / F and
    // the capacity F * 3.6, each cut to a whole number. The first row gives 900 * 600 / 150 =
    // 3600, 900 * 100 / 1000 = 90 and 1000 * 3.6 = 3600. A draw or full capacity of 0 gives an
    // estimate of 0 instead of a division.
    struct Case {
        EnumBatteryStatus status;
        uint32_t remaining, full, draw;
        std::vector<int> operational;
        int batteryStatus;
        bool enumerated;
        uint32_t runTime;
        int charge;
        uint32_t capacity;
    } cases[] = {
        {BATTERY_STATUS_OK, 900, 1000, 150, {2}, 3, true, 3600, 90, 3600},
        {BATTERY_STATUS_OK, 900, 1000, 0, {2}, 3, true, 0, 90, 3600},
        {BATTERY_STATUS_FAILED, 10, 1000, 4, {6}, 5, true, 1500, 1, 3600},
        {BATTERY_STATUS_CHARGING, 450, 1000, 150, {}, 6, true, 1800, 45, 3600},
        {BATTERY_STATUS_OTHER, 1, 0, 2, {1}, 1, true, 300, 0, 0},
        // Statuses that say nothing of a battery: no estimates.
        {BATTERY_STATUS_DISCHARGING, 900, 1000, 150, {0}, 2, true, 0, 0, 0},
        {BATTERY_STATUS_MAINTENANCE, 900, 1000, 150, {0}, 2, true, 0, 0, 0},
        {BATTERY_STATUS_NOT_INSTALLED, 900, 1000, 150, {0}, 2, false, 0, 0, 0},
        {BATTERY_STATUS_UNKNOWN, 900, 1000, 150, {0}, 2, false, 0, 0, 0},
        {BATTERY_STATUS_NOT_SUPPORTED, 900, 1000, 150, {0}, 2, false, 0, 0, 0},
        {BATTERY_STATUS_CHARGING_DISABLED, 900, 1000, 150, {0}, 2, false, 0, 0, 0},
        // Hostile readings: each estimate held to its property's range.
        {BATTERY_STATUS_OK, MAX, 1, 1, {2}, 3, true, MAX, 0xFFFF, 3},
        {BATTERY_STATUS_OK, 1000, MAX, 1, {2}, 3, true, 600000, 0, MAX},
        {BATTERY_STATUS_OK, 70000, 100, 1, {2}, 3, true, 42000000, 0xFFFF, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << ", R " << c.remaining << ", F " << c.full
                                        << ", D " << c.draw);
        vesksim::Controller record;
        record.battery = c.status;
        record.batteryRemainingCapacity = c.remaining;
        record.batteryFullCapacity = c.full;
        record.batteryCurrentDraw = c.draw;
        record.batteryFRU = "BAT-1";
        VeskAdapter vesk(record);
        Adapter* adapter = &vesk;
        // Whether a battery is enumerated is decided apart from the build. The build below runs
        // for statuses that are not enumerated too, and must then give status 2 and zero
        // estimates.
        EXPECT_EQ(c.enumerated, KRNA_ControllerCacheBattery_Provider::krnaEnumerates(adapter));
        auto battery = build<KRNA_ControllerCacheBattery_Provider>(adapter);
        // Charging is the one status in the table that leaves this array empty; the others give a
        // single entry.
        EXPECT_EQ(c.operational, numbers(battery->OperationalStatus.value));
        EXPECT_EQ(c.batteryStatus, battery->BatteryStatus.value);
        EXPECT_EQ(c.runTime, battery->EstimatedRunTime.value);
        // This property has 16 bits. R = 70000 with F = 100 works out at 70000 and is held to
        // 65535, while R = 1000 with F at the 32-bit maximum rounds down to 0.
        EXPECT_EQ(c.charge, battery->EstimatedChargeRemaining.value);
        // A full capacity of 1 gives 3, as 3.6 is cut and not rounded. The 32-bit maximum times
        // 3.6 would be too large and stays at the maximum. Design and full-charge capacity both
        // come from the same reading.
        EXPECT_EQ(c.capacity, battery->DesignCapacity.value);
        EXPECT_EQ(c.capacity, battery->FullChargeCapacity.value);
        EXPECT_EQ(5, battery->EnabledState.value);
        EXPECT_EQ(12, battery->RequestedState.value);
        EXPECT_EQ(5, battery->EnabledDefault.value);
        EXPECT_EQ("Controller Cache Battery", battery->Name.value.str());
        EXPECT_EQ("Controller Cache Battery", battery->ElementName.value.str());
        EXPECT_EQ("BAT-1", battery->batteryFRU.value.str());
    }
}

TEST_F(ControllerProvidersTest, BatteryFRUAndCacheMemoryByFamily)
{
    AdapterVPDInfo vpd;
    // The card's and the battery's numbers differ in their last digit alone, so the expected
    // "71P8648" shows that the battery's own field is used.
    vpd.FRU = "71P8642";
    vpd.batteryFRU = "71P8648";
    TestTarnellAdapter withVpd("ZQA1", "", "", &vpd);
    TestTarnellAdapter withoutVpd("", "", "", nullptr);
    // The Pelm record names no battery FRU, and the property is expected empty for it, as for the
    // Tarnell adapter without product data.
    pelmsim::Controller pelmRecord;
    pelmRecord.cacheMB = 64;
    PelmAdapter pelm(pelmRecord);
    vesksim::Controller veskRecord;
    veskRecord.cacheMB = 256;
    veskRecord.batteryFRU = "BAT-FRU-0731";
    VeskAdapter vesk(veskRecord);
    struct Case {
        Adapter* adapter;
        const char* batteryFRU;
        cimple::uint64 blocks;
    } cases[] = {
        {&vesk, "BAT-FRU-0731", 256},
        {&withVpd, "71P8648", 0}, // a Tarnell adapter reports no installed memory
        {&withoutVpd, "", 0},
        {&pelm, "", 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapter->typeName());
        EXPECT_EQ(c.batteryFRU, build<KRNA_ControllerCacheBattery_Provider>(c.adapter)->batteryFRU.value.str());
        auto memory = build<KRNA_ControllerCacheMemory_Provider>(c.adapter);
        // The cache size in megabytes goes into NumberOfBlocks unchanged, 256 MB giving 256, while
        // BlockSize is 1. Multiplying the two properties therefore gives the megabyte count and
        // not a number of bytes.
        EXPECT_EQ(c.blocks, memory->NumberOfBlocks.value);
        EXPECT_EQ(1u, memory->BlockSize.value);
        EXPECT_TRUE(memory->Volatile.value);
        EXPECT_EQ("Corvane Cache Memory", memory->Caption.value.str());
        EXPECT_EQ("KRNA_ControllerComputerSystem", memory->SystemCreationClassName.value.str());
        EXPECT_EQ("node1", memory->SystemName.value.str());
        EXPECT_EQ("KRNA_ControllerCacheMemory", memory->CreationClassName.value.str());
    }
    // The device id is the adapter's serial where it has one. The Pelm record sets none, so the
    // battery's id is the fallback "0-0-0", and adapters without a serial would share it.
    EXPECT_EQ("ZQA1", build<KRNA_ControllerCacheMemory_Provider>(static_cast<Adapter*>(&withVpd))->DeviceID.value.str());
    EXPECT_EQ("0-0-0", build<KRNA_ControllerCacheBattery_Provider>(static_cast<Adapter*>(&pelm))->DeviceID.value.str());
}

// ---- ports ------------------------------------------------------------------------------

// The first adapter of a Vesk configuration of one controller.
class OneVeskAdapter {
public:
    // The scenario must be in the simulation before getSystemConfig reads it, and the system must
    // be read before its first child is fetched. Keep this object alive while using the adapter,
    // which belongs to the model held by lib.
    explicit OneVeskAdapter(const vesksim::Controller& c)
    {
        vesksim::Scenario scenario;
        scenario.controllers.push_back(c);
        vesksim::reset(scenario);
        lib.getSystemConfig();
        // With no controller found the pointer stays null, which the test asserts against before
        // going on.
        adapter = lib.getSystem()->getChild(0) ? static_cast<Adapter*>(lib.getSystem()->getChild(0)) : nullptr;
    }
    VeskLib lib;
    Adapter* adapter = nullptr;
};

TEST_F(ControllerProvidersTest, ThePortsOfAnAdapterAndWhatTheirInstancesSay)
{
    vesksim::Controller c;
    c.serial = "U";
    // Channel 4 has no drives, and the SAS channel 5 is given two below. Together they show that a
    // SATA channel counts through its drives, while SCSI and SAS channels are ports themselves.
    c.channels = {{0, SCSI, SPEED_SCSI320}, {1, SATA, SPEED_SATA300}, {4, SATA, SPEED_SATA300},
                  {5, SAS, SPEED_SAS300}, {6, SATA, SPEED_SATA300}};
    // Device number 3 occurs on channels 1 and 6, and number 0 collides with the SCSI channel 0.
    // Number 2 is the one SATA drive number that no other port uses.
    c.drives = {familysim::disk(1, 0, DRIVE_ONLINE, 1000, SPEED_SATA300, "V", "M", "S0"),
                familysim::disk(1, 2, DRIVE_ONLINE, 1000, SPEED_SATA300, "V", "M", "S2"),
                familysim::disk(1, 3, DRIVE_ONLINE, 1000, SPEED_SATA300, "V", "M", "S3"),
                familysim::disk(5, 0, DRIVE_ONLINE, 1000, SPEED_SAS300, "V", "M", "S50"),
                familysim::disk(5, 1, DRIVE_ONLINE, 1000, SPEED_SAS300, "V", "M", "S51"),
                familysim::disk(6, 3, DRIVE_ONLINE, 1000, SPEED_SATA300, "V", "M", "S63")};
    OneVeskAdapter one(c);
    ASSERT_NE(nullptr, one.adapter);

    // Appended to what the vector holds: the SCSI channel, the drives of the
    // first SATA channel, nothing of the empty one, the SAS channel alone,
    // the drive of the last SATA channel.
    std::vector<RaidObject*> ports = {nullptr};
    KRNAControllerUtil::getAdapterPorts(one.adapter, ports);
    // Six ports follow the null entry put in beforehand. That entry must survive, because callers
    // may collect the ports of several adapters in one vector; it is removed before the comparison
    // by index.
    ASSERT_EQ(7u, ports.size());
    EXPECT_EQ(nullptr, ports[0]);
    ports.erase(ports.begin());

    // Drive 0 on channel 1 becomes "U:1:0" because channel 0 already has "U:0", whereas drive 2
    // stays "U:2". The two drives numbered 3 become "U:1:3" and "U:6:3". The drives on SAS channel
    // 5 add no ids.
    struct Expected {
        const char* id;
        const char* name;
        int portType;
        int connectionType;
        const char* description;
    } expected[] = {
        // A drive whose number another port has too is named by its channel
        // as well; the channel keeps its name, and so does a drive with a
        // number of its own.
        {"U:0", "Channel 0", 101, 3, "Parallel SCSI"},
        {"U:1:0", "Port 0", 92, 100, "Serial ATA"},
        {"U:2", "Port 2", 92, 100, "Serial ATA"},
        {"U:1:3", "Port 3", 92, 100, "Serial ATA"},
        {"U:5", "Channel 5", 94, 8, "Serial Attached SCSI"},
        {"U:6:3", "Port 3", 92, 100, "Serial ATA"},
    };
    // The sizes must agree first, since the loop uses one index for both lists.
    ASSERT_EQ(std::size(expected), ports.size());
    for (size_t i = 0; i < ports.size(); i++) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.id);
        auto port = build<KRNA_ControllerLogicalPort_Provider>(ports[i]);
        EXPECT_EQ(e.id, port->DeviceID.value.str());
        EXPECT_EQ("KRNA_ControllerLogicalPort", port->CreationClassName.value.str());
        EXPECT_EQ("KRNA_ControllerComputerSystem", port->SystemCreationClassName.value.str());
        EXPECT_EQ("node1", port->SystemName.value.str());
        // Names are not unique: two ports are called "Port 3". DeviceID is what tells them apart.
        EXPECT_EQ(e.name, port->ElementName.value.str());
        EXPECT_EQ(e.portType, port->PortType.value);
        EXPECT_EQ(std::vector<int>{2}, numbers(port->OperationalStatus.value));
        EXPECT_EQ(4, port->UsageRestriction.value);

        // The endpoint, the protocol controller and the collection carry the same id as the
        // logical port they are built from, so instances of the four classes that belong to one
        // port can be matched by it.
        auto endpoint = build<KRNA_ControllerSCSIProtocolEndpoint_Provider>(ports[i]);
        EXPECT_EQ(e.id, endpoint->Name.value.str());
        EXPECT_EQ("KRNA_ControllerSCSIProtocolEndpoint", endpoint->CreationClassName.value.str());
        EXPECT_EQ("KRNA_ControllerComputerSystem", endpoint->SystemCreationClassName.value.str());
        EXPECT_EQ("node1", endpoint->SystemName.value.str());
        EXPECT_EQ(1, endpoint->ProtocolIFType.value);
        EXPECT_EQ(e.connectionType, endpoint->ConnectionType.value);
        EXPECT_EQ(e.description, endpoint->OtherTypeDescription.value.str());
        EXPECT_EQ(2, endpoint->Role.value);
        EXPECT_EQ(e.id, (build<KRNA_ControllerSCSIProtocolEndpoint_Provider>(ports[i], true)->Name.value.str()));

        auto controller = build<KRNA_ControllerSCSIProtocolController_Provider>(ports[i]);
        EXPECT_EQ(e.id, controller->DeviceID.value.str());
        EXPECT_EQ("KRNA_ControllerSCSIProtocolController", controller->CreationClassName.value.str());
        EXPECT_EQ("node1", controller->SystemName.value.str());

        auto collection = build<KRNA_ControllerConnectivityCollection_Provider>(ports[i]);
        EXPECT_EQ(e.id, collection->InstanceID.value.str());
        // The collection's name is the port's name with a suffix, for example "Channel 0
        // Connectivity", so a change to port names shows up here as well.
        EXPECT_EQ(std::string(e.name) + " Connectivity", collection->ElementName.value.str());
        EXPECT_EQ(0, collection->ConnectivityStatus.value);
    }
}

TEST_F(ControllerProvidersTest, ChannelTypesGiveTheInterfacePortAndTransport)
{
    // Transports are mapped separately for the three classes: IDE has a port type and connection
    // type of its own but is "Other" as a controller, and SATA_ON_SAS is the reverse. FIBRE alone
    // changes the protocol type and has no description. The 9 stands for a value that none of the
    // mappings knows.
    struct Case {
        int type;
        const char* controllerType; // when the channel is the adapter's first
        int portType;
        int protocolIFType;
        int connectionType;
        const char* description; // "" where none is set
    } cases[] = {
        {SCSI, "SCSI", 101, 1, 3, "Parallel SCSI"},
        {SATA, "SATA", 92, 1, 100, "Serial ATA"},
        {IDE, "Other", 91, 1, 101, "Parallel ATA"},
        {FIBRE, "Other", 2, 18, 2, ""},
        {SAS, "SAS", 94, 1, 8, "Serial Attached SCSI"},
        {SATA_ON_SAS, "SATA on SAS", 2, 1, 1, "Other"},
        {9, "Other", 2, 1, 1, "Other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SlotAdapter adapter(1);
        // The channel is created with new because the adapter takes it over in addChild and
        // deletes it at the end of the loop pass.
        Channel* channel = new Channel(&adapter, 7, static_cast<EnumChannelType>(c.type), SPEED_UNKNOWN);
        adapter.addChild(channel);
        // A later channel of another type does not change the interface.
        adapter.addChild(new Channel(&adapter, 8, SCSI, SPEED_UNKNOWN));
        // The controller type text follows the channel added first, so the order of the two
        // addChild calls is part of the test. With the SCSI channel first, the rows would all
        // expect "SCSI".
        auto portController = build<KRNA_ControllerPortController_Provider>(static_cast<Adapter*>(&adapter));
        EXPECT_EQ(c.controllerType, portController->OtherControllerType.value.str());
        // The numeric type is 1 for every channel type, so a reader has to go to
        // OtherControllerType to tell the interfaces apart.
        EXPECT_EQ(1, portController->ControllerType.value);
        auto port = build<KRNA_ControllerLogicalPort_Provider>(static_cast<RaidObject*>(channel));
        EXPECT_EQ(c.portType, port->PortType.value);
        // The id joins the adapter's unique id and the channel number. The second channel has
        // number 8, so 7 remains unique and needs no longer form.
        EXPECT_EQ("0-0-0:7", port->DeviceID.value.str());
        auto endpoint = build<KRNA_ControllerSCSIProtocolEndpoint_Provider>(static_cast<RaidObject*>(channel));
        EXPECT_EQ(c.protocolIFType, endpoint->ProtocolIFType.value);
        EXPECT_EQ(c.connectionType, endpoint->ConnectionType.value);
        EXPECT_EQ(c.description, endpoint->OtherTypeDescription.value.str());
    }
}

TEST_F(ControllerProvidersTest, PortControllerSlotsAndKeysOnlyBuilds)
{
    // Slot numbers are written as they stand: -1 and 0 appear as "-1" and "0" and are neither
    // hidden nor replaced.
    for (int slot : {5, -1, 0}) {
        SCOPED_TRACE(slot);
        SlotAdapter adapter(slot);
        Adapter* a = &adapter;
        auto full = build<KRNA_ControllerPortController_Provider>(a);
        EXPECT_EQ(std::vector<std::string>{std::to_string(slot)}, texts(full->OtherIdentifyingInfo.value));
        EXPECT_EQ(std::vector<std::string>{"PCI Slot"}, texts(full->IdentifyingDescriptions.value));
        EXPECT_EQ("Other", full->OtherControllerType.value.str()); // no channel
        EXPECT_EQ("0-0-0", full->DeviceID.value.str());
        EXPECT_EQ("KRNA_ControllerPortController", full->CreationClassName.value.str());
        EXPECT_EQ("KRNA_ControllerComputerSystem", full->SystemCreationClassName.value.str());
        EXPECT_EQ("node1", full->SystemName.value.str());
        // The flag is not honoured: a keys-only build is the same.
        EXPECT_TRUE(cimple::identical(full.ptr(), build<KRNA_ControllerPortController_Provider>(a, true).ptr()));
    }

    // A keys-only endpoint sets the four keys alone.
    SlotAdapter adapter(1);
    Channel* channel = new Channel(&adapter, 3, SAS, SPEED_UNKNOWN);
    adapter.addChild(channel);
    auto keys = build<KRNA_ControllerSCSIProtocolEndpoint_Provider>(static_cast<RaidObject*>(channel), true);
    // The expected instance is put together by hand with just these four properties. As
    // identical() looks at the whole instance, a further property set by the keys-only build would
    // make the check fail.
    Ref<cimple::KRNA_ControllerSCSIProtocolEndpoint> expected(cimple::KRNA_ControllerSCSIProtocolEndpoint::create(false));
    expected->Name.set("0-0-0:3");
    expected->CreationClassName.set("KRNA_ControllerSCSIProtocolEndpoint");
    expected->SystemCreationClassName.set("KRNA_ControllerComputerSystem");
    expected->SystemName.set("node1");
    EXPECT_TRUE(cimple::identical(expected.ptr(), keys.ptr()));
    // key_eq compares the keys alone, so the full build passes although it sets more. This shows
    // that keys-only and full builds name the same object.
    EXPECT_TRUE(cimple::key_eq(expected.ptr(),
                               build<KRNA_ControllerSCSIProtocolEndpoint_Provider>(static_cast<RaidObject*>(channel)).ptr()));
}

TEST_F(ControllerProvidersTest, AnObjectThatIsNoPortIsLoggedAndBuildsNothing)
{
    SlotAdapter adapter(1);
    // A logical drive is a RaidObject like channels and disks, so the compiler accepts it where a
    // port is expected, and the type has to be checked at run time. The adapter deletes it.
    LogicalDrive* drive = new LogicalDrive(&adapter, nullptr, 1, OKAY, RAID1, 100, 0, false, LD_CACHE_DISABLED, true, false);
    adapter.addChild(drive);
    RaidObject* object = drive;
    Ref<cimple::KRNA_ControllerLogicalPort> untouched(cimple::KRNA_ControllerLogicalPort::create(false));
    // An instance equal to a fresh one proves that the type is checked before the first property
    // is set.
    EXPECT_TRUE(cimple::identical(untouched.ptr(), build<KRNA_ControllerLogicalPort_Provider>(object).ptr()));
    // The keys-only form is used here to show that the type check applies to it as well.
    build<KRNA_ControllerSCSIProtocolEndpoint_Provider>(object, true);
    build<KRNA_ControllerSCSIProtocolController_Provider>(object);
    build<KRNA_ControllerConnectivityCollection_Provider>(object);
    // One message per build is expected, in the order of the calls above. The texts are compared
    // whole, and the last one names its class without the _Provider ending that the others have.
    EXPECT_EQ((std::vector<std::string>{
                  "[error] (KRNA_ControllerLogicalPort_Provider) ERROR: Invalid device type LogicalDrive",
                  "[error] (KRNA_ControllerSCSIProtocolEndpoint_Provider) ERROR: Invalid device type LogicalDrive",
                  "[error] (KRNA_ControllerSCSIProtocolController_Provider) ERROR: Invalid device type LogicalDrive",
                  "[error] (KRNA_ControllerConnectivityCollection) ERROR: Invalid device type LogicalDrive",
              }),
              logMessages("Invalid device type"));
}

// ---- replacement FRU ------------------------------------------------------------------

TEST_F(ControllerProvidersTest, ReplacementFRUOfATarnellAndAVeskCard)
{
    AdapterVPDInfo vpd;
    vpd.FRU = "F";
    // The trailing blanks of the vendor are there to be trimmed; the check below expects "Vendor".
    TestTarnellAdapter tarnell("S", "Vendor  ", "", &vpd);
    auto fru = build<KRNA_ControllerReplacementFRU_Provider>(static_cast<Adapter*>(&tarnell));
    EXPECT_EQ("S", fru->InstanceID.value.str());
    EXPECT_EQ("Controller FRU", fru->Caption.value.str());
    EXPECT_EQ("Vendor", fru->Vendor.value.str());
    // The FRU number is reported as the element name. Description and OrderNumber stay empty, so
    // they cannot serve to find the part.
    EXPECT_EQ("F", fru->ElementName.value.str());
    EXPECT_FALSE(fru->CustomerReplaceable.value);
    EXPECT_EQ("", fru->Description.value.str());
    EXPECT_EQ("", fru->OrderNumber.value.str());

    // Without product data the element name is empty, and the build must get by without reading
    // through the null pointer.
    TestTarnellAdapter withoutVpd("S2", "", "", nullptr);
    EXPECT_EQ("", build<KRNA_ControllerReplacementFRU_Provider>(static_cast<Adapter*>(&withoutVpd))->ElementName.value.str());

    vesksim::Controller record;
    // A Vesk card gives its FRU number directly in its record, with no product data block, and it
    // ends up in the same ElementName property.
    record.fruNumber = "FRU-VK8I-03";
    record.vendor = "Veskon";
    VeskAdapter vesk(record);
    auto veskFru = build<KRNA_ControllerReplacementFRU_Provider>(static_cast<Adapter*>(&vesk));
    EXPECT_EQ("FRU-VK8I-03", veskFru->ElementName.value.str());
    EXPECT_EQ("Veskon", veskFru->Vendor.value.str());
}

} // namespace
