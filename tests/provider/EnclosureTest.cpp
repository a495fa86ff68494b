// The enclosure providers: every enclosure as a computer system, and the
// fan, power supply and temperature sensor of every SAF-TE enclosure with
// their redundancy sets and associations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KRNA_EnclosureComputerSystem_Provider.h"
#include "KRNA_EnclosureFan_Providers.h"
#include "KRNA_EnclosurePowerSupply_Providers.h"
#include "KRNA_EnclosureTempSensor_Providers.h"
#include "ProviderTestSupport.h"

using namespace corvanecimple;
using namespace cimple;
using providertest::Collected;
using providertest::enumerate;
using providertest::logMessages;

namespace {

// A SAF-TE shelf in a slot: its status bytes, and the counts its
// configuration reports (-1: one per status byte).
vesksim::SafteEnclosure shelf(uint8_t channel, uint16_t target, const std::string& model, const std::string& fru,
                              std::vector<uint8_t> fans = {0}, std::vector<uint8_t> supplies = {0})
{
    // Values not set here keep the simulator's defaults, among them the fan and supply counts,
    // which the table of status bytes overrides later. The target number also goes into the
    // serial, so shelf 15 gets SH15.
    vesksim::SafteEnclosure e;
    e.channel = channel;
    e.target = target;
    e.vendor = "VESKON";
    e.model = model;
    e.serial = "SH" + std::to_string(target);
    e.firmware = "1.00";
    e.fru = fru;
    e.slots = 14;
    e.tempSensors = 2;
    // Only the first byte of each vector decides a status, as a later test shows. The further
    // bytes still add to the count that the configuration reports.
    e.fanStatus = fans;
    e.powerSupplyStatus = supplies;
    return e;
}

vesksim::Controller controller(uint32_t number, const std::string& serial, std::vector<familysim::Channel> channels)
{
    vesksim::Controller c;
    c.number = number;
    c.pciBus = 2;
    c.pciFunction = 0;
    // Controller 0 gets device 3. With bus 2 and function 0 that makes "2-0-3", the text by which
    // a controller without a serial is known in the expectations below.
    c.pciDevice = uint8_t(3 + number);
    c.serial = serial;
    c.channels = channels;
    return c;
}

// Only the Qorl family has controllers, those of the scenario.
void onlyQorl(const vesksim::Scenario& scenario)
{
    vesksim::reset(scenario);
    // An empty scenario removes the controllers that a simulator has by default. The default
    // Tarnell scenario has a SAF-TE shelf of its own, which would otherwise turn up in the lists.
    // The tests that use this function call it before they load a provider.
    tarnellsim::reset(tarnellsim::Scenario{});
    pelmsim::reset(pelmsim::Scenario{});
}

// Reads the value without looking at the null flag, so a test that cares about null has to ask
// is_null itself.
std::vector<std::string> texts(const Property<Array_String>& p)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < p.value.size(); i++)
        out.push_back(p.value[i].str());
    return out;
}

std::vector<uint16> values(const Property<Array_uint16>& p)
{
    std::vector<uint16> out;
    for (size_t i = 0; i < p.value.size(); i++)
        out.push_back(p.value[i]);
    return out;
}

// What an enumeration of the provider gives, in order.
template <class Provider>
struct Listed : Collected<typename Provider::Class> {
    // The constructor does the whole round of load, enumerate and unload, so declaring a variable
    // is enough to get a list. The collected instances stay with this object and remain usable
    // after the provider has been unloaded.
    Listed()
    {
        Provider provider;
        provider.load();
        status = enumerate(provider, *this);
        // Each load is matched by an unload, because KRNAProvider counts its loaded providers and
        // lets go of shared objects when the count reaches 0.
        provider.unload();
    }
    // Set before the constructor's body runs, and then replaced by what enumerate returns. A
    // successful enumeration leaves 0.
    int status = -1;
};

// Only the number of instances is returned and the status is dropped, so a failed enumeration
// would show as a wrong count. The temporary list lives until its size has been read.
template <class Provider>
size_t count()
{
    return Listed<Provider>().items.size();
}

