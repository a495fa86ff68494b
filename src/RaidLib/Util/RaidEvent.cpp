/*
 * Describes a controller event and renders it as XML or as readable text. Descriptions come from
 * one list of rows, which is copied into a map at load time and also searched directly when the
 * map has no entry. toXML wraps the attributes that writeTo emits, while toString combines the
 * date, the description and labelled fields. The constructors funnel into the three-argument one,
 * which sets the ids.
 */
#include "RaidLib/Util/RaidEvent.h"

#include <memory>
#include <new>

#include "RaidModel/Serialization/XMLWriter.h"

namespace {

// The rows of the description table, in the order of its definition.
struct DescriptionRow {
    uint32_t code;
    const char* text;
};

// RAID_EVENT_CODE_ROWS is expanded with two macros that both reduce a row to its code and text;
// the name of a named row is dropped. New descriptions belong in that list, not here.
const DescriptionRow DESCRIPTIONS[] = {
#define RAID_EVENT_ROW(code, name, text) {code, text},
#define RAID_EVENT_UNNAMED_ROW(code, text) {code, text},
    RAID_EVENT_CODE_ROWS(RAID_EVENT_ROW, RAID_EVENT_UNNAMED_ROW)
#undef RAID_EVENT_ROW
#undef RAID_EVENT_UNNAMED_ROW
};

typedef std::map<uint32_t, std::string> DescriptionTable;

// The map made when the library is loaded, never destroyed (the library
// registers no exit handler). A load that finds no memory for it must not
// end the process: the map is left empty then, in static storage, and the
// descriptions are read from the rows themselves.
const DescriptionTable& loadTimeTable()
{
    try {
        // The map is built in full before it is copied to the heap, so running out of memory at
        // either step lands in the handler below.
        return *new DescriptionTable(RaidEvent::initEventDescriptionTable());
    } catch (const std::bad_alloc&) {
        // Static storage with the map's alignment lets the empty map be constructed in place,
        // without asking the heap for the map object itself.
        alignas(DescriptionTable) static unsigned char empty[sizeof(DescriptionTable)];
        return *new (empty) DescriptionTable();
    }
}

} // namespace

const std::map<uint32_t, std::string>& RaidEvent::eventDesc = loadTimeTable();

RaidEvent::RaidEvent() : RaidEvent(0, 0, 0) {}

// Ids start as ID_NOT_SET so that they can be told from real ones, but arrayID and eventNumber
// start at 0.
RaidEvent::RaidEvent(unsigned int eventTypeIN, unsigned int eventCodeIN, unsigned int errorCodeIN)
    : eventType(eventTypeIN),
      eventCode(eventCodeIN),
      errorCode(errorCodeIN),
      eventNumber(0),
      adapterID(ID_NOT_SET),
      arrayID(0),
      logicalDriveID(ID_NOT_SET),
      channelID(ID_NOT_SET),
      deviceID(ID_NOT_SET),
      powerSupplyID(ID_NOT_SET),
      fanID(ID_NOT_SET)
{
}

RaidEvent::RaidEvent(unsigned int eventTypeIN, unsigned int eventCodeIN, unsigned int errorCodeIN,
                     Date& dateIN)
    : RaidEvent(eventTypeIN, eventCodeIN, errorCodeIN)
{
    // The delegated constructor has finished by now, so this replaces the date it left.
    date = dateIN;
}

bool RaidEvent::operator==(const RaidEvent& right) const
{
    return eventCode == right.eventCode && date.getTime() == right.date.getTime() &&
           errorCode == right.errorCode && eventNumber == right.eventNumber &&
           adapterID == right.adapterID && arrayID == right.arrayID &&
           logicalDriveID == right.logicalDriveID && channelID == right.channelID &&
           deviceID == right.deviceID && powerSupplyID == right.powerSupplyID &&
           fanID == right.fanID && FRU == right.FRU;
}

std::map<uint32_t, std::string> RaidEvent::initEventDescriptionTable()
{
    std::map<uint32_t, std::string> table;
    // emplace does nothing when the code is already present, so the first of several rows with one
    // code wins.
    for (const DescriptionRow& row : DESCRIPTIONS)
        table.emplace(row.code, row.text);
    return table;
}

