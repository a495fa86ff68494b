// Test entry point: every test runs in a fresh temporary directory as its
// current directory, so that whatever it writes there (logs, queue files) is
// removed with it and nothing lands in the build or source tree.
//
// Where the system allows it (as root), the program first takes namespaces
// and a root directory of its own (testsupport::takeRootOfItsOwn), before
// any thread starts, so that its threads and children share them: the
// System V semaphore sets of the libraries' inter-process locks, their
// marker files in "/" and the lock folder are then the program's alone, no
// other process on the machine (a CIM server, another test run) can hold
// them and stall a test, and no test touches the machine's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/OwnRoot.h"
#include "support/TestUtil.h"

namespace {

class TempCwdListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { dir_ = std::make_unique<testsupport::TempCwd>(); }
    void OnTestEnd(const ::testing::TestInfo&) override { dir_.reset(); }

private:
    std::unique_ptr<testsupport::TempCwd> dir_;
};

} // namespace

int main(int argc, char** argv)
{
    testsupport::takeRootOfItsOwn();
    setenv("TZ", "UTC", 1);
    tzset();
    // The files a test writes for the libraries to read back (catalogues,
    // configuration files, snapshots) must not be group-writable, or the
    // libraries do not believe them, whatever the umask of whoever runs it.
    umask(022);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TempCwdListener);
    return RUN_ALL_TESTS();
}
