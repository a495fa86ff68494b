// A library that the legacy Java bridge loads by a path its caller names
// (DynamicLinkLibKrna): loaded by its resolved path where no other user can
// change what that names, refused elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "RaidLib/Util/StorLoadable.h"
#include "storagedll/dll.h"
#include "support/Planting.h"
#include "support/TestUtil.h"

using namespace testsupport;

namespace {

// The entry point of the library that needs another (origin/).
typedef int (*OriginAnswerProc)();

} // namespace

// A path that leads through links (at the library's name, to its folder, to
// another link) loads the library at the end of the links, from where it
// lies: its dependency, which it finds by a run path of $ORIGIN beside it,
// loads too, so its $ORIGIN is its own folder. Each path is loaded first in
// a process of its own, where nothing is loaded yet; then all of them in
// this one load the same library, once: its entry point is the same for all.
TEST(LibraryPath, ALinkOnTheWayLoadsTheLibraryWhereItLiesWithWhatItNeeds)
{
    const std::string library = DLL_ORIGIN_LIBRARY;
    const size_t slash = library.rfind('/');
    ASSERT_EQ(symlink(library.c_str(), "at-its-name"), 0);
    ASSERT_EQ(symlink(library.substr(0, slash).c_str(), "to-its-folder"), 0);
    ASSERT_EQ(symlink("at-its-name", "to-a-link"), 0);
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"its own path", library},
        {"a link at its name", "./at-its-name"},
        {"a link to its folder", "./to-its-folder" + library.substr(slash)},
        {"a link to a link", inCurrentDirectory("to-a-link")},
    };
    const auto answerOf = [](DynamicLinkLibKrna& loaded) {
        return reinterpret_cast<OriginAnswerProc>(loaded.LoadProcAddr("originAnswer"));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BoundedRun run = runBounded(
            [&] {
                DynamicLinkLibKrna alone(c.path.c_str());
                const OriginAnswerProc answer = answerOf(alone);
                return answer && answer() == 42;
            },
            1, std::chrono::seconds(30));
        EXPECT_EQ(run.status, 0) << run.errors;
    }
    std::vector<std::unique_ptr<DynamicLinkLibKrna>> loaded;
    for (const auto& c : cases)
        loaded.push_back(std::make_unique<DynamicLinkLibKrna>(c.path.c_str()));
    for (auto& each : loaded)
        EXPECT_EQ(answerOf(*each), answerOf(*loaded.front())) << each->getName();
    EXPECT_NE(answerOf(*loaded.front()), nullptr);
}

// In a folder that another user may write, or that is theirs, whatever lies
// at a library's name could be theirs, or be made theirs before the loader
// opens it: the library is refused without being opened (a FIFO there
// would hold the loader for ever), and that is said once. Each load runs in
// a child bounded in time, twice.
TEST(LibraryPath, ALibraryInAFolderAnotherUserMayWriteIsRefusedUnopened)
{
    const std::string library = readFile(DLL_ORIGIN_DEPENDENCY);
    ASSERT_FALSE(library.empty());
    // A folder of root's with the mode given, whatever the umask.
    const auto rootsFolder = [](mode_t mode) {
        return [mode](const std::string& folder) {
            return mkdir(folder.c_str(), 0700) == 0 && chmod(folder.c_str(), mode) == 0;
        };
    };
    const struct {
        const char* what;
        bool needsNobody;
        std::function<bool(const std::string& folder)> make;
    } folders[] = {
        {"a folder all may write", false, rootsFolder(0777)},
        {"a sticky folder all may write", false, rootsFolder(01777)},
        {"a folder of nobody's", true, [](const std::string& folder) { return makeFolderAsNobody(folder, 0755); }},
    };
    // What lies at the name, and the file that a load would open.
    const struct {
        const char* what;
        bool needsNobody;
        std::function<bool(const std::string& path)> put;
        const char* opened;
    } atTheName[] = {
        {"a library of root's", false,
         [&](const std::string& path) { return writeFile(path, library) && chmod(path.c_str(), 0755) == 0; }, ""},
        {"a library of nobody's", true, [&](const std::string& path) { return writeAsNobody(path, library, 0755); },
         ""},
        {"a FIFO of nobody's", true, [](const std::string& path) { return fifoAsNobody(path); }, ""},
        {"a link of nobody's to a library of nobody's beside it", true,
         [&](const std::string& path) {
             return writeAsNobody(path + ".real", library, 0755) && symlinkAsNobody(path + ".real", path);
         },
         ".real"},
    };
    int made = 0;
    for (const auto& folder : folders) {
        for (const auto& at : atTheName) {
            SCOPED_TRACE(std::string(at.what) + " in " + folder.what);
            if ((folder.needsNobody || at.needsNobody) && !runningAsRoot())
                continue;
            const std::string folderPath = inCurrentDirectory("folder" + std::to_string(++made));
            const std::string path = folderPath + "/libvendor.so";
            ASSERT_TRUE(folder.make(folderPath));
            ASSERT_TRUE(at.put(path));
            OpenWatch watch(path + at.opened);
            ASSERT_TRUE(watch.watching());
            const BoundedRun run =
                runBounded([&] { return !DynamicLinkLibKrna(path.c_str()).isOpen(); }, 2, std::chrono::seconds(30));
            EXPECT_EQ(run.status, 0) << (run.status == -1 ? "the load waited until it was stopped" : run.errors);
            EXPECT_FALSE(watch.opened());
            EXPECT_EQ(linesNaming(run.errors, path + ": not used: the folder " + folderPath), 1) << run.errors;
        }
    }
}

