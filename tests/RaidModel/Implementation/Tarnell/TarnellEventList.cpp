// The family events of a "RaidEvent" text read back into plain records
// (TarnellEventList.h).

#include "RaidModel/Implementation/Tarnell/TarnellEventList.h"

#include <regex>

namespace tarnelltest {

namespace {

// The value of a numeric attribute: only the plain decimal form of a 32-bit
// value counts (no sign, blanks or leading zeros); anything else fails the
// test and reads as ATTRIBUTE_ABSENT.
uint32_t listedNumber(const std::string& name, const std::string& text)
{
    if (!text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string::npos) {
        const unsigned long long value = std::stoull(text);
        if (value <= 0xFFFFFFFFull && std::to_string(value) == text)
            return static_cast<uint32_t>(value);
    }
    ADD_FAILURE() << name << "=\"" << text << "\" is not a 32-bit number";
    return ATTRIBUTE_ABSENT;
}

} // namespace

std::vector<ListedEvent> listEvents(const std::string& xml)
{
    static const std::regex element("<RaidEvent ([^>]*)/>(\n?)");
    static const std::regex attribute("(\\w+)=\"([^\"]*)\"");
    static const std::pair<const char*, uint32_t ListedEvent::*> numbers[] = {
        {"eventType", &ListedEvent::type},
        {"eventCode", &ListedEvent::code},
        {"errorCode", &ListedEvent::errorCode},
        {"eventNumber", &ListedEvent::number},
        {"adapterID", &ListedEvent::adapterID},
        {"arrayID", &ListedEvent::arrayID},
        {"logicalDriveID", &ListedEvent::logicalDriveID},
        {"channelID", &ListedEvent::channelID},
        {"deviceID", &ListedEvent::deviceID},
        {"powerSupplyID", &ListedEvent::powerSupplyID},
        {"fanID", &ListedEvent::fanID},
        {"date", &ListedEvent::date},
    };
    std::vector<ListedEvent> events;
    for (std::sregex_iterator it(xml.begin(), xml.end(), element), end; it != end; ++it) {
        if ((*it)[2].length() == 0)
            ADD_FAILURE() << "no line break after " << it->str();
        const std::string attributes = (*it)[1].str();
        ListedEvent e;
        for (std::sregex_iterator a(attributes.begin(), attributes.end(), attribute); a != end; ++a) {
            const std::string name = (*a)[1].str();
            const std::string text = (*a)[2].str();
            if (name == "FRU")
                e.fru = text;
            for (const auto& field : numbers)
                if (name == field.first)
                    e.*field.second = listedNumber(name, text);
        }
        events.push_back(e);
    }
    return events;
}

} // namespace tarnelltest
