// watch_events: runs the Tarnell family monitor (or with --family pelm the
// Pelm one) over its simulated controllers' default scenario for a number of
// cycles, with a scripted change after the first cycle, and prints every
// event the monitor queues: its id, severity, object type and address, and
// text. A cycle is one of the monitor's one-second pauses: the Tarnell
// monitor polls once a cycle, the Pelm monitor once in five.
//
// Time is simulated: each of the monitor's one-second waits moves the
// system clock seen by the libraries and the simulators' clocks on by a
// second without waiting, so a run is instant. The events of a run depend
// on its options and on the monitor's snapshot: the monitor keeps
// "WATCHTARNELLConfig.xml" (the Pelm one "WATCHPELMConfig.xml") beside its
// library, so a run starts by comparing the controllers with the snapshot
// the run before left; --fresh removes it first, and a run with it gives the
// same events every time. The monitor's logs go to the current directory, the
// snapshot beside the monitor library. A build that fixes its folders
// (TarnellDirs.h), as the packages do, shares them with the CIM servers and
// the other programs: there the run keeps its logs and snapshot in a folder
// of its own instead, so that its simulated events and times never go into
// the host's logs nor its snapshot into the one a server's monitors start
// from: "$XDG_STATE_HOME/tarnell-watch-events/" (by default
// "$HOME/.local/state/tarnell-watch-events/"), made 0700 when missing. With
// --folder, every build uses the folder named.
//
// Exit status: 0 after the cycles ran; 2 for a bad argument, output that
// could not be written (the run stops at the first cycle whose events were
// not written) or when memory runs out.

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <new>
#include <string>
#include <vector>

#include "HelpOption.h"
#include "PelmLib.h"
#include "PelmSim.h"
#include "RaidLib/TarnellLib.h"
#include "RaidLib/Util/Date.h"
#include "RaidLib/Util/StorFolderWalk.h"
#include "RaidLib/Util/StorOS.h"
#include "RaidLib/Util/TarnellDirs.h"
#include "RaidModel/Filters/FilterCollection.h"
#include "RaidModel/Implementation/Tarnell/TarnellSystem.h"
#include "RaidModel/Implementation/Tarnell/TarnellUtils.h"
#include "RaidModel/Interface/Adapter.h"
#include "StandardOutput.h"
#include "TarnellSim.h"
#include "WholeNumber.h"
#include "monitor/NRMEventCollection.h"
#include "monitor/pelm/PelmRaidMonitor.h"
#include "monitor/tarnell/TarnellRaidMonitor.h"

// Both monitor libraries define the monitor core's globals (the debug mask,
// the event record's names) alike, and the loader serves them from the first
// one; the sanitizer reports such a pair only when the sizes differ, a real
// layout conflict. (Exported: the sanitizer runtime looks it up.)
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "detect_odr_violation=1";
}