// A library is loaded only when its file and everything on the way to it
// are root's (or the process's user's) and no one else may write them: in
// folders of root's, a library file of another user's (as "tar x" run by
// root leaves it) or one that others may write is refused, and so is a
// path through another user's link, or through a folder of theirs holding
// a link to a library of root's elsewhere. Nothing is opened; the cause is
// said once.
TEST(LibraryPath, ALibraryAnotherUserMayChangeOrPointAtIsRefusedUnopened)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    const std::string library = readFile(DLL_ORIGIN_DEPENDENCY);
    ASSERT_FALSE(library.empty());
    ASSERT_EQ(chmod(".", 0755), 0);
    ASSERT_EQ(mkdir("roots", 0755), 0);
    const std::string roots = inCurrentDirectory("roots");
    // A library of root's that nobody may change: what another user's way
    // leads to.
    ASSERT_TRUE(writeFile(roots + "/librootsown.so", library));
    ASSERT_EQ(chmod((roots + "/librootsown.so").c_str(), 0755), 0);
    const struct {
        const char* what;
        // Makes what a path in the folder leads to: the path to load ("" when
        // it cannot be made); the file a load would open.
        std::function<std::string(const std::string& folder)> put;
        std::string opened;
        const char* said;
    } cases[] = {
        {"a file of nobody's in a folder of root's",
         [&](const std::string& folder) {
             return writeAsNobody(folder + "/libvendor.so", library, 0755) ? folder + "/libvendor.so" : "";
         },
         "", "not used: it belongs to another user"},
        {"a file of root's that all may write",
         [&](const std::string& folder) {
             const std::string path = folder + "/libvendor.so";
             return writeFile(path, library) && chmod(path.c_str(), 0777) == 0 ? path : "";
         },
         "", "not used: users other than its owner may write it"},
        {"a link of nobody's in a folder of root's",
         [&](const std::string& folder) {
             const std::string path = folder + "/libvendor.so";
             return symlink((roots + "/librootsown.so").c_str(), path.c_str()) == 0 &&
                            lchown(path.c_str(), NOBODY_UID, NOBODY_GID) == 0
                        ? path
                        : "";
         },
         roots + "/librootsown.so", "a link of another user"},
        {"a link in a folder of nobody's",
         [&](const std::string& folder) {
             const std::string path = folder + "/nobodys/libvendor.so";
             return makeFolderAsNobody(folder + "/nobodys", 0755) && symlinkAsNobody(roots + "/librootsown.so", path)
                        ? path
                        : "";
         },
         roots + "/librootsown.so", "belongs to another user"},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = roots + "/case" + std::to_string(++made);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        const std::string path = c.put(folder);
        ASSERT_FALSE(path.empty());
        OpenWatch watch(c.opened.empty() ? path : c.opened);
        ASSERT_TRUE(watch.watching());
        const BoundedRun run =
            runBounded([&] { return !DynamicLinkLibKrna(path.c_str()).isOpen(); }, 2, std::chrono::seconds(30));
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_FALSE(watch.opened());
        EXPECT_EQ(linesNaming(run.errors, path + ": not used: "), 1) << run.errors;
        EXPECT_EQ(linesNaming(run.errors, c.said), 1) << run.errors;
    }
}

