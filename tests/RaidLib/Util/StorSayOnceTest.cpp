#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "RaidLib/Util/StorFileOpening.h"
#include "RaidLib/Util/StorSayOnce.h"
#include "support/Planting.h"
#include "support/TestUtil.h"

namespace {

// A socket that stands for the system log (StorSetSystemLogForTest) while
// the object lives: a datagram one, or a stream one that listens.
struct SystemLogStandIn {
    explicit SystemLogStandIn(int typeIN = SOCK_DGRAM)
        : path(testsupport::inCurrentDirectory("log.socket")), type(typeIN)
    {
        fd = socket(AF_UNIX, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        snprintf(at.sun_path, sizeof at.sun_path, "%s", path.c_str());
        bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
                (type != SOCK_STREAM || listen(fd, 16) == 0);
        StorSetSystemLogForTest(path.c_str());
    }
    ~SystemLogStandIn()
    {
        StorSetSystemLogForTest(nullptr);
        if (fd >= 0)
            close(fd);
        unlink(path.c_str());
    }
    // The messages received so far, one per line. On a stream, each
    // connection's messages end with a NUL; a message without one, and a
    // connection its sender left open, are said on a line of their own.
    std::string received()
    {
        std::string all;
        char message[8192];
        if (type != SOCK_STREAM) {
            for (ssize_t n; (n = recv(fd, message, sizeof message, MSG_DONTWAIT)) > 0;)
                all += std::string(message, static_cast<size_t>(n)) + "\n";
            return all;
        }
        for (int connection; (connection = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            std::string bytes;
            ssize_t n;
            while ((n = recv(connection, message, sizeof message, MSG_DONTWAIT)) > 0)
                bytes.append(message, static_cast<size_t>(n));
            close(connection);
            for (size_t end; (end = bytes.find('\0')) != std::string::npos; bytes.erase(0, end + 1))
                all += bytes.substr(0, end) + "\n";
            if (!bytes.empty())
                all += bytes + " (without a NUL at its end)\n";
            if (n < 0)
                all += "(a connection left open)\n";
        }
        return all;
    }

    std::string path;
    int type;
    int fd = -1;
    bool bound = false;
};

} // namespace

// What the libraries say once goes to standard error, or, where that goes
// nowhere (closed, or /dev/null, as in OpenPegasus's provider agents), to
// the system log, as a warning of the daemons, where an administrator
// finds it.
TEST(StorSayOnce, GoesToTheSystemLogWhereStandardErrorGoesNowhere)
{
    // The log daemon's socket: syslog(3) sends a datagram, and where the
    // socket is a stream one (syslog-ng's unix-stream, some containers)
    // connects instead.
    const struct {
        const char* what;
        int type;
    } daemons[] = {
        {"a datagram socket", SOCK_DGRAM},
        {"a stream socket", SOCK_STREAM},
    };
    for (const auto& d : daemons) {
        SCOPED_TRACE(d.what);
        // What an earlier run of this test in the process said is said anew.
        StorForgetSaidForTest();
        SystemLogStandIn systemLog(d.type);
        ASSERT_TRUE(systemLog.bound);
        const int kept = dup(STDERR_FILENO);
        const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(devNull, 0);
        const struct {
            const char* what;
            std::function<void()> redirect;
            bool toSystemLog;
        } errors[] = {
            {"standard error on /dev/null", [&] { dup2(devNull, STDERR_FILENO); }, true},
            {"standard error closed", [] { close(STDERR_FILENO); }, true},
            {"standard error a file",
             [] {
                 const int file = open("said", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                 dup2(file, STDERR_FILENO);
                 close(file);
             },
             false},
        };
        int round = 0;
        for (const auto& c : errors) {
            SCOPED_TRACE(c.what);
            const std::string text = "said in round " + std::to_string(++round);
            c.redirect();
            EXPECT_TRUE(StorSayOnce("/var/log/tarnell/x.log", text.c_str()));
            EXPECT_FALSE(StorSayOnce("/var/log/tarnell/x.log", text.c_str()));
            dup2(kept, STDERR_FILENO);
            const std::string logged = systemLog.received();
            const std::string line = "[" + std::to_string(getpid()) + "]: /var/log/tarnell/x.log: " + text + "\n";
            if (c.toSystemLog) {
                // The one line, whole.
                EXPECT_EQ(logged.compare(0, 4, "<28>"), 0) << logged;
                EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
                EXPECT_EQ(logged.size() - logged.find(line), line.size()) << logged;
            } else {
                EXPECT_EQ(logged, "");
                EXPECT_EQ(testsupport::readFile("said"), "/var/log/tarnell/x.log: " + text + "\n");
            }
        }
        close(devNull);
        close(kept);
    }
}

// Where no log daemon takes the line at once (none, a stream socket that
// does not listen or whose backlog is full, a datagram queue that is full),
// the line is lost: the process says it without waiting and without a
// descriptor left open, as a process at its end or a forked child must.
TEST(StorSayOnce, NeverWaitsForTheSystemLog)
{
    const std::string path = testsupport::inCurrentDirectory("log.socket");
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    snprintf(at.sun_path, sizeof at.sun_path, "%s", path.c_str());
    const auto address = reinterpret_cast<const sockaddr*>(&at);
    // Each case makes what is at the path and answers the descriptors that
    // keep it so.
    const struct {
        const char* what;
        std::function<std::vector<int>()> make;
    } cases[] = {
        {"nothing at the path", [] { return std::vector<int>(); }},
        {"a stream socket that does not listen",
         [&] {
             const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             EXPECT_EQ(bind(fd, address, sizeof at), 0);
             return std::vector<int>{fd};
         }},
        {"a stream socket whose backlog is full",
         [&] {
             std::vector<int> fds{socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
             EXPECT_EQ(bind(fds[0], address, sizeof at), 0);
             EXPECT_EQ(listen(fds[0], 0), 0);
             for (int i = 0; i < 1000; ++i) {
                 fds.push_back(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
                 if (connect(fds.back(), address, sizeof at) != 0) {
                     EXPECT_EQ(errno, EAGAIN);
                     break;
                 }
             }
             return fds;
         }},
        {"a datagram socket whose queue is full",
         [&] {
             const std::vector<int> fds{socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0),
                                        socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
             EXPECT_EQ(bind(fds[0], address, sizeof at), 0);
             for (int i = 0; i < 1000000 && sendto(fds[1], "x", 1, MSG_DONTWAIT, address, sizeof at) == 1; ++i) {
             }
             EXPECT_EQ(errno, EAGAIN);
             return fds;
         }},
    };
    StorSetSystemLogForTest(path.c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int> fds = c.make();
        // In a child, whose standard error goes to /dev/null: it ends with
        // 0 once the line is said, with 2 when a descriptor was left open
        // (the lowest free one is another after), and is killed when it
        // waits (a guard of a minute against a hang).
        const testsupport::ChildEnd child = testsupport::runChild(
            [](int) {
                const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
                dup2(devNull, STDERR_FILENO);
                close(devNull);
                const int lowestFree = open("/dev/null", O_WRONLY | O_CLOEXEC);
                close(lowestFree);
                StorSayNow("/var/log/tarnell/x.log", "said at the end");
                _exit(open("/dev/null", O_WRONLY | O_CLOEXEC) == lowestFree ? 0 : 2);
            },
            std::chrono::minutes(1), std::chrono::minutes(1));
        EXPECT_EQ(child.status, 0);
        for (const int fd : fds)
            close(fd);
        unlink(path.c_str());
    }
    StorSetSystemLogForTest(nullptr);
}

// What is said names other users' folders, whose names may hold any byte
// but '/' and NUL: one named to clear root's screen, set its title, forge a
// line of its own or reorder what a terminal shows prints none of that on
// standard error nor in the system log. C0 and C1 controls, DEL, bytes that
// are not UTF-8 and the bidirectional controls are said as "\xHH", a
// backslash as "\\"; a name in another language stays readable.
TEST(StorSayOnce, SaysTheControlBytesOfANameEscaped)
{
    SystemLogStandIn systemLog;
    ASSERT_TRUE(systemLog.bound);
    const struct {
        const char* what;
        std::string name, escaped;
    } names[] = {
        {"C0 controls, DEL and a backslash", "\x1b[2J\x1b]0;title\x07\x1b[1A\nroot: forged\tline\x7f\\",
         "\\x1b[2J\\x1b]0;title\\x07\\x1b[1A\\x0aroot: forged\\x09line\\x7f\\\\"},
        {"C1 CSI as UTF-8 (U+009B)", "\xc2\x9b" "2J\xc2\x9bH", "\\xc2\\x9b2J\\xc2\\x9bH"},
        {"a lone 0x9b", "\x9b" "2J", "\\x9b2J"},
        {"right-to-left override (U+202E)", "gol.\xe2\x80\xae" "txt", "gol.\\xe2\\x80\\xaetxt"},
        {"isolates (U+2066, U+2069)", "\xe2\x81\xa6" "a\xe2\x81\xa9", "\\xe2\\x81\\xa6a\\xe2\\x81\\xa9"},
        {"bytes that are not UTF-8", "\xff\xfe" "a\xc0\xaf\xed\xa0\x80\xe6\x97", "\\xff\\xfea\\xc0\\xaf\\xed\\xa0\\x80\\xe6\\x97"},
        {"names in other languages", "r\xc3\xa9sum\xc3\xa9-\xe6\x97\xa5\xe6\x9c\xac-\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d-\xf0\x9f\x93\x81",
         "r\xc3\xa9sum\xc3\xa9-\xe6\x97\xa5\xe6\x9c\xac-\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d-\xf0\x9f\x93\x81"},
    };
    const auto saidOf = [](const std::string& escaped, const std::string& file) {
        const std::string folder = testsupport::inCurrentDirectory(escaped);
        return folder + "/" + file + ": not used: the folder " + folder + " may be written by other users";
    };
    // Control bytes as a terminal takes them: C0, DEL, and C1 as UTF-8 or
    // as a lone byte.
    const auto controls = [](const std::string& text) {
        int count = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const unsigned char byte = static_cast<unsigned char>(text[i]);
            const unsigned char before = i > 0 ? static_cast<unsigned char>(text[i - 1]) : 0;
            count += byte < 0x20 || byte == 0x7f || (byte >= 0x80 && byte <= 0x9f && (before == 0xc2 || before < 0x80));
        }
        return count;
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.what);
        ASSERT_EQ(mkdir(n.name.c_str(), 0755), 0);
        ASSERT_EQ(chmod(n.name.c_str(), 0777), 0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(StorOpenFd((n.name + "/a").c_str(), O_WRONLY | O_CREAT), -1);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, saidOf(n.escaped, "a") + "\n");
        EXPECT_EQ(controls(said), 1) << said;
        // Standard error on /dev/null: the system log.
        const int kept = dup(STDERR_FILENO);
        const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(devNull, 0);
        dup2(devNull, STDERR_FILENO);
        EXPECT_EQ(StorOpenFd((n.name + "/b").c_str(), O_WRONLY | O_CREAT), -1);
        dup2(kept, STDERR_FILENO);
        close(devNull);
        close(kept);
        const std::string logged = systemLog.received();
        EXPECT_EQ(logged.size() - logged.find("]: " + saidOf(n.escaped, "b") + "\n"), saidOf(n.escaped, "b").size() + 4)
            << logged;
        EXPECT_EQ(controls(logged), 1) << logged;
    }
}

// The system log's line is stamped as syslog(3) stamps it: the local time
// glibc gives, in any zone, a zone with leap seconds included (the zone the
// library reads itself for a forked child cannot hold one).
TEST(StorSayOnce, StampsTheSystemLogInTheLocalTime)
{
    SystemLogStandIn systemLog;
    ASSERT_TRUE(systemLog.bound);
    const int kept = dup(STDERR_FILENO);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(devNull, 0);
    const std::string zoneBefore = getenv("TZ") ? getenv("TZ") : "";
    for (const char* zone : {"UTC", "Europe/Berlin", "right/Europe/Berlin", "America/Sao_Paulo"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        tzset();
        // glibc's stamp of the seconds before and after the line.
        const auto stamp = [] {
            const time_t now = time(nullptr);
            struct tm fields;
            localtime_r(&now, &fields);
            char text[32];
            strftime(text, sizeof text, "<28>%b %e %H:%M:%S ", &fields);
            return std::string(text);
        };
        const std::string before = stamp();
        dup2(devNull, STDERR_FILENO);
        StorSayNow("/var/log/tarnell/x.log", zone);
        dup2(kept, STDERR_FILENO);
        const std::string after = stamp();
        const std::string logged = systemLog.received();
        const std::string said = logged.substr(0, before.size());
        EXPECT_TRUE(said == before || said == after) << logged << "glibc: " << before;
    }
    if (zoneBefore.empty())
        unsetenv("TZ");
    else
        setenv("TZ", zoneBefore.c_str(), 1);
    tzset();
    close(devNull);
    close(kept);
}
