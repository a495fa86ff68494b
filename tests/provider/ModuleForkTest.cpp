// The provider module's mutexes in a forked child: each one that another
// thread held at the fork is the child's to take (StorForkSafe.h).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "KRNADiagUtils.h"
#include "KRNALogger.h"
#include "ProviderTestSupport.h"
#include "support/ForkWhileHeld.h"

namespace {

class ModuleForkSafe : public providertest::ProviderTest {};

} // namespace

// A thread of the process writes a line of the module's log or of the
// diagnostics' file, holding the mutexes of that line while its writer
// opens the file, as another forks; the child's own call that takes one of
// them returns. The loggers' registry is held by a thread that re-points
// every logger (setLogDirectory) and waits, under it, for the logger whose
// line is being written.
TEST_F(ModuleForkSafe, WhatAnotherThreadHeldAtTheForkIsTheChildsToTake)
{
    const std::string here = providertest::currentDirectory(), moved = here + "/moved";
    ASSERT_EQ(0, mkdir(moved.c_str(), 0755));
    KRNALogger first("first.log", KRNALogger::DEBUG_FLAG);
    KRNALogger logger("forked.log", KRNALogger::DEBUG_FLAG);
    KRNALogger sameFile("forked.log", KRNALogger::DEBUG_FLAG);
    const auto writeLine = [&] { logger.info("the parent's"); };
    // Holds the registry while the line is held: once the logger before the
    // one writing has been re-pointed.
    const auto repointWhileWriting = [&](const std::function<void()>& whileHeld) {
        std::thread repointing;
        testsupport::pauseAtOpening(writeLine, [&] {
            repointing = std::thread([&] { KRNALogger::setLogDirectory(moved.c_str()); });
            const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (first.getPath() != moved + "/first.log" && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (first.getPath() == moved + "/first.log")
                whileHeld();
        });
        repointing.join();
        KRNALogger::setLogDirectory(here.c_str());
    };
    const auto whileWriting = [&](const std::function<void()>& whileHeld) {
        testsupport::pauseAtOpening(writeLine, whileHeld);
    };
    struct Row {
        const char* name;
        // The file whose writer opens it anew for the held line.
        std::string path;
        std::function<void(const std::function<void()>&)> hold;
        std::function<void()> call;
    };
    const Row rows[] = {
        {"the loggers' registry", here + "/forked.log", repointWhileWriting,
         [] { KRNALogger::redirectedDirectory(); }},
        {"a logger", here + "/forked.log", whileWriting, [&] { logger.getPath(); }},
        {"the writer of a file", here + "/forked.log", whileWriting, [&] { sameFile.error("the child's own"); }},
        {"the diagnostics' debug file", here + "/KRNA_Debug.log",
         [](const std::function<void()>& whileHeld) {
             testsupport::pauseAtOpening([] { corvanecimple::krnaDiagLog("the parent's\n"); }, whileHeld);
         },
         [] { corvanecimple::krnaDiagLog("the child's own\n"); }},
    };
    for (const Row& row : rows) {
        unlink(row.path.c_str());
        EXPECT_EQ(0, testsupport::forkWhileHeld(row.hold, row.call)) << row.name;
    }
}