// A library of root's in a folder of root's loads what it needs from where
// its run path leads (DT_RUNPATH, or DT_RPATH of older linkers), or by a
// name with a folder from there: that too is code run as root. The load is
// refused, said once, and nothing of it loads (the dependency leaves no
// mark), when what it needs could come from where another user may change
// it: a run path folder searched for it that others may write, sticky or
// not, or one below a folder they may write, or missing where they may
// make it; a folder
// relative to the current directory (an empty one is the current
// directory) or with a token of the loader's other than $ORIGIN; a needed
// name with a folder; a file that cannot be read as a library (cut short
// within what the loader maps).
// Where none of that is so it loads, with its dependency, a run path folder
// missing where only root may make it passed over as the loader does.
TEST(LibraryPath, WhatALibraryNeedsLoadsOnlyFromWhereNoOtherUserCanChangeIt)
{
    const std::string dependency = readFile(DLL_ORIGIN_DEPENDENCY);
    ASSERT_FALSE(dependency.empty());
    const std::string name = "/libdll_origin_dependency.so";
    // Where a relative run path (an empty one: the current directory) or a
    // needed name with a folder leads the loader: the current directory.
    ASSERT_EQ(mkdir("deps", 0755), 0);
    ASSERT_TRUE(writeFile("deps" + name, dependency));
    ASSERT_TRUE(writeFile("." + name, dependency));
    // The dependency in <top>/deps, a folder of root's with the mode given.
    const auto depsOf = [&](mode_t mode) {
        return [&, mode](const std::string& top) {
            return mkdir((top + "/deps").c_str(), 0700) == 0 && writeFile(top + "/deps" + name, dependency) &&
                   chmod((top + "/deps").c_str(), mode) == 0;
        };
    };
    const struct {
        const char* what;
        const char* variant;
        std::function<bool(const std::string& top)> arrange;
        mode_t topMode;
        // What is said of a refused load: the folder refused (below <top>)
        // as one others may write, or the text.
        const char* folder;
        const char* said;
    } cases[] = {
        {"a run path folder all may write", "runpath", depsOf(0777), 0755, "lib/../deps", nullptr},
        {"a sticky run path folder all may write", "runpath", depsOf(01777), 0755, "lib/../deps", nullptr},
        {"a DT_RPATH folder all may write", "rpath", depsOf(0777), 0755, "lib/../deps", nullptr},
        {"a run path folder below one all may write (through a link of root's)", "runpath",
         [&](const std::string& top) {
             return mkdir((top + "/open").c_str(), 0755) == 0 && depsOf(0755)(top + "/open") &&
                    chmod((top + "/open").c_str(), 0777) == 0 && symlink("open/deps", (top + "/deps").c_str()) == 0;
         },
         0755, "lib/../open", nullptr},
        {"a run path folder missing in a sticky folder all may write", "runpath", depsOf(0755), 01777, "lib/..",
         nullptr},
        {"a relative run path", "relative", depsOf(0755), 0755, nullptr,
         "its run path holds a folder relative to the current directory (\"deps\")"},
        {"an empty run path folder", "empty", depsOf(0755), 0755, nullptr,
         "its run path holds a folder relative to the current directory (\"\")"},
        {"a token other than $ORIGIN", "token", depsOf(0755), 0755, nullptr,
         "its run path holds a token other than $ORIGIN (\"$ORIGIN/../$LIB\")"},
        {"a needed name with a folder", "by_path", depsOf(0755), 0755, nullptr,
         "it needs a library by a path (\"deps/libdll_origin_dependency.so\")"},
        {"a library cut short", "runpath-cut", depsOf(0755), 0755, nullptr,
         "it is not an ELF library that can be read"},
        {"folders of root's alone, one missing", "runpath", depsOf(0755), 0755, nullptr, nullptr},
        {"folders of root's alone, of DT_RPATH and ${ORIGIN}", "rpath", depsOf(0755), 0755, nullptr, nullptr},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string variant = c.variant;
        const bool cut = variant.size() > 4 && variant.compare(variant.size() - 4, 4, "-cut") == 0;
        std::string library =
            readFile(DLL_ORIGIN_VARIANTS "/libdll_origin_" + variant.substr(0, variant.size() - (cut ? 4 : 0)) + ".so");
        ASSERT_FALSE(library.empty());
        // Cut within what the loader maps: its first page (the debug
        // sections at the end of the file are not loaded).
        if (cut)
            library.resize(4096);
        // <top>/lib/libvendor.so, of root's, in a folder of root's.
        const std::string top = inCurrentDirectory("case" + std::to_string(++made));
        const std::string path = top + "/lib/libvendor.so";
        ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((top + "/lib").c_str(), 0755), 0);
        ASSERT_TRUE(writeFile(path, library));
        ASSERT_EQ(chmod(path.c_str(), 0755), 0);
        ASSERT_TRUE(c.arrange(top));
        ASSERT_EQ(chmod(top.c_str(), c.topMode), 0);
        const bool loads = !c.folder && !c.said;
        const BoundedRun run = runBounded([&] { return DynamicLinkLibKrna(path.c_str()).isOpen() == loads; }, 2,
                                          std::chrono::seconds(30));
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(fileExists("dependency-loaded"), loads);
        unlink("dependency-loaded");
        const std::string said = c.folder ? "looking for libdll_origin_dependency.so: the folder " + top + "/" +
                                                c.folder + " may be written by other users"
                                          : c.said ? c.said : "";
        EXPECT_EQ(linesNaming(run.errors, loads ? "not used" : path + ": not used: " + said), loads ? 0 : 1)
            << run.errors;
    }
}

