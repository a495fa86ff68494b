// The translation of the Tarnell family event text ("RaidEvent" elements)
// into the monitor's events.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "RaidLib/TarnellLib.h"
#include "RaidModel/Implementation/Tarnell/TarnellSystem.h"
#include "RaidLib/Util/SimpleXmlParser.h"
#include "RaidModel/Filters/FilterCollection.h"
#include "RaidModel/Interface/Adapter.h"
#include "RaidModel/Interface/Channel.h"
#include "RaidModel/Interface/LogicalDrive.h"
#include "RaidModel/Interface/PhysicalDevice.h"
#include "RaidModel/Interface/System.h"
#include "monitor/NRMEventCollection.h"
#include "monitor/NRMEventIds.h"
#include "monitor/tarnell/TarnellRaidMonitor.h"

// The reading state of one text: each attribute read overwrites its value,
// and an element without some attribute keeps the value of the one before.
struct TarnellRaidMonitor::EventFields {
    // NRM_UNSET marks an id that no element of the text has given yet. plusOne passes it through
    // unchanged, and translateEvent also turns a written -1 into it.
    int32_t eventType = NRM_UNSET;
    int32_t eventCode = NRM_UNSET;
    int32_t adapterID = NRM_UNSET;
    int32_t arrayID = NRM_UNSET;
    int32_t logicalDriveID = NRM_UNSET;
    int32_t channelID = NRM_UNSET;
    int32_t deviceID = NRM_UNSET;
    int32_t powerSupplyID = NRM_UNSET;
    int32_t fanID = NRM_UNSET;
    // Empty means that the event has no FRU number; translateEvent chooses between the plain and
    // the FRU key on that alone.
    std::string fru;
};

namespace {

// These numbers have to equal the category columns of CODE_ROWS in TarnellEventCodes.cpp. They
// reach translateEvent through the member eventCategory and select the arguments, the object type
// and the extra look-ups of an event.
const int CATEGORY_PHYSICAL = 1;
const int CATEGORY_LOGICAL = 2;
const int CATEGORY_CONTROLLER = 3;
const int CATEGORY_ENCLOSURE = 4;
const int CATEGORY_FAN = 5;
const int CATEGORY_POWER = 6;
const int CATEGORY_ARRAY = 7;
const int CATEGORY_BATTERY = 8;
const int CATEGORY_BATTERY_FRU = 9;
const int CATEGORY_EXPIRATION = 10;
const int CATEGORY_TEMPERATURE = 11;
// Used by codes 403, 497 and 498. The event is worded with channel and device like a physical
// drive, but gets no FRU arguments and no drive serial number.
const int CATEGORY_REPLACED = 12;

// The task-started codes whose family copy the task rules may have raised.
const int TASK_STARTED_CODES[] = {304, 307, 310, 313, 316, 319, 322, 325, 328, 332, 335, 339};

std::string decimal(int value) { return NLSParser::itoa(value, 10); }

// An id as a number counted from 1; an unset id stays 2147483647.
std::string plusOne(int value) { return decimal(value == NRM_UNSET ? value : value + 1); }

// The channel a device sits on: its channel object's id, else its own.
STORID_T channelOf(const PhysicalDevice* device)
{
    const Channel* channel = device->getChannel();
    if (channel)
        return channel->getChannelID();
    const RaidObject* parent = device->getParent();
    // Without a channel object the parent is asked, but only if it really is a Channel; for a
    // missing parent or one of another class the device's own channel id is the answer.
    return parent && parent->isInstanceOf("Channel") ? parent->getChannelID() : device->getChannelID();
}

// The first device of the class below the adapter on the channel (and,
// unless deviceID is null, with the device id); null when none.
PhysicalDevice* findDevice(Adapter* adapter, const char* className, int32_t channelID, const int32_t* deviceID)
{
    // The collection is narrowed to one class before the loop casts its elements to
    // PhysicalDevice, so className has to name a kind of physical device, as "Enclosure" and
    // "HardDrive" do.
    FilterCollection devices(adapter);
    devices.apply(className, false);
    for (unsigned long k = 0; k < devices.size(); ++k) {
        auto* device = static_cast<PhysicalDevice*>(devices.elementAt(static_cast<int>(k)));
        if (device && channelOf(device) == static_cast<STORID_T>(channelID) &&
            (!deviceID || device->getDeviceID() == static_cast<STORID_T>(*deviceID)))
            return device;
    }
    return nullptr;
}

// Shared by the current and the previous configuration. It matches on the adapter's own id, not on
// its position in the system, and a null system or an id that is not there both give null.
Adapter* adapterWithID(System* system, int32_t adapterID)
{
    if (!system)
        return nullptr;
    for (unsigned long k = 0; k < system->getNumAdapters(); ++k) {
        Adapter* adapter = system->getAdapter(k);
        if (adapter && adapter->getAdapterID() == static_cast<STORID_T>(adapterID))
            return adapter;
    }
    return nullptr;
}

} // namespace

