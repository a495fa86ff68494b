#include "RaidLib/Util/StorSayOnce.h"

#include "RaidLib/Util/StorClock.h"
#include "RaidLib/Util/StorForkSafe.h"
#include "RaidLib/Util/StorLogText.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

namespace {

// What has been said so far, as hashes of the absolute path and the text;
// the oldest is forgotten when the table is full. Plain data and a mutex
// initialised statically: nothing to destroy at exit. The mutex is made
// anew in a forked child: another thread may hold it at the fork.
const int SAID_SLOTS = 64;
uint64_t saidLines[SAID_SLOTS];
int saidCount = 0;
int saidNext = 0;
std::mutex saidLock;
StorForkSafe saidLockRenewed(saidLock);

// The paths said for (StorSayForPath), as hashes of the absolute path, and
// the second each was last said for; under the same lock.
uint64_t saidPaths[SAID_SLOTS];
time_t saidSeconds[SAID_SLOTS];
int saidPathCount = 0;
int saidPathNext = 0;

uint64_t hashText(uint64_t hash, const char* text)
{
    for (; *text; ++text)
        hash = (hash ^ static_cast<unsigned char>(*text)) * 1099511628211ull;
    return hash;
}

// True the first time (as far as the table remembers) for the key.
bool firstSaying(uint64_t key)
{
    std::lock_guard<std::mutex> hold(saidLock);
    bool first = true;
    for (int i = 0; i < saidCount && first; ++i)
        first = saidLines[i] != key;
    if (first) {
        saidLines[saidNext] = key;
        saidNext = (saidNext + 1) % SAID_SLOTS;
        if (saidCount < SAID_SLOTS)
            ++saidCount;
    }
    return first;
}

// True unless the path's key was said for in this second; remembers it.
bool firstThisSecond(uint64_t key, time_t second)
{
    std::lock_guard<std::mutex> hold(saidLock);
    for (int i = 0; i < saidPathCount; ++i) {
        if (saidPaths[i] == key) {
            if (saidSeconds[i] == second)
                return false;
            saidSeconds[i] = second;
            return true;
        }
    }
    saidPaths[saidPathNext] = key;
    saidSeconds[saidPathNext] = second;
    saidPathNext = (saidPathNext + 1) % SAID_SLOTS;
    if (saidPathCount < SAID_SLOTS)
        ++saidPathCount;
    return true;
}

std::atomic<const char*> systemLogSocket{nullptr};

// Whether standard error goes nowhere: closed, or the null device.
bool standardErrorGoesNowhere()
{
    struct stat st;
    return fstat(STDERR_FILENO, &st) != 0 || (S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3));
}

// The line to the system log, as syslog(3) sends it ("<28>Dec 16 06:33:59
// program[pid]: line", a warning of the daemons): one datagram, or, where
// the log's socket is a stream one (EPROTOTYPE), a connection of its own
// with the line ended by a NUL, as syslog(3) ends each on a stream. Never
// waiting: a log daemon that is missing, whose datagram queue is full, or
// that has a connection's backlog full loses the line. Nothing allocated
// and no lock but the stamp's (StorCtime, none in a forked child): it says
// what a child forked while other threads held locks meets.
void toSystemLog(const char* line)
{
    const char* socketPath = systemLogSocket.load();
    struct sockaddr_un to;
    memset(&to, 0, sizeof to);
    to.sun_family = AF_UNIX;
    snprintf(to.sun_path, sizeof to.sun_path, "%s", socketPath ? socketPath : "/dev/log");
    const struct sockaddr* address = reinterpret_cast<const struct sockaddr*>(&to);
    // syslog's stamp ("%b %e %H:%M:%S "): ctime's text from the month to
    // the seconds, in local time as syslog(3) stamps it.
    char when[STOR_CTIME_SIZE];
    char stamp[32] = "";
    if (StorCtime(time(nullptr), when))
        snprintf(stamp, sizeof stamp, "%.15s ", when + 4);
    char message[3 * PATH_MAX + 256];
    const int n = snprintf(message, sizeof message, "<%d>%s%s[%d]: %s", LOG_DAEMON | LOG_WARNING, stamp,
                           program_invocation_short_name, static_cast<int>(getpid()), line);
    if (n <= 0)
        return;
    // The text without its NUL; message[length] is the NUL.
    const size_t length = static_cast<size_t>(n) < sizeof message ? static_cast<size_t>(n) : sizeof message - 1;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    const ssize_t sent = sendto(fd, message, length, MSG_DONTWAIT | MSG_NOSIGNAL, address, sizeof to);
    if (sent < 0 && errno == EPROTOTYPE) {
        close(fd);
        // A connection not waited for: a backlog that is full fails it
        // (EAGAIN). On the new connection the line, far smaller than a
        // socket's default send buffer, goes in one piece.
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connect(fd, address, sizeof to) == 0) {
            const ssize_t streamed = send(fd, message, length + 1, MSG_DONTWAIT | MSG_NOSIGNAL);
            (void)streamed;
        }
    }
    if (fd >= 0)
        close(fd);
}