namespace {

// In the child that loads a row's library: the library, the folder it runs
// in, and the file that another user's code, loaded, marks.
const char* const LOAD_ROW = "TARNELL_LOADCHECK_ROW";
const char* const LOAD_FOLDER = "TARNELL_LOADCHECK_FOLDER";
const char* const LOAD_MARK = "TARNELL_LOADCHECK_MARK";

std::string loadCheckLibrary(const std::string& variant, const std::string& name)
{
    return readFile(LOADCHECK_LIBRARIES "/" + variant + "/lib" + name + ".so");
}

// A folder of root's with the mode given, whatever the umask.
bool rootsFolder(const std::string& folder, mode_t mode)
{
    return mkdir(folder.c_str(), 0700) == 0 && chmod(folder.c_str(), mode) == 0;
}

// A library file of root's.
bool rootsLibrary(const std::string& path, const std::string& library)
{
    return !library.empty() && writeFile(path, library) && chmod(path.c_str(), 0755) == 0;
}

// A folder made by root and handed to nobody, as `tar x` run by root leaves
// an archive's folder of another owner.
bool folderHandedToNobody(const std::string& folder)
{
    return rootsFolder(folder, 0755) && chown(folder.c_str(), NOBODY_UID, NOBODY_GID) == 0;
}

} // namespace

