// The controller port controller and logical port providers and their
// associations.
#include "KRNAControllerPortProviders.h"

#include <cstdio>
#include <vector>

#include "RaidModel/Interface/Channel.h"

namespace corvanecimple {

namespace {

// The debug and info lines of the providers below go through this one logger, and krnaCheckPort
// gets it too for its error line.
KRNALogger& portLogger = KRNALogger::unitLogger("krnaprov.log", KRNALogger::DEBUG_FLAG);

// The interface of the adapter: the type of its first direct channel child.
const char* interfaceText(Adapter* adapter)
{
    std::vector<RaidObject*> channels;
    adapter->getChildren(channels, "Channel", false, true);
    // This must come before channels[0] is read. An adapter without channels reads "Other", just
    // as one whose first channel has a type missing from the switch, IDE for instance.
    if (channels.empty())
        return "Other";
    switch (static_cast<Channel*>(channels[0])->getChannelType()) {
    case SCSI:
        return "SCSI";
    case SATA:
        return "SATA";
    case SAS:
        return "SAS";
    case SATA_ON_SAS:
        return "SATA on SAS";
    default:
        return "Other";
    }
}

// Takes an int because KRNAPort::channelType() answers -1 for a port without a channel. That and
// the types not listed, such as SATA_ON_SAS, end at 2. The table is separate from interfaceText:
// IDE has a number of its own here but is "Other" there.
cimple::uint16 portType(int channelType)
{
    switch (channelType) {
    case SCSI:
        return 101;
    case SATA:
        return 92;
    case IDE:
        return 91;
    case SAS:
        return 94;
    default:
        return 2;
    }
}

} // namespace

// ---- KRNA_ControllerPortController -----------------------------------------------------

void KRNA_ControllerPortController_Provider::krnaBuildInstance(cimple::KRNA_ControllerPortController* instance,
                                                              Adapter* adapter, bool)
{
    KRNADebugTrace trace("KRNA_ControllerPortController_Provider::krnaBuildInstance()");
    // The adapter's unique id is the DeviceID, so a build from the same adapter gives the same
    // keys, which lets the association ends below name the instance that enumeration returns.
    krnaSetDeviceKeys(instance, krnaAdapterUniqueID(adapter));
    instance->ControllerType.set(1);
    // ControllerType is 1 for every adapter, so only this text tells the interfaces apart.
    instance->OtherControllerType.set(interfaceText(adapter));
    // IdentifyingDescriptions and OtherIdentifyingInfo are read index by index: entry 0 here names
    // what entry 0 there holds. Slot 3 gives "PCI Slot" and "3". An entry added to one needs its
    // partner at the same index in the other.
    cimple::Array_String descriptions;
    descriptions.append("PCI Slot");
    instance->IdentifyingDescriptions.set(descriptions);
    char slot[16];
    snprintf(slot, sizeof slot, "%i", adapter->getPhysicalSlot());
    cimple::Array_String info;
    info.append(slot);
    instance->OtherIdentifyingInfo.set(info);
}

void KRNA_ControllerPortController_Provider::onEnumStart(unsigned long adapters)
{
    portLogger.debug("(KRNA_ControllerPortController_Provider) enum_instances() No of adapters = %d\n",
                 static_cast<int>(adapters));
}

void KRNA_ControllerPortController_Provider::onEnumEnd(unsigned long adapters)
{
    portLogger.info("Found %d Controller Port Controller(s)", static_cast<int>(adapters));
}

void KRNA_ControllerPortController_Provider::onGetStart(unsigned long adapters)
{
    portLogger.debug("(KRNA_ControllerPortController_Provider) get_instance() No of adapters = %d\n",
                 static_cast<int>(adapters));
}

void KRNA_ControllerPortController_Provider::onGetMatch()
{
    portLogger.debug("(KRNA_ControllerPortController_Provider) get_instance() Key matches \n");
}

CIMPLE_INSTANCE_PROVIDER(KRNA_ControllerPortController_Provider);

// ---- KRNA_ControllerLogicalPort --------------------------------------------------------

void KRNA_ControllerLogicalPort_Provider::krnaBuildInstance(cimple::KRNA_ControllerLogicalPort* instance,
                                                           RaidObject* object, bool)
{
    KRNADebugTrace trace("KRNA_ControllerLogicalPort_Provider::krnaBuildInstance()");
    const KRNAPort port(object);
    // The check comes before the keys because an object that is no port has no adapter to take an
    // identifier from. On failure no property has been set yet.
    if (!krnaCheckPort(port, object, portLogger, "KRNA_ControllerLogicalPort_Provider"))
        return;
    krnaSetDeviceKeys(instance, port.identifier());
    instance->PortType.set(portType(port.channelType()));
    cimple::Array_uint16 status;
    // This status and the usage restriction below are constants; neither is read from the port, so
    // a failed drive does not show here.
    status.append(2);
    instance->OperationalStatus.set(status);
    instance->UsageRestriction.set(4);
    char name[32];
    // A drive with device id 5 becomes "Port 5", a channel with id 0 "Channel 0". The name leaves
    // out the drive's channel, so drives with the same device id on two SATA channels share it;
    // only the DeviceID separates them.
    snprintf(name, sizeof name, "%s %i", port.word(), port.number());
    instance->ElementName.set(name);
}

void KRNA_ControllerLogicalPort_Provider::onEnumInstances(unsigned long ports)
{
    portLogger.info("Found %d Controller Logical Port(s)", static_cast<int>(ports));
}

CIMPLE_INSTANCE_PROVIDER(KRNA_ControllerLogicalPort_Provider);

// ---- the associations -------------------------------------------------------------------

void KRNA_PortControllerLogicalIdentity_Provider::krnaLinkAdapter(cimple::Instance_Map<Class>& map, Adapter* adapter)
{
    // Both ends come from the same adapter through the providers' own builds, so a change to the
    // keys there carries over to this link.
    krnaLink(map, &Class::SystemElement, krnaEnd<KRNA_ControllerComputerSystem_Provider>(adapter),
             &Class::SameElement, krnaEnd<KRNA_ControllerPortController_Provider>(adapter));
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_PortControllerLogicalIdentity_Provider);

void KRNA_LogicalPortControlledByPortController_Provider::krnaLinkPort(cimple::Instance_Map<Class>& map,
                                                                       Adapter* adapter, RaidObject* port)
{
    // The port is one that getAdapterPorts listed for this adapter, so the Dependent end gets the
    // same identifier as the logical port instance built from it.
    krnaLink(map, &Class::Antecedent, krnaEnd<KRNA_ControllerPortController_Provider>(adapter), &Class::Dependent,
             krnaEnd<KRNA_ControllerLogicalPort_Provider>(port));
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_LogicalPortControlledByPortController_Provider);

} // namespace corvanecimple
