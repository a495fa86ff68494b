#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <filesystem>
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

} // namespace testsupport
