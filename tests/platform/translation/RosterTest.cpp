/*
 * Checks how a translator roster numbers and lists its translators, picks one for a wanted output
 * type, refuses what none can do and passes errors on. Tests of the built-in translators use the
 * shared default roster. Tests that need a translator of their own fill a local roster, so that
 * nothing they add stays behind for other tests. Source images come from the fixture as raw bitmap
 * streams, and since translating moves the stream position, a source is rewound before it is used
 * again.
 */
#include "TranslationFixture.h"

#include <TranslatorRoster.h>

#include "translation/BuiltInTranslators.h"

#include <cstring>
#include <memory>

namespace {

// A translator of the tests' own: reads the raw bitmap stream, claims to
// write 'FAIL', and fails every translation with the status it was given.
class FailingTranslator : public BTranslator {
public:
    explicit FailingTranslator(status_t failure)
        : fFailure(failure)
    {
        // One array serves both lists. InputFormats() reports a count of 1 and so shows just the
        // raw bitmap, while OutputFormats() reports 2 and adds 'FAIL', which can thus be asked for
        // but not read.
        fFormats[0]
            = { B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.1f, 0.1f, "image/x-raw", "Raw" };
        fFormats[1] = { 'FAIL', B_TRANSLATOR_BITMAP, 0.1f, 0.1f, "image/x-fail", "Failing image" };
    }
    const char* TranslatorName() const override { return "Failing"; }
    const char* TranslatorInfo() const override { return "Fails on purpose."; }
    int32 TranslatorVersion() const override { return 1; }
    const translation_format* InputFormats(int32* count) const override
    {
        *count = 1;
        return fFormats;
    }
    const translation_format* OutputFormats(int32* count) const override
    {
        *count = 2;
        return fFormats;
    }
    status_t Identify(BPositionIO* source, const translation_format*, BMessage*,
        translator_info* info, uint32 outType) override
    {
        // Turning down other output types keeps this translator out of the roster's search unless
        // 'FAIL' or no particular type is wanted.
        if (outType != 'FAIL' && outType != B_TRANSLATOR_ANY_TYPE)
            return B_NO_TRANSLATOR;
        TranslatorBitmap header;
        if (platform::ReadTranslatorBitmap(source, &header) != B_OK)
            return B_NO_TRANSLATOR;
        info->type = B_TRANSLATOR_BITMAP;
        return B_OK;
    }
    status_t Translate(
        BPositionIO*, const translator_info*, BMessage*, uint32, BPositionIO* destination) override
    {
        // Some output is written before the failure, so the error has to come through even though
        // the destination is no longer empty.
        destination->Write("partial", 7);
        return fFailure;
    }

private:
    status_t fFailure;
    translation_format fFormats[2];
};

} // namespace

class RosterTest : public TranslationTest { };