namespace {

enum class Change { NONE, DISK_FAILS, REBUILD_ENDS };
enum class Family { TARNELL, PELM };

const char USAGE[] =
    "usage: watch_events [--family tarnell|pelm] [--polls N] [--change CHANGE] [--fresh] [--folder DIR]\n"
    "       watch_events --help\n"
    "Runs the Tarnell monitor (default) or the Pelm monitor over its simulated\n"
    "controllers' default scenario and prints every event it queues, cycle by\n"
    "cycle: id, severity, object type, address (adapter/array/logical drive/\n"
    "channel/device ids, \"-\" for one not set) and text. Time is simulated,\n"
    "so a run is instant.\n"
    "  --family F  tarnell (default) or pelm.\n"
    "  --polls N   the number of cycles, a whole number from 1 to 100000\n"
    "              (default 30). A cycle is one of the monitor's one-second\n"
    "              pauses: the Tarnell monitor polls once a cycle, the Pelm\n"
    "              monitor once in five cycles.\n"
    "  --change C  what happens after the first cycle: none (default);\n"
    "              disk-fails, disk 0 on channel 0 of the first controller (a\n"
    "              member of logical drive 0) fails, which the Pelm monitor sees\n"
    "              at its next 60-second refresh; rebuild-ends, the running\n"
    "              rebuild ends.\n"
    "  --fresh     removes the monitor's snapshot (WATCHTARNELLConfig.xml or\n"
    "              WATCHPELMConfig.xml beside the monitor libraries) first, so\n"
    "              every controller is reported as added. Without it the run\n"
    "              starts by comparing the controllers with the snapshot the\n"
    "              run before left, so its first events depend on that run.\n"
    "  --folder DIR\n"
    "              keeps the run's logs and snapshot in DIR (made, mode 0700,\n"
    "              when missing).\n"
    "  --help      prints this text.\n"
    "Without --folder, the monitor's logs go to the current directory and its\n"
    "snapshot beside the monitor libraries; installed from the Debian packages,\n"
    "whose programs and CIM servers share /var/log/tarnell and /var/lib/tarnell,\n"
    "a run uses neither but a folder of the user's own:\n"
    "$XDG_STATE_HOME/tarnell-watch-events (default\n"
    "$HOME/.local/state/tarnell-watch-events), made 0700 when missing.\n"
    "Exit status: 0 the cycles ran; 2 a bad argument, output that could not be\n"
    "written (the run stops at the first cycle whose events were not written)\n"
    "or no memory left.\n";

// The simulated clock: seconds since the epoch, starting at the scenario's.
time_t simulatedNow = 0;
time_t readClock() { return simulatedNow; }

struct Run {
    TarnellLib* lib = nullptr;
    BaseRaidMonitor* monitor = nullptr;
    Family family = Family::TARNELL;
    Change change = Change::NONE;
    int polls = 30;
    int waits = 0;
    // The error number of the first write to standard output that failed.
    int outputError = 0;
};
Run run;

const char* objectName(int type)
{
    static const char* const NAMES[] = {"unknown", "system", "controller", "array", "logical drive",
                                        "physical drive", "enclosure", "fan", "power supply"};
    return type >= 0 && type <= 8 ? NAMES[type] : "unknown";
}

std::string idText(STORID_T id) { return id == STORID_UNDEFINED ? "-" : std::to_string(id); }

// Notes the error number of a write to standard output that failed, as it
// failed, and stops the monitor, whose events would be lost.
void noteOutputError()
{
    if (run.outputError != 0)
        return;
    run.outputError = errno != 0 ? errno : EIO;
    if (run.monitor)
        run.monitor->stop();
}

// printf to standard output, noting a failed write.
__attribute__((format(printf, 1, 2))) void print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    errno = 0;
    const int written = std::vprintf(format, args);
    va_end(args);
    if (written < 0)
        noteOutputError();
}

// Flushes standard output, noting a failed write.
void checkOutput()
{
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        noteOutputError();
}

// The exit status once everything is printed: 2, with the message, when
// something was not written.
int finish(int status, const char* what = "the events")
{
    checkOutput();
    if (run.outputError == 0)
        return status;
    std::fprintf(stderr, "watch_events: %s cannot be written: %s\n", what, std::strerror(run.outputError));
    return 2;
}

void printEvents()
{
    for (const NRMEvent& event : run.monitor->getEvents(0)) {
        const Addr& a = event.address;
        print("event %d  severity %d  %s  address %s/%s/%s/%s/%s\n  %s\n", event.eventId, event.severity,
              objectName(event.objectType), idText(a.getAdapterID()).c_str(), idText(a.getArrayID()).c_str(),
              idText(a.getLogicalDriveID()).c_str(), idText(a.getChannelID()).c_str(), idText(a.getDeviceID()).c_str(),
              event.text.c_str());
    }
    checkOutput();
}

// The changes of the Pelm simulation: disk 0 of channel 0 of the first
// controller, a member of logical drive 0, fails; or the rebuild ends.
void applyPelmChange()
{
    if (run.change == Change::REBUILD_ENDS) {
        // The default scenario's rebuild stands at 35 % and gains 1 % a second.
        pelmsim::advanceClock(7200);
        simulatedNow += 7200;
        print("-- the running rebuild ends\n");
    } else if (run.change == Change::DISK_FAILS) {
        const bool done = pelmsim::setDriveState(0, 0, 0, DRIVE_DEAD);
        print("-- disk 0 on channel 0 of controller 0 fails (%s)\n", done ? "done" : "no such disk");
    }
}

