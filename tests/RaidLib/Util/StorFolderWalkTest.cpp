#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>

#include "RaidLib/Util/StorFolderWalk.h"
#include "support/TestUtil.h"

namespace {

// While set, fchmodat in this process fails with EPERM (below).
std::atomic<bool> failFchmodat{false};

} // namespace

// The process's fchmodat, which the libraries call too: the system's, but
// failing while failFchmodat is set, as for a folder whose mode cannot be
// set.
extern "C" __attribute__((visibility("default"))) int fchmodat(int dirfd, const char* path, mode_t mode,
                                                               int flags) noexcept
{
    if (failFchmodat) {
        errno = EPERM;
        return -1;
    }
    using Fchmodat = int (*)(int, const char*, mode_t, int);
    static const Fchmodat system = reinterpret_cast<Fchmodat>(dlsym(RTLD_NEXT, "fchmodat"));
    return system(dirfd, path, mode, flags);
}

// A folder that StorFolder::Make makes gets exactly the mode asked, whatever
// the umask. One whose mode cannot be set keeps the mode the umask left,
// which gives others no more than asked: it is made and used, and that is
// said once on standard error.
TEST(StorFolder, MakeGivesExactlyTheModeOrSaysOnceThatItCannot)
{
    testsupport::TempCwd cwd;
    const mode_t previous = umask(027);
    StorFolder made;
    EXPECT_TRUE(made.Make("made/", 0755));
    struct stat st;
    ASSERT_EQ(0, stat("made", &st));
    EXPECT_EQ(0755u, st.st_mode & 07777);

    failFchmodat = true;
    ::testing::internal::CaptureStderr();
    StorFolder narrower;
    const bool madeNarrower = narrower.Make("narrower", 0755);
    const bool again = StorFolder().Make("narrower", 0755); // there already: nothing more said
    failFchmodat = false;
    const std::string said = ::testing::internal::GetCapturedStderr();
    umask(previous);
    EXPECT_TRUE(madeNarrower);
    EXPECT_TRUE(narrower.IsOpen());
    EXPECT_TRUE(again);
    ASSERT_EQ(0, stat("narrower", &st));
    EXPECT_EQ(0750u, st.st_mode & 07777);
    // One line, naming the folder by its absolute path.
    const std::string line = "/narrower: made, but its mode cannot be set to 0755 (Operation not permitted)\n";
    EXPECT_TRUE(said.size() > line.size() && said[0] == '/' && said.find('\n') == said.size() - 1 &&
                said.compare(said.size() - line.size(), line.size(), line) == 0)
        << said;
}