TEST_F(RosterTest, DefaultRosterListsTheBuiltInsInOrderWithRawBitmapFirst)
{
    BTranslatorRoster* roster = BTranslatorRoster::Default();
    ASSERT_EQ(roster, BTranslatorRoster::Default());
    translator_id* list = nullptr;
    int32 count = 0;
    ASSERT_EQ(roster->GetAllTranslators(&list, &count), B_OK);
    // At least six, not exactly six: further translators may follow, as only the first six places
    // are compared with the table.
    ASSERT_GE(count, 6);
    // The caller owns the list, which is an array, hence the array form of unique_ptr.
    std::unique_ptr<translator_id[]> owned(list);

    struct Expected {
        uint32 type;
        const char* name;
        const char* mime;
    } expected[] = {
        { B_PNG_FORMAT, "PNG image", "image/png" },
        { B_JPEG_FORMAT, "JPEG image", "image/jpeg" },
        { B_TIFF_FORMAT, "TIFF image", "image/tiff" },
        { B_WEBP_FORMAT, "WebP image", "image/webp" },
        { B_BMP_FORMAT, "BMP image", "image/bmp" },
        { B_TGA_FORMAT, "TGA image", "image/x-tga" },
    };
    for (int32 i = 0; i < 6; i++) {
        SCOPED_TRACE(expected[i].name);
        const translation_format* formats = nullptr;
        int32 formatCount = 0;
        ASSERT_EQ(roster->GetOutputFormats(list[i], &formats, &formatCount), B_OK);
        ASSERT_EQ(formatCount, 2);
        // Each built-in translator offers the raw bitmap first and its own file format second, and
        // both belong to the bitmap group.
        EXPECT_EQ(formats[0].type, B_TRANSLATOR_BITMAP);
        EXPECT_EQ(formats[0].group, B_TRANSLATOR_BITMAP);
        EXPECT_EQ(formats[1].type, expected[i].type);
        EXPECT_EQ(formats[1].group, B_TRANSLATOR_BITMAP);
        EXPECT_STREQ(formats[1].name, expected[i].name);
        EXPECT_STREQ(formats[1].MIME, expected[i].mime);

        const char* name = nullptr;
        const char* info = nullptr;
        int32 version = 0;
        ASSERT_EQ(roster->GetTranslatorInfo(list[i], &name, &info, &version), B_OK);
        EXPECT_NE(strlen(name), 0u);
        EXPECT_NE(strlen(info), 0u);
        EXPECT_GT(version, 0);
    }
    const translation_format* formats;
    int32 formatCount;
    // Ids start at 1, so 0 is as unknown as 9999.
    EXPECT_EQ(roster->GetOutputFormats(0, &formats, &formatCount), B_NO_TRANSLATOR);
    EXPECT_EQ(roster->GetOutputFormats(9999, &formats, &formatCount), B_NO_TRANSLATOR);
}

TEST_F(RosterTest, TranslateByTypePicksTheTGATranslator)
{
    BMallocIO source;
    TestImage::Make(B_RGB32).WriteStream(&source);
    translator_info info {};
    // The source is a raw bitmap, which all the built-in translators read, so the wanted output
    // type decides between them. The type in the info describes the source, not the output.
    ASSERT_EQ(
        BTranslatorRoster::Default()->Identify(&source, nullptr, &info, 0, nullptr, B_TGA_FORMAT),
        B_OK);
    EXPECT_EQ(info.translator, 6u);
    EXPECT_EQ(info.type, B_TRANSLATOR_BITMAP);
    // Identifying must leave the stream at its start, because the same stream is translated next
    // without a rewind.
    EXPECT_EQ(source.Position(), 0);

    BMallocIO destination;
    // With no translator info given, the roster has to identify the source by itself.
    ASSERT_EQ(BTranslatorRoster::Default()->Translate(
                  &source, nullptr, nullptr, &destination, B_TGA_FORMAT, 0, nullptr),
        B_OK);
    DecodedImage decoded = DecodeTGA(BytesOf(destination));
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.width, kImageWidth);
    EXPECT_EQ(decoded.height, kImageHeight);
}