// What the loader maps with a library of root's in a folder of root's is
// run as root too: every library it needs, those they need, its filters,
// found where the loader looks for each. Another user's code planted where
// the loader would find it before root's (or instead of it) is never run:
// the library is refused, said once in one line naming why, and nothing of
// it loads. Each row loads in a process of its own started with the row's
// environment (LD_LIBRARY_PATH is read by the loader when a process starts)
// from the row's current folder; another user's code, loaded, leaves a mark.
// A: a needed library's run path leads below a sticky folder, where another
// user made the folder; B: its run path is relative and the process runs in
// a sticky folder; C: a needed library is another user's file in root's
// folder; D: the library is an auxiliary filter of a library in a sticky
// folder; F: a glibc-hwcaps subfolder of the run path folder is another
// user's; G: a legacy subfolder (x86_64) of a folder of the run path
// (DT_RPATH) of the library that needed the one that needs it is another
// user's; H: a needed name is root's link to another user's library in a
// sticky folder, which the kernel follows but whose way is longer than a
// path (what cannot be opened for another reason than its absence is not
// passed over as missing); and an empty
// entry of LD_LIBRARY_PATH, the current folder, a sticky one. The same
// library where all is root's loads, with its hwcaps subfolders,
// LD_LIBRARY_PATH, and a library of the system's that it needs, found
// through the system's cache and folders.
TEST(LibraryPath, NothingOfAnotherUsersLoadsWithTheLibrary)
{
    if (const char* row = getenv(LOAD_ROW)) {
        if (chdir(getenv(LOAD_FOLDER)) != 0)
            exit(2);
        DynamicLinkLibKrna library(row);
        exit(library.isOpen() ? 3 : 0);
    }
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    const std::string nobodys = readFile(LOADCHECK_LIBRARIES "/libloadcheck_nobodys.so");
    ASSERT_FALSE(nobodys.empty());
    const std::string mark = inCurrentDirectory("nobody-s-code-ran");
    const struct {
        const char* what;
        // The vendor's library and the libmid.so beside it ("": nobody's).
        const char* vendor;
        const char* mid;
        // Plants what the row needs below <top>, a folder of root's.
        std::function<bool(const std::string& top)> plant;
        // The process's current folder below <top> ("": <top>), and its
        // LD_LIBRARY_PATH (null: unset; <top> for "@").
        const char* folder;
        const char* libraryPath;
        // What is said after "<top>/lib/libvendor.so: not used: " (<top>
        // for "@"); null where it loads.
        const char* said;
    } rows[] = {
        {"A: a needed library's run path below a sticky folder", "vendor", "mid_up",
         [&](const std::string& top) {
             return chmod(top.c_str(), 01777) == 0 && makeFolderAsNobody(top + "/deps", 0755) &&
                    writeAsNobody(top + "/deps/libleaf.so", nobodys, 0755);
         },
         "", nullptr, "looking for libleaf.so: the folder @/lib/../deps belongs to another user"},
        {"B: a needed library's relative run path, run from a sticky folder", "vendor", "mid_relative",
         [&](const std::string& top) {
             return rootsFolder(top + "/shared", 01777) && makeFolderAsNobody(top + "/shared/deps", 0755) &&
                    writeAsNobody(top + "/shared/deps/libleaf.so", nobodys, 0755);
         },
         "shared", nullptr,
         "it loads @/lib/libmid.so; its run path holds a folder relative to the current directory (\"deps\")"},
        {"C: a needed library of another user's in root's folder", "vendor", "",
         [&](const std::string& top) {
             return rootsLibrary(top + "/lib/libmid.so", nobodys) &&
                    chown((top + "/lib/libmid.so").c_str(), NOBODY_UID, NOBODY_GID) == 0;
         },
         "", nullptr, "it loads @/lib/libmid.so; it belongs to another user"},
        {"D: an auxiliary filter of a library in a sticky folder", "vendor_aux", nullptr,
         [&](const std::string& top) {
             return rootsFolder(top + "/shared", 01777) && writeAsNobody(top + "/shared/libaux.so", nobodys, 0755);
         },
         "", nullptr,
         "it is an auxiliary filter, which is not checked (\"$ORIGIN/../shared/libaux.so\")"},
        {"F: a hwcaps subfolder of another user's", "vendor", "mid",
         [&](const std::string& top) {
             return rootsFolder(top + "/lib/glibc-hwcaps", 0755) &&
                    folderHandedToNobody(top + "/lib/glibc-hwcaps/x86-64-v2") &&
                    writeAsNobody(top + "/lib/glibc-hwcaps/x86-64-v2/libmid.so", nobodys, 0755);
         },
         "", nullptr, "looking for libmid.so: the folder @/lib/glibc-hwcaps/x86-64-v2 belongs to another user"},
        {"G: a legacy subfolder of another user's in the DT_RPATH of the library that needed it", "vendor_rpath",
         "mid_leaf",
         [&](const std::string& top) {
             return rootsFolder(top + "/more", 0755) && folderHandedToNobody(top + "/more/x86_64") &&
                    writeAsNobody(top + "/more/x86_64/libleaf.so", nobodys, 0755);
         },
         "", nullptr, "looking for libleaf.so: the folder @/lib/../more/x86_64 belongs to another user"},
        {"H: a link of root's at a needed name, too long for the check to follow, to another user's library",
         "vendor", nullptr,
         [&](const std::string& top) {
             // "./" many times over, as long as a link may be: one the
             // kernel follows, whose way from its folder is longer than a
             // path.
             const std::string rest = "../shared/libmid.so";
             std::string target;
             while (target.size() + rest.size() + 2 < PATH_MAX)
                 target += "./";
             target += rest;
             return rootsFolder(top + "/shared", 01777) && writeAsNobody(top + "/shared/libmid.so", nobodys, 0755) &&
                    symlink(target.c_str(), (top + "/lib/libmid.so").c_str()) == 0;
         },
         "", nullptr, "it loads @/lib/libmid.so; it cannot be opened (File name too long)"},
        {"an empty entry of LD_LIBRARY_PATH, run from a sticky folder", "vendor", "mid",
         [&](const std::string& top) {
             return rootsFolder(top + "/shared", 01777) && writeAsNobody(top + "/shared/libmid.so", nobodys, 0755);
         },
         "shared", ":/usr/local/lib",
         "looking for libmid.so: LD_LIBRARY_PATH holds a folder relative to the current directory (\"\")"},
        {"all of root's, with hwcaps and legacy subfolders, LD_LIBRARY_PATH and a library of the system's",
         "vendor_system", "mid",
         [&](const std::string& top) {
             return rootsFolder(top + "/lib/glibc-hwcaps", 0755) &&
                    rootsFolder(top + "/lib/glibc-hwcaps/x86-64-v2", 0755) &&
                    rootsLibrary(top + "/lib/glibc-hwcaps/x86-64-v2/libmid.so", loadCheckLibrary("mid", "mid")) &&
                    rootsFolder(top + "/lib/tls", 0755) && rootsFolder(top + "/lib/tls/x86_64", 0755);
         },
         "", "@/none", nullptr},
    };
    int made = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        unlink(mark.c_str());
        const std::string top = inCurrentDirectory("row" + std::to_string(++made));
        const std::string path = top + "/lib/libvendor.so";
        ASSERT_TRUE(rootsFolder(top, 0755));
        ASSERT_TRUE(rootsFolder(top + "/lib", 0755));
        ASSERT_TRUE(rootsLibrary(path, loadCheckLibrary(row.vendor, "vendor")));
        if (row.mid && *row.mid)
            ASSERT_TRUE(rootsLibrary(top + "/lib/libmid.so", loadCheckLibrary(row.mid, "mid")));
        ASSERT_TRUE(row.plant(top));
        const auto atTop = [&](std::string text) {
            for (size_t at; (at = text.find('@')) != std::string::npos;)
                text.replace(at, 1, top);
            return text;
        };
        const std::string libraryPath = row.libraryPath ? atTop(row.libraryPath) : "";
        const std::string errors = inCurrentDirectory("errors" + std::to_string(made));
        const ChildEnd end = runChild(
            [&](int) {
                // What is said goes to the file; the test program's own
                // lines nowhere.
                const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                const int none = open("/dev/null", O_WRONLY | O_CLOEXEC);
                const std::string folder = *row.folder ? top + "/" + row.folder : top;
                if (fd < 0 || none < 0 || dup2(fd, STDERR_FILENO) < 0 || dup2(none, STDOUT_FILENO) < 0 ||
                    chdir(folder.c_str()) != 0)
                    _exit(124);
                setenv(LOAD_ROW, path.c_str(), 1);
                setenv(LOAD_FOLDER, folder.c_str(), 1);
                setenv(LOAD_MARK, mark.c_str(), 1);
                if (row.libraryPath)
                    setenv("LD_LIBRARY_PATH", libraryPath.c_str(), 1);
                else
                    unsetenv("LD_LIBRARY_PATH");
                execInLane(ownProgram(), {"--gtest_filter=LibraryPath.NothingOfAnotherUsersLoadsWithTheLibrary"});
                _exit(127);
            },
            std::chrono::minutes(1), std::chrono::minutes(1));
        const std::string said = readFile(errors);
        EXPECT_EQ(end.status, row.said ? 0 : 3) << said;
        EXPECT_FALSE(fileExists(mark)) << readFile(mark);
        EXPECT_EQ(linesNaming(said, path + ": not used"), row.said ? 1 : 0) << said;
        if (row.said)
            EXPECT_EQ(linesNaming(said, path + ": not used: " + atTop(row.said)), 1) << said;
    }
}

