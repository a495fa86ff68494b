// The instance and association provider pattern: every provider registered
// in the module answers the fixed codes, and the pattern's templates serve
// providers of the tests' own classes over the live configuration.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include "KRNAControllerFRUProviders.h"
#include "KRNAProviderPattern.h"
#include "IndicationSeams.h"
#include "PatternClasses.h"
#include "ProviderTestSupport.h"
#include "RaidModel/Interface/Adapter.h"
#include "RaidModel/Interface/LogicalDrive.h"

using namespace cimple;
using corvanecimple::KRNAProvider;
using corvanecimple::KRNAProvUtil;

namespace corvanecimple {

namespace {

// The buffer starts as an empty string, so an ID that getAdapterUniqueID left unwritten would read
// as empty text and not as stray bytes. The String is made from the buffer before the buffer goes
// out of scope.
String uniqueID(Adapter* adapter)
{
    char id[KRNAProvUtil::UNIQUE_ID_SIZE] = "";
    KRNAProvUtil::getAdapterUniqueID(adapter, id);
    return id;
}

// The key is the controller's unique ID, a colon and the index: index 1 of controller VSK0042
// gives "VSK0042:1". The providers below and the association's map share this function, so a port
// has the same key wherever it is met.
PATTERN_Port* newPort(Adapter* adapter, uint16 index, bool keysOnly)
{
    PATTERN_Port* port = PATTERN_Port::create(false);
    port->DeviceID.set(uniqueID(adapter) + ":" + String(std::to_string(index)));
    // With keysOnly, Index and Model are not set, so two ports that differ only in their model
    // cannot be told apart in a listing of keys.
    if (!keysOnly) {
        port->Index.set(index);
        port->Model.set("full");
    }
    return port;
}

// Both PATTERN_Volume_Provider and newVolume take the key from here. An association's Dependent
// end therefore names the same volume that the volume provider lists; composing the key in two
// places could let them drift apart.
String volumeID(LogicalDrive* drive)
{
    return uniqueID(drive->getAdapter()) + ":" + String(std::to_string(drive->getLogicalDriveID()));
}

// Sets the key alone, which is enough for an end of an association.
PATTERN_Volume* newVolume(LogicalDrive* drive)
{
    PATTERN_Volume* volume = PATTERN_Volume::create(false);
    volume->DeviceID.set(volumeID(drive));
    return volume;
}

} // namespace

// Two ports of every controller but the Pelm ones: a loop and a class test.
class PATTERN_Port_Provider final : public KRNAInstanceProvider<PATTERN_Port_Provider, PATTERN_Port, Adapter> {
public:
    // The same class as the template's Adapter argument, here as text. The two must be changed
    // together, since krnaEachInstance receives its object as an Adapter pointer.
    static constexpr const char* WALKED_CLASS = "Adapter";

