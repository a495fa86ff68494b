// The ports of a controller and the key texts of controller-side instances.
#include "KRNAControllerUtil.h"

#include <cstdio>

#include "KRNAProvUtil.h"
#include "RaidModel/Filters/FilterCollection.h"
#include "RaidModel/Interface/Adapter.h"
#include "RaidModel/Interface/Channel.h"
#include "RaidModel/Interface/HardDrive.h"

namespace corvanecimple {

namespace {

// The objects of the class in the subtree of root, breadth first.
std::vector<RaidObject*> collect(RaidObject* root, const char* className)
{
    std::vector<RaidObject*> found;
    FilterCollection* all = new FilterCollection(root);
    if (!all)
        return found;
    // Filters the subtree down to the class. The loop then copies the pointers in collection
    // order, which getAdapterPorts relies on for its port order.
    all->apply(className, false);
    for (unsigned long i = 0; i < all->size(); i++)
        found.push_back(all->elementAt(static_cast<int>(i)));
    // The vector keeps pointers to objects of the tree, not of the collection, so they are used
    // after this delete.
    delete all;
    return found;
}

} // namespace

// A null adapter adds nothing. An adapter with a SAS channel followed by a SATA channel with
// drives A and B yields the SAS channel, A, B.
void KRNAControllerUtil::getAdapterPorts(Adapter* adapter, std::vector<RaidObject*>& ports)
{
    if (!adapter)
        return;
    for (RaidObject* channel : collect(adapter, "Channel")) {
        // The object's class decides, not its getChannelType(). Drives below any other channel are
        // not ports; the channel stands for them.
        if (!channel->isInstanceOf("SATAChannel")) {
            ports.push_back(channel);
            continue;
        }
        for (RaidObject* drive : collect(channel, "HardDrive"))
            ports.push_back(drive);
    }
}

// Starts as NONE, so a null object or one of another class stays invalid, with no channel and
// number 0. The class tests must precede the static_casts.
KRNAPort::KRNAPort(RaidObject* objectIN) : kind(NONE), object(objectIN), portChannel(nullptr), portNumber(0)
{
    if (!object)
        return;
    if (object->isInstanceOf("HardDrive")) {
        kind = DRIVE;
        portChannel = static_cast<HardDrive*>(object)->getChannel();
        portNumber = static_cast<int>(object->getAddr().getDeviceID());
    } else if (object->isInstanceOf("Channel")) {
        kind = CHANNEL;
        portChannel = static_cast<Channel*>(object);
        portNumber = static_cast<int>(object->getAddr().getChannelID());
    }
}

// The -1 falls to the default branch of the tables that take a channel type.
int KRNAPort::channelType() const { return portChannel ? static_cast<int>(portChannel->getChannelType()) : -1; }

const char* KRNAPort::word() const { return kind == DRIVE ? "Port" : "Channel"; }

// With unique id U, a drive with device id 2 on channel 1 is "U:2" while no other port has number
// 2, and "U:1:2" once one has. A drive's identifier, and the DeviceID keys made from it, can
// therefore change when other drives come or go.
cimple::String KRNAPort::identifier() const
{
    Adapter* adapter = nullptr;
    if (portChannel)
        adapter = portChannel->getAdapter();
    else if (kind == DRIVE)
        adapter = static_cast<HardDrive*>(object)->getAdapter();
    // Two signed 32-bit numbers, two colons and the terminator take at most 25 bytes.
    char number[32];
    if (kind == DRIVE && numberShared(adapter))
        snprintf(number, sizeof number, ":%i:%i", static_cast<int>(object->getAddr().getChannelID()), portNumber);
    else
        snprintf(number, sizeof number, ":%i", portNumber);
    return krnaAdapterUniqueID(adapter) + number;
}

// Walks the adapter's ports anew on each call, so identifying all drives costs a walk per drive. A
// null adapter has no ports and answers false.
bool KRNAPort::numberShared(Adapter* adapter) const
{
    std::vector<RaidObject*> ports;
    KRNAControllerUtil::getAdapterPorts(adapter, ports);
    for (RaidObject* other : ports) {
        // The pointer comparison keeps the port from matching itself. Kinds are not compared:
        // channel 2 and a drive with device id 2 clash.
        if (other != object && KRNAPort(other).number() == portNumber)
            return true;
    }
    return false;
}

bool krnaCheckPort(const KRNAPort& port, RaidObject* object, KRNALogger& logger, const char* provider)
{
    if (port.valid())
        return true;
    logger.error("(%s) ERROR: Invalid device type %s\n", provider, object ? object->typeName() : "(null)");
    return false;
}

cimple::String krnaAdapterUniqueID(Adapter* adapter)
{
    // Starts empty, so the result is an empty text if the call writes nothing.
    char id[KRNAProvUtil::UNIQUE_ID_SIZE] = "";
    KRNAProvUtil::getAdapterUniqueID(adapter, id);
    return id;
}

cimple::String krnaHostName()
{
    char host[KRNAProvUtil::HOST_NAME_SIZE];
    KRNAProvUtil::getSystemName(host, sizeof host);
    return host;
}

cimple::String krnaAdapterVendor(Adapter* adapter)
{
    cimple::String vendor;
    // The vendor lookup runs only for an adapter with vendor text; a null adapter or an empty text
    // returns the empty string.
    if (adapter && adapter->getDeviceVendor()[0] != '\0')
        KRNAProvUtil::getAdapterVendorName(adapter, vendor);
    return vendor;
}

// Types without a row, SATA_ON_SAS among them, read as "Other". The FIBRE row alone has a null
// description, so callers must test it before use.
KRNATransport krnaTransport(int channelType)
{
    switch (channelType) {
    case SCSI:
        return {1, 3, "Parallel SCSI"};
    case SATA:
        return {1, 100, "Serial ATA"};
    case IDE:
        return {1, 101, "Parallel ATA"};
    case FIBRE:
        return {18, 2, nullptr};
    case SAS:
        return {1, 8, "Serial Attached SCSI"};
    default:
        return {1, 1, "Other"};
    }
}

} // namespace corvanecimple
