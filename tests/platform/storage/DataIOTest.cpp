/*
 * Exercises the two in-memory streams through the position interface they share: one grows a
 * buffer of its own, the other is laid over a block the caller supplies. Expectations build on the
 * position and length left by earlier lines, so statements within a test can't be reordered
 * freely.
 */
#include <DataIO.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

TEST(DataIOTest, MallocIOGrowsAndFillsGapsWithZeros)
{
    BMallocIO io;
    io.SetBlockSize(3);
    // Writing 2 bytes at offset 5 of an empty stream gives a length of 5 + 2 = 7.
    EXPECT_EQ(io.WriteAt(5, "xy", 2), 2);
    EXPECT_EQ(io.BufferLength(), 7u);
    const char* bytes = static_cast<const char*>(io.Buffer());
    EXPECT_EQ(std::string(bytes, 7), std::string("\0\0\0\0\0xy", 7));
    EXPECT_EQ(io.Seek(0, SEEK_END), 7);
    std::string big(100000, 'z');
    EXPECT_EQ(io.WriteExactly(big.data(), big.size()), B_OK);
    off_t size = 0;
    io.GetSize(&size);
    EXPECT_EQ(size, 100007);
    char back[3];
    // Three bytes remain from this offset, so a request for 10 is cut short and doesn't overrun
    // the array.
    EXPECT_EQ(io.ReadAt(size - 3, back, 10), 3);
    EXPECT_EQ(std::string(back, 3), "zzz");
    EXPECT_EQ(io.SetSize(2), B_OK);
    EXPECT_EQ(io.BufferLength(), 2u);
    EXPECT_EQ(io.Seek(-1, SEEK_SET), B_BAD_VALUE);
}

TEST(DataIOTest, MemoryIOStaysWithinItsBlock)
{
    char block[4] = { 'a', 'b', 'c', 'd' };
    BMemoryIO io(block, sizeof block);
    EXPECT_EQ(io.Seek(2, SEEK_SET), 2);
    // From position 2 two bytes fit, so "Z" is dropped and the count tells the caller.
    EXPECT_EQ(io.Write("XYZ", 3), 2);
    EXPECT_EQ(std::string(block, 4), "abXY");
    EXPECT_EQ(io.Write("Q", 1), 0);
    EXPECT_EQ(io.WriteExactly("Q", 1), B_IO_ERROR);

    const char constant[] = "ro";
    BMemoryIO readOnly(constant, 2);
    EXPECT_EQ(readOnly.Write("x", 1), B_NOT_ALLOWED);
    char out[2];
    EXPECT_EQ(readOnly.ReadExactly(out, 2), B_OK);
    size_t got = 99;
    EXPECT_EQ(readOnly.ReadExactly(out, 1, &got), B_IO_ERROR);
    EXPECT_EQ(got, 0u);
}

// A seek whose sum does not fit an offset is refused and leaves the stream
// where it was, for both memory streams alike.
TEST(DataIOTest, SeeksThatOverflowAreRefusedAndMoveNothing)
{
    char block[4] = {};
    BMemoryIO memory(block, sizeof block);
    BMallocIO grown;
    grown.WriteAt(0, "abcd", 4);
    for (BPositionIO* io :
        { static_cast<BPositionIO*>(&memory), static_cast<BPositionIO*>(&grown) }) {
        ASSERT_EQ(io->Seek(2, SEEK_SET), 2);
        EXPECT_EQ(io->Seek(INT64_MAX, SEEK_CUR), B_BAD_VALUE);
        EXPECT_EQ(io->Seek(INT64_MAX, SEEK_END), B_BAD_VALUE);
        // INT64_MIN + 2 does fit an offset, but it is negative.
        EXPECT_EQ(io->Seek(INT64_MIN, SEEK_CUR), B_BAD_VALUE);
        EXPECT_EQ(io->Seek(0, 99), B_BAD_VALUE);
        EXPECT_EQ(io->Position(), 2);
    }
}
