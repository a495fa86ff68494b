/*
 * Checks a byte buffer that owns its storage: creation, resizing, copying, comparison and the hex
 * dump. Most checks go through one helper that compares size, pointer and content together.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "RaidLib/Util/Buffer.h"
#include "support/TestUtil.h"

namespace {

const unsigned char kBytes[] = {1, 2, 3, 4};

// Holds the rule that the pointer is null exactly when the size is 0. A failed ASSERT leaves only
// this helper, so the calling test goes on.
void expectBytes(const Buffer& b, std::initializer_list<unsigned> bytes, const char* what)
{
    ASSERT_EQ(b.getSize(), bytes.size()) << what;
    ASSERT_EQ(b.Ptr() == nullptr, bytes.size() == 0) << what;
    uint32_t i = 0;
    for (unsigned v : bytes)
        EXPECT_EQ(b.getByte(i++), v) << what << " byte " << i - 1;
}

} // namespace

TEST(Buffer, EmptyForms)
{
    expectBytes(Buffer(), {}, "default");
    expectBytes(Buffer(0), {}, "size 0");
    // A size without source bytes gives an empty buffer, not four zeros.
    expectBytes(Buffer(4, nullptr), {}, "null bytes");
    expectBytes(Buffer(0, kBytes), {}, "no bytes");
    expectBytes(Buffer(Buffer()), {}, "copy of empty");
    EXPECT_EQ(Buffer().getByte(0), 0);
    EXPECT_TRUE(Buffer() == Buffer(0));
    expectBytes(Buffer(3), {0, 0, 0}, "new bytes are zeroed");
}

TEST(Buffer, AllocKeepsWhatWasAsked)
{
    Buffer b(4, kBytes);
    expectBytes(b, {1, 2, 3, 4}, "copy of the caller's bytes");
    // Reading past the end gives 0, so a 0 does not prove that the byte exists.
    EXPECT_EQ(b.getByte(4), 0);

    b.Alloc(8, true);
    expectBytes(b, {1, 2, 3, 4, 0, 0, 0, 0}, "grown with preserve");
    b.Alloc(2, true);
    expectBytes(b, {1, 2}, "shrunk with preserve");
    // Without preserve even the bytes that would fit, 1 and 2, are replaced by zeros.
    b.Alloc(8, false);
    expectBytes(b, {0, 0, 0, 0, 0, 0, 0, 0}, "without preserve");
    EXPECT_EQ(b.Alloc(0, true), nullptr);
    expectBytes(b, {}, "size 0 empties");

    Buffer c(4, kBytes);
    c.Clear();
    expectBytes(c, {0, 0, 0, 0}, "cleared");
}

TEST(Buffer, CopyAssignmentAndEquality)
{
    const Buffer four(4, kBytes);
    Buffer target(4);
    // Remembered to see whether the assignment allocates a new block.
    unsigned char* block = target.Ptr();
    target = four;
    EXPECT_EQ(target.Ptr(), block) << "same size reuses the block";
    EXPECT_TRUE(target == four);
    EXPECT_NE(target.Ptr(), four.Ptr());

    target = Buffer();
    expectBytes(target, {}, "assigning an empty buffer empties");

    Buffer larger(9);
    larger = four;
    expectBytes(larger, {1, 2, 3, 4}, "different size takes a new block");
    const Buffer& itself = larger; // assigned to itself
    // Releasing the block before copying would destroy the source here.
    larger = itself;
    expectBytes(larger, {1, 2, 3, 4}, "self-assignment");

    Buffer copy(four);
    copy[3] = 9;
    EXPECT_TRUE(copy != four);
    // Both hold only zeros; the size alone makes them differ.
    EXPECT_FALSE(Buffer(3) == Buffer(4));
}

TEST(Buffer, PrintDumpsGroupsOfFourFromTheLastByte)
{
    // Each row is printed from its last byte to its first, so 41 42 43 44 appears as 44434241 and
    // DCBA. The fifth byte starts a new row at the right edge, dashes fill the three missing
    // places, and the zero byte shows as a space.
    const unsigned char bytes[] = {0x41, 0x42, 0x43, 0x44, 0x00};
    const Buffer b(5, bytes);
    EXPECT_EQ(testsupport::captureFile([&](FILE* f) { b.Print(f); }),
              "0000: 44434241 : DCBA\n"
              "0004: ------00 :     \n");
    // An empty buffer still prints one row.
    const Buffer empty;
    EXPECT_EQ(testsupport::captureFile([&](FILE* f) { empty.Print(f); }), "0000: -------- :     \n");
}