TEST_F(RosterTest, RefusesWhatNoTranslatorHandles)
{
    BTranslatorRoster* roster = BTranslatorRoster::Default();
    BMallocIO image;
    TestImage::Make(B_RGB32).WriteStream(&image);
    // All the refusals share this destination, so the length check at the end shows that none of
    // them wrote a byte.
    BMallocIO destination;
    EXPECT_EQ(roster->Translate(&image, nullptr, nullptr, &destination, 'GIF?'), B_NO_TRANSLATOR);
    // Translator 1 writes PNG and raw bitmaps, so asking it for JPEG fails even though another
    // translator could do it.
    EXPECT_EQ(roster->Translate(1, &image, nullptr, &destination, B_JPEG_FORMAT), B_NO_TRANSLATOR);
    EXPECT_EQ(
        roster->Translate(12345, &image, nullptr, &destination, B_PNG_FORMAT), B_NO_TRANSLATOR);

    BMallocIO notAnImage;
    notAnImage.Write("just some text, no bitmap here", 30);
    // Writing leaves the position at the end, where there would be nothing to read.
    notAnImage.Seek(0, SEEK_SET);
    EXPECT_EQ(
        roster->Translate(1, &notAnImage, nullptr, &destination, B_PNG_FORMAT), B_NO_TRANSLATOR);

    // A colour space the translators do not read.
    TestImage gray = TestImage::Make(B_RGB32);
    gray.space = B_GRAY8;
    // Row length and data size are changed along with the colour space to one byte per pixel, so
    // the stream agrees with itself and the colour space is the only ground for refusal.
    gray.bytesPerRow = size_t(gray.width);
    gray.bits.resize(gray.bytesPerRow * size_t(gray.height));
    BMallocIO graySource;
    gray.WriteStream(&graySource);
    EXPECT_EQ(
        roster->Translate(1, &graySource, nullptr, &destination, B_PNG_FORMAT), B_NO_TRANSLATOR);
    EXPECT_EQ(destination.BufferLength(), 0u);
}

TEST_F(RosterTest, RawBitmapToRawBitmapIsACopy)
{
    BMallocIO source;
    TestImage::Make(B_RGBA32).WriteStream(&source);
    for (translator_id id = 1; id <= 6; id++) {
        SCOPED_TRACE(id);
        source.Seek(0, SEEK_SET);
        BMallocIO destination;
        ASSERT_EQ(BTranslatorRoster::Default()->Translate(
                      id, &source, nullptr, &destination, B_TRANSLATOR_BITMAP),
            B_OK);
        // BytesOf() takes the whole buffer whatever the position, so header and pixels are both
        // compared.
        EXPECT_EQ(BytesOf(destination), BytesOf(source));
    }
}

TEST_F(RosterTest, TranslatorErrorsComeBackFromBothTranslateCalls)
{
    BTranslatorRoster roster;
    platform::AddBuiltInTranslators(&roster);
    translator_id failing = 0;
    ASSERT_EQ(roster.AddTranslator(new FailingTranslator(B_DEVICE_FULL), &failing), B_OK);
    // The six built-in translators hold ids 1 to 6, so the next one added gets 7.
    EXPECT_EQ(failing, 7u);
    EXPECT_EQ(roster.CountTranslators(), 7);

    BMallocIO source;
    TestImage::Make(B_RGB32).WriteStream(&source);
    BMallocIO destination;
    // B_DEVICE_FULL cannot be mistaken for the roster's own B_NO_TRANSLATOR, so it must have come
    // from the translator. The first call names it by id, the second finds it through the 'FAIL'
    // type.
    EXPECT_EQ(roster.Translate(failing, &source, nullptr, &destination, 'FAIL'), B_DEVICE_FULL);
    source.Seek(0, SEEK_SET);
    EXPECT_EQ(roster.Translate(&source, nullptr, nullptr, &destination, 'FAIL'), B_DEVICE_FULL);
}

TEST_F(RosterTest, TranslatorWithoutSettingsViewSaysSo)
{
    BTranslatorRoster roster;
    translator_id id = 0;
    ASSERT_EQ(roster.AddTranslator(new FailingTranslator(B_ERROR), &id), B_OK);
    // A pointer that is not null to begin with shows that the roster itself clears it on failure.
    // It must never be followed.
    BView* view = reinterpret_cast<BView*>(0x1);
    BRect extent(0, 0, 239, 239);
    EXPECT_EQ(roster.MakeConfigurationView(id, nullptr, &view, &extent), B_NOT_SUPPORTED);
    EXPECT_EQ(view, nullptr);
    // The roster holds one translator, so the next id is unknown. Neither failure may touch the
    // extent.
    EXPECT_EQ(roster.MakeConfigurationView(id + 1, nullptr, &view, &extent), B_NO_TRANSLATOR);
    EXPECT_EQ(extent, BRect(0, 0, 239, 239));
}