// An element device of the shelves with the FRU text "F 1 ", as the host
// "node1" scopes it.
template <class Element>
void expectElement(const Element* e, const char* cls, const char* caption)
{
    // The class name in the trace tells which kind of element failed, since fans, supplies and
    // sensors share these checks.
    SCOPED_TRACE(cls);
    EXPECT_EQ("KRNA_ControllerComputerSystem", e->SystemCreationClassName.value.str());
    EXPECT_EQ("node1", e->SystemName.value.str());
    EXPECT_EQ(cls, e->CreationClassName.value.str());
    // The blank at the end belongs to the expected text: the FRU text is used as a key without
    // trimming.
    EXPECT_EQ("F 1 ", e->DeviceID.value.str());
    EXPECT_EQ("F 1 ", e->Name.value.str());
    EXPECT_EQ(caption, e->Caption.value.str());
    EXPECT_EQ(caption, e->Description.value.str());
}

template <class Set>
void expectSet(const Set* set, const char* caption)
{
    // A redundancy set is identified by the FRU text alone. It has no system or class name among
    // its keys here, which is why sets of two shelves with one FRU text can be the same in full.
    EXPECT_EQ("F 1 ", set->InstanceID.value.str());
    EXPECT_EQ(caption, set->Caption.value.str());
    EXPECT_EQ(caption, set->Description.value.str());
}

// Adds nothing to the common fixture but the name of the suite. A test that does not call onlyQorl
// runs on the default scenarios.
class EnclosureTest : public providertest::ProviderTest {};

// Two SAF-TE enclosures of one model and FRU text on two controllers, and an
// SES-2 device on the first controller's first channel.
vesksim::Scenario twoShelvesAndAnExpander()
{
    // The empty serial is deliberate: the enclosures of this controller must show its PCI place,
    // "2-0-3", as their ElementName, while those of the second controller show SER1.
    vesksim::Controller first = controller(0, "", {{0, SAS, SPEED_SAS300}, {1, SCSI, SPEED_SCSI320}});
    first.sesDevices = {{0, 8, "VESKON", "  Z12 EXPANDER ", "EX12", "0.9", "SES-FRU"}};
    // The model has trailing blanks and the second shelf's model has none. After trimming both are
    // XY, so the two enclosures get the same Name.
    first.enclosures = {shelf(1, 15, "XY   ", "F 1 ", {0, 0}, {0, 0})};
    vesksim::Controller second = controller(1, "SER1", {{0, SCSI, SPEED_SCSI320}});
    second.enclosures = {shelf(0, 14, "XY", "F 1 ", {1}, {16})};
    // Fan byte 1 and supply byte 16 would read as failures, but without SAF-TE data they are not
    // used and the status is Unknown. This is what tells the second shelf's elements from the
    // first's.
    second.enclosures[0].safteData = false;
    vesksim::Scenario s;
    // The list copies the controllers, so everything about them has to be filled in before this
    // point.
    s.controllers = {first, second};
    return s;
}

