// The module's log files where another local user may have put something
// first: root's process must change nothing of it, never wait on it, and
// say the refusal once on standard error.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "KRNADiagUtils.h"
#include "KRNALogger.h"
#include "ProviderTestSupport.h"
#include "support/Planting.h"

using namespace testsupport;

namespace {

const std::chrono::seconds LIMIT(30);

class ProviderFiles : public providertest::ProviderTest {};

bool moduleLogLine()
{
    KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
    logger.info("root's line");
    return true;
}

bool diagnosticsLine()
{
    corvanecimple::krnaDiagLog("root's line\n");
    return true;
}

const struct {
    const char* file;
    bool (*write)();
} WRITERS[] = {
    {"krnaprov.log", moduleLogLine},
    {"KRNA_Debug.log", diagnosticsLine},
};

TEST_F(ProviderFiles, LogsChangeNothingOfAnotherUsersFileNorWaitOnIt)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "planting as another user needs root";
    openToEveryone(".");
    for (const auto& writer : WRITERS) {
        for (const Plant kind : ALL_PLANTS) {
            SCOPED_TRACE(std::string(writer.file) + ", " + plantName(kind));
            const std::string path = inCurrentDirectory(writer.file);
            Planted planted(kind, path);
            ASSERT_TRUE(planted.planted());
            const BoundedRun run = runBounded(writer.write, 2, LIMIT);
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(planted.changes(), "");
            EXPECT_EQ(linesNaming(run.errors, path), 1) << run.errors;
        }
    }
}

} // namespace