// Finds the number in the last eventNumber attribute by scanning the raw text, without the XML
// parser. For a text holding eventNumber="7" and later eventNumber="12" it gives 12. The caller's
// number is written only on success, so it keeps its old value whenever false is returned.
bool TarnellRaidMonitor::newestEventNumber(const char* text, uint32_t& number)
{
    static const char NAME[] = "eventNumber";
    if (!text)
        return false;
    const char* last = nullptr;
    // Each search restarts one character after the last hit, so the loop ends with the final
    // occurrence. If that one is malformed the result is false; earlier ones are not tried
    // instead.
    for (const char* at = std::strstr(text, NAME); at; at = std::strstr(at + 1, NAME))
        last = at;
    if (!last)
        return false;
    // sizeof counts the terminating zero, so 1 is taken off to land just behind the 11 letters of
    // the name. The test for '=' comes first, which keeps p[1] from being read when the text ends
    // there.
    const char* p = last + sizeof NAME - 1;
    if (p[0] != '=' || p[1] != '"')
        return false;
    p += 2;
    // At least one digit is required; without this test an empty value would be read as 0.
    if (*p < '0' || *p > '9')
        return false;
    uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        // Tested after every digit, so value is at most UINT32_MAX before the next multiplication
        // and the 64-bit arithmetic cannot overflow. 4294967295 is accepted, 4294967296 is
        // rejected.
        if (value > UINT32_MAX)
            return false;
    }
    number = static_cast<uint32_t>(value);
    return true;
}

// A missing library and a missing system are treated alike: both are logged and give null, which
// translateEvent takes as the controller being gone.
Adapter* TarnellRaidMonitor::getCurrentAdapter(int adapterID)
{
    System* system = tarnellLib ? tarnellLib->getCurrentSystem() : nullptr;
    if (!system)
        logDebugGroup(NRM_DEBUG_DETAIL, "currentSys is NULL !!!!!!!!!!!\n");
    return adapterWithID(system, adapterID);
}

// Looks in the previous configuration, where a controller that has vanished can still be found for
// its name and serial number.
Adapter* TarnellRaidMonitor::getOldAdapter(int adapterID)
{
    System* system = tarnellLib ? tarnellLib->getOldSystem() : nullptr;
    if (!system)
        logDebugGroup(NRM_DEBUG_DETAIL, "oldSys is NULL !!!!!!!!!!!\n");
    return adapterWithID(system, adapterID);
}

// Maps the type number of the event text to the monitor's severity; 8, for example, becomes a task
// event. A type that was never read is still NRM_UNSET and comes out as information through the
// default.
int TarnellRaidMonitor::getEventType(int type)
{
    switch (type) {
    case 2:
        return NRM_EVENT_WARNING;
    case 4:
        return NRM_EVENT_ERROR;
    case 8:
        return NRM_EVENT_TASK;
    case 10:
        return NRM_EVENT_INFORMATION_6;
    default: // 1, and any type the family does not write
        return NRM_EVENT_INFORMATION;
    }
}