TEST_F(EnclosureTest, EveryEnclosureIsAComputerSystemSafteFirst)
{
    onlyQorl(twoShelvesAndAnExpander());
    Listed<KRNA_EnclosureComputerSystem_Provider> systems;
    EXPECT_EQ(0, systems.status);
    // The SES-2 device stands nearer the root, but its pass comes second.
    ASSERT_EQ(3u, systems.items.size());
    // Name and ElementName in the expected order. The expander hangs on the first controller and
    // so shares "2-0-3" with the first shelf, and its model has lost the blanks around it.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"XY", "2-0-3"}, {"XY", "SER1"}, {"Z12 EXPANDER", "2-0-3"}};
    for (size_t i = 0; i < names.size(); i++) {
        const KRNA_EnclosureComputerSystem* s = systems.items[i];
        SCOPED_TRACE(i);
        EXPECT_EQ("KRNA_EnclosureComputerSystem", s->CreationClassName.value.str());
        EXPECT_EQ(names[i].first, s->Name.value.str());
        EXPECT_EQ(names[i].second, s->ElementName.value.str());
        EXPECT_EQ("Corvane Enclosure", s->Caption.value.str());
        EXPECT_EQ("Corvane Enclosure", s->Description.value.str());
        // The same status whatever the SAF-TE data says, or without any.
        EXPECT_EQ(std::vector<uint16>{2}, values(s->OperationalStatus));
        EXPECT_EQ(std::vector<std::string>{"Ok"}, texts(s->StatusDescriptions));
        EXPECT_EQ("Other", s->NameFormat.value.str());
        EXPECT_EQ(std::vector<std::string>{"Other"}, texts(s->OtherIdentifyingInfo));
        EXPECT_EQ(std::vector<uint16>{3}, values(s->Dedicated));
        EXPECT_EQ(std::vector<std::string>{"Other"}, texts(s->OtherDedicatedDescriptions));
        // Only the presence of a value is checked here, not the value itself.
        EXPECT_FALSE(s->OtherEnabledState.is_null());
        EXPECT_EQ(Datetime(), s->InstallDate.value);
        EXPECT_EQ(Datetime(), s->TimeOfLastStateChange.value);
        EXPECT_EQ(0, s->ResetCapability.value);
    }

    // Both shelves have the Name XY: a get answers with the first.
    KRNA_EnclosureComputerSystem_Provider provider;
    provider.load();
    // The model carries just the two properties that identify a system. It is used for three gets
    // in turn, with only the Name changed between them.
    Ref<KRNA_EnclosureComputerSystem> model(KRNA_EnclosureComputerSystem::create(true));
    model->CreationClassName.set("KRNA_EnclosureComputerSystem");
    model->Name.set("XY");
    KRNA_EnclosureComputerSystem* got = nullptr;
    ASSERT_EQ(0, provider.get_instance(model.ptr(), got));
    // A successful get hands over a new instance, and the Ref takes charge of releasing it.
    Ref<KRNA_EnclosureComputerSystem> owned(got);
    EXPECT_EQ("2-0-3", got->ElementName.value.str());
    model->Name.set("Z12 EXPANDER");
    KRNA_EnclosureComputerSystem* expander = nullptr;
    ASSERT_EQ(0, provider.get_instance(model.ptr(), expander));
    Ref<KRNA_EnclosureComputerSystem> ownedExpander(expander);
    // Comparison with the enumerated instance in every value shows that a get builds the system in
    // full, not just its keys.
    EXPECT_TRUE(identical(expander, systems.items[2]));
    // The Name is the trimmed model text and is compared exactly, so the raw text with its blanks
    // matches no system and the get returns 60. The pointer got still refers to the first
    // instance, which owned keeps alive.
    model->Name.set("XY   ");
    EXPECT_EQ(60, provider.get_instance(model.ptr(), got));
    provider.unload();
}

TEST_F(EnclosureTest, ElementsAreNamedByTheRawFruTextAndScopedByTheHost)
{
    onlyQorl(twoShelvesAndAnExpander());
    // One of each per SAF-TE enclosure, none for the SES-2 device; the two
    // shelves' redundancy sets are the same in every value, and so listed
    // once.
    Listed<KRNA_EnclosureFan_Provider> fans;
    Listed<KRNA_EnclosurePowerSupply_Provider> supplies;
    Listed<KRNA_EnclosureTempSensor_Provider> sensors;
    Listed<KRNA_EnclosureFanRedundancySet_Provider> fanSets;
    Listed<KRNA_EnclosurePowerSupplyRedundancySet_Provider> supplySets;
    // The shelves' fans have the same keys but not the same status: 2 for the shelf with SAF-TE
    // data and 0 for the one without. They differ in a value, so both stay in the list. The same
    // holds for the supplies, by their status text, and for the sensors.
    ASSERT_EQ(2u, fans.items.size());
    ASSERT_EQ(2u, supplies.items.size());
    ASSERT_EQ(2u, sensors.items.size());
    ASSERT_EQ(1u, fanSets.items.size());
    ASSERT_EQ(1u, supplySets.items.size());

    const KRNA_EnclosureFan* fan = fans.items[0];
    expectElement(fan, "KRNA_EnclosureFan", "Enclosure Fan");
    // Speed, cooling and enabled state are not taken from the shelf. They stay false or 0 even
    // though its fans report a good status.
    EXPECT_FALSE(fan->ActiveCooling.value);
    EXPECT_EQ(0u, fan->DesiredSpeed.value);
    EXPECT_EQ(0, fan->EnabledState.value);
    const KRNA_EnclosurePowerSupply* supply = supplies.items[0];
    expectElement(supply, "KRNA_EnclosurePowerSupply", "Enclosure Power Supply");
    // The supply is also given the FRU text as its ElementName.
    EXPECT_EQ("F 1 ", supply->ElementName.value.str());
    EXPECT_FALSE(supply->IsSwitchingSupply.value);
    EXPECT_EQ(0u, supply->TotalOutputPower.value);
    const KRNA_EnclosureTempSensor* sensor = sensors.items[0];
    expectElement(sensor, "KRNA_EnclosureTempSensor", "Enclosure Temperature Sensor");
    // The shelf reports two sensors, yet there is one instance, with neither a type nor a current
    // state.
    EXPECT_EQ(0, sensor->SensorType.value);
    EXPECT_EQ("", sensor->CurrentState.value.str());

    expectSet(fanSets.items[0], "Fan Redundancy Set");
    EXPECT_EQ(0, fanSets.items[0]->RedundancyStatus.value);
    expectSet(supplySets.items[0], "Power Supply Redundancy Set");

    // The two shelves share the FRU text and so the keys: a get answers
    // with the first (the one with SAF-TE data).
    KRNA_EnclosureFan_Provider provider;
    provider.load();
    // The model is a copy of the second shelf's fan. Its status of 0 does not help the search,
    // because only the keys are compared and those fit the first shelf as well.
    Ref<KRNA_EnclosureFan> model(fans.items[1]->clone());
    KRNA_EnclosureFan* got = nullptr;
    ASSERT_EQ(0, provider.get_instance(model.ptr(), got));
    Ref<KRNA_EnclosureFan> owned(got);
    EXPECT_TRUE(identical(got, fans.items[0]));
    // The get that found its fan wrote no count of enclosures to the log. The one below, which
    // finds none, does.
    EXPECT_TRUE(logMessages("Enclosure(s)").empty());
    // Without the blank at the end the DeviceID matches no fan. The log then counts 2 enclosures,
    // so the SES-2 device is not among those searched.
    model->DeviceID.set("F 1");
    EXPECT_EQ(60, provider.get_instance(model.ptr(), got));
    EXPECT_EQ(std::vector<std::string>{"[info]  Found 2 Enclosure(s)"}, logMessages("Enclosure(s)"));
    provider.unload();
}