namespace {

// In the child that lists the loader's search: the library it opens.
const char* const LOADER_LIST_LIBRARY = "TARNELL_LOADER_LIST_LIBRARY";

// The child that lists the loader's search (loaderSearchOf) opens the
// library and ends.
void openForTheLoaderList()
{
    if (const char* library = getenv(LOADER_LIST_LIBRARY)) {
        dlopen(library, RTLD_NOW);
        exit(0);
    }
}

// The folders the loader searches for libmid.so, which the library at the
// path needs, as the loader lists them (LD_DEBUG=libs) in a process of this
// lane's that opens the library, started with the LD_LIBRARY_PATH given
// (none where empty): those of LD_LIBRARY_PATH, those of the library's run
// path (the folder of the library, after the sanitizer's runtime's in the
// x64 lane), the subfolders of each first, then the system's; and the file
// it loaded libmid.so from, if any.
struct LoaderSearch {
    std::vector<std::string> libraryPath;
    std::vector<std::string> runPath;
    std::vector<std::string> system;
    std::string loaded;
};

LoaderSearch loaderSearchOf(const std::string& library, const std::string& libraryPath = "")
{
    const std::string listed = inCurrentDirectory("loader-search.txt");
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const ChildEnd end = runChild(
        [&](int) {
            const int fd = open(listed.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const int none = open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (fd < 0 || none < 0 || dup2(fd, STDERR_FILENO) < 0 || dup2(none, STDOUT_FILENO) < 0)
                _exit(124);
            setenv(LOADER_LIST_LIBRARY, library.c_str(), 1);
            setenv("LD_DEBUG", "libs", 1);
            if (!libraryPath.empty())
                setenv("LD_LIBRARY_PATH", libraryPath.c_str(), 1);
            execInLane(ownProgram(), {filter});
            _exit(127);
        },
        std::chrono::minutes(1), std::chrono::minutes(1));
    EXPECT_EQ(end.status, 0);
    // Each list is a line "search path=A:B:C\t\t(what)" after the line that
    // starts the search for libmid.so (an emulator's own loader lists its
    // own before).
    LoaderSearch search;
    std::istringstream lines(readFile(listed));
    bool forTheName = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("find library=") != std::string::npos)
            forTheName = line.find("find library=libmid.so ") != std::string::npos;
        const size_t init = line.find("calling init: ");
        if (init != std::string::npos && line.size() > strlen("/libmid.so") &&
            line.compare(line.size() - strlen("/libmid.so"), std::string::npos, "/libmid.so") == 0)
            search.loaded = line.substr(init + strlen("calling init: "));
        const size_t at = line.find("search path=");
        const size_t what = line.find("\t\t(", at);
        if (!forTheName || at == std::string::npos || what == std::string::npos)
            continue;
        std::vector<std::string> folders;
        std::istringstream list(line.substr(at + strlen("search path="), what - at - strlen("search path=")));
        for (std::string folder; std::getline(list, folder, ':');)
            folders.push_back(folder);
        // The label names the object of the list's first folder.
        if (line.compare(what, strlen("\t\t(RUNPATH from file "), "\t\t(RUNPATH from file ") == 0)
            search.runPath = folders;
        else if (line.compare(what, std::string::npos, "\t\t(LD_LIBRARY_PATH)") == 0)
            search.libraryPath = folders;
        else if (line.compare(what, std::string::npos, "\t\t(system search path)") == 0)
            search.system = folders;
    }
    // A name found nowhere was looked for in the run path and the system's
    // folders.
    if (search.loaded.empty()) {
        EXPECT_FALSE(search.runPath.empty()) << readFile(listed);
        EXPECT_FALSE(search.system.empty()) << readFile(listed);
    }
    return search;
}

// Makes the folders of a way below a folder, root's; the last handed to
// nobody when asked.
bool makeFoldersBelow(const std::string& folder, const std::string& way, bool lastNobodys)
{
    std::string made = folder;
    std::istringstream names(way);
    for (std::string name; std::getline(names, name, '/');) {
        made += "/" + name;
        struct stat st;
        if (stat(made.c_str(), &st) != 0 && !rootsFolder(made, 0755))
            return false;
    }
    return !lastNobodys || chown(made.c_str(), NOBODY_UID, NOBODY_GID) == 0;
}

// The folders the check looks in while a test watches.
std::vector<std::string>& lookedIn = *new std::vector<std::string>;

} // namespace

