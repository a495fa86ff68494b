#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "RaidLib/Util/StorLoadedFolder.h"
#include "support/TestUtil.h"

namespace {

typedef const char* (*FoundFunction)();

// A library that asked for its folder from its constructor, copied into a
// folder whose name holds a newline and loaded by an absolute and by a
// relative path; the current directory changes before it is asked, and the
// relative one is still found where the loader found it.
TEST(StorLoadedFolder, IsTheFolderTheLoaderOpenedTheLibraryIn)
{
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const std::string library = testsupport::readFile(LOADED_FOLDER_MODULE);
    ASSERT_FALSE(library.empty());
    struct Case {
        const char* folder;
        bool relative;
    };
    const Case cases[] = {{"by\nname", false}, {"rel\native", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_TRUE(mkdir(c.folder, 0755) == 0 || errno == EEXIST);
        const std::string file = std::string(c.folder) + "/libloadedfolder.so";
        ASSERT_TRUE(testsupport::writeFile(file, library));
        void* handle = dlopen((c.relative ? file : std::string(here) + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        const auto found = reinterpret_cast<FoundFunction>(dlsym(handle, "loadedFolderFound"));
        const int back = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(chdir("/"), 0);
        const char* folder = found ? found() : nullptr;
        EXPECT_EQ(fchdir(back), 0);
        close(back);
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(std::string(here) + "/" + c.folder + "/", folder);
        dlclose(handle);
    }
}

// No folder for the program itself, whose name the loader does not keep,
// nor one that does not fit the buffer.
TEST(StorLoadedFolder, NoneForTheProgramOrAShortBuffer)
{
    static const char inTheProgram = 0;
    char folder[PATH_MAX] = "x";
    EXPECT_FALSE(StorLoadedFolder(&inTheProgram, folder, sizeof folder));
    EXPECT_STREQ(folder, "");
    void* handle = dlopen(LOADED_FOLDER_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    void* inTheLibrary = dlsym(handle, "loadedFolderFound");
    ASSERT_NE(inTheLibrary, nullptr);
    ASSERT_TRUE(StorLoadedFolder(inTheLibrary, folder, sizeof folder));
    const size_t length = std::string(folder).size();
    char shortOne[PATH_MAX];
    EXPECT_FALSE(StorLoadedFolder(inTheLibrary, shortOne, length));
    EXPECT_STREQ(shortOne, "");
    EXPECT_TRUE(StorLoadedFolder(inTheLibrary, shortOne, length + 1));
    EXPECT_STREQ(shortOne, folder);
    dlclose(handle);
}

} // namespace