TEST_F(EnclosureTest, TheFirstStatusBytesDecide)
{
    // Each row describes one shelf and the status expected of its fan, supply and sensor. The rows
    // share one controller and are told apart by their position, which becomes the FRU text C0, C1
    // and so on up to C9.
    struct Case {
        // For a fan, 1 and 3 both give 6 while 2 alone gives 0, and 128 reads like 0. For a
        // supply, 16 and 17 both give 6, and 32 and 33 both give 13, so the added 1 changes
        // nothing there.
        std::vector<uint8_t> fans, supplies;
        // With -1 the count follows from the number of status bytes. With 0 the shelf reports no
        // fans or supplies although a status byte is present.
        int fanCount, supplyCount;
        // Either flag alone, with any value but 0 in these rows, makes the sensor a failure: the
        // rows try 1 in the first, 4 in the second and 0x80 in both.
        uint8_t flag1, flag2;
        // When false, the row still sets failing bytes and flags, to show that none of them gets
        // through and all three elements are Unknown.
        bool safte;
        // Normally one value. A count of 0 puts 13 in front and the status of the first byte
        // behind it, so fan byte 1 gives 13 and then 6, with the texts "No Contact" and "Failure".
        std::vector<uint16> fan;
        std::vector<std::string> fanTexts;
        std::vector<uint16> supply;
        // The supply's texts do not follow the fan's wording: 13 comes with OK, both alone and in
        // front of another status, and 0 comes with OK when there is data but with Unknown when
        // there is none.
        std::vector<std::string> supplyTexts;
        uint16 sensor;
        const char* sensorText;
        // The sensor's separate Status property says Error where the description says Failure.
        const char* sensorStatus;
    } cases[] = {
        {{0}, {0}, -1, -1, 0, 0, true, {2}, {"Ok"}, {0}, {"OK"}, 2, "OK", "OK"},
        {{1}, {1}, -1, -1, 0, 4, true, {6}, {"Failure"}, {0}, {"OK"}, 6, "Failure", "Error"},
        {{2}, {16}, -1, -1, 1, 0, true, {0}, {"Unknown"}, {6}, {"Failure"}, 6, "Failure", "Error"},
        {{3}, {17}, -1, -1, 0x80, 0x80, true, {6}, {"Failure"}, {6}, {"Failure"}, 6, "Failure", "Error"},
        {{128}, {32}, -1, -1, 0, 0, true, {2}, {"Ok"}, {13}, {"OK"}, 2, "OK", "OK"},
        // Only the first byte counts.
        {{0, 1, 1}, {33, 16}, -1, -1, 0, 0, true, {2}, {"Ok"}, {13}, {"OK"}, 2, "OK", "OK"},
        {{0}, {128}, -1, -1, 0, 0, true, {2}, {"Ok"}, {0}, {"OK"}, 2, "OK", "OK"},
        // A configuration that counts none still reads the first byte.
        {{1}, {16}, 0, 0, 0, 0, true, {13, 6}, {"No Contact", "Failure"}, {13, 6}, {"OK", "Failure"}, 2, "OK", "OK"},
        {{0}, {0}, 0, 0, 0, 0, true, {13, 2}, {"No Contact", "Ok"}, {13, 0}, {"OK", "OK"}, 2, "OK", "OK"},
        // No SAF-TE data at all.
        {{1}, {16}, -1, -1, 1, 1, false, {0}, {"Unknown"}, {0}, {"Unknown"}, 0, "Unknown", "Unknown"},
    };
    vesksim::Controller c = controller(0, "SN", {{0, SCSI, SPEED_SCSI320}});
    // Serves as SCSI target, as the number in the FRU text and as the index of the row, so it must
    // go up once per shelf.
    uint16_t target = 0;
    for (const Case& k : cases) {
        vesksim::SafteEnclosure e = shelf(0, target, "SHELF", "C" + std::to_string(target), k.fans, k.supplies);
        e.fanCount = k.fanCount;
        e.powerSupplyCount = k.supplyCount;
        e.tempOutOfRange1 = k.flag1;
        e.tempOutOfRange2 = k.flag2;
        e.tempSensors = target % 2 ? 0 : 2; // the sensor count is not consulted
        e.safteData = k.safte;
        c.enclosures.push_back(e);
        target++;
    }
    vesksim::Scenario s;
    // The controller is copied into the scenario, so this has to follow the loop that adds the
    // shelves.
    s.controllers = {c};
    onlyQorl(s);
    Listed<KRNA_EnclosureFan_Provider> fans;
    Listed<KRNA_EnclosurePowerSupply_Provider> supplies;
    Listed<KRNA_EnclosureTempSensor_Provider> sensors;
    const size_t n = sizeof cases / sizeof cases[0];
    // These are assertions, not expectations, because the loop below uses one index for the cases
    // and all three lists and would run past the end of a shorter one.
    ASSERT_EQ(n, fans.items.size());
    ASSERT_EQ(n, supplies.items.size());
    ASSERT_EQ(n, sensors.items.size());
    for (size_t i = 0; i < n; i++) {
        SCOPED_TRACE("C" + std::to_string(i));
        const Case& k = cases[i];
        // The FRU text carries the row number, so this confirms that item i belongs to case i
        // before its status is compared.
        EXPECT_EQ("C" + std::to_string(i), fans.items[i]->DeviceID.value.str());
        EXPECT_EQ(k.fan, values(fans.items[i]->OperationalStatus));
        EXPECT_EQ(k.fanTexts, texts(fans.items[i]->StatusDescriptions));
        EXPECT_EQ(k.supply, values(supplies.items[i]->OperationalStatus));
        EXPECT_EQ(k.supplyTexts, texts(supplies.items[i]->StatusDescriptions));
        EXPECT_EQ(std::vector<uint16>{k.sensor}, values(sensors.items[i]->OperationalStatus));
        EXPECT_EQ(std::vector<std::string>{k.sensorText}, texts(sensors.items[i]->StatusDescriptions));
        EXPECT_EQ(k.sensorStatus, sensors.items[i]->Status.value.str());
        // Unlike the sensor, the fan leaves the Status property empty and reports only through the
        // two arrays.
        EXPECT_EQ("", fans.items[i]->Status.value.str());
    }
}

