#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

TempCwd::TempCwd()
{
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tarnell-test-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

TempCwd::~TempCwd()
{
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    return !out.fail();
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

void writeFuzzSeeds(const std::vector<std::pair<std::string, std::string>>& seeds)
{
    const char* dir = getenv("TARNELL_SEED_DIR");
    if (!dir)
        return;
    for (const auto& seed : seeds) {
        const std::string path = std::string(dir) + "/" + seed.first;
        if (!writeFile(path, seed.second))
            ADD_FAILURE() << "the fuzz seed " << path << " cannot be written";
    }
}

std::vector<int> standardDescriptorsTakenBy(const std::function<std::shared_ptr<void>()>& open)
{
    fflush(stdout);
    fflush(stderr);
    int saved[3];
    for (int fd = 0; fd < 3; fd++)
        saved[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    for (int fd = 0; fd < 3; fd++)
        close(fd);
    std::vector<int> taken;
    std::exception_ptr failure;
    try {
        std::shared_ptr<void> opened = open();
        for (int fd = 0; fd < 3; fd++)
            if (fcntl(fd, F_GETFD) != -1)
                taken.push_back(fd);
    } catch (...) {
        failure = std::current_exception();
    }
    for (int fd = 0; fd < 3; fd++) {
        if (saved[fd] < 0) {
            close(fd);
            continue;
        }
        dup2(saved[fd], fd);
        close(saved[fd]);
    }
    if (failure)
        std::rethrow_exception(failure);
    return taken;
}

std::string captureFile(const std::function<void(FILE*)>& write)
{
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    if (!f)
        throw std::runtime_error("open_memstream failed");
    write(f);
    fclose(f);
    std::string out(buf, len);
    free(buf);
    return out;
}

void markChild(int markFd)
{
    const char m = 'm';
    if (write(markFd, &m, 1) != 1)
        std::_Exit(126);
}

ChildEnd runChild(const std::function<void(int markFd)>& body, std::chrono::milliseconds toMark,
                  std::chrono::milliseconds toEnd)
{
    using Clock = std::chrono::steady_clock;
    ChildEnd end;
    int marks[2];
    if (pipe2(marks, O_CLOEXEC) != 0)
        return end;
    const pid_t pid = fork();
    if (pid == 0) {
        close(marks[0]);
        body(marks[1]);
        std::_Exit(125);
    }
    close(marks[1]);
    if (pid < 0) {
        close(marks[0]);
        return end;
    }
    // The mark, or the end of the pipe: the child ended without marking.
    pollfd p = {marks[0], POLLIN, 0};
    int ready;
    while ((ready = poll(&p, 1, static_cast<int>(toMark.count()))) < 0 && errno == EINTR) {
    }
    char m;
    end.marked = ready > 0 && read(marks[0], &m, 1) == 1;
    close(marks[0]);
    const Clock::time_point started = Clock::now();
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (ready <= 0 || Clock::now() >= started + toEnd) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            end.status = -1;
            break;
        }
        usleep(2000);
    }
    end.afterMark = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    return end;
}

} // namespace testsupport
