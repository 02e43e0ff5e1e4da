/*
 * Checks a stream that presents a bitmap as a 32-byte header followed by its pixel rows, and that
 * builds a new bitmap when such data is written to it. A bitmap goes in through the constructor or
 * through writes and comes out through DetachBitmap. Ownership is the rule to watch: the stream
 * deletes a bitmap it still holds, so tests that keep their own bitmap detach it before the stream
 * goes out of scope. Refused input must leave nothing to detach.
 */
#include "TranslationFixture.h"

#include <Bitmap.h>
#include <BitmapStream.h>
#include <TranslatorRoster.h>
#include <View.h>

#include <cstring>
#include <memory>

namespace {

// A bitmap like the program's image, filled with the test picture.
std::unique_ptr<BBitmap> MakeBitmap(color_space space)
{
    TestImage picture = TestImage::Make(space);
    // Bounds name the first and last pixel, so the right and bottom edges are one less than the
    // width and height.
    auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, kImageWidth - 1, kImageHeight - 1), space);
    EXPECT_EQ(bitmap->InitCheck(), B_OK);
    // The copy below takes the picture as one block, which puts pixels in the right place only if
    // both use the same row length.
    EXPECT_EQ(size_t(bitmap->BytesPerRow()), picture.bytesPerRow);
    memcpy(bitmap->Bits(), picture.bits.data(), picture.bits.size());
    return bitmap;
}

} // namespace

class BitmapStreamTest : public TranslationTest { };

TEST_F(BitmapStreamTest, PresentsTheBitmapAsARawBitmapStream)
{
    std::unique_ptr<BBitmap> bitmap = MakeBitmap(B_RGB32);
    BBitmapStream stream(bitmap.get());
    off_t size = 0;
    ASSERT_EQ(stream.GetSize(&size), B_OK);
    // The size is the header's 32 bytes plus 2004 bytes for each row.
    EXPECT_EQ(size, off_t(32 + 2004 * kImageHeight));

    uint8 bytes[32];
    ASSERT_EQ(stream.ReadExactly(bytes, 32), B_OK);
    // Big-endian header: magic, bounds as floats, row bytes, colour space, data size.
    const uint8 expected[32] = { 'b', 'i', 't', 's', 0, 0, 0, 0, 0, 0, 0, 0, 0x43, 0xfa, 0, 0, 0x43,
        0xfb, 0x80, 0, 0, 0, 0x07, 0xd4, 0, 0, 0, 8, 0, 0x0f, 0x69, 0x60 };
    EXPECT_EQ(memcmp(bytes, expected, 32), 0);
    std::vector<uint8> pixels(size_t(size) - 32);
    ASSERT_EQ(stream.ReadExactly(pixels.data(), pixels.size()), B_OK);
    EXPECT_EQ(memcmp(pixels.data(), bitmap->Bits(), pixels.size()), 0);
    char more;
    // At the end a read returns 0, not an error.
    EXPECT_EQ(stream.Read(&more, 1), 0);

    BBitmap* back = nullptr;
    // Detaching returns the very same object, not a copy, and leaves its unique_ptr as sole owner.
    // A second call has nothing to give.
    ASSERT_EQ(stream.DetachBitmap(&back), B_OK);
    EXPECT_EQ(back, bitmap.get());
    EXPECT_EQ(stream.DetachBitmap(&back), B_ERROR);
}

TEST_F(BitmapStreamTest, DetachedBitmapOutlivesTheStream)
{
    // Released from its unique_ptr, because the stream owns the bitmap until it is detached and
    // two owners would delete it twice.
    BBitmap* image = MakeBitmap(B_RGB32).release();
    BBitmap* original = image;
    {
        BBitmapStream stream(image);
        BMallocIO file;
        // A real translation first makes the stream read its bitmap, so the detach is tested on a
        // used stream.
        ASSERT_EQ(
            BTranslatorRoster::Default()->Translate(&stream, nullptr, nullptr, &file, B_TGA_FORMAT),
            B_OK);
        ASSERT_EQ(stream.DetachBitmap(&image), B_OK);
    }
    ASSERT_EQ(image, original);
    // Still a whole bitmap: its pixels can be read and written (a sanitizer
    // build catches a use after free here).
    TestImage picture = TestImage::Make(B_RGB32);
    EXPECT_EQ(memcmp(image->Bits(), picture.bits.data(), picture.bits.size()), 0);
    static_cast<uint8*>(image->Bits())[0] = 1;
    delete image;
}

TEST_F(BitmapStreamTest, WritingARawStreamBuildsANewBitmap)
{
    std::unique_ptr<BBitmap> bitmap = MakeBitmap(B_RGBA32);
    BBitmapStream source(bitmap.get());
    BBitmapStream copy;
    // Raw goes to raw here, so the copy receives a header and pixels through its write side and
    // must build a bitmap from them.
    ASSERT_EQ(
        BTranslatorRoster::Default()->Translate(1, &source, nullptr, &copy, B_TRANSLATOR_BITMAP),
        B_OK);
    BBitmap* made = nullptr;
    ASSERT_EQ(copy.DetachBitmap(&made), B_OK);
    std::unique_ptr<BBitmap> owned(made);
    EXPECT_EQ(made->Bounds(), bitmap->Bounds());
    EXPECT_EQ(made->ColorSpace(), B_RGBA32);
    EXPECT_EQ(memcmp(made->Bits(), bitmap->Bits(), size_t(made->BitsLength())), 0);
    BBitmap* detached = nullptr;
    // The source bitmap still belongs to the unique_ptr above, so the stream has to let go of it.
    source.DetachBitmap(&detached);
}