// Tells whether the monitor has already reported what this event says. There are two grounds: a
// pending progress event together with a task-started code, or a logged record with the same code
// and logical drive. A record holding drive 3 matches an event for drive 2.
bool TarnellRaidMonitor::isDuplicateEvent(int code, int logicalDrive)
{
    logDebugGroup(NRM_DEBUG_TRACE, "In isDuplicateEvent \n");
    if (progressEventPending) {
        for (int started : TASK_STARTED_CODES) {
            if (started == code) {
                // The flag is used up by the first task-started code it suppresses, so a second
                // such event is judged by the logged records alone. This makes the call change
                // state: call it once per event.
                progressEventPending = false;
                logDebugGroup(NRM_DEBUG_TRACE, "isDupEvent is true\n");
                return true;
            }
        }
    }
    // The records keep the logical drive number plus 1.
    for (const LOGGED_EVENT_INFO& logged : loggedEvents)
        if (logged.eventCode == code && static_cast<int64_t>(logged.logicalDrive) - 1 == logicalDrive)
            return true;
    return false;
}

// Formats megabytes as gigabytes of 1024 with three decimals, cut off and not rounded. 70000 gives
// whole 68, a rest of 368 and 368000 / 1024 = 359, so "68.359 GB".
std::string TarnellRaidMonitor::sizeText(int64_t megabytes)
{
    const int64_t whole = megabytes / 1024;
    // The rest is below 1024, so the result stays between 0 and 999 for sizes from zero up.
    // Multiplying before dividing keeps the decimals that integer division would otherwise drop.
    const int64_t fraction = ((megabytes - whole * 1024) * 1000) / 1024;
    char text[48];
    // The padding to three digits matters: 1025 MB has the fraction 0 and must read "1.000 GB",
    // and a fraction of 48 must read .048, not .48.
    std::snprintf(text, sizeof text, "%d.%03d GB", static_cast<int>(whole), static_cast<int>(fraction));
    return text;
}

// Supplies the level argument of the drive-added message. A level not listed still yields a text,
// so that argument is present whatever the drive reports.
std::string TarnellRaidMonitor::raidLevelText(int level)
{
    switch (level) {
    case RAID0: return "0";
    case RAID1: return "1";
    case RAID1E: return "1EE";
    case RAID3: return "3";
    case RAID4: return "4";
    case RAID5: return "5";
    case RAID5E: return "5E";
    case RAID5EE: return "5EE";
    case RAID00: return "00";
    case RAID10: return "10";
    case RAID1E0: return "1E0";
    case RAID50: return "50";
    case RAID5E0: return "5E0";
    case SPANNED_VOLUME: return "SPANNED_VOLUME";
    case RAID_VOLUME: return "RAID_VOLUME";
    case SIMPLE_VOLUME: return "SIMPLE_VOLUME";
    case RAID6: return "6";
    case RAID60: return "60";
    case RAID6RS: return "6RS";
    case RAID60RS: return "60RS";
    default: return "RAID_UNKNOWN";
    }
}

