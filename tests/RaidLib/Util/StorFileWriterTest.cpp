#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "RaidLib/Util/StorFileWriter.h"
#include "support/TestUtil.h"

namespace {

// Another open file description of the same file tries the lock without
// waiting: true when nobody holds it.
bool lockIsFree(const char* path)
{
    int probe = open(path, O_RDONLY);
    if (probe < 0)
        return false;
    bool free = flock(probe, LOCK_EX | LOCK_NB) == 0;
    close(probe);
    return free;
}

} // namespace

TEST(osFileWriter, ClosedWriterDoesNothing)
{
    osFileWriter w;
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(w.SeekEnd(), 0u);
    EXPECT_EQ(w.Size(), 0u);
    EXPECT_EQ(w.Printf("%d", 1), 0);
    EXPECT_EQ(w.Write("x"), 0);
    w.Flush();
    w.Lock();
    w.UnLock();
    w.Close();

    EXPECT_FALSE(w.Open("missing/dir/file.txt", "r+"));
    EXPECT_FALSE(w.IsOpen());
    EXPECT_FALSE(testsupport::fileExists("missing"));

    // A lock guard of a closed writer holds and releases nothing.
    osFileLockGrabber none(w);
    osFileLockGrabber noWriter(static_cast<osFileWriter*>(nullptr));
    osFileLockGrabber noStream(static_cast<FILE*>(nullptr));
}

TEST(osFileWriter, WritesSizesAndExistence)
{
    uint64_t size = 77;
    EXPECT_FALSE(osFileWriter::Exists("absent.txt", &size));
    EXPECT_EQ(size, 77u);
    EXPECT_FALSE(osFileWriter::Exists(nullptr));
    EXPECT_EQ(osFileWriter::Size("absent.txt"), 0u);
    EXPECT_EQ(osFileWriter::Size(nullptr), 0u);

    osFileWriter w("log.txt", "w+");
    ASSERT_TRUE(w.IsOpen());
    EXPECT_EQ(w.Printf("%s-%d", "a", 5), 3);
    // Text handed to Write is never a format.
    EXPECT_EQ(w.Write("%s%n%d"), 6);
    w.Flush();
    EXPECT_EQ(w.Size(), 9u);
    EXPECT_EQ(w.SeekEnd(), 10u);
    EXPECT_TRUE(osFileWriter::Exists("log.txt", &size));
    EXPECT_EQ(size, 9u);
    w.Close();
    EXPECT_EQ(testsupport::readFile("log.txt"), "a-5%s%n%d");
}

TEST(osFileLockGrabber, HoldsTheLockForItsScope)
{
    osFileWriter w("locked.txt", "w+");
    {
        osFileLockGrabber grab(w);
        EXPECT_FALSE(lockIsFree("locked.txt"));
    }
    EXPECT_TRUE(lockIsFree("locked.txt"));
    {
        osFileLockGrabber grab(w.Fd());
        EXPECT_FALSE(lockIsFree("locked.txt"));
    }
    EXPECT_TRUE(lockIsFree("locked.txt"));
}

TEST(osFileLockGrabber, WriterClosedInScopeLeavesReusedDescriptorAlone)
{
    osFileWriter first("first.txt", "w+");
    osFileWriter second;
    {
        osFileLockGrabber grab(first);
        int fd = first.Fd();
        first.Close(); // releases the lock
        EXPECT_TRUE(lockIsFree("first.txt"));

        // The freed descriptor number now belongs to another file, locked by
        // its own writer.
        ASSERT_TRUE(second.Open("second.txt", "w+"));
        ASSERT_EQ(second.Fd(), fd);
        second.Lock();
    }
    EXPECT_FALSE(lockIsFree("second.txt"));
    second.UnLock();
    EXPECT_TRUE(lockIsFree("second.txt"));
}
