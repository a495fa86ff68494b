// The reminder timers and the small readings with which the rules look at
// adapters, enclosures, drives and logical drives.
#include <cstring>

#include "RaidLib/StorLibPlugin.h"
#include "RaidLib/Util/Date.h"
#include "RaidLib/Util/ProgressCollection.h"
#include "RaidLib/Util/SESElements.h"
#include "RaidModel/Interface/Channel.h"
#include "RaidModel/Interface/Enclosure.h"
#include "RaidModel/Interface/LogicalDrive.h"
#include "RaidModel/Interface/PhysicalDevice.h"
#include "monitor/BaseRaidMonitor.h"
#include "monitor/NRMEnclosure.h"

namespace {

// Matched whole and case-sensitively against a trimmed vendor text, so an entry written here with
// a blank at either end could not match.
const char* const SUPPORTED_VENDORS[] = {"ZEQ-VRKD", "ZEQ-XJP", "ZEQ-TWQM"};

// The stored snapshot enclosure of the argument, or null for a live one.
const NRMEnclosure* storedEnclosure(const Enclosure* enclosure)
{
    // The argument is dereferenced at once, so callers test it for null first. The class name test
    // is what makes the static_cast valid.
    return enclosure->isInstanceOf("NRMEnclosure") ? static_cast<const NRMEnclosure*>(enclosure) : nullptr;
}

// What a live or a stored enclosure says of its fans (fans true) or its
// power supplies: the count, and the SAF-TE status byte of element n.
int safteCount(const Enclosure* enclosure, bool fans)
{
    const NRMEnclosure* stored = storedEnclosure(enclosure);
    if (stored)
        return fans ? stored->getFanCount() : stored->getPowerSupplyCount();
    return fans ? enclosure->getFanCount() : enclosure->getPowerSupplyCount();
}

// Fans and power supplies have different status types, so both are brought to int for one shared
// comparison in safteElementStatus. The caller has already checked n against safteCount.
int safteStatus(const Enclosure* enclosure, bool fans, unsigned short n)
{
    const NRMEnclosure* stored = storedEnclosure(enclosure);
    if (stored)
        return fans ? int(stored->getFanStatus(n)) : int(stored->getPowerSupplyStatus(n));
    return fans ? int(enclosure->getFanStatus(n)) : int(enclosure->getPowerSupplyStatus(n));
}

// The element status of fan or power supply index. Of the power-supply
// codes only malfunctioning and on counts as failed: malfunctioning and off
// (0x11) counts as operational.
EnumEnclosureElementStatus safteElementStatus(const Enclosure* enclosure, bool fans, int index)
{
    if (!enclosure || index > 31)
        return ENCLOSURE_ELEMENT_ABSENT;
    // An index of -1 passes the test above and becomes 65535 here, which the count test below then
    // answers as absent for any count up to 65535.
    const unsigned short n = static_cast<unsigned short>(index);
    // This has to come before the status is read, because n is a position among the elements that
    // the enclosure reports.
    if (n >= safteCount(enclosure, fans))
        return ENCLOSURE_ELEMENT_ABSENT;
    const int status = safteStatus(enclosure, fans, n);
    const int failed = fans ? int(KRNA_SAFTE_FAN_STATUS_MALFUNCTIONING)
                            : int(KRNA_SAFTE_POWER_SUPPLY_STATUS_MALFUNCTIONING_ON);
    const int absent = fans ? int(KRNA_SAFTE_FAN_STATUS_NOT_INSTALLED)
                            : int(KRNA_SAFTE_POWER_SUPPLY_STATUS_NOT_INSTALLED);
    if (status == failed)
        return ENCLOSURE_ELEMENT_FAILED;
    if (status == absent)
        return ENCLOSURE_ELEMENT_ABSENT;
    // Any code other than the two tested above ends here, so an unfamiliar status byte does not
    // raise a failure.
    return ENCLOSURE_ELEMENT_OPERATIONAL;
}

// Critical and unrecoverable both become failed. The default takes in the remaining SES codes, so
// a code between good and critical is reported as operational.
EnumEnclosureElementStatus sesElementStatus(EnumSESStatusCodes code)
{
    switch (code) {
    case KRNA_SES_STATUS_CRITICAL:
    case KRNA_SES_STATUS_UNRECOVERABLE:
        return ENCLOSURE_ELEMENT_FAILED;
    case KRNA_SES_STATUS_NOT_INSTALLED:
        return ENCLOSURE_ELEMENT_ABSENT;
    default:
        return ENCLOSURE_ELEMENT_OPERATIONAL;
    }
}

} // namespace