// One association per SAF-TE enclosure of the default scenarios (the first
// three instances of either end), in walk order, whose ends in the two roles
// are the enclosure's instances of the end classes, built in full.
template <class Assoc, class LeftRole, class RightRole, class Left, class Right>
void expectLinks(const std::vector<Assoc*>& links, LeftRole leftRole, const std::vector<Left*>& lefts,
                 RightRole rightRole, const std::vector<Right*>& rights)
{
    // The trace names the association class, since this function is called for six of them.
    SCOPED_TRACE(Assoc::static_meta_class.name);
    ASSERT_EQ(3u, links.size());
    // The lists of ends may be longer than the list of links: systems has four entries, the SES-2
    // device being the last. Pairing by index works because the SAF-TE enclosures come first, in
    // the same order as their elements.
    ASSERT_LE(links.size(), lefts.size());
    ASSERT_LE(links.size(), rights.size());
    for (size_t i = 0; i < links.size(); i++) {
        // The role is a pointer to a member, which lets one function read GroupComponent,
        // Antecedent or Collection alike. Every value of the end is compared, so an end holding
        // only its keys would fail.
        EXPECT_TRUE(identical(links[i]->*leftRole, lefts[i])) << i;
        EXPECT_TRUE(identical(links[i]->*rightRole, rights[i])) << i;
    }
}