TEST_F(BitmapStreamTest, WritingSomethingElseMakesNoBitmap)
{
    BBitmapStream stream;
    uint8 junk[64] = { 'n', 'o', 'p', 'e' };
    // The data doesn't start with the "bits" magic, so the write fails and no bitmap is begun.
    EXPECT_LT(stream.Write(junk, sizeof junk), 0);
    BBitmap* made = nullptr;
    EXPECT_EQ(stream.DetachBitmap(&made), B_ERROR);
    EXPECT_EQ(made, nullptr);
}

TEST_F(BitmapStreamTest, StreamOfADrawnBitmapHoldsWhatItsViewDrew)
{
    // Like the program's image: it accepts views, and strokes may still be
    // gathered in the view when the stream reads the pixels.
    BBitmap image(BRect(0, 0, kImageWidth - 1, kImageHeight - 1), B_RGB32, true);
    // The view isn't deleted here, as the bitmap it is added to takes it over.
    BView* pen = new BView(image.Bounds(), "pen", B_FOLLOW_NONE, B_WILL_DRAW);
    image.AddChild(pen);
    ASSERT_TRUE(pen->LockLooper());
    pen->SetHighColor(255, 0, 0);
    pen->SetPenSize(3);
    pen->StrokeLine(BPoint(10, 100), BPoint(490, 100));
    pen->UnlockLooper();

    // Nothing asks the view to finish its drawing, so the read below returns the line only if the
    // stream brings the pixels up to date itself.
    BBitmapStream stream(&image);
    uint8 pixel[4];
    // Row 100, column 250 lies midway along the line: 32 + 200400 + 1000 = 201432.
    off_t at = 32 + 100 * 2004 + 250 * 4;
    ASSERT_EQ(stream.ReadAt(at, pixel, 4), 4);
    // This colour space stores blue, green, red in that order, so pure red has its 255 in the
    // third byte.
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
    BBitmap* back = nullptr;
    // The image lives on the stack, so the stream must not be left holding it when it is
    // destroyed.
    ASSERT_EQ(stream.DetachBitmap(&back), B_OK);
    EXPECT_EQ(back, &image);
}

TEST_F(BitmapStreamTest, HeadersOfBitmapsTooLargeToHoldAreRefused)
{
    // Row and data sizes fit the bounds, so the dimensions are what gets refused. In the first row
    // 16384 pixels of 4 bytes make 65536, and 32768 such rows make 0x80000000. The second comes to
    // exactly 2^32, which a 32-bit field stores as 0, so trusting that field would accept it.
    const struct {
        float right, bottom;
        color_space colors;
        uint32 rowBytes, dataSize;
    } cases[] = {
        { 16383, 32767, B_RGB32, 65536, 0x80000000u }, // 2 GiB: one past what a bitmap holds
        { 32767, 32767, B_RGB32, 131072, 0 }, // 4 GiB, wrapped to 0 in 32 bits
        { 99999, 0, B_CMAP8, 100000, 100000 }, // wider than a bitmap may be
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.right);
        TranslatorBitmap header { B_TRANSLATOR_BITMAP, BRect(0, 0, c.right, c.bottom), c.rowBytes,
            c.colors, c.dataSize };
        uint8 bytes[32];
        platform::EncodeTranslatorBitmap(header, bytes);
        BBitmapStream stream;
        // Just the header is written, so the refusal has to come before any pixel arrives.
        EXPECT_LT(stream.Write(bytes, sizeof bytes), 0);
        BBitmap* made = nullptr;
        EXPECT_EQ(stream.DetachBitmap(&made), B_ERROR);
    }
}

TEST_F(BitmapStreamTest, SeekingPastTheLargestOffsetIsRefused)
{
    std::unique_ptr<BBitmap> bitmap = MakeBitmap(B_RGB32);
    BBitmapStream stream(bitmap.get());
    ASSERT_EQ(stream.Seek(10, SEEK_SET), 10);
    EXPECT_EQ(stream.Seek(INT64_MAX, SEEK_CUR), B_BAD_VALUE);
    EXPECT_EQ(stream.Seek(INT64_MAX, SEEK_END), B_BAD_VALUE);
    // INT64_MIN + 10 fits an offset but lies before the start.
    EXPECT_EQ(stream.Seek(INT64_MIN, SEEK_CUR), B_BAD_VALUE);
    EXPECT_EQ(stream.Position(), 10);
    // An absolute seek adds nothing and can't overflow, so even the largest offset is accepted.
    // Reading there finds no data and returns 0.
    EXPECT_EQ(stream.Seek(INT64_MAX, SEEK_SET), INT64_MAX);
    char byte;
    EXPECT_EQ(stream.Read(&byte, 1), 0);
    BBitmap* back = nullptr;
    stream.DetachBitmap(&back);
}