// Answers whether a reminder is due and, when it is, also records the firing. A true answer
// therefore uses up the reminder: a second call in the same poll gets false for a positive
// interval, so ask once and keep the result.
bool BaseRaidMonitor::isTimeToReport(ReportTimer& timer)
{
    // A poll that a stop overtook (the run's start time is reset to 0) has
    // no time of the run: a firing then would count from the epoch, and no
    // later run would reach its interval again.
    const time_t start = startTime.load();
    if (start == 0)
        return false;
    const int64_t elapsed = static_cast<int64_t>(Date::now()) - static_cast<int64_t>(start);
    // The first call of a run that gets this far fires at once instead of waiting an interval.
    // With an interval of 3600 and a first call at 10 seconds, the next firing comes at 3610 or
    // later.
    if (timer.lastReport == ReportTimer::NOT_FIRED) {
        timer.lastReport = elapsed;
        return true;
    }
    // The first test matters when the clock was set back before the first firing. With lastReport
    // at -100 and an interval of 3600, the second test alone would allow a firing at 3500; the
    // first holds it until 3600.
    if (elapsed < timer.interval || elapsed - timer.lastReport < timer.interval)
        return false;
    timer.lastReport = elapsed;
    return true;
}

// This reminder and the three below have a timer each, so a firing of one does not put off the
// others.
bool BaseRaidMonitor::isTimeToReportUnsupportedDrives() { return isTimeToReport(unsupportedDrivesTimer); }

bool BaseRaidMonitor::isTimeToReportCriticalLogicalDrives() { return isTimeToReport(criticalLogicalDrivesTimer); }

bool BaseRaidMonitor::isTimeToReportSASDriveMap() { return isTimeToReport(sasDriveMapTimer); }

bool BaseRaidMonitor::isTimeToReportBadStripe() { return isTimeToReport(badStripeTimer); }

bool BaseRaidMonitor::isBatteryCacheInstalled(Adapter* adapter)
{
    if (!adapter)
        return false;
    const EnumBatteryStatus status = adapter->getBatStatus();
    // The range test depends on the order of the enumeration: a status placed between OK and
    // MAINTENANCE counts as an installed battery without a change here.
    return status == BATTERY_STATUS_OTHER || (status >= BATTERY_STATUS_OK && status <= BATTERY_STATUS_MAINTENANCE);
}

// True on the step into OK or CHARGING from outside that pair. Going from CHARGING to OK gives
// false, since both are normal, so one recovery is not announced twice.
bool BaseRaidMonitor::batteryStatusChangedToNormal(EnumBatteryStatus current, EnumBatteryStatus previous)
{
    auto normal = [](EnumBatteryStatus s) { return s == BATTERY_STATUS_OK || s == BATTERY_STATUS_CHARGING; };
    return current != previous && normal(current) && !normal(previous);
}

bool BaseRaidMonitor::isAdapterOverTemparature(Adapter* adapter)
{
    // The sensor feature is tested first, so an adapter without one has no temperature compared.
    // Reaching the high threshold exactly already counts: 65 against a threshold of 65 is true.
    return adapter && adapter->getFeature(FeatHeatSensor) != 0 &&
           adapter->getHSTemperature() >= adapter->getHSThresholdHi();
}

bool BaseRaidMonitor::checkBadStripes(Adapter* adapter)
{
    if (!adapter)
        return false;
    std::vector<RaidObject*> drives;
    // The class name given here is what justifies the cast to LogicalDrive in the loop, which
    // stops at the first drive with a bad block.
    adapter->getChildren(drives, "LogicalDrive", true, true);
    for (RaidObject* drive : drives)
        if (static_cast<LogicalDrive*>(drive)->getBadBlockCount() > 0)
            return true;
    return false;
}

bool BaseRaidMonitor::isSafteDataValid(Enclosure* enclosure)
{
    if (!enclosure)
        return false;
    const NRMEnclosure* stored = storedEnclosure(enclosure);
    // A snapshot holds the flag as a field, while a live enclosure is asked through its method.
    return stored ? stored->nrmSafteDataValid : enclosure->isSafteDataValid();
}

// A null enclosure has 0 fans, so a loop over the count simply makes no pass.
int BaseRaidMonitor::getFanCount(Enclosure* enclosure) { return enclosure ? safteCount(enclosure, true) : 0; }

int BaseRaidMonitor::getPowerSupplyCount(Enclosure* enclosure)
{
    return enclosure ? safteCount(enclosure, false) : 0;
}

EnumEnclosureElementStatus BaseRaidMonitor::getFanStatus(Enclosure* enclosure, int index)
{
    return safteElementStatus(enclosure, true, index);
}

EnumEnclosureElementStatus BaseRaidMonitor::getPowerSupplyStatus(Enclosure* enclosure, int index)
{
    return safteElementStatus(enclosure, false, index);
}

uint32_t BaseRaidMonitor::getSlotNumberFromDeviceID(Enclosure* enclosure, int deviceID)
{
    if (!enclosure)
        return STORID_UNDEFINED;
    const NRMEnclosure* stored = storedEnclosure(enclosure);
    return stored ? stored->getSlotNumberFromDeviceID(deviceID) : enclosure->getSlotNumberFromDeviceID(deviceID);
}