TEST_F(EnclosureTest, OneAssociationOfEachPerEnclosureWithEndsBuiltInFull)
{
    // The default scenarios: three SAF-TE enclosures (two Qorl, one Tarnell)
    // and an SES-2 device.
    Listed<KRNA_EnclosureComputerSystem_Provider> systems;
    // These lists are the reference for the ends of the associations. Each comes from its own
    // provider, apart from the association providers listed further down.
    Listed<KRNA_EnclosureFan_Provider> fans;
    Listed<KRNA_EnclosurePowerSupply_Provider> supplies;
    Listed<KRNA_EnclosureTempSensor_Provider> sensors;
    Listed<KRNA_EnclosureFanRedundancySet_Provider> fanSets;
    ASSERT_EQ(4u, systems.items.size());
    EXPECT_EQ("SAFTE SHELF 14", systems.items[0]->Name.value.str());
    EXPECT_EQ("JBOD SHELF", systems.items[1]->Name.value.str());
    EXPECT_EQ("SAFTE-14", systems.items[2]->Name.value.str());
    // The expander comes last although it is a system like the others, so the first three systems
    // line up with the three fans.
    EXPECT_EQ("Z12SAS EXPANDER", systems.items[3]->Name.value.str());
    ASSERT_EQ(3u, fans.items.size());
    // The Tarnell shelf has no FRU text: its elements are named by the empty text.
    EXPECT_EQ((std::vector<std::string>{"ENC-FRU-0815", "ENC-FRU-0900", ""}), providertest::deviceIDs(fans.items));
    EXPECT_EQ((std::vector<uint16>{2}), values(fans.items[2]->OperationalStatus));
    EXPECT_EQ((std::vector<uint16>{0}), values(supplies.items[2]->OperationalStatus));

    Listed<KRNA_EnclosureFanSystemDevice_Provider> fanDevices;
    Listed<KRNA_EnclosureFanConcreteDependency_Provider> fanDependencies;
    Listed<KRNA_EnclosureFanMemberOfCollection_Provider> fanMembers;
    Listed<KRNA_EnclosurePowerSupplyAssociatedFan_Provider> cooling;
    Listed<KRNA_EnclosurePowerSupplySystemDevice_Provider> supplyDevices;
    Listed<KRNA_EnclosureTempSensorSystemDevice_Provider> sensorDevices;
    expectLinks(fanDevices.items, &KRNA_EnclosureFanSystemDevice::GroupComponent, systems.items,
                &KRNA_EnclosureFanSystemDevice::PartComponent, fans.items);
    expectLinks(fanDependencies.items, &KRNA_EnclosureFanConcreteDependency::Antecedent, systems.items,
                &KRNA_EnclosureFanConcreteDependency::Dependent, fans.items);
    // The collection end is checked against the fan sets. Here there are three of them, because
    // the FRU texts of the default shelves differ.
    expectLinks(fanMembers.items, &KRNA_EnclosureFanMemberOfCollection::Collection, fanSets.items,
                &KRNA_EnclosureFanMemberOfCollection::Member, fans.items);
    // The supply's cooling is the enclosure's one fan.
    expectLinks(cooling.items, &KRNA_EnclosurePowerSupplyAssociatedFan::Antecedent, fans.items,
                &KRNA_EnclosurePowerSupplyAssociatedFan::Dependent, supplies.items);
    expectLinks(supplyDevices.items, &KRNA_EnclosurePowerSupplySystemDevice::GroupComponent, systems.items,
                &KRNA_EnclosurePowerSupplySystemDevice::PartComponent, supplies.items);
    expectLinks(sensorDevices.items, &KRNA_EnclosureTempSensorSystemDevice::GroupComponent, systems.items,
                &KRNA_EnclosureTempSensorSystemDevice::PartComponent, sensors.items);

    // A get pairs an enclosure's own ends only.
    KRNA_EnclosureFanSystemDevice_Provider provider;
    provider.load();
    // A copy of the second association, with both its ends, is the starting point, and the get
    // must return the same association in full.
    Ref<KRNA_EnclosureFanSystemDevice> model(fanDevices.items[1]->clone());
    KRNA_EnclosureFanSystemDevice* got = nullptr;
    ASSERT_EQ(0, provider.get_instance(model.ptr(), got));
    Ref<KRNA_EnclosureFanSystemDevice> owned(got);
    EXPECT_TRUE(identical(got, fanDevices.items[1]));
    // An association owns the instances at its ends. The old end is therefore destroyed before it
    // is replaced, and the new one is a clone: the list's own fan would otherwise be released
    // twice, by the model and by the list.
    destroy(model->PartComponent);
    model->PartComponent = fans.items[0]->clone();
    // Starts from a known pointer, so the check after the call can tell that a failed get leaves
    // the caller's pointer alone.
    KRNA_EnclosureFanSystemDevice* untouched = fanDevices.items[0];
    // Both ends exist, but the system is the second shelf's and the fan the first shelf's. No
    // enclosure links the two, so the result is 60.
    EXPECT_EQ(60, provider.get_instance(model.ptr(), untouched));
    EXPECT_EQ(fanDevices.items[0], untouched);
    provider.unload();
}

