// The controller computer system, card and product providers.
#include "KRNAControllerSystemProviders.h"

#include <cstdio>
#include <vector>

#include "KRNAControllerUtil.h"
#include "RaidModel/Interface/Channel.h"
#include "VeskAdapter.h"

namespace corvanecimple {

namespace {

KRNALogger& systemLogger = KRNALogger::unitLogger("krnaprov.log", KRNALogger::DEBUG_FLAG);

// The first channel of the adapter's subtree, breadth first; null for none.
Channel* firstChannel(Adapter* adapter)
{
    FilterCollection* channels = new FilterCollection(adapter);
    if (!channels)
        return nullptr;
    // Narrows the collection to channels anywhere below the adapter, whereas the interface text of
    // the port controller looks at direct children.
    channels->apply("Channel", false);
    Channel* first = static_cast<Channel*>(channels->elementAt(0));
    // Only the collection goes; the channel is an object of the adapter's tree, and cardModel
    // still reads its type after this.
    delete channels;
    return first;
}

} // namespace

// ---- KRNA_ControllerComputerSystem ---------------------------------------------------

void KRNA_ControllerComputerSystem_Provider::krnaBuildInstance(cimple::KRNA_ControllerComputerSystem* instance,
                                                              Adapter* adapter, bool)
{
    KRNADebugTrace trace("KRNA_ControllerComputerSystem_Provider::krnaBuildInstance()");
    instance->CreationClassName.set(cimple::KRNA_ControllerComputerSystem::static_meta_class.name);
    instance->Name.set(krnaAdapterUniqueID(adapter));
    instance->Caption.set("Corvane RAID Controller");
    instance->ElementName.set("RAID Controller");
    instance->Description.set("RAID Controller");
    instance->NameFormat.set("Other");
    cimple::Array_uint16 status;
    // The 0 is always the first entry. Every status other than CONTROLLER_STATUS_WORKING leaves it
    // alone in the list, so a client cannot tell those states apart by this property.
    status.append(0);
    if (adapter->getAdapterStatus() == CONTROLLER_STATUS_WORKING)
        status.append(2);
    instance->OperationalStatus.set(status);
    cimple::Array_uint16 dedicated;
    dedicated.append(30);
    instance->Dedicated.set(dedicated);
    instance->copyBackEnabled.set(adapter->IsCopyBackEnabled());
    instance->dataScrubbingActive.set(adapter->IsDataScrubbingActive());
}

CIMPLE_INSTANCE_PROVIDER(KRNA_ControllerComputerSystem_Provider);

// ---- KRNA_ControllerCard ---------------------------------------------------------------

cimple::String KRNA_ControllerCard_Provider::cardModel(Adapter* adapter)
{
    // The feature and channel tests below apply to Pelm adapters only; any other family is
    // modelled by its device name.
    if (!adapter->isInstanceOf("PelmAdapter"))
        return adapter->getDeviceName();
    // One of the three features is enough to get past this: an adapter with FeatRaid1 alone goes
    // on to be named by its channel.
    if (!adapter->getFeature(FeatRaid0) && !adapter->getFeature(FeatRaid1) && !adapter->getFeature(FeatUltra160Scsi))
        return "Non-RAID";
    Channel* channel = firstChannel(adapter);
    // Without a channel there is no type to put in front, so the family word stands alone.
    if (!channel)
        return "Tolmar";
    switch (channel->getChannelType()) {
    case SCSI:
        return "SCSI Tolmar";
    case SATA:
        return "SATA Tolmar";
    case SAS:
        return "SAS/SATA Tolmar";
    // Types without a case, such as IDE or SATA_ON_SAS, give an empty Model rather than the bare
    // family word.
    default:
        return "";
    }
}

void KRNA_ControllerCard_Provider::krnaBuildInstance(cimple::KRNA_ControllerCard* instance, Adapter* adapter, bool)
{
    KRNADebugTrace trace("KRNA_ControllerCard_Provider::krnaBuildInstance()");
    instance->CreationClassName.set(cimple::KRNA_ControllerCard::static_meta_class.name);
    instance->Tag.set(krnaAdapterUniqueID(adapter));
    instance->ElementName.set(adapter->getDeviceName());
    systemLogger.debug("Device Name =  %s", adapter->getDeviceName());
    instance->Model.set(cardModel(adapter));
    instance->HostingBoard.set(false);
    // Stays an empty text when the adapter reports no vendor, since krnaAdapterVendor skips the
    // lookup then.
    instance->Manufacturer.set(krnaAdapterVendor(adapter));
    cimple::String serial;
    KRNAProvUtil::getAdapterSerialNumberString(adapter, serial);
    instance->SerialNumber.set(serial);
    // The negation makes every family but Pelm field-replaceable, including families added later.
    instance->CanBeFRUed.set(!adapter->isInstanceOf("PelmAdapter"));
    // The class test is what permits the static_cast, as the card version and part number are read
    // through VeskAdapter. For other families neither property is set here.
    if (adapter->isInstanceOf("VeskAdapter")) {
        VeskAdapter* vesk = static_cast<VeskAdapter*>(adapter);
        instance->Version.set(vesk->getCardVersion());
        systemLogger.debug("VeskAdapter version string is populated\n");
        instance->PartNumber.set(vesk->getPartNumber());
    }
}

void KRNA_ControllerCard_Provider::onEnumEnd(unsigned long adapters)
{
    systemLogger.info("Found %d Controller(s)", static_cast<int>(adapters));
}

CIMPLE_INSTANCE_PROVIDER(KRNA_ControllerCard_Provider);

// ---- KRNA_ControllerProduct ------------------------------------------------------------

void KRNA_ControllerProduct_Provider::krnaBuildInstance(cimple::KRNA_ControllerProduct* instance, Adapter* adapter,
                                                       bool)
{
    KRNADebugTrace trace("KRNA_ControllerProduct_Provider::krnaBuildInstance()");
    // All controllers of a host share this Name, so it is the IdentifyingNumber, the adapter's
    // unique id, that keeps their products apart.
    instance->Name.set(krnaHostName());
    instance->IdentifyingNumber.set(krnaAdapterUniqueID(adapter));
    instance->Vendor.set(krnaAdapterVendor(adapter));
    char version[32];
    // The build number becomes part of the key: when it goes from 123 to 124, "Build 123" becomes
    // "Build 124" and a client's stored path no longer names the product. The 32 bytes hold the
    // prefix and any 32-bit int with its sign.
    snprintf(version, sizeof version, "Build %d", static_cast<int>(adapter->getBuildNum()));
    instance->Version.set(version);
    instance->Caption.set("Controller Product");
    instance->Description.set("Controller Product");
    instance->ElementName.set(adapter->getDeviceName());
    cimple::String serial;
    KRNAProvUtil::getAdapterSerialNumberString(adapter, serial);
    // The SKU carries the adapter's serial number, the same text the card gives as SerialNumber.
    instance->SKUNumber.set(serial);
    // A default-constructed value; no date is read from the adapter.
    instance->WarrantyStartDate.set(cimple::Datetime());
}

void KRNA_ControllerProduct_Provider::onEnumEnd(unsigned long adapters)
{
    systemLogger.info("Found %d  Controller Product(s)", static_cast<int>(adapters));
}

CIMPLE_INSTANCE_PROVIDER(KRNA_ControllerProduct_Provider);

} // namespace corvanecimple