std::string RaidEvent::getDescription() const
{
    // find is used because the map is const and a missing code must not add an entry.
    auto it = eventDesc.find(eventCode);
    if (it != eventDesc.end())
        return it->second;
    // The first row of the code, as the map keeps it.
    for (const DescriptionRow& row : DESCRIPTIONS) {
        if (row.code == eventCode)
            return row.text;
    }
    // A code without a row gives an empty string, not an error.
    return std::string();
}

void RaidEvent::writeTo(Writer* w) const
{
    if (!w)
        return;
    // Only attributes are written, so the caller must open the element before and close it after,
    // as toXML does. The numbers go out unsigned here, whereas toString shows them signed.
    w->writeULong("eventType", eventType);
    w->writeULong("eventCode", eventCode);
    w->writeULong("errorCode", errorCode);
    w->writeULong("eventNumber", eventNumber);
    w->writeULong("adapterID", adapterID);
    w->writeULong("arrayID", arrayID);
    w->writeULong("logicalDriveID", logicalDriveID);
    w->writeULong("channelID", channelID);
    w->writeULong("deviceID", deviceID);
    w->writeULong("powerSupplyID", powerSupplyID);
    w->writeULong("fanID", fanID);
    w->writeString("FRU", FRU.c_str());
    // The date goes out as the 32-bit seconds count from getTime, not as calendar text.
    w->writeULong("date", date.getTime());
}

std::string RaidEvent::toXML() const
{
    char* text = nullptr;
    {
        // The writer's scope closes before text is read, as the result is taken from the pointer
        // it was given.
        XMLWriter w(&text);
        w.addTag("<RaidEvent ");
        writeTo(&w);
        w.addTag(" />");
    }
    // Takes over the array so that it is deleted on return or on an exception; a null text gives
    // an empty string.
    const std::unique_ptr<char[]> owned(text);
    return std::string(text ? text : "");
}

namespace {

// The returned texts carry their own line break, so toString adds none after the type.
const char* typeText(uint32_t type)
{
    switch (type) {
    case RaidEvent::INFORMATION_EVENT:
        return "INFORMATION_EVENT\n";
    case RaidEvent::WARNING_EVENT:
        return "WARNING_EVENT\n";
    case RaidEvent::FATAL_EVENT:
        return "FATAL_EVENT\n";
    case RaidEvent::PROGRESS_EVENT:
        return "PROGRESS_EVENT\n";
    case RaidEvent::REFRESH_EVENT:
        return "REFRESH_EVENT\n";
    default:
        return "Unknown Type\n";
    }
}

// A label line with the value as a signed decimal (an unset id shows -1).
void appendField(std::string& s, const char* label, uint32_t value)
{
    s += label;
    // The cast reinterprets values above 2147483647 as negative: 3000000000 prints as -1294967296.
    s += std::to_string(static_cast<int32_t>(value));
    s += '\n';
}

} // namespace

std::string RaidEvent::toString() const
{
    std::string s("\nRaidEvent: \n");
    // Date's text already ends in a line break, or is empty if the time cannot be converted, so
    // none is added here.
    s += date.toString();
    s += getDescription();
    // The break is added even when the description is empty, which leaves a blank line for an
    // unknown code.
    s += '\n';
    s += "   Event Type = ";
    s += typeText(eventType);
    appendField(s, "   eventCode = ", eventCode);
    appendField(s, "   errorCode = ", errorCode);
    appendField(s, "   eventNumber = ", eventNumber);
    appendField(s, "   adapterID = ", adapterID);
    appendField(s, "   arrayID = ", arrayID);
    appendField(s, "   channelID = ", channelID);
    appendField(s, "   deviceID = ", deviceID);
    appendField(s, "   powerSupplyID = ", powerSupplyID);
    appendField(s, "   fanID = ", fanID);
    s += "   FRU = ";
    // FRU comes last and has no line break after it, so a caller that prints several events relies
    // on the one that starts the next.
    s += FRU;
    return s;
}