TEST_F(EnclosureTest, EnclosuresOfOneModelAndFruTextGiveOneAssociationOfEach)
{
    onlyQorl(twoShelvesAndAnExpander());
    // The links of the second shelf have ends with the same keys as the first's, system XY and
    // element "F 1 ", and count as the same association. The fans themselves are listed twice, as
    // an earlier test shows.
    EXPECT_EQ(1u, count<KRNA_EnclosureFanSystemDevice_Provider>());
    EXPECT_EQ(1u, count<KRNA_EnclosureFanConcreteDependency_Provider>());
    EXPECT_EQ(1u, count<KRNA_EnclosureFanMemberOfCollection_Provider>());
    EXPECT_EQ(1u, count<KRNA_EnclosurePowerSupplyAssociatedFan_Provider>());
    EXPECT_EQ(1u, count<KRNA_EnclosurePowerSupplySystemDevice_Provider>());
    EXPECT_EQ(1u, count<KRNA_EnclosureTempSensorSystemDevice_Provider>());
    // The map kept the first: the fan of the shelf with SAF-TE data.
    Listed<KRNA_EnclosureFanSystemDevice_Provider> devices;
    // The end is declared with a more general type, so the cast is needed to reach the fan's
    // status. The shelf without SAF-TE data would have given 0.
    EXPECT_EQ((std::vector<uint16>{2}),
              values(static_cast<KRNA_EnclosureFan*>(devices.items[0]->PartComponent)->OperationalStatus));
}

TEST_F(EnclosureTest, TheSupplyMembershipIsNeverServed)
{
    KRNA_EnclosurePowerSupplyMemberOfCollection_Provider provider;
    provider.load();
    Collected<KRNA_EnclosurePowerSupplyMemberOfCollection> none;
    // The enumeration succeeds and gives nothing, even though the default scenarios have three
    // shelves with supplies.
    EXPECT_EQ(0, enumerate(provider, none));
    EXPECT_TRUE(none.items.empty());
    // Its map would link each enclosure's supply set and supply.
    Instance_Map<KRNA_EnclosurePowerSupplyMemberOfCollection> map;
    {
        // The map is built here by a direct call, so the test takes the global lock itself. The
        // block releases it again before the get further down.
        Auto_Mutex global(KRNAProvider::globalLock);
        KRNA_EnclosurePowerSupplyMemberOfCollection_Provider::krnaBuildMap(map);
    }
    // One entry for each SAF-TE enclosure of the default scenarios. The assertion also guards the
    // use of the first entry below.
    ASSERT_EQ(3u, map.size());
    EXPECT_EQ("ENC-FRU-0815",
              static_cast<KRNA_EnclosurePowerSupplyRedundancySet*>(map[0]->Collection)->InstanceID.value.str());
    EXPECT_EQ("ENC-FRU-0815", static_cast<KRNA_EnclosurePowerSupply*>(map[0]->Member)->DeviceID.value.str());
    // The model is a membership that the map really holds, so the refusal below cannot be put down
    // to wrong keys.
    Ref<KRNA_EnclosurePowerSupplyMemberOfCollection> model(map[0]->clone());
    KRNA_EnclosurePowerSupplyMemberOfCollection* untouched = nullptr;
    // A get that looks and finds nothing returns 60 in the other tests. This provider answers 61
    // even for valid keys and leaves the pointer null.
    EXPECT_EQ(61, provider.get_instance(model.ptr(), untouched));
    EXPECT_EQ(nullptr, untouched);
    provider.unload();
}