    // Hands over the instances of one controller through emit, in the order of their index. An
    // answer of false from emit ends the loop at once, so no further port is built after it.
    template <class Emit>
    static void krnaEachInstance(Adapter* adapter, bool keysOnly, Emit emit)
    {
        // These controllers emit nothing, which is not an error. It is why the enumeration test
        // counts 8 ports, while PATTERN_RepeatedPort_Provider, which has no such check, finds
        // instances on two more controllers.
        if (adapter->isInstanceOf("PelmAdapter"))
            return;
        for (uint16 i = 0; i < 2; i++)
            if (!emit(newPort(adapter, i, keysOnly)))
                return;
    }
};

// Of every controller port 0 twice alike, then port 1 twice with another
// model the second time: one instance met twice, and two instances that
// share their keys.
class PATTERN_RepeatedPort_Provider final
    : public KRNAInstanceProvider<PATTERN_RepeatedPort_Provider, PATTERN_Port, Adapter> {
public:
    // Must agree with the template's Adapter argument, as in PATTERN_Port_Provider.
    static constexpr const char* WALKED_CLASS = "Adapter";

    // Offers four instances for a controller where three differ, to show what the pattern does
    // with a repeat. The repeats follow one another directly.
    template <class Emit>
    static void krnaEachInstance(Adapter* adapter, bool keysOnly, Emit emit)
    {
        for (uint16 i = 0; i < 4; i++) {
            // The integer division turns i of 0, 1, 2, 3 into port 0, 0, 1, 1.
            PATTERN_Port* port = newPort(adapter, i / 2, keysOnly);
            // Only the last of the four gets another model: ports 2 and 3 share the key ending in
            // ":1" but not all their values. With keysOnly no model was set, so none is changed
            // here.
            if (i == 3 && !keysOnly)
                port->Model.set("other");
            // The port is not released here, whether emit answers true or false; it has been
            // handed on.
            if (!emit(port))
                return;
        }
    }
};

// One volume per logical drive; counted by nobody and without a timer.
class PATTERN_Volume_Provider final
    : public KRNAInstanceProvider<PATTERN_Volume_Provider, PATTERN_Volume, LogicalDrive> {
public:
    // Must agree with the template's LogicalDrive argument, whose pointer krnaBuildInstance
    // receives.
    static constexpr const char* WALKED_CLASS = "LogicalDrive";
    // Loading this provider leaves KRNAProvider::providerCount as it was. The deviations test
    // relies on that: it finds the count at 0 after a load, and therefore no volumes.
    static const bool REGISTERS_WITH_BASE = false;
    // Declared here, it hides the timer inherited from the pattern; being deleted, it makes a call
    // ill-formed. hasTimer below turns that into a false answer at compile time.
    int timer(uint64&) = delete;

    // The simpler hook, for one instance per object: the volume is already made and only has to be
    // filled in. The flag is left unnamed because the key is the only value set, so a listing of
    // keys and a full one give the same volume.
    static void krnaBuildInstance(PATTERN_Volume* volume, LogicalDrive* drive, bool)
    {
        volume->DeviceID.set(volumeID(drive));
    }
};

// Port 0 of a drive's controller with the drive's volume, each offered twice.
class PATTERN_PortVolume_Provider final
    : public KRNAAssociationProvider<PATTERN_PortVolume_Provider, PATTERN_PortVolume> {
public:
    // Fills the map with one pair per logical drive: port 0 of the drive's controller as
    // Antecedent, the drive's own volume as Dependent. Port 1 is never linked, which the
    // association test uses for a pair whose ends exist without a link.
    static void krnaBuildMap(Instance_Map<PATTERN_PortVolume>& map)
    {
        // The walk is asked for by class name and hands over plain RaidObject pointers.
        krnaWalk("LogicalDrive", [&](const std::vector<RaidObject*>& drives) {
            for (RaidObject* o : drives) {
                // An unchecked cast: it is right only as long as the name given to krnaWalk is
                // that of LogicalDrive.
                LogicalDrive* drive = static_cast<LogicalDrive*>(o);
                // Both offers build fresh instances for their two ends, so the second is equal to
                // the first by value but not by address. A map that compared pointers would keep
                // both. The Refs hold the new ends, so that a pair that is turned away releases
                // them.
                for (int twice = 0; twice < 2; twice++)
                    krnaLink(map, &PATTERN_PortVolume::Antecedent,
                             cimple::Ref<PATTERN_Port>(newPort(drive->getAdapter(), 0, false)),
                             &PATTERN_PortVolume::Dependent, cimple::Ref<PATTERN_Volume>(newVolume(drive)));
            }
        });
    }
};

} // namespace corvanecimple