// The check looks in every folder the loader searches for a library that a
// library needs, as the loader lists them on this machine (LD_DEBUG=libs, in
// a process of this lane's): below a folder of a run path, each subfolder
// of glibc-hwcaps and each legacy subfolder of this processor's platform
// and capabilities, nested (made here), then the folder; then the system's
// folders and the subfolders there. It may look in more: the names of every
// processor of this architecture.
TEST(LibraryPath, TheCheckLooksInEveryFolderTheLoaderSearches)
{
    openForTheLoaderList();
    const std::string lib = inCurrentDirectory("top/lib");
    const std::string path = lib + "/libvendor.so";
    ASSERT_TRUE(rootsFolder(inCurrentDirectory("top"), 0755) && rootsFolder(lib, 0755));
    ASSERT_TRUE(rootsLibrary(path, loadCheckLibrary("vendor", "vendor")));
    const LoaderSearch loader = loaderSearchOf(path);
    for (const std::string& folder : loader.runPath)
        if (folder.compare(0, lib.size() + 1, lib + "/") == 0)
            ASSERT_TRUE(makeFoldersBelow(lib, folder.substr(lib.size() + 1), false)) << folder;
    lookedIn.clear();
    StorSetLoadableFolderWatchForTest([](const char* folder) { lookedIn.push_back(folder); });
    char resolved[PATH_MAX];
    errno = 0;
    EXPECT_TRUE(StorFindLoadable(path.c_str(), resolved)) << strerror(errno);
    StorSetLoadableFolderWatchForTest(nullptr);
    std::vector<std::string> searched = loader.runPath;
    searched.insert(searched.end(), loader.system.begin(), loader.system.end());
    std::vector<std::string> notLookedIn;
    for (const std::string& folder : searched) {
        // The loader lists the system's subfolders it has not yet found
        // missing: those that are there.
        struct stat st;
        const auto in = [&](const std::vector<std::string>& folders) {
            return std::find(folders.begin(), folders.end(), folder) != folders.end();
        };
        if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !in(lookedIn) && !in(notLookedIn))
            notLookedIn.push_back(folder);
    }
    const auto listed = [](const std::vector<std::string>& folders) {
        std::string text;
        for (const std::string& folder : folders)
            text += "\n  " + folder;
        return text;
    };
    EXPECT_TRUE(notLookedIn.empty()) << "searched by the loader, not by the check:" << listed(notLookedIn)
                                     << "\nthe check looked in:" << listed(lookedIn);
}

// Another user's folder at any depth the loader searches below a folder of
// a run path is refused, said once naming it, and nothing of it loads: at
// each subfolder the loader lists on this machine (LD_DEBUG=libs), and at
// the deepest nestings of the names of x86 processors, whichever this
// processor has (on an Intel processor with AVX-512
// "tls/haswell/avx512_1/x86_64", four deep; "tls/i686/sse2" in a 32-bit
// process). Each folder is another user's alone, below root's, and holds
// their libmid.so, which the library needs.
TEST(LibraryPath, AnotherUsersSubfolderAtAnyDepthTheLoaderSearchesIsRefused)
{
    openForTheLoaderList();
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    const std::string nobodys = readFile(LOADCHECK_LIBRARIES "/libloadcheck_nobodys.so");
    const std::string vendor = loadCheckLibrary("vendor", "vendor");
    ASSERT_FALSE(nobodys.empty());
    const auto rootsLibraryFolder = [&](const std::string& top) {
        return rootsFolder(top, 0755) && rootsFolder(top + "/lib", 0755) &&
               rootsLibrary(top + "/lib/libvendor.so", vendor);
    };
    // The subfolders the loader lists below the run path's folder.
    const std::string first = inCurrentDirectory("listed");
    ASSERT_TRUE(rootsLibraryFolder(first));
    std::vector<std::string> subfolders;
    for (const std::string& folder : loaderSearchOf(first + "/lib/libvendor.so").runPath)
        if (folder.compare(0, first.size() + 5, first + "/lib/") == 0)
            subfolders.push_back(folder.substr(first.size() + 5));
    for (const char* deepest : {"tls/haswell/avx512_1/x86_64", "tls/xeon_phi/x86_64", "tls/i686/sse2", "tls/i586/sse2"})
        subfolders.push_back(deepest);
    std::sort(subfolders.begin(), subfolders.end());
    subfolders.erase(std::unique(subfolders.begin(), subfolders.end()), subfolders.end());
    const std::string mark = inCurrentDirectory("nobody-s-code-ran");
    int made = 0;
    for (const std::string& subfolder : subfolders) {
        SCOPED_TRACE(subfolder);
        const std::string top = inCurrentDirectory("row" + std::to_string(++made));
        const std::string path = top + "/lib/libvendor.so";
        ASSERT_TRUE(rootsLibraryFolder(top));
        ASSERT_TRUE(makeFoldersBelow(top + "/lib", subfolder, true));
        ASSERT_TRUE(writeAsNobody(top + "/lib/" + subfolder + "/libmid.so", nobodys, 0755));
        const BoundedRun run = runBounded(
            [&] {
                setenv("TARNELL_LOADCHECK_MARK", mark.c_str(), 1);
                return !DynamicLinkLibKrna(path.c_str()).isOpen();
            },
            1, std::chrono::seconds(30));
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_FALSE(fileExists(mark)) << readFile(mark);
        unlink(mark.c_str());
        EXPECT_EQ(linesNaming(run.errors, path + ": not used: looking for libmid.so: the folder " + top + "/lib/" +
                                              subfolder + " belongs to another user"),
                  1)
            << run.errors;
    }
}