// Walks the event text and hands the collected fields to translateEvent at each end of a RaidEvent
// element. The adapter only has to be non-null; which controller an event concerns comes from its
// own adapterID attribute.
void TarnellRaidMonitor::GetEventFromXml(char* xml, Adapter* adapter)
{
    if (!xml || !adapter)
        return;
    // A rebuild start dropped in an earlier text must not suppress a state line in this one.
    droppedRebuildStart = DroppedRebuildStart();
    EventFields fields;
    SimpleXmlParser parser(xml, static_cast<unsigned long>(std::strlen(xml)));
    bool started = false;
    try {
        while (parser.parseNext()) {
            // Latches on the first start tag, so whatever the parser reports before it is skipped.
            started = started || parser.foundStartTag();
            if (!started || !parser.tagIs("RaidEvent"))
                continue;
            if ((parser.flags & SimpleXmlParser::FLAG_ATTRIBUTE) && parser.getName()) {
                // Pairs each attribute name with the member it fills, so a further numeric
                // attribute needs one field and one entry here.
                static const struct {
                    const char* name;
                    int32_t EventFields::*field;
                } NUMBERS[] = {
                    {"eventType", &EventFields::eventType},         {"eventCode", &EventFields::eventCode},
                    {"adapterID", &EventFields::adapterID},         {"arrayID", &EventFields::arrayID},
                    {"logicalDriveID", &EventFields::logicalDriveID}, {"channelID", &EventFields::channelID},
                    {"deviceID", &EventFields::deviceID},           {"powerSupplyID", &EventFields::powerSupplyID},
                    {"fanID", &EventFields::fanID},
                };
                for (const auto& number : NUMBERS)
                    if (parser.nameIs(number.name))
                        fields.*number.field = parser.getLONG();
                if (parser.nameIs("FRU"))
                    fields.fru = parser.getValue() ? parser.getValue() : "";
            }
            // Translation waits for the end of the element because only then have all of its
            // attributes been read.
            if (parser.foundEndTag())
                translateEvent(fields);
        }
    } catch (const SimpleXmlException& e) {
        // The rest of the text is lost; what it gave so far stays queued.
        logDebugGroup(NRM_DEBUG_ERRORS,
                      "ERROR: TarnellRaidMonitor::GetEventFromXml() event text rejected at offset %u ('%c')\n",
                      static_cast<unsigned>(e.getCharNum()), e.getProblemChar() ? e.getProblemChar() : ' ');
    }
}

