// The module's log over a file system that fills while eight clients' loops
// call the module, as a CIM server's agent sees it: once room is made, the
// entries come back at the first request of a later second, and the log
// says how many could not be written.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mount.h>
// (Its BLOCK_SIZE is a name of the model's headers, here or in a file a
// unity batch joins to this one.)
#undef BLOCK_SIZE
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ModuleTestSupport.h"
#include "support/Planting.h"
#include "support/TestUtil.h"

namespace {

const int LOOPS = 8;

class ModuleLogsUnderLoad : public moduletest::ModuleTest {
protected:
    void TearDown() override
    {
        stopLoops();
        moduletest::ModuleTest::TearDown();
        if (mounted)
            umount2("small", MNT_DETACH);
    }

    // A file system of 4 MiB in "small" (room for a log and its older file),
    // the module's logs in it.
    bool mountSmall()
    {
        if (mkdir("small", 0755) != 0 || mount("tmpfs", "small", "tmpfs", 0, "size=4194304,mode=0755") != 0)
            return false;
        mounted = true;
        void* module = dlopen(KRNACIM_MODULE, RTLD_NOW | RTLD_NOLOAD);
        auto setLogDirectory =
            module ? reinterpret_cast<void (*)(const char*)>(dlsym(module, "krnaSetLogDirectory")) : nullptr;
        if (setLogDirectory)
            setLogDirectory((moduletest::currentDirectory() + "/small").c_str());
        if (module)
            dlclose(module);
        return setLogDirectory != nullptr;
    }

    // Fills what room is left but `left` bytes with "small/ballast".
    static void fill(size_t left)
    {
        struct statvfs fs;
        if (statvfs("small", &fs) != 0)
            return;
        const int fd = open("small/ballast", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        static const char page[4096] = {};
        for (size_t room = fs.f_bavail * fs.f_frsize; fd >= 0 && room > left + sizeof page; room -= sizeof page)
            if (write(fd, page, sizeof page) != sizeof page)
                break;
        if (fd >= 0)
            close(fd);
    }

    void startLoops()
    {
        for (int i = 0; i < LOOPS; ++i)
            loops.emplace_back([this, i] {
                while (!stop) {
                    std::vector<cimbroker::Inst> out;
                    broker->enumerateInstances(moduletest::NS, i % 2 ? "KRNA_StorageVolume" : "KRNA_DiskDrive", out);
                    done[i]++;
                }
            });
    }
    void stopLoops()
    {
        stop = true;
        for (std::thread& loop : loops)
            loop.join();
        loops.clear();
    }

    // Waits until each loop has ended `more` requests that began after now.
    void waitForRequests(int more)
    {
        long long wanted[LOOPS];
        for (int i = 0; i < LOOPS; ++i)
            wanted[i] = done[i] + 1 + more;
        for (int i = 0; i < LOOPS; ++i)
            while (done[i] < wanted[i])
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // Follows small/krnaprov.log across its rollovers, as "tail -F" does,
    // keeping its descriptor of each file until it has read it whole: the
    // whole lines written since it began, each once.
    class Follower {
    public:
        ~Follower()
        {
            if (fd >= 0)
                close(fd);
        }
        void read(std::vector<std::string>& lines)
        {
            for (;;) {
                drain(lines);
                struct stat named;
                if (stat("small/krnaprov.log", &named) != 0 || (fd >= 0 && named.st_ino == inode))
                    return;
                // Rolled over (or not yet opened): the rest of the file kept,
                // then the new one.
                drain(lines);
                if (fd >= 0)
                    close(fd);
                fd = open("small/krnaprov.log", O_RDONLY | O_CLOEXEC);
                struct stat opened;
                if (fd < 0 || fstat(fd, &opened) != 0)
                    return;
                inode = opened.st_ino;
                pending.clear();
            }
        }

    private:
        void drain(std::vector<std::string>& lines)
        {
            char block[65536];
            ssize_t got;
            while (fd >= 0 && (got = ::read(fd, block, sizeof block)) > 0) {
                pending.append(block, static_cast<size_t>(got));
                size_t start = 0;
                for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
                    lines.push_back(pending.substr(start, end - start));
                pending.erase(0, start);
            }
        }

        int fd = -1;
        ino_t inode = 0;
        std::string pending;
    };

    bool mounted = false;
    std::atomic<bool> stop{false};
    std::atomic<long long> done[LOOPS] = {};
    std::vector<std::thread> loops;
};

} // namespace

// The file system fills under the loops; room is made. Once the wall
// clock's second (the one the log's writer rests for) has turned, every
// loop's next request finds the log written again: the log says first how
// many entries could not be written; and no line holds parts of two.
TEST_F(ModuleLogsUnderLoad, EntriesComeBackAtTheFirstRequestOfALaterSecond)
{
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << "a small file system needs root";
    if (!mountSmall())
        GTEST_SKIP() << "no file system can be mounted here: " << strerror(errno);
    // Room for a few requests' lines; then each loop's requests find the
    // log full.
    fill(16384);
    startLoops();
    waitForRequests(4);
    Follower follower;
    std::vector<std::string> lines;
    follower.read(lines);
    const auto roomMade = std::chrono::steady_clock::now();
    unlink("small/ballast");
    const time_t second = time(nullptr);
    const auto cameBack = [&] {
        follower.read(lines);
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("] [warn]  krnaprov.log: ") != std::string::npos &&
                   line.find(" could not be written since ") != std::string::npos;
        });
    };
    bool back = false;
    while (!(back = cameBack()) && time(nullptr) == second)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Each loop's request begun in the later second has ended: back by now.
    long long wanted[LOOPS];
    for (int i = 0; i < LOOPS; ++i)
        wanted[i] = done[i] + 2;
    for (int i = 0; i < LOOPS && !back; ++i)
        while (done[i] < wanted[i] && !(back = cameBack()))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    back = back || cameBack();
    const double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - roomMade).count();
    stopLoops();
    follower.read(lines);
    EXPECT_TRUE(back) << "no entry in the log since room was made";
    printf("entries back %.2f s after room was made\n", after);
    // "[Wed Dec 16 18:09:30 2026] [debug] ...": a time stamp at the start
    // of each line, and in none after it; or, shorter than a stamp, the
    // first bytes of one: what the full disk let a write of the lines
    // written together leave of a line, ended by a line end of its own.
    const std::regex stamp("\\[[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\\] ");
    const auto stampBegun = [](const std::string& line) {
        static const std::string shape = "[Aaa Aaa 09 00:00:00 0000] ";
        bool begun = line.size() < shape.size();
        for (size_t i = 0; begun && i < line.size(); ++i) {
            const char c = line[i], s = shape[i];
            begun = s == 'A'   ? isupper(static_cast<unsigned char>(c))
                    : s == 'a' ? islower(static_cast<unsigned char>(c))
                    : s == '0' ? isdigit(static_cast<unsigned char>(c)) != 0
                    : s == '9' ? c == ' ' || isdigit(static_cast<unsigned char>(c))
                               : c == s;
        }
        return begun;
    };
    int broken = 0;
    for (const std::string& line : lines) {
        std::smatch first;
        if (!stampBegun(line) && (!std::regex_search(line, first, stamp) || first.position(0) != 0 ||
                                  std::regex_search(line.cbegin() + 1, line.cend(), stamp))) {
            EXPECT_LT(++broken, 3) << line;
        }
    }
    EXPECT_EQ(broken, 0);
    EXPECT_GT(lines.size(), 0u);
}
