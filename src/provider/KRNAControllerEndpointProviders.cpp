// The controller SCSI protocol endpoint, protocol controller and
// connectivity collection providers and their associations.
#include "KRNAControllerEndpointProviders.h"

#include <cstdio>

#include "RaidModel/Interface/Channel.h"

namespace corvanecimple {

namespace {

// Builds three SCSI access instances for a controller port and the associations that tie them
// together. Each build wraps the RaidObject in a KRNAPort, stops if krnaCheckPort rejects it, and
// otherwise uses the port identifier as the key that tells one port from another. The port
// associations pass the same port object to the providers of both ends, except where an end is the
// computer system, which comes from the adapter. The card association works on the adapter alone.
KRNALogger& endpointLogger = KRNALogger::unitLogger("krnaprov.log", KRNALogger::DEBUG_FLAG);

} // namespace

// ---- the instances -----------------------------------------------------------------------

void KRNA_ControllerSCSIProtocolEndpoint_Provider::krnaBuildInstance(
    cimple::KRNA_ControllerSCSIProtocolEndpoint* instance, RaidObject* object, bool keysOnly)
{
    KRNADebugTrace trace("KRNA_ControllerSCSIProtocolEndpoint_Provider::krnaBuildInstance()");
    const KRNAPort port(object);
    // A rejected port leaves the instance as it came in, with not even its keys set.
    if (!krnaCheckPort(port, object, endpointLogger, "KRNA_ControllerSCSIProtocolEndpoint_Provider"))
        return;
    instance->Name.set(port.identifier());
    // Read from the generated class metadata, so the key follows the class name without a second
    // copy of the text.
    instance->CreationClassName.set(cimple::KRNA_ControllerSCSIProtocolEndpoint::static_meta_class.name);
    instance->SystemCreationClassName.set(KRNAProvUtil::getSystemCreationClassName());
    instance->SystemName.set(krnaHostName());
    // The four keys must be set above this return, because a keys-only build still has to identify
    // the endpoint.
    if (keysOnly)
        return;
    // One lookup by channel type supplies the interface type, the connection type and the
    // description, so the three stay consistent with each other.
    const KRNATransport t = krnaTransport(port.channelType());
    instance->ProtocolIFType.set(t.protocolIFType);
    instance->ConnectionType.set(t.connectionType);
    // The description goes out only with interface type 1; for other types the property stays
    // unset.
    if (t.protocolIFType == 1)
        instance->OtherTypeDescription.set(t.description);
    instance->Role.set(2);
}

CIMPLE_INSTANCE_PROVIDER(KRNA_ControllerSCSIProtocolEndpoint_Provider);

void KRNA_ControllerSCSIProtocolController_Provider::krnaBuildInstance(
    cimple::KRNA_ControllerSCSIProtocolController* instance, RaidObject* object, bool)
{
    KRNADebugTrace trace("KRNA_ControllerSCSIProtocolController_Provider::krnaBuildInstance()");
    const KRNAPort port(object);
    // The identifier is the same text the endpoint uses as its Name. keysOnly can be ignored since
    // the build sets nothing but keys.
    if (krnaCheckPort(port, object, endpointLogger, "KRNA_ControllerSCSIProtocolController_Provider"))
        krnaSetDeviceKeys(instance, port.identifier());
}

CIMPLE_INSTANCE_PROVIDER(KRNA_ControllerSCSIProtocolController_Provider);

void KRNA_ControllerConnectivityCollection_Provider::krnaBuildInstance(
    cimple::KRNA_ControllerConnectivityCollection* instance, RaidObject* object, bool)
{
    KRNADebugTrace trace("KRNA_ControllerConnectivityCollection_Provider::krnaBuildInstance()");
    const KRNAPort port(object);
    if (!krnaCheckPort(port, object, endpointLogger, "KRNA_ControllerConnectivityCollection"))
        return;
    instance->InstanceID.set(port.identifier());
    // snprintf cuts the name at 47 characters plus the terminator. The number takes at most 11
    // characters and the fixed text with its spaces 14, so a word of up to 22 characters fits
    // whole. The word "Port" with number 2 needs only 19. The name is set in keys-only builds too.
    char name[48];
    snprintf(name, sizeof name, "%s %i Connectivity", port.word(), port.number());
    instance->ElementName.set(name);
}

CIMPLE_INSTANCE_PROVIDER(KRNA_ControllerConnectivityCollection_Provider);

// ---- the associations -------------------------------------------------------------------

void KRNA_ControllerMemberOfCollection_Provider::krnaLinkPort(cimple::Instance_Map<Class>& map, Adapter*,
                                                              RaidObject* port)
{
    // Both ends are derived from the port, so the adapter parameter stays unnamed.
    krnaLink(map, &Class::Collection, krnaEnd<KRNA_ControllerConnectivityCollection_Provider>(port), &Class::Member,
             krnaEnd<KRNA_ControllerSCSIProtocolEndpoint_Provider>(port));
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_ControllerMemberOfCollection_Provider);

void KRNA_ControllerDeviceSAPImplementation_Provider::krnaLinkPort(cimple::Instance_Map<Class>& map, Adapter*,
                                                                   RaidObject* port)
{
    // The logical port is the Antecedent because the endpoint is what depends on it; swapping the
    // two would reverse the dependency.
    krnaLink(map, &Class::Antecedent, krnaEnd<KRNA_ControllerLogicalPort_Provider>(port), &Class::Dependent,
             krnaEnd<KRNA_ControllerSCSIProtocolEndpoint_Provider>(port));
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_ControllerDeviceSAPImplementation_Provider);

void KRNA_ControllerHostedAccessPoint_Provider::krnaLinkPort(cimple::Instance_Map<Class>& map, Adapter* adapter,
                                                             RaidObject* port)
{
    // The computer system belongs to the adapter and the endpoint to the port, so all ports of one
    // controller share the same Antecedent.
    krnaLink(map, &Class::Antecedent, krnaEnd<KRNA_ControllerComputerSystem_Provider>(adapter), &Class::Dependent,
             krnaEnd<KRNA_ControllerSCSIProtocolEndpoint_Provider>(port));
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_ControllerHostedAccessPoint_Provider);

void KRNA_ControllerSAPAvailableForElement_Provider::krnaLinkPort(cimple::Instance_Map<Class>& map, Adapter*,
                                                                  RaidObject* port)
{
    // A port's endpoint is paired only with the protocol controller of that same port, not with
    // those of its neighbours.
    krnaLink(map, &Class::AvailableSAP, krnaEnd<KRNA_ControllerSCSIProtocolEndpoint_Provider>(port),
             &Class::ManagedElement, krnaEnd<KRNA_ControllerSCSIProtocolController_Provider>(port));
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_ControllerSAPAvailableForElement_Provider);

void KRNA_ControllerRealizesCard_Provider::krnaLinkAdapter(cimple::Instance_Map<Class>& map, Adapter* adapter)
{
    // Neither end needs a port, which is why this links per adapter through krnaLinkAdapter and
    // not through krnaLinkPort.
    krnaLink(map, &Class::Antecedent, krnaEnd<KRNA_ControllerCard_Provider>(adapter), &Class::Dependent,
             krnaEnd<KRNA_ControllerPortController_Provider>(adapter));
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_ControllerRealizesCard_Provider);

} // namespace corvanecimple