EnumEnclosureElementStatus BaseRaidMonitor::getFanStatus(EnumSESStatusCodes code) { return sesElementStatus(code); }

EnumEnclosureElementStatus BaseRaidMonitor::getPowerSupplyStatus(EnumSESStatusCodes code)
{
    return sesElementStatus(code);
}

// Needs a PhysicalDevice whose trimmed vendor equals a table entry in full; a longer text that
// merely begins with one is refused.
bool BaseRaidMonitor::isVendorSupported(RaidObject* object)
{
    if (!object || !object->isInstanceOf("PhysicalDevice"))
        return false;
    // Taken into a local string because trim changes its argument.
    std::string vendor = static_cast<PhysicalDevice*>(object)->getVendor();
    if (vendor.empty())
        return false;
    const std::string trimmed = trim(vendor);
    for (const char* supported : SUPPORTED_VENDORS)
        if (trimmed == supported)
            return true;
    return false;
}

// Does two things: the caller's text loses its trailing blanks in place, and the result is a copy
// trimmed at both ends. For " AB " the caller is left with " AB" and gets "AB" back. A text of
// blanks alone becomes empty.
std::string BaseRaidMonitor::trim(std::string& text)
{
    const std::string::size_type end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
    std::string copy = text;
    return NLSParser::trim(copy);
}

// Returns a bit mask, not a number to be ordered. A spanned level has the mask of its base level
// plus the top four bits: RAID5 is 0x00000F00 and RAID50 is 0xF0000F00. Two spanned levels of
// different families still share those top bits, so a plain AND of their masks is not zero. A null
// drive or an unlisted level gives 0.
uint32_t BaseRaidMonitor::getRaidFamily(LogicalDrive* logicalDrive)
{
    if (!logicalDrive)
        return 0;
    switch (logicalDrive->getRaidLevel()) {
    case RAID0:
    case RAID3:
    case RAID4:
    case SPANNED_VOLUME:
    case RAID_VOLUME:
    case SIMPLE_VOLUME:
        return 0x0000000F;
    case RAID1:
    case RAID1E:
        return 0x000000F0;
    case RAID5:
    case RAID5E:
    case RAID5EE:
        return 0x00000F00;
    case RAID6:
        return 0x0000F000;
    case RAID00:
        return 0xF000000F;
    case RAID10:
    case RAID1E0:
        return 0xF00000F0;
    case RAID50:
    case RAID5E0:
        return 0xF0000F00;
    case RAID60:
        return 0xF000F000;
    default:
        return 0;
    }
}

bool BaseRaidMonitor::isTaskRunning(LogicalDrive* logicalDrive)
{
    if (!logicalDrive || !storLib)
        return false;
    Adapter* adapter = logicalDrive->getAdapter();
    // Just the adapter and the logical drive are filled in; the undefined fields leave the request
    // at the level of the logical drive.
    const Addr address(adapter ? adapter->getAdapterID() : STORID_UNDEFINED, STORID_UNDEFINED,
                       logicalDrive->getLogicalDriveID(), STORID_UNDEFINED, STORID_UNDEFINED, BLOCK_UNDEFINED,
                       STORID_UNDEFINED, STORID_UNDEFINED);
    ProgressCollection tasks;
    storLib->getTasks(address, tasks);
    return tasks.getProgressCount() > 0;
}

bool BaseRaidMonitor::isTaskRunning(PhysicalDevice* device)
{
    // A drive in any state but DRIVE_READY is answered with false before the library is asked.
    if (!device || !storLib || device->getState() != DRIVE_READY)
        return false;
    Adapter* adapter = device->getAdapter();
    Channel* channel = device->getChannel();
    // A physical device is addressed by adapter, channel and device number, with the logical drive
    // left undefined. A missing adapter or channel also goes in as undefined.
    const Addr address(adapter ? adapter->getAdapterID() : STORID_UNDEFINED, STORID_UNDEFINED, STORID_UNDEFINED,
                       channel ? channel->getChannelID() : STORID_UNDEFINED, device->getDeviceID(),
                       BLOCK_UNDEFINED, STORID_UNDEFINED, STORID_UNDEFINED);
    ProgressCollection tasks;
    storLib->getTasks(address, tasks);
    return tasks.getProgressCount() > 0;
}

// Finds the counterpart of an element by type and descriptor, not by pointer, so the element may
// come from another list. The first match wins when two entries agree in both. The result points
// to an object of the list, not to a copy.
RaidObject* BaseRaidMonitor::getSESElement(std::vector<RaidObject*> list, SESElement* element)
{
    if (!element)
        return nullptr;
    for (RaidObject* entry : list) {
        if (!entry || !entry->isInstanceOf("SESElement"))
            continue;
        auto* candidate = static_cast<SESElement*>(entry);
        if (candidate->getType() == element->getType() &&
            std::strcmp(candidate->getDescriptor(), element->getDescriptor()) == 0)
            return candidate;
    }
    return nullptr;
}