namespace {

using corvanecimple::KRNA_ControllerElementFRU_Provider;
using corvanecimple::KRNA_ControllerReplacementFRU_Provider;
using corvanecimple::PATTERN_Port_Provider;
using corvanecimple::PATTERN_PortVolume_Provider;
using corvanecimple::PATTERN_RepeatedPort_Provider;
using corvanecimple::PATTERN_Volume_Provider;
using providertest::Collected;
using providertest::enumerate;

class ProviderPatternTest : public providertest::ProviderTest {};

// ---- every registered provider -----------------------------------------------------------

struct Dispatch {
    // Borrowed from the module's list of registrations, not owned.
    const Registration* r;
    // Calls the provider through the registration's entry point, with the operation's code and up
    // to six untyped arguments. Nothing checks their number or types against the operation, so a
    // caller must match them itself; those left out are passed as null, as are the last two.
    int operator()(int op, void* a0 = nullptr, void* a1 = nullptr, void* a2 = nullptr, void* a3 = nullptr,
                   void* a4 = nullptr, void* a5 = nullptr) const
    {
        return r->proc(r, op, a0, a1, a2, a3, a4, a5, nullptr, nullptr);
    }
};

// The callback for a handler of instances: it destroys what it is given, since nobody else would,
// and answers true to be given more.
bool dropInstance(Instance* instance, void*)
{
    destroy(instance);
    return true;
}

// Takes each registration through a whole life: meta class, create, load, the operations, unload,
// destroy. A provider added to the module must be added to the expected names, and its class to
// otherMethods if it has methods and is no logical device.
TEST_F(ProviderPatternTest, EveryRegisteredProviderAnswersTheFixedCodes)
{
    // Grows with the providers of the module.
    const std::set<std::string> expected = {
        "KRNA_StorageVolume_Provider",
        // the alert indications (no instance operations)
        "KRNA_RaidMonitorAlertIndication_Provider",
        // the controllers
        "KRNA_ControllerComputerSystem_Provider", "KRNA_ControllerCard_Provider", "KRNA_ControllerProduct_Provider",
        "KRNA_ControllerBIOSSoftwareIdentity_Provider", "KRNA_ControllerDriverSoftwareIdentity_Provider",
        "KRNA_ControllerFirmwareSoftwareIdentity_Provider", "KRNA_ControllerElementBIOSIdentity_Provider",
        "KRNA_ControllerElementDriverIdentity_Provider", "KRNA_ControllerElementFirmwareIdentity_Provider",
        "KRNA_ControllerCacheMemory_Provider", "KRNA_ControllerCacheBattery_Provider",
        "KRNA_ControllerAssociatedCacheMemory_Provider", "KRNA_ControllerBatterySystemDevice_Provider",
        "KRNA_ControllerBatteryConcreteDependency_Provider", "KRNA_ControllerPortController_Provider",
        "KRNA_ControllerLogicalPort_Provider", "KRNA_PortControllerLogicalIdentity_Provider",
        "KRNA_LogicalPortControlledByPortController_Provider", "KRNA_ControllerSCSIProtocolEndpoint_Provider",
        "KRNA_ControllerSCSIProtocolController_Provider", "KRNA_ControllerConnectivityCollection_Provider",
        "KRNA_ControllerMemberOfCollection_Provider", "KRNA_ControllerDeviceSAPImplementation_Provider",
        "KRNA_ControllerHostedAccessPoint_Provider", "KRNA_ControllerSAPAvailableForElement_Provider",
        "KRNA_ControllerRealizesCard_Provider", "KRNA_ControllerReplacementFRU_Provider",
        "KRNA_ControllerElementFRU_Provider",
        // the enclosures
        "KRNA_EnclosureComputerSystem_Provider",
        "KRNA_EnclosureFan_Provider",
        "KRNA_EnclosureFanRedundancySet_Provider",
        "KRNA_EnclosureFanSystemDevice_Provider",
        "KRNA_EnclosureFanConcreteDependency_Provider",
        "KRNA_EnclosureFanMemberOfCollection_Provider",
        "KRNA_EnclosurePowerSupply_Provider",
        "KRNA_EnclosurePowerSupplyRedundancySet_Provider",
        "KRNA_EnclosurePowerSupplyAssociatedFan_Provider",
        "KRNA_EnclosurePowerSupplySystemDevice_Provider",
        "KRNA_EnclosurePowerSupplyMemberOfCollection_Provider",
        "KRNA_EnclosureTempSensor_Provider",
        "KRNA_EnclosureTempSensorSystemDevice_Provider",
        // the disk drives, pools, volume settings and concrete extents
        "KRNA_DiskDrive_Provider", "KRNA_DiskDriveSoftwareIdentity_Provider",
        "KRNA_DiskDrivePhysicalPackage_Provider", "KRNA_DiskDriveStorageExtent_Provider",
        "KRNA_DiskDriveSCSIProtocolEndpoint_Provider", "KRNA_DiskDriveSystemDevice_Provider",
        "KRNA_DiskDriveElementSoftwareIdentity_Provider", "KRNA_DiskDriveMediaPresent_Provider",
        "KRNA_DiskDriveRealizesPhysicalPackage_Provider", "KRNA_DiskDriveDeviceSAPImplementation_Provider",
        "KRNA_DiskDriveMemberOfCollection_Provider", "KRNA_PrimordialStoragePool_Provider",
        "KRNA_ConcreteStoragePool_Provider", "KRNA_HostedPrimordialStoragePool_Provider",
        "KRNA_HostedConcreteStoragePool_Provider", "KRNA_PoolAllocatedFromStoragePool_Provider",
        "KRNA_VolumeAllocatedFromStoragePool_Provider", "KRNA_PrimordialStoragePoolConcreteComponent_Provider",
        "KRNA_VolumeStorageSetting_Provider", "KRNA_VolumeElementSettingData_Provider",
        "KRNA_VolumeSystemDevice_Provider", "KRNA_ConcreteStorageExtent_Provider",
        "KRNA_ConcreteExtentBasedOnPrimordialExtent_Provider", "KRNA_StorageVolumeBasedOnStorageExtent_Provider",
        "KRNA_ControllerProtocolControllerForUnit_Provider",
        // the registered profiles
        "KRNA_ProfileHHRRegisteredProfile_Provider", "KRNA_ProfileHHRCRegisteredProfile_Provider",
        "KRNA_ProfileCDMv2RegisteredProfile_Provider", "KRNA_ProfileDiskDriveLiteRegisteredProfile_Provider",
        "KRNA_ProfileIndicationRegisteredProfile_Provider", "KRNA_ProfilePhysicalAssetRegisteredProfile_Provider",
        "KRNA_ProfileSoftwareInventoryRegisteredProfile_Provider",
        "KRNA_ProfileHHRRegisteredProfileElementConformsToProfileHostComputerSystem_Provider",
        "KRNA_ProfileHHRCRegisteredProfileElementConformsToProfileControllerPortController_Provider",
        "KRNA_ProfileHostComputerSystemSystemDevicePortController_Provider",
        "KRNA_ProfileHHRReferencedHHRCProfile_Provider", "KRNA_ProfileHHRReferencedCDMv2Profile_Provider",
        "KRNA_ProfileHHRReferencedDiskDriveLiteProfile_Provider", "KRNA_ProfileHHRReferencedIndicationProfile_Provider",
        "KRNA_ProfileHHRReferencedPhysicalAssetProfile_Provider",
        "KRNA_ProfileHHRReferencedSoftwareInventoryProfile_Provider",
        // the diagnostics
        "KRNA_Device_Provider", "KRNA_DiagService_Provider", "KRNA_DiagLog_Provider", "KRNA_DiagSetting_Provider",
        "KRNA_DiagServiceCapabilities_Provider", "KRNA_AvailableDiagService_Provider", "KRNA_DiagLogForMSE_Provider",
        "KRNA_DiagLogForService_Provider", "KRNA_ElementCapabilities_Provider", "KRNA_DiagConcreteJob_Provider",
        "KRNA_DiagSettingRecord_Provider", "KRNA_DiagServiceRecord_Provider", "KRNA_OwningJobElement_Provider",
        "KRNA_AffectedJobElement_Provider", "KRNA_LogManagesRecord_Provider",
    };
    // The extrinsic methods of the classes that are no logical devices
    // (those declare eight, a fan nine); none for a class not listed.
    const std::map<std::string, int> otherMethods = {
        {"KRNA_ControllerComputerSystem", 2},          // RequestStateChange, SetPowerState
        {"KRNA_ControllerCard", 2},                    // IsCompatible, ConnectorPower
        {"KRNA_ControllerSCSIProtocolEndpoint", 1},    // RequestStateChange
        {"KRNA_EnclosureComputerSystem", 2},           // RequestStateChange, SetPowerState
        {"KRNA_EnclosureFanRedundancySet", 1},         // Failover
        {"KRNA_EnclosurePowerSupplyRedundancySet", 1}, // Failover
        {"KRNA_DiskDriveSCSIProtocolEndpoint", 1},     // RequestStateChange
        {"KRNA_DiskDrivePhysicalPackage", 1},          // IsCompatible
        {"KRNA_PrimordialStoragePool", 2},             // GetSupportedSizes, GetSupportedSizeRange
        {"KRNA_ConcreteStoragePool", 2},
        {"KRNA_DiagService", 8},                       // RequestStateChange ... RunKRNADiagnostic
        {"KRNA_DiagLog", 2},                           // RequestStateChange, ClearLog
        {"KRNA_DiagConcreteJob", 2},                   // KillJob, RequestStateChange
        {"KRNA_DiagSetting", 8},                       // the apply and verify methods
    };
    // Methods the module carries out: refused here, without their arguments.
    const std::map<std::string, int> methodAnswers = {{"RunKRNADiagnostic", 130}};
    // The providers whose get answers "not supported".
    const std::set<std::string> getUnsupported = {"KRNA_EnclosurePowerSupplyMemberOfCollection_Provider",
                                                  "KRNA_DiagServiceCapabilities_Provider",
                                                  "KRNA_ElementCapabilities_Provider"};
    // Gathered along the way and compared as a whole at the end, so that a provider that is
    // missing and one that is not expected both fail the test.
    std::set<std::string> registered;
    for (const Registration* r = cimple_module_record.registrations; r; r = r->next) {
        SCOPED_TRACE(r->provider_name);
        registered.insert(r->provider_name);
        Dispatch call{r};
        const Meta_Class* mc = nullptr;
        // Asserted, not just expected, because the meta class is read through this pointer further
        // down.
        ASSERT_EQ(0, call(OPERATION_GET_META_CLASS, &mc));
        void* provider = nullptr;
        ASSERT_EQ(0, call(OPERATION_CREATE_PROVIDER, &provider));
        // The indication provider's monitors keep their files in the test's
        // directory, and its waits are short.
        std::unique_ptr<providertest::IndicationSeams> seams;
        // Made before the load and destroyed at the end of this round of the loop, so that it
        // outlasts the provider, which is destroyed before the continue.
        if (r->kind == Registration::INDICATION)
            seams.reset(new providertest::IndicationSeams);
        EXPECT_EQ(0, call(OPERATION_LOAD, provider));
        // Has no instance operations to ask for, so its round ends here. Disabling answers 0
        // although nothing enabled the indications before.
        if (r->kind == Registration::INDICATION) {
            EXPECT_EQ(0, call(OPERATION_DISABLE_INDICATIONS, provider));
            EXPECT_EQ(0, call(OPERATION_UNLOAD, provider));
            EXPECT_EQ(0, call(OPERATION_DESTROY_PROVIDER, provider));
            continue;
        }

        // One instance of the provider's class serves as the argument of all the operations below.
        // The Ref releases it at the end of the round.
        Ref<Instance> instance(create(mc, false));
        // Each refused operation has a number of its own: 81 for create, 91 for delete, 101 for
        // modify. A call that reached the wrong operation would therefore show.
        EXPECT_EQ(81, call(OPERATION_CREATE_INSTANCE, provider, instance.ptr()));
        EXPECT_EQ(91, call(OPERATION_DELETE_INSTANCE, provider, instance.ptr()));
        EXPECT_EQ(101, call(OPERATION_MODIFY_INSTANCE, provider, instance.ptr(), instance.ptr()));
        int methods = 0;
        // The features of a class hold its properties as well as its methods, so those without the
        // method flag are passed over and not counted.
        for (size_t i = 0; i < mc->num_features; i++) {
            const Meta_Feature* f = mc->features[i];
            if (!(f->flags & CIMPLE_FLAG_METHOD))
                continue;
            methods++;
            // A method's arguments travel as an instance of the method's own meta class. They are
            // left unset here.
            Ref<Instance> parameters(create(f->meta_class, false));
            const auto answer = methodAnswers.find(f->name);
            // A method answers 131 unless methodAnswers lists it: RunKRNADiagnostic is expected to
            // answer 130.
            EXPECT_EQ(answer == methodAnswers.end() ? 131 : answer->second,
                      call(OPERATION_INVOKE_METHOD, provider, instance.ptr(), parameters.ptr()))
                << f->name;
        }
        // Logical devices are told by ancestry, so a new one needs no row in otherMethods. The
        // features counted include the inherited ones: a class that is a CIM_Fan must come to 9,
        // one that is none of the three kinds named below to 8.
        if (is_a(mc, "CIM_LogicalDevice")) {
            // A fan's speed can be set, a disk drive's media locked, a PCI
            // device run its self test.
            EXPECT_EQ(is_a(mc, "CIM_Fan") || is_a(mc, "CIM_MediaAccessDevice") || is_a(mc, "CIM_PCIController") ? 9 : 8,
                      methods);
        } else {
            // Looked up by the name of the class, without the "_Provider" that the expected names
            // carry. A class not in the table must have no methods: a method added to one fails
            // here until the table lists it.
            const auto other = otherMethods.find(mc->name);
            EXPECT_EQ(other == otherMethods.end() ? 0 : other->second, methods);
        }

        // Keys that name nothing (every text key "nothing", every other 0).
        for (size_t i = 0; i < mc->num_features; i++) {
            const Meta_Feature* f = mc->features[i];
            // The cast below fits only a single text property. The checks of type and array keep
            // it from being applied to a field of another layout, and the property flag keeps
            // methods out.
            if ((f->flags & CIMPLE_FLAG_KEY) && (f->flags & CIMPLE_FLAG_PROPERTY) && f->type == STRING && !f->array)
                static_cast<Property<String>*>(f->field(instance.ptr()))->set("nothing");
        }
        // Starts as a pointer that is not null, so that the null checked below can only have been
        // set by the call. It is borrowed from the Ref and needs no release.
        Instance* found = instance.ptr();
        // A provider that looks for the instance and finds none answers 60; the three that do not
        // support a get answer 61.
        EXPECT_EQ(getUnsupported.count(r->provider_name) ? 61 : 60,
                  call(OPERATION_GET_INSTANCE, provider, instance.ptr(), &found));
        // Through the registration's entry point a miss sets the pointer to null. A direct call of
        // get_instance leaves it as it was, as the tests of the templates below show.
        EXPECT_EQ(nullptr, found);

        // Only associations are asked these three, and they refuse them with 111, 121 and 171. The
        // strings are const, but the entry point takes plain void pointers, hence the casts.
        if (r->kind == Registration::ASSOCIATION) {
            const String none;
            Handler_Init init = {dropInstance, nullptr, nullptr};
            EXPECT_EQ(111, call(OPERATION_ENUM_ASSOCIATOR_NAMES, provider, instance.ptr(), (void*)&none,
                                (void*)&none, (void*)&none, &init));
            EXPECT_EQ(121, call(OPERATION_ENUM_REFERENCES, provider, instance.ptr(), instance.ptr(), (void*)&none,
                                &init));
            EXPECT_EQ(171, call(OPERATION_ENUM_ASSOCIATORS, provider, instance.ptr(), (void*)&none, (void*)&none,
                                (void*)&none, &init));
        }
        // Unload comes before destroy, the reverse of the way the provider was brought up.
        EXPECT_EQ(0, call(OPERATION_UNLOAD, provider));
        EXPECT_EQ(0, call(OPERATION_DESTROY_PROVIDER, provider));
    }
    EXPECT_EQ(expected, registered);
    // The loads that counted themselves must all have been undone by their unloads; a count left
    // above 0 means that one was not.
    EXPECT_EQ(0, KRNAProvider::providerCount);
}

// ---- the templates over the tests' own providers ----------------------------------------

TEST_F(ProviderPatternTest, InstanceProvidersEnumerateFamilyByFamily)
{
    // Lists the ports of the live configuration, then gets one of them by its key, then one that
    // does not exist.
    PATTERN_Port_Provider ports;
    ASSERT_EQ(0, ports.load());
    Collected<PATTERN_Port> all;
    EXPECT_EQ(0, enumerate(ports, all));
    // Qorl first, then Tarnell; the Pelm controllers have none.
    const std::vector<std::string> ids = providertest::deviceIDs(all.items);
    // Two ports on each of four controllers. The order is that of the walk, then of the index:
    // places 0 and 1 belong to the first controller, 2 and 3 to the second.
    ASSERT_EQ(8u, ids.size());
    EXPECT_EQ("VSK0042:0", ids[0]);
    EXPECT_EQ("VSK0042:1", ids[1]);
    EXPECT_EQ("5-0-1:0", ids[2]);
    for (const PATTERN_Port* p : all.items)
        EXPECT_EQ("full", p->Model.value);

    // A get finds the second instance of an object, built in full.
    Ref<PATTERN_Port> model(PATTERN_Port::create(true));
    // Place 5 is the second port of the third controller (5 / 2 = 2, remainder 1). A get that
    // looked only at the first instance of an object would miss it. The model carries nothing but
    // the key.
    model->DeviceID.set(all.items[5]->DeviceID.value);
    PATTERN_Port* got = nullptr;
    ASSERT_EQ(0, ports.get_instance(model.ptr(), got));
    // The caller owns what a get returns; the Ref releases it.
    Ref<PATTERN_Port> owned(got);
    // Compares all values and not just the keys, so a port built with keysOnly, lacking Index and
    // Model, would fail.
    EXPECT_TRUE(identical(got, all.items[5]));

    // Points at a listed port beforehand, so that a get that finds nothing can be seen to leave
    // the pointer alone. It stays borrowed.
    PATTERN_Port* untouched = all.items[0];
    model->DeviceID.set("nothing:0");
    EXPECT_EQ(60, ports.get_instance(model.ptr(), untouched));
    EXPECT_EQ(all.items[0], untouched);
    // The timer takes its timeout by reference and so needs a variable; the lambda keeps that
    // variable local to the check.
    EXPECT_EQ(50, [&] {
        uint64 timeout = 0;
        return ports.timer(timeout);
    }());
    EXPECT_EQ(0, ports.unload());
}

// An instance the same in every value as one listed before is not listed
// again; one that only shares its keys with it is, so that the clash shows.
TEST_F(ProviderPatternTest, AnInstanceTheSameInEveryValueIsListedOnce)
{
    // The provider offers 0, 0, 1, 1 with models full, full, full, other. The second is dropped,
    // the fourth stays.
    PATTERN_RepeatedPort_Provider ports;
    ASSERT_EQ(0, ports.load());
    Collected<PATTERN_Port> all;
    EXPECT_EQ(0, enumerate(ports, all));
    // Three are left of the four offered on each of six controllers: 6 * 3 = 18.
    ASSERT_EQ(18u, all.items.size());
    const std::vector<std::string> ids = providertest::deviceIDs(all.items);
    EXPECT_EQ((std::vector<std::string>{"VSK0042:0", "VSK0042:1", "VSK0042:1"}),
              std::vector<std::string>(ids.begin(), ids.begin() + 3));
    // Both have the key "VSK0042:1"; the model tells which of the two came first.
    EXPECT_EQ("full", all.items[1]->Model.value);
    EXPECT_EQ("other", all.items[2]->Model.value);
    EXPECT_EQ(0, ports.unload());
}

// Takes part in the overload choice only if a call of timer with a uint64 reference compiles for
// P; a missing or deleted timer removes it without an error. It is used inside decltype only, so
// it needs no body.
template <class P>
auto hasTimer(int) -> decltype(std::declval<P&>().timer(std::declval<uint64&>()), std::true_type());
// The fallback. The argument 0 fits int better than the ellipsis, so this one is chosen only when
// the other has dropped out.
template <class P>
std::false_type hasTimer(...);

TEST_F(ProviderPatternTest, DeviationsLoadWithoutCountingAndHaveNoTimer)
{
    // Decided at compile time: a provider that gained or lost its timer would stop the build of
    // this test.
    static_assert(decltype(hasTimer<PATTERN_Port_Provider>(0))::value, "the pattern has a timer");
    static_assert(!decltype(hasTimer<PATTERN_Volume_Provider>(0))::value, "a deviation drops it");
    static_assert(!decltype(hasTimer<KRNA_ControllerReplacementFRU_Provider>(0))::value &&
                      !decltype(hasTimer<KRNA_ControllerElementFRU_Provider>(0))::value,
                  "the replacement FRU providers have none");
    PATTERN_Volume_Provider quiet;
    // The load succeeds and writes its trace line, checked below, although it leaves the count at
    // 0.
    EXPECT_EQ(0, quiet.load());
    EXPECT_EQ(0, KRNAProvider::providerCount);
    // Without a counted provider there are no builders, and so no volumes.
    Collected<PATTERN_Volume> none;
    // Having no builders is no failure: the enumeration answers 0 and lists nothing.
    EXPECT_EQ(0, enumerate(quiet, none));
    EXPECT_TRUE(none.items.empty());
    EXPECT_EQ(1u, providertest::logMessages("ENTERING PATTERN_Volume_Provider::load()").size());
    EXPECT_EQ(0, quiet.unload());
    // The unload must not take off a count that the load never added, or this would be -1.
    EXPECT_EQ(0, KRNAProvider::providerCount);
}

TEST_F(ProviderPatternTest, AssociationProvidersAnswerFromTheirMap)
{
    // Only this provider is loaded. Its load is the counted one, and that is enough for the volume
    // provider, itself not loaded, to find the drives.
    PATTERN_PortVolume_Provider links;
    PATTERN_Volume_Provider volumes;
    ASSERT_EQ(0, links.load());
    Collected<PATTERN_PortVolume> all;
    EXPECT_EQ(0, enumerate(links, all));
    Collected<PATTERN_Volume> allVolumes;
    enumerate(volumes, allVolumes);
    // Each pair was offered twice; the map kept one (and released the other
    // with its ends).
    ASSERT_FALSE(all.items.empty());
    // One association per volume, although two were offered for it.
    EXPECT_EQ(allVolumes.items.size(), all.items.size());
    // The two ends read alike but name different things: port 0 of the controller, and its logical
    // drive with the ID 0.
    EXPECT_EQ("VSK0042:0", all.items[0]->Antecedent->DeviceID.value.str());
    EXPECT_EQ("VSK0042:0", all.items[0]->Dependent->DeviceID.value.str());

    // A clone, because one of its ends is changed below while the listed association is still
    // needed for comparison.
    Ref<PATTERN_PortVolume> model(all.items[1]->clone());
    PATTERN_PortVolume* got = nullptr;
    ASSERT_EQ(0, links.get_instance(model.ptr(), got));
    Ref<PATTERN_PortVolume> owned(got);
    // Compares the keys only, unlike the check by identical in the test of the instance providers.
    EXPECT_TRUE(key_eq(got, all.items[1]));

    // Both ends exist, but they are not linked: port 1 links nothing.
    model->Antecedent->DeviceID.set("VSK0042:1");
    // As with the instance providers, a miss must leave the caller's pointer as it was.
    PATTERN_PortVolume* untouched = all.items[0];
    EXPECT_EQ(60, links.get_instance(model.ptr(), untouched));
    EXPECT_EQ(all.items[0], untouched);

    const String none;
    // The same codes as through the registrations in the first test, here by direct calls. The
    // handlers are null, since these answers come without anything being listed.
    EXPECT_EQ(111, links.enum_associator_names(model.ptr(), none, none, none, nullptr));
    EXPECT_EQ(121, links.enum_references(model.ptr(), model.ptr(), none, nullptr));
    EXPECT_EQ(171, links.enum_associators(model.ptr(), none, none, none, nullptr));
    // A method called directly gives the same 131 that OPERATION_INVOKE_METHOD gives for methods
    // the module does not carry out.
    EXPECT_EQ(131, links.Reset(model.ptr(), 7));
    EXPECT_EQ(0, links.unload());
}

} // namespace
