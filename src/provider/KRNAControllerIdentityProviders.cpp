// The controller BIOS, driver and firmware identity providers and their
// associations with the controller's computer system.
#include "KRNAControllerIdentityProviders.h"

#include <cstdlib>
#include <string>

namespace corvanecimple {

namespace {

// Builds the BIOS, driver and firmware identities of a controller and links each to its computer
// system. One shared routine does the building; a constant table per kind gives it the texts, the
// classification and the adapter methods to call. For kinds that allow it, a Pelm adapter's
// version text is then split into a version and a build, which replace the values set first. The
// logger serves the firmware provider's hooks.
KRNALogger& identityLogger = KRNALogger::unitLogger("krnaprov.log", KRNALogger::DEBUG_FLAG);

// The two member pointers let krnaBuildSoftwareIdentity read the right values without knowing the
// kind. The last field allows the splitting of Pelm version texts. Fields are filled by position,
// so their order must match KRNAIdentityKind.
const KRNAIdentityKind BIOS = {"Corvane BIOS Version",
                               "Controller BIOS Details (BIOS Version and Build Number)",
                               11,
                               "BIOS/FCode",
                               &Adapter::getBiosBuildNum,
                               &Adapter::getBiosVersion,
                               true};
const KRNAIdentityKind DRIVER = {"Corvane Driver Version",
                                 "Controller Driver Details (Device Driver Version and Build Number)",
                                 2,
                                 "Driver",
                                 &Adapter::getDriverBuildNum,
                                 &Adapter::getDeviceDriverVersion,
                                 true};
// The last field is false, so firmware version text is reported whole even for a Pelm adapter.
const KRNAIdentityKind FIRMWARE = {"Corvane Firmware Version",
                                   "Controller Firmware Details (Firmware Version , Build Number)",
                                   10,
                                   "Firmware",
                                   &Adapter::getFwBuildNum,
                                   &Adapter::getFirmwareVersion,
                                   false};

} // namespace

// Splits a text such as "4.10 (0123)" into version "4.10" and build "0123". If it has no usable
// pair of parentheses, split stays false, build stays empty and version holds the whole text.
KRNAPelmVersion::KRNAPelmVersion(const char* textIN) : split(false)
{
    // A null pointer is read as an empty text, because building a std::string from null is
    // undefined.
    const std::string text = textIN ? textIN : "";
    version = text;
    // The first "(" and the last ")" are taken, so inner parentheses stay in the build: "1.0
    // (a(b))" gives "a(b)".
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    // A ")" that stands before the first "(" closes nothing: the text stays whole.
    if (open == std::string::npos || close == std::string::npos || close < open)
        return;
    split = true;
    // In "4.10 (0123)" the parentheses stand at 5 and 10, so this takes the 4 characters from
    // position 6. "()" gives an empty build.
    build = text.substr(open + 1, close - open - 1);
    std::string head = text.substr(0, open);
    // Drops just one space, the one before the parenthesis. The empty test is needed because a
    // text like "(77)" has nothing in front, and back() on an empty string is undefined.
    if (!head.empty() && head.back() == ' ')
        head.pop_back();
    version = head;
}

// Base 10 is given explicitly so that "0123" reads as 123 and not as octal. Reading stops at the
// first character that is not a digit, and a build that does not start with a number gives 0.
long KRNAPelmVersion::buildNumber() const { return strtol(build.c_str(), nullptr, 10); }

// Fills all properties for one kind, first with the adapter's own values and then, for Pelm, with
// the parsed ones on top. The order matters: the early returns at the end rely on the instance
// already being complete.
void krnaBuildSoftwareIdentity(cimple::CIM_SoftwareIdentity* instance, Adapter* adapter, const KRNAIdentityKind& kind)
{
    instance->InstanceID.set(krnaAdapterUniqueID(adapter));
    instance->Caption.set(kind.caption);
    instance->Description.set(kind.description);
    // These three are fixed for every adapter and kind; the actual version is found in
    // VersionString.
    instance->MajorVersion.set(9999);
    instance->MinorVersion.set(9999);
    instance->RevisionNumber.set(9999);
    // Kept at its full 32 bits because the Pelm step below tests this reading for 0, not the
    // 16-bit property.
    const uint32_t buildNumber = (adapter->*kind.buildNumber)();
    instance->BuildNumber.set(static_cast<cimple::uint16>(buildNumber));
    const char* version = (adapter->*kind.version)();
    instance->VersionString.set(version);
    const cimple::String vendor = krnaAdapterVendor(adapter);
    // An empty device vendor text selects the fixed "ZEQ"; otherwise the name from
    // krnaAdapterVendor is used. The test and the value thus come from different calls.
    instance->Manufacturer.set(adapter->getDeviceVendor()[0] != '\0' ? vendor : cimple::String("ZEQ"));
    // The classification and its description are parallel arrays with one entry each, both taken
    // from the same table so that they match.
    cimple::Array_uint16 classifications;
    classifications.append(kind.classification);
    instance->Classifications.set(classifications);
    cimple::Array_String descriptions;
    descriptions.append(kind.classificationDescription);
    instance->ClassificationDescriptions.set(descriptions);
    cimple::String serial;
    KRNAProvUtil::getAdapterSerialNumberString(adapter, serial);
    instance->SerialNumber.set(serial);

    // Both conditions are needed: the kind must allow parsing and the adapter must be a Pelm one.
    // All others keep the values set above.
    if (!kind.pelmParsing || !adapter->isInstanceOf("PelmAdapter"))
        return;
    const KRNAPelmVersion parsed((adapter->*kind.version)());
    // A text without a parenthesised build keeps the unsplit VersionString and the reported
    // BuildNumber.
    if (!parsed.split)
        return;
    instance->VersionString.set(parsed.version);
    // The parsed build only fills a gap. With "4.10 (0123)", a reported 0 becomes 123, while a
    // reported 50 stays 50. An empty build leaves the 0 in place.
    if (!parsed.build.empty() && buildNumber == 0)
        instance->BuildNumber.set(static_cast<cimple::uint16>(parsed.buildNumber()));
}

// ---- the identities ----------------------------------------------------------------

void KRNA_ControllerBIOSSoftwareIdentity_Provider::krnaBuildInstance(
    cimple::KRNA_ControllerBIOSSoftwareIdentity* instance, Adapter* adapter, bool)
{
    KRNADebugTrace trace("KRNA_ControllerBIOSSoftwareIdentity_Provider::krnaBuildInstance()");
    // keysOnly is not used: the full identity is built each time, including when only keys are
    // asked for.
    krnaBuildSoftwareIdentity(instance, adapter, BIOS);
}

CIMPLE_INSTANCE_PROVIDER(KRNA_ControllerBIOSSoftwareIdentity_Provider);

void KRNA_ControllerDriverSoftwareIdentity_Provider::krnaBuildInstance(
    cimple::KRNA_ControllerDriverSoftwareIdentity* instance, Adapter* adapter, bool)
{
    KRNADebugTrace trace("KRNA_ControllerDriverSoftwareIdentity_Provider::krnaBuildInstance()");
    krnaBuildSoftwareIdentity(instance, adapter, DRIVER);
}

CIMPLE_INSTANCE_PROVIDER(KRNA_ControllerDriverSoftwareIdentity_Provider);

void KRNA_ControllerFirmwareSoftwareIdentity_Provider::krnaBuildInstance(
    cimple::KRNA_ControllerFirmwareSoftwareIdentity* instance, Adapter* adapter, bool)
{
    KRNADebugTrace trace("KRNA_ControllerFirmwareSoftwareIdentity_Provider::krnaBuildInstance()");
    krnaBuildSoftwareIdentity(instance, adapter, FIRMWARE);
}

void KRNA_ControllerFirmwareSoftwareIdentity_Provider::onEnumStart(unsigned long adapters)
{
    identityLogger.debug("(KRNA_ControllerFirmwareSoftwareIdentity) enum_instances() No of adapters = %d\n",
                 static_cast<int>(adapters));
}

void KRNA_ControllerFirmwareSoftwareIdentity_Provider::onGetStart(unsigned long adapters)
{
    identityLogger.debug("(KRNA_ControllerFirmwareSoftwareIdentity) get_instance() No of adapters = %d\n",
                 static_cast<int>(adapters));
}

// This hook and onGetFound only write to the log; they take no part in the matching.
void KRNA_ControllerFirmwareSoftwareIdentity_Provider::onGetMatch()
{
    identityLogger.debug("(KRNA_ControllerFirmwareSoftwareIdentity) get_instance() Key matches \n");
}

void KRNA_ControllerFirmwareSoftwareIdentity_Provider::onGetFound()
{
    identityLogger.debug("Exiting - (KRNA_ControllerFirmwareSoftwareIdentity) get_instance() Instance Found\n");
}

CIMPLE_INSTANCE_PROVIDER(KRNA_ControllerFirmwareSoftwareIdentity_Provider);

// ---- the associations ----------------------------------------------------------------

void KRNA_ControllerElementBIOSIdentity_Provider::krnaLinkAdapter(cimple::Instance_Map<Class>& map, Adapter* adapter)
{
    // The identity is the Antecedent and the computer system the Dependent, as in the driver and
    // firmware links below.
    krnaLink(map, &Class::Antecedent, krnaEnd<KRNA_ControllerBIOSSoftwareIdentity_Provider>(adapter),
             &Class::Dependent, krnaEnd<KRNA_ControllerComputerSystem_Provider>(adapter));
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_ControllerElementBIOSIdentity_Provider);

void KRNA_ControllerElementDriverIdentity_Provider::krnaLinkAdapter(cimple::Instance_Map<Class>& map,
                                                                    Adapter* adapter)
{
    krnaLink(map, &Class::Antecedent, krnaEnd<KRNA_ControllerDriverSoftwareIdentity_Provider>(adapter),
             &Class::Dependent, krnaEnd<KRNA_ControllerComputerSystem_Provider>(adapter));
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_ControllerElementDriverIdentity_Provider);

void KRNA_ControllerElementFirmwareIdentity_Provider::krnaLinkAdapter(cimple::Instance_Map<Class>& map,
                                                                      Adapter* adapter)
{
    // The provider named here must be the firmware one: all three identities take the same adapter
    // id as InstanceID, so the id alone does not tell them apart.
    krnaLink(map, &Class::Antecedent, krnaEnd<KRNA_ControllerFirmwareSoftwareIdentity_Provider>(adapter),
             &Class::Dependent, krnaEnd<KRNA_ControllerComputerSystem_Provider>(adapter));
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_ControllerElementFirmwareIdentity_Provider);

} // namespace corvanecimple
