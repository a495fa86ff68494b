#ifndef TESTSUPPORT_TESTUTIL_H
#define TESTSUPPORT_TESTUTIL_H

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A fresh directory under the system's temporary directory that is made the
// current directory for the object's lifetime and removed afterwards.
class TempCwd {
public:
    TempCwd();
    ~TempCwd();
    TempCwd(const TempCwd&) = delete;
    TempCwd& operator=(const TempCwd&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

// Reads a whole file; an empty string when it cannot be opened.
std::string readFile(const std::string& path);
// Writes the text as the whole file; false when it cannot be written.
bool writeFile(const std::string& path, const std::string& text);
bool fileExists(const std::string& path);

// When TARNELL_SEED_DIR is set (renewing the fuzz seeds, docs/testing.md),
// writes each text as the seed file of that name in the folder it names; a
// seed that cannot be written fails the calling test, naming its path.
void writeFuzzSeeds(const std::vector<std::pair<std::string, std::string>>& seeds);

// Runs open() with descriptors 0, 1 and 2 closed, as in a program started
// with its standard input, output and error closed, and returns those of
// them that are open when it has returned, while what it returned (which
// holds what it opened) is alive; 0-2 are then put back as they were.
std::vector<int> standardDescriptorsTakenBy(const std::function<std::shared_ptr<void>()>& open);

// What a function writes to a FILE*, as a string.
std::string captureFile(const std::function<void(FILE*)>& write);

} // namespace testsupport

#endif