void applyChange()
{
    if (run.family == Family::PELM) {
        applyPelmChange();
        return;
    }
    if (run.change == Change::REBUILD_ENDS) {
        // Two simulated hours finish the rebuild of the default scenario.
        tarnellsim::advanceClock(7200);
        simulatedNow += 7200;
        print("-- the running rebuild ends\n");
        return;
    }
    if (run.change != Change::DISK_FAILS)
        return;
    TarnellSystem* system = run.lib->getCurrentSystem();
    if (!system || system->getNumAdapters() == 0)
        return;
    // Disk 0 of channel 0, a member of logical drive 0, of the first controller.
    FilterCollection drives(system->getAdapter(0));
    drives.apply("HardDrive", false);
    RaidObject* member = nullptr;
    for (unsigned long k = 0; k < drives.size() && !member; ++k) {
        RaidObject* drive = drives.elementAt(static_cast<int>(k));
        if (drive && drive->getChannelID() == 0 && drive->getDeviceID() == 0)
            member = drive;
    }
    if (!member)
        return;
    const Addr disk = member->getAddr();
    const Ret ret = run.lib->downHardDrive(disk, true);
    print("-- disk 0 on channel 0 of controller %u fails (result %d)\n",
          static_cast<unsigned>(disk.getAdapterID()), ret.getReturn());
}

// The monitor's wait: both clocks move on, the events of the cycle are
// printed, the change comes after the first cycle, and the monitor stops
// after the last.
void wait(long milliSec)
{
    const uint32_t seconds = static_cast<uint32_t>(milliSec / 1000);
    simulatedNow += seconds;
    if (run.family == Family::PELM)
        pelmsim::advanceClock(seconds);
    else
        tarnellsim::advanceClock(seconds);
    if (!run.monitor)
        return;
    ++run.waits;
    print("-- cycle %d\n", run.waits);
    printEvents();
    if (run.waits == 1)
        applyChange();
    if (run.waits >= run.polls)
        run.monitor->stop();
}

// A bad argument: one line saying what was wrong; false.
__attribute__((format(printf, 1, 2))) bool refuse(const char* format, ...)
{
    std::fputs("watch_events: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    return false;
}

const char* const FAMILIES = "tarnell or pelm";
const char* const CHANGES = "none, disk-fails or rebuild-ends";
const char* const POLLS = "a whole number from 1 to 100000";

// The folder --folder names, "" for none.
std::string namedFolder;

bool parse(int argc, char** argv, bool& fresh)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--fresh") {
            fresh = true;
            continue;
        }
        if (arg == "--folder") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                return refuse("--folder needs a value: a folder");
            namedFolder = argv[++i];
            continue;
        }
        if (arg != "--family" && arg != "--polls" && arg != "--change") {
            return refuse("unknown %s '%s' (watch_events --help lists the options)",
                          arg.compare(0, 1, "-") == 0 ? "option" : "argument", arg.c_str());
        }
        const char* expected = arg == "--family" ? FAMILIES : arg == "--polls" ? POLLS : CHANGES;
        if (i + 1 >= argc)
            return refuse("%s needs a value: %s", arg.c_str(), expected);
        const std::string value = argv[++i];
        if (arg == "--family") {
            if (value == "tarnell")
                run.family = Family::TARNELL;
            else if (value == "pelm")
                run.family = Family::PELM;
            else
                return refuse("--family takes %s, not '%s'", expected, value.c_str());
        } else if (arg == "--polls") {
            long long n = 0;
            if (!wholeNumber(value, 1, 100000, &n))
                return refuse("--polls takes %s, not '%s'", expected, value.c_str());
            run.polls = static_cast<int>(n);
        } else {
            if (value == "none")
                run.change = Change::NONE;
            else if (value == "disk-fails")
                run.change = Change::DISK_FAILS;
            else if (value == "rebuild-ends")
                run.change = Change::REBUILD_ENDS;
            else
                return refuse("--change takes %s, not '%s'", expected, value.c_str());
        }
    }
    return true;
}

// Removes the monitor's snapshot from the folder of the monitor libraries,
// where the monitors keep it (the build's state folder where one is fixed),
// before a monitor reads it: the name alone (a link is not followed, an
// empty folder goes too), and only in a folder the monitors use, one that
// no other user may write (a refused folder is said once).
void removeSnapshot(const char* snapshot)
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&BaseRaidMonitor::setSleepForTest), &info) && info.dli_fname) {
        std::string path = info.dli_fname;
        path.erase(path.find_last_of('/') + 1);
        const std::string folderPath = tarnellStateFolder(path);
        StorFolder folder;
        if (folder.Open(folderPath.c_str(), (folderPath + snapshot).c_str()) &&
            unlinkat(folder.Fd(), snapshot, 0) != 0 && errno == EISDIR)
            unlinkat(folder.Fd(), snapshot, AT_REMOVEDIR);
    }
    print("-- started without a snapshot\n");
}