namespace {

// In the child that checks and loads a library (checkedInChild): the library.
const char* const CHECKED_LIBRARY = "TARNELL_CHECKED_LIBRARY";

// Checks and loads the library (DynamicLinkLibKrna) in a process of this
// lane's started with the LD_LIBRARY_PATH given: whether it loaded, and
// what the process said.
bool checkedInChild(const std::string& library, const std::string& libraryPath, std::string& saidOUT)
{
    const std::string said = inCurrentDirectory("checked-said.txt");
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const ChildEnd end = runChild(
        [&](int) {
            const int fd = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const int none = open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (fd < 0 || none < 0 || dup2(fd, STDERR_FILENO) < 0 || dup2(none, STDOUT_FILENO) < 0)
                _exit(124);
            setenv(CHECKED_LIBRARY, library.c_str(), 1);
            setenv("LD_LIBRARY_PATH", libraryPath.c_str(), 1);
            execInLane(ownProgram(), {filter});
            _exit(127);
        },
        std::chrono::minutes(1), std::chrono::minutes(1));
    saidOUT = readFile(said);
    EXPECT_TRUE(end.status == 0 || end.status == 3) << end.status << "\n" << saidOUT;
    return end.status == 3;
}

} // namespace

// An entry of LD_LIBRARY_PATH whose way passes a file (ENOTDIR), as
// "/etc/hostname/lib", the loader passes over, and the check as well where
// no other user may put a folder at the file's name: a library of root's
// whose libmid.so lies in the next entry, a folder of root's, is loaded by
// the check as by the loader (LD_DEBUG=libs lists the folder of
// LD_LIBRARY_PATH and the file it loads libmid.so from). In a sticky folder all may write, another
// user's file there is theirs to replace by a folder: refused, said once.
TEST(LibraryPath, AnEntryThroughAFileIsPassedOverAsTheLoaderPassesOverIt)
{
    openForTheLoaderList();
    if (const char* library = getenv(CHECKED_LIBRARY))
        exit(DynamicLinkLibKrna(library).isOpen() ? 3 : 0);
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    const struct {
        const char* what;
        // The entry before <top>/real (below <top>), and what it passes.
        const char* entry;
        std::function<bool(const std::string& top)> plant;
        // What is said after "<top>/lib/libvendor.so: not used: " (<top>
        // for "@"); null where it loads.
        const char* said;
    } rows[] = {
        {"a file of root's on the way", "file/lib",
         [](const std::string& top) { return writeFile(top + "/file", "not a folder\n"); }, nullptr},
        {"a file of root's as the entry", "file",
         [](const std::string& top) { return writeFile(top + "/file", "not a folder\n"); }, nullptr},
        {"a file of another user's on the way, in a sticky folder", "shared/file/lib",
         [](const std::string& top) {
             return rootsFolder(top + "/shared", 01777) && writeAsNobody(top + "/shared/file", "not a folder\n", 0644);
         },
         "looking for libmid.so: the folder @/shared may be written by other users"},
    };
    const std::string vendor = loadCheckLibrary("vendor", "vendor");
    const std::string mid = loadCheckLibrary("mid", "mid");
    int made = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string top = inCurrentDirectory("entry" + std::to_string(++made));
        const std::string path = top + "/lib/libvendor.so";
        ASSERT_TRUE(rootsFolder(top, 0755) && rootsFolder(top + "/lib", 0755) && rootsLibrary(path, vendor));
        ASSERT_TRUE(rootsFolder(top + "/real", 0755) && rootsLibrary(top + "/real/libmid.so", mid));
        ASSERT_TRUE(row.plant(top));
        const std::string entry = top + "/" + row.entry;
        const std::string libraryPath = entry + ":" + top + "/real";
        // The loader lists the entry once, at its first search, and leaves
        // it out of the later ones: libmid.so is found in the next entry.
        const LoaderSearch loader = loaderSearchOf(path, libraryPath);
        EXPECT_NE(std::find(loader.libraryPath.begin(), loader.libraryPath.end(), top + "/real"),
                  loader.libraryPath.end());
        EXPECT_EQ(loader.loaded, top + "/real/libmid.so");
        std::string said;
        EXPECT_EQ(checkedInChild(path, libraryPath, said), !row.said) << said;
        std::string refusal = row.said ? row.said : "";
        for (size_t at; (at = refusal.find('@')) != std::string::npos;)
            refusal.replace(at, 1, top);
        EXPECT_EQ(linesNaming(said, path + ": not used"), row.said ? 1 : 0) << said;
        if (row.said)
            EXPECT_EQ(linesNaming(said, path + ": not used: " + refusal), 1) << said;
    }
}