TEST_F(EnclosureTest, WithoutSafteEnclosuresOnlyTheSesDevicesAreSystems)
{
    // A single SAS channel with an SES-2 device and no shelf at all, so anything listed must come
    // from the expander.
    vesksim::Controller c = controller(0, "SN", {{0, SAS, SPEED_SAS300}});
    c.sesDevices = {{0, 8, "VESKON", "EXPANDER", "EX12", "0.9", "SES-FRU"}};
    vesksim::Scenario s;
    s.controllers = {c};
    onlyQorl(s);
    EXPECT_EQ(1u, count<KRNA_EnclosureComputerSystem_Provider>());
    // No placeholder is made up for missing shelves: elements, sets and associations are all
    // empty, the associations because they have no enclosure to start from.
    EXPECT_EQ(0u, count<KRNA_EnclosureFan_Provider>());
    EXPECT_EQ(0u, count<KRNA_EnclosureFanRedundancySet_Provider>());
    EXPECT_EQ(0u, count<KRNA_EnclosurePowerSupply_Provider>());
    EXPECT_EQ(0u, count<KRNA_EnclosurePowerSupplyRedundancySet_Provider>());
    EXPECT_EQ(0u, count<KRNA_EnclosureTempSensor_Provider>());
    EXPECT_EQ(0u, count<KRNA_EnclosureFanSystemDevice_Provider>());
    EXPECT_EQ(0u, count<KRNA_EnclosurePowerSupplyAssociatedFan_Provider>());
    EXPECT_EQ(0u, count<KRNA_EnclosureTempSensorSystemDevice_Provider>());
}

TEST_F(EnclosureTest, TheSensorSystemDeviceUnloadsWithoutATraceAndTheSupplySystemDeviceCounts)
{
    KRNA_EnclosureTempSensorSystemDevice_Provider sensorDevices;
    KRNA_EnclosurePowerSupplySystemDevice_Provider supplyDevices;
    EXPECT_EQ(0, sensorDevices.load());
    EXPECT_EQ(0, supplyDevices.load());
    // An exact count, so no other provider may be loaded when this test begins.
    EXPECT_EQ(2, KRNAProvider::providerCount);
    EXPECT_EQ(0, sensorDevices.unload());
    // The sensor provider's unload lowers the count even though it writes no message, as the log
    // checks at the end show.
    EXPECT_EQ(1, KRNAProvider::providerCount);
    // The supply's system devices, the only provider left, still find the builders.
    Collected<KRNA_EnclosurePowerSupplySystemDevice> devices;
    // The enumeration needs the shared configuration builders, which must outlast the unload of
    // the other provider.
    EXPECT_EQ(0, enumerate(supplyDevices, devices));
    EXPECT_EQ(3u, devices.items.size());
    EXPECT_EQ(0, supplyDevices.unload());
    EXPECT_EQ(0, KRNAProvider::providerCount);
    // The last unload clears the shared builder. Work that needs the configuration therefore has
    // to happen while at least one provider is loaded.
    EXPECT_EQ(nullptr, KRNAProvider::tarnellConfigBuilder);
    EXPECT_EQ(1u, logMessages("ENTERING KRNA_EnclosureTempSensorSystemDevice_Provider::load()").size());
    EXPECT_TRUE(logMessages("KRNA_EnclosureTempSensorSystemDevice_Provider::unload()").empty());
    // The supply provider's unload leaves two messages with this text, while the sensor provider
    // leaves one for its load and none for its unload.
    EXPECT_EQ(2u, logMessages("KRNA_EnclosurePowerSupplySystemDevice_Provider::unload()").size());
}

} // namespace