// Says "<directory><separator><path>: <text>" in one line, escaped
// (StorEscapeText): the paths and the text name folders of other users. To
// standard error, or where that goes nowhere to the system log.
void sayLine(const char* directory, const char* separator, const char* path, const char* text)
{
    char line[3 * PATH_MAX + 128];
    size_t length = 0;
    const char* const pieces[] = {directory, separator, path, ": ", text};
    for (const char* piece : pieces)
        if (!StorEscapeText(piece, strlen(piece), line, length, sizeof line - 2))
            break;
    line[length] = '\n';
    line[length + 1] = '\0';
    if (standardErrorGoesNowhere()) {
        line[length] = '\0';
        toSystemLog(line);
    } else {
        // One write, so that the line is not mixed with others; a
        // standard error that is full loses it.
        const ssize_t written = write(STDERR_FILENO, line, length + 1);
        (void)written;
    }
}

// The current directory that a relative path is taken from ("" for an
// absolute one, or where it cannot be had), and the separator after it.
const char* directoryOf(const char* path, char (&directory)[PATH_MAX])
{
    directory[0] = '\0';
    if (path[0] != '/' && !getcwd(directory, sizeof directory))
        directory[0] = '\0';
    return directory[0] && directory[strlen(directory) - 1] != '/' ? "/" : "";
}

// When a line is said: the first time for its path and text, the first
// time for its path in this second, or always.
enum SayWhen { FIRST_OF_TEXT, FIRST_THIS_SECOND, ALWAYS };

// Says the line when it is to be said.
bool sayWhen(const char* pPathIN, const char* pTextIN, SayWhen when)
{
    if (!pPathIN || !pTextIN)
        return false;
    const int error = errno;
    char directory[PATH_MAX];
    const char* separator = directoryOf(pPathIN, directory);
    const uint64_t key = hashText(hashText(hashText(14695981039346656037ull, directory), separator), pPathIN);
    const bool now = when == ALWAYS || (when == FIRST_OF_TEXT ? firstSaying(hashText(key, pTextIN))
                                                             : firstThisSecond(key, StorClockSeconds()));
    if (now)
        sayLine(directory, separator, pPathIN, pTextIN);
    errno = error;
    return now;
}

} // namespace

bool StorSayOnce(const char* pPathIN, const char* pTextIN) { return sayWhen(pPathIN, pTextIN, FIRST_OF_TEXT); }

bool StorSayForPath(const char* pPathIN, const char* pTextIN)
{
    return sayWhen(pPathIN, pTextIN, FIRST_THIS_SECOND);
}

void StorSayNow(const char* pPathIN, const char* pTextIN) { sayWhen(pPathIN, pTextIN, ALWAYS); }

void StorSetSystemLogForTest(const char* pSocketPathIN) { systemLogSocket.store(pSocketPathIN); }

void StorForgetSaidForTest()
{
    std::lock_guard<std::mutex> hold(saidLock);
    saidCount = 0;
    saidNext = 0;
    saidPathCount = 0;
    saidPathNext = 0;
}

std::mutex& StorSaidLockForTest() { return saidLock; }