// Turns one set of fields into at most one queued event. The order is fixed: find the adapter and
// the key, settle the vanished, unknown and refresh cases, build the arguments by category,
// normalise the ids, drop duplicates, then queue.
void TarnellRaidMonitor::translateEvent(const EventFields& read)
{
    const DroppedRebuildStart dropped = droppedRebuildStart;
    // Cleared before any return, so the memory of a dropped rebuild start reaches exactly one
    // event. Any other event in between, even a refresh, ends it.
    droppedRebuildStart = DroppedRebuildStart();
    if (!eventQueue)
        return;
    // A copy, because the ids are rewritten further down while the caller's fields have to carry
    // over to the next element as they were read.
    EventFields f = read;
    const bool fru = !f.fru.empty();
    Adapter* current = getCurrentAdapter(f.adapterID);
    // Also updates eventCategory, and does so even when the controller turns out to be gone. The
    // switch below depends on it.
    const std::string key = getEventDescription(f.eventCode, f.eventType, fru);
    // The two keys, from codes 202 and 206, whose messages take the FRU number as an additional
    // argument.
    const bool fruTextKey = key == "agentEventErrControllerFRU" || key == "agentEventErrPollingFRU";

    if (!current) {
        // The controller has gone: one controller-failed event, named after
        // its adapter in the previous configuration.
        Adapter* old = getOldAdapter(f.adapterID);
        // With no adapter in either configuration there is nothing to name the event after, so it
        // is dropped with only a log entry.
        if (!old) {
            logDebugGroup(NRM_DEBUG_TRACE, "oldAdp is NULL !!!!\n");
            logDebugGroup(NRM_DEBUG_DETAIL, "Current Adapter is NULL !!!!!!!!!!!\n");
            return;
        }
        std::vector<std::string> args{catalogue.get("eventArgController", std::vector<std::string>{getDetailedAdapterID(old)})};
        if (fruTextKey)
            args.push_back(f.fru);
        logDebugGroup(NRM_DEBUG_TRACE, "Add CONTROLLER_FAIL Event  !!!!\n");
        // Event id and severity are fixed here, whatever the original code and type were, but the
        // text still comes from the original key. This path returns before the duplicate check.
        NRMEvent event(EVENT_CONTROLLER_FAIL, NRM_EVENT_ERROR, catalogue.get(key, args), "EVENT_TARNELL_STATE_FAILED");
        event.objectType = NRM_OBJECT_SYSTEM;
        event.adapterSerial = old->getSerialNumString();
        eventQueue->addEvent(event);
        logDebugGroup(NRM_DEBUG_TRACE, "CONTROLLER_FAIL Event Added !!!!\n");
        logDebugGroup(NRM_DEBUG_DETAIL, "Current Adapter is NULL !!!!!!!!!!!\n");
        return;
    }
    if (key == "UnknownTarnellError") {
        logDebugGroup(NRM_DEBUG_TRACE, "Add UNKNOWN Tarnell Error !!!!\n");
        // Keeps the original code and the mapped severity but uses a literal text, since there is
        // no catalogue key to look up.
        NRMEvent event(f.eventCode, getEventType(f.eventType), "UNKNOWN Tarnell Error", "");
        event.objectType = NRM_OBJECT_SYSTEM;
        eventQueue->addEvent(event);
        logDebugGroup(NRM_DEBUG_TRACE, "UNKNOWN Tarnell Error added !!!!\n");
        return;
    }
    // Code 0 queues nothing. The test stands after the adapter check, so a refresh for a vanished
    // controller still leads to the controller-failed event above.
    if (key == "RefreshError") {
        logDebugGroup(NRM_DEBUG_TRACE, "Regular Refresh!!!!\n");
        return;
    }

    const std::string controller = getDetailedAdapterID(current);
    std::vector<std::string> args;
    int objectType = NRM_OBJECT_UNKNOWN;
    std::string driveSerial, enclosureText;
    // Builds a catalogue phrase whose first argument is the controller's name. The parameters are
    // taken by value, so putting the name in front does not touch the caller's list.
    auto phrase = [&](const char* phraseKey, std::vector<std::string> params) {
        params.insert(params.begin(), controller);
        return catalogue.get(phraseKey, params);
    };
    // The enclosure on the event's channel; its model or FRU number.
    auto lookUpEnclosure = [&](bool model) {
        logDebugGroup(NRM_DEBUG_DETAIL, "channelID !!!!= %d.\n", f.channelID);
        // Any enclosure on the channel will do, hence the null device id. If none is found,
        // enclosureText stays empty and the event is still queued.
        PhysicalDevice* enclosure = findDevice(current, "Enclosure", f.channelID, nullptr);
        if (!enclosure) {
            logDebugGroup(NRM_DEBUG_DETAIL, "Case Enclosure:  enclosure is NULL ");
            return;
        }
        logDebugGroup(NRM_DEBUG_DETAIL,
                      model ? "Get Enclosure Model No.................\n" : "Get Enclosure FRU.................\n");
        enclosureText = model ? enclosure->getModel() : enclosure->getFruNumber();
        logDebugGroup(NRM_DEBUG_DETAIL, "enclosure !!!!= %s.\n", enclosureText.c_str());
    };

    // A local copy, so that the change below does not leak into eventCategory, which a later
    // UNCHANGED code may inherit.
    int category = eventCategory;
    // Only 508 keeps the temperature wording. 507 shares category 11 but is handled as a
    // controller event, and so is a 212 that inherits 11.
    if (category == CATEGORY_TEMPERATURE && key != "agentEventErrTempFail")
        category = CATEGORY_CONTROLLER;
    switch (category) {
    case CATEGORY_PHYSICAL: {
        // The channel is shown counted from 1 and the device id as read: channel 0, device 4 gives
        // the controller's name, "1" and "4".
        args.push_back(phrase("eventArgControllerScsiDevice", {plusOne(f.channelID), decimal(f.deviceID)}));
        // The bare FRU number and its phrase are added even when empty, so the arguments keep
        // their positions in every physical drive message.
        args.push_back(f.fru);
        args.push_back(catalogue.get("deviceArgFRU", std::vector<std::string>{f.fru}));
        objectType = NRM_OBJECT_PHYSICAL_DRIVE;
        logDebugGroup(NRM_DEBUG_DETAIL, "deviceID !!!!= %d.\n", f.deviceID);
        // The look-up takes the raw ids, not the ones counted from 1 that go into the text.
        PhysicalDevice* drive = findDevice(current, "HardDrive", f.channelID, &f.deviceID);
        if (drive) {
            logDebugGroup(NRM_DEBUG_DETAIL, "Get HD serial No.................\n");
            driveSerial = drive->getSerialNumber();
            logDebugGroup(NRM_DEBUG_DETAIL, "hdSerialNum !!!!= %s.\n", driveSerial.c_str());
        } else {
            logDebugGroup(NRM_DEBUG_DETAIL, "Case PHYSICALDRIVE:  hd is NULL ");
        }
        break;
    }
    case CATEGORY_LOGICAL:
        args.push_back(phrase("eventArgControllerLogicalDrive", {plusOne(f.logicalDriveID)}));
        objectType = NRM_OBJECT_LOGICAL_DRIVE;
        if (key == "agentEventInfAddLogDrive") {
            logDebugGroup(NRM_DEBUG_DETAIL, "Logical Drive Added !!!!\n");
            logDebugGroup(NRM_DEBUG_DETAIL, "logicalDriveID !!!!= %d.\n", f.logicalDriveID);
            Addr addr(static_cast<STORID_T>(f.adapterID));
            addr.setLogicalDriveID(static_cast<STORID_T>(f.logicalDriveID));
            // tarnellLib cannot be null here: without it there is no current adapter and the
            // function has already returned. The drive itself may be missing from the
            // configuration, in which case size and level are left out.
            RaidObject* object = tarnellLib->getCurrentObject(addr);
            if (!object) {
                logDebugGroup(NRM_DEBUG_DETAIL, "ldRaidObj is NULL !!!!\n");
            } else {
                logDebugGroup(NRM_DEBUG_DETAIL, "ldRaidObj is not NULL !!!!!!!!!!!\n");
                // The class is checked first because the cast below does no check of its own.
                if (object->isInstanceOf("LogicalDrive")) {
                    auto* drive = static_cast<LogicalDrive*>(object);
                    args.push_back(sizeText(static_cast<int64_t>(drive->getDataSpace64())));
                    args.push_back(raidLevelText(drive->getRaidLevel()));
                }
            }
        }
        break;
    case CATEGORY_ENCLOSURE:
        args.push_back(phrase("eventArgEnclosureController", {plusOne(f.channelID)}));
        objectType = NRM_OBJECT_ENCLOSURE;
        lookUpEnclosure(true);
        break;
    case CATEGORY_FAN:
        args.push_back(phrase("eventArgEnclosureController", {plusOne(f.channelID), plusOne(f.fanID)}));
        objectType = NRM_OBJECT_FAN;
        lookUpEnclosure(false);
        break;
    case CATEGORY_POWER:
        args.push_back(phrase("eventArgEnclosureController", {plusOne(f.channelID), plusOne(f.powerSupplyID)}));
        objectType = NRM_OBJECT_POWER_SUPPLY;
        lookUpEnclosure(false);
        break;
    case CATEGORY_ARRAY:
        args.push_back(phrase("eventArgControllerArray", {plusOne(f.arrayID)}));
        objectType = NRM_OBJECT_ARRAY;
        break;
    case CATEGORY_TEMPERATURE:
        args.push_back(catalogue.get("agentEventErrTempFail", std::vector<std::string>{controller}));
        objectType = NRM_OBJECT_ADAPTER;
        break;
    case CATEGORY_REPLACED:
        args.push_back(phrase("eventArgControllerScsiDevice", {plusOne(f.channelID), decimal(f.deviceID)}));
        objectType = NRM_OBJECT_PHYSICAL_DRIVE;
        break;
    case CATEGORY_CONTROLLER:
    case CATEGORY_BATTERY:
    case CATEGORY_BATTERY_FRU:
    case CATEGORY_EXPIRATION:
    default:
        // Controller, battery and expiration events, and any category without a case of its own,
        // name just the controller. The two additions below apply to the controller category
        // alone.
        args.push_back(phrase("eventArgController", {}));
        objectType = NRM_OBJECT_ADAPTER;
        if (category == CATEGORY_CONTROLLER && fruTextKey)
            args.push_back(f.fru);
        if (category == CATEGORY_CONTROLLER && key == "agentEventWrnMismatchedVersions") {
            // Each version is added even when null, as an empty text. That keeps the three
            // positions fixed, and a std::string must not be built from a null pointer.
            args.push_back(current->getBiosVersion() ? current->getBiosVersion() : "");
            args.push_back(current->getFirmwareVersion() ? current->getFirmwareVersion() : "");
            args.push_back(current->getDeviceDriverVersion() ? current->getDeviceDriverVersion() : "");
        }
        break;
    }

    // Ids written as -1 are brought to the same unset value as ids never given. This has to follow
    // the argument building, which uses the ids as read, and precede the address and the duplicate
    // check, which need one form of unset.
    for (int32_t* id : {&f.logicalDriveID, &f.powerSupplyID, &f.fanID, &f.channelID, &f.adapterID, &f.deviceID,
                        &f.arrayID})
        if (*id == -1)
            *id = NRM_UNSET;
    Addr address(static_cast<STORID_T>(f.adapterID), static_cast<STORID_T>(f.arrayID),
                 static_cast<STORID_T>(f.logicalDriveID), static_cast<STORID_T>(f.channelID),
                 static_cast<STORID_T>(f.deviceID), STORID_UNDEFINED, STORID_UNDEFINED, STORID_UNDEFINED);

    logDebugGroup(NRM_DEBUG_TRACE, "calling isDuplicateEvent(eventCode,logicalDriveID); !!!!\n");
    // The state line of a rebuild start whose 304 was dropped: the monitor
    // reported that logical drive's state itself (or found it unchanged).
    const bool companion = dropped.set && f.eventCode == nrmevent::REBUILD_STARTED_COMPANION.id &&
                           f.adapterID == dropped.adapterID && f.logicalDriveID == dropped.logicalDriveID;
    // The companion test comes first, so a dropped state line neither consults the logged records
    // nor uses up the pending progress flag. If a 304 for adapter 0, drive 1 was dropped, only a
    // companion line for adapter 0, drive 1 that follows directly is dropped with it.
    if (companion || isDuplicateEvent(f.eventCode, f.logicalDriveID)) {
        // Remembers the ids after normalising, the same form in which the next event is compared.
        // Nothing is remembered for other codes.
        if (f.eventCode == nrmevent::REBUILD_STARTED.id)
            droppedRebuildStart = DroppedRebuildStart{true, f.adapterID, f.logicalDriveID};
        logDebugGroup(NRM_DEBUG_TRACE, "Duplicated Event Not Added !!!!! \n");
        logDebugGroup(NRM_DEBUG_TRACE, " Event code is   = %d.\n", f.eventCode);
        return;
    }
    logDebugGroup(NRM_DEBUG_TRACE, "Adding Event  ec->addEvent(event); !!!!\n");
    // The text is made only now, after duplicates are out, from the arguments gathered in the
    // switch. The serial number passed here is the controller's; a drive's own is set below.
    NRMEvent event(f.eventCode, getEventType(f.eventType), catalogue.get(key, args), address, f.logicalDriveID,
                   f.fanID, f.powerSupplyID, current->getSerialNumString(), "", f.fru);
    event.objectType = objectType;
    if (category == CATEGORY_PHYSICAL) {
        logDebugGroup(NRM_DEBUG_TRACE, "Setting HD serial No.\n");
        // Stays empty when no matching drive was found in the current configuration.
        event.deviceSerial = driveSerial;
    } else if (category == CATEGORY_ENCLOSURE) {
        logDebugGroup(NRM_DEBUG_TRACE, "Setting encModel No.\n");
        event.enclosureModel = enclosureText;
    } else if (category == CATEGORY_FAN || category == CATEGORY_POWER) {
        logDebugGroup(NRM_DEBUG_TRACE, category == CATEGORY_FAN ? "Setting encFRU No.\n" : "SettingencFRU No.\n");
        // For fans and power supplies this is the FRU number of the enclosure on the event's
        // channel, not the one read from the event text.
        event.fruNumber = enclosureText;
    }
    eventQueue->addEvent(event);
    logDebugGroup(NRM_DEBUG_TRACE, "Added Event  ec->addEvent(event); !!!!\n");
}