// Makes the folder when it is missing (mode 0700 whatever the umask) and
// checks it as the libraries check their folders (StorFolder: no other
// user's, none that others may write, no link of another's on the way). A
// refusal is said by StorFolder itself, in one line naming what it refused
// ("<folder>: not used: the folder <folder> may be written by other
// users"); a folder that cannot be made is said here.
bool madeOwn(const std::string& folder)
{
    StorFolder made;
    StorFileRefusal why = STOR_FILE_ACCEPTED;
    if (made.Make(folder.c_str(), 0700, &why))
        return true;
    if (why == STOR_FILE_ACCEPTED || why == STOR_FILE_UNAVAILABLE)
        std::fprintf(stderr, "watch_events: the folder %s cannot be made: %s\n", folder.c_str(), std::strerror(errno));
    return false;
}

// Points the libraries' logs and the monitor's snapshot at the run's own
// folder: the one named, else, where the build fixes the folders that the
// host's processes share, the user's state folder; else nothing changes.
// False, said, when that folder cannot be had.
bool useOwnFolder()
{
    std::string folder = namedFolder;
    if (folder.empty()) {
        if (!*TARNELL_LOG_PREFIX && !*TARNELL_STATE_PREFIX)
            return true;
        const char* state = getenv("XDG_STATE_HOME");
        const char* home = getenv("HOME");
        std::vector<std::string> levels;
        if (state && state[0] == '/') {
            levels.push_back(state);
        } else if (home && home[0] == '/') {
            levels.push_back(std::string(home) + "/.local");
            levels.push_back(levels.back() + "/state");
        } else {
            std::fprintf(stderr, "watch_events: no folder of its own: neither XDG_STATE_HOME nor HOME names "
                                 "one (name one with --folder)\n");
            return false;
        }
        levels.push_back(levels.back() + "/tarnell-watch-events");
        for (size_t k = 0; k + 1 < levels.size(); ++k)
            if (!madeOwn(levels[k]))
                return false;
        folder = levels.back();
    }
    if (!madeOwn(folder))
        return false;
    if (folder.back() != '/')
        folder += '/';
    if (!tarnellSetOwnFolder(folder.c_str())) {
        std::fprintf(stderr, "watch_events: the folder %s: its name is too long\n", folder.c_str());
        return false;
    }
    TarnellUtils::openLog();
    return true;
}

// Runs the monitor's loop on this thread and prints what it queued last.
void watch(BaseRaidMonitor& monitor)
{
    run.monitor = &monitor;
    monitor.start();
    printEvents();
    run.monitor = nullptr;
}

} // namespace

int main(int argc, char** argv)
try {
    reportBrokenPipes();
    const HelpAsked help = askedForHelp("watch_events", argc, argv);
    if (help == HelpAsked::REFUSED)
        return 2;
    bool fresh = false;
    if (help == HelpAsked::NO && !parse(argc, argv, fresh))
        return 2;
    if (help == HelpAsked::ALONE) {
        errno = 0;
        if (std::fputs(USAGE, stdout) == EOF)
            noteOutputError();
        return finish(0, "the usage");
    }
    // Before the monitor runs, which would replace its snapshot for events
    // that nobody sees.
    if (const int error = standardOutputError()) {
        std::fprintf(stderr, "watch_events: standard output cannot be used: %s\n", std::strerror(error));
        return 2;
    }
    if (!useOwnFolder())
        return 2;
    Date::setClock(&readClock);
    BaseRaidMonitor::setSleepForTest(&wait);

    if (run.family == Family::PELM) {
        pelmsim::reset();
        simulatedNow = static_cast<time_t>(pelmsim::clock());
        if (fresh)
            removeSnapshot("WATCHPELMConfig.xml");
        PelmLib lib;
        PelmRaidMonitor monitor(&lib, tarnellLogFolder("./"));
        watch(monitor);
        return finish(0);
    }
    tarnellsim::reset();
    simulatedNow = static_cast<time_t>(tarnellsim::clock());
    if (fresh)
        removeSnapshot("WATCHTARNELLConfig.xml");
    TarnellLib lib;
    run.lib = &lib;
    TarnellRaidMonitor monitor(&lib, tarnellLogFolder("./"));
    watch(monitor);
    return finish(0);
} catch (const std::bad_alloc&) {
    std::fputs("watch_events: out of memory\n", stderr);
    return 2;
}
