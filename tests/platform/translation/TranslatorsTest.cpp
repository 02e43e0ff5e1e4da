// Every built-in translator, through the default roster, writing the test
// picture; each file is read back by its format's own library.
#include "TranslationFixture.h"

#include <TranslatorRoster.h>

#include <cstdlib>
#include <functional>

namespace {

// Each row of the table below is one way of writing the picture, and both parameterized tests run
// it in B_RGB32 and in B_RGBA32. The settings text goes to disk first, then the picture's raw
// stream passes through the default roster into memory. One test decodes the result and compares
// it with the source pixel by pixel; the other gives the translator a destination that soon
// refuses and expects an error. The last test leaves the table aside and builds its own small
// picture to stress run-length packets.
struct TranslatorCase {
    const char* what;
    translator_id id; // in the default roster
    uint32 type;
    const char* settingsFile;
    const char* settings; // written before translating; "" writes none
    DecodedImage (*decode)(const std::string&);
    const char* imageMagickFormat; // for decode == nullptr
    bool keepsAlpha; // for B_RGBA32
    int maximumMeanError; // 0: every pixel exactly
};

// Rows with top_down=0 have to go through DecodeTGA; a row for ImageMagick must leave the file
// top-down.
const TranslatorCase kCases[] = {
    { "PNG", 1, B_PNG_FORMAT, "png-translator.settings", "", DecodePNG, nullptr, true, 0 },
    { "PNG interlaced, fast", 1, B_PNG_FORMAT, "png-translator.settings",
        "interlace=1\ncompression=1\n", DecodePNG, nullptr, true, 0 },
    { "JPEG", 2, B_JPEG_FORMAT, "jpeg-translator.settings", "", DecodeJPEG, nullptr, false, 3 },
    { "JPEG progressive", 2, B_JPEG_FORMAT, "jpeg-translator.settings", "progressive=1\n",
        DecodeJPEG, nullptr, false, 3 },
    { "TIFF LZW", 3, B_TIFF_FORMAT, "tiff-translator.settings", "", DecodeTIFF, nullptr, true, 0 },
    { "TIFF uncompressed", 3, B_TIFF_FORMAT, "tiff-translator.settings", "compression=0\n",
        DecodeTIFF, nullptr, true, 0 },
    { "TIFF Deflate", 3, B_TIFF_FORMAT, "tiff-translator.settings", "compression=2\n", DecodeTIFF,
        nullptr, true, 0 },
    { "WebP lossy", 4, B_WEBP_FORMAT, "webp-translator.settings", "", DecodeWebP, nullptr, true,
        6 },
    { "WebP lossless", 4, B_WEBP_FORMAT, "webp-translator.settings", "lossless=1\n", DecodeWebP,
        nullptr, true, 0 },
    { "BMP", 5, B_BMP_FORMAT, "bmp-translator.settings", "", nullptr, "bmp", false, 0 },
    { "TGA bottom-up", 6, B_TGA_FORMAT, "tga-translator.settings", "top_down=0\n", DecodeTGA,
        nullptr, true, 0 },
    { "TGA RLE bottom-up", 6, B_TGA_FORMAT, "tga-translator.settings", "rle=1\ntop_down=0\n",
        DecodeTGA, nullptr, true, 0 },
    { "TGA RLE top-down", 6, B_TGA_FORMAT, "tga-translator.settings", "rle=1\ntop_down=1\n",
        DecodeTGA, nullptr, true, 0 },
    { "TGA read by ImageMagick", 6, B_TGA_FORMAT, "tga-translator.settings", "", nullptr, "tga",
        true, 0 },
    { "TGA", 6, B_TGA_FORMAT, "tga-translator.settings", "", DecodeTGA, nullptr, true, 0 },
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TranslatorCase; without it a failure would print the struct's raw bytes.
void PrintTo(const TranslatorCase& c, std::ostream* out)
{
    *out << c.what;
}

} // namespace

// The fixture already derives from testing::Test, so only WithParamInterface is added;
// TestWithParam would bring in a second Test base.
class TranslatorsTest
    : public TranslationTest,
      public ::testing::WithParamInterface<std::tuple<TranslatorCase, color_space>> {
protected:
    // The bytes come back even when the translation failed, so callers check *status before they
    // decode them.
    std::string Translate(const TranslatorCase& c, const TestImage& image, status_t* status)
    {
        if (c.settings[0] != '\0')
            WriteSettings(c.settingsFile, c.settings);
        BMallocIO source;
        image.WriteStream(&source);
        BMallocIO destination;
        *status
            = BTranslatorRoster::Default()->Translate(c.id, &source, nullptr, &destination, c.type);
        return BytesOf(destination);
    }
};

TEST_P(TranslatorsTest, FileDecodesToTheSamePicture)
{
    const auto& [c, space] = GetParam();
    TestImage image = TestImage::Make(space);
    status_t status;
    std::string file = Translate(c, image, &status);
    ASSERT_EQ(status, B_OK);
    DecodedImage decoded
        = c.decode != nullptr ? c.decode(file) : DecodeWithImageMagick(file, c.imageMagickFormat);
    ASSERT_EQ(decoded.error, "");
    // The loop below indexes rgba by the expected size, so a wrong size has to stop the test here.
    ASSERT_EQ(decoded.width, kImageWidth);
    ASSERT_EQ(decoded.height, kImageHeight);

    // A format that can hold alpha must still write none for B_RGB32, whose fourth byte is junk.
    bool alphaExpected = space == B_RGBA32 && c.keepsAlpha;
    // ImageMagick rows skip only this flag; their alpha values are still compared below.
    if (c.decode != nullptr) {
        EXPECT_EQ(decoded.hasAlpha, alphaExpected);
    }

    long totalError = 0;
    int wrongPixels = 0;
    int wrongAlpha = 0;
    for (int32 y = 0; y < kImageHeight; y++) {
        for (int32 x = 0; x < kImageWidth; x++) {
            // Source rows are bytesPerRow apart, while decoded rows are packed: x = 2, y = 1 is at
            // byte (501 + 2) * 4 = 2012 of rgba.
            const uint8* in = &image.bits[size_t(y) * image.bytesPerRow + size_t(x) * 4];
            const uint8* out = &decoded.rgba[(size_t(y) * kImageWidth + size_t(x)) * 4];
            // The source is blue first and the decoded file red first, hence the crossed indices 2
            // and 0.
            int error
                = std::abs(in[2] - out[0]) + std::abs(in[1] - out[1]) + std::abs(in[0] - out[2]);
            totalError += error;
            if (error != 0)
                wrongPixels++;
            // Where no alpha is expected, the decoded pixel must be opaque. Lossy rows may be off
            // by up to 8.
            uint8 alpha = alphaExpected ? in[3] : 255;
            if (std::abs(alpha - out[3]) > (c.maximumMeanError == 0 ? 0 : 8))
                wrongAlpha++;
        }
    }
    if (c.maximumMeanError == 0) {
        EXPECT_EQ(wrongPixels, 0);
    } else {
        // The mean is per colour channel: 501 * 504 * 3 = 757512 samples, so a limit of 3 allows a
        // total error of 2272536.
        double mean = double(totalError) / (3.0 * kImageWidth * kImageHeight);
        EXPECT_LE(mean, c.maximumMeanError);
    }
    EXPECT_EQ(wrongAlpha, 0);
}

TEST_P(TranslatorsTest, FailedWriteIsReportedAndNotSuccess)
{
    // A destination that takes a few bytes and then refuses, like a full disk.
    class FailingDestination : public BMallocIO {
    public:
        ssize_t WriteAt(off_t position, const void* buffer, size_t size) override
        {
            // A write is refused whole if it would end past byte 600: 100 bytes at 500 fit, at 501
            // they do not. Rewriting earlier bytes still works, so a translator that goes back to
            // patch its header must remember the earlier failure. Each row's file has to be longer
            // than 600 bytes for the refusal to happen.
            if (position + off_t(size) > 600)
                return B_DEVICE_FULL;
            return BMallocIO::WriteAt(position, buffer, size);
        }
    };
    const auto& [c, space] = GetParam();
    if (c.settings[0] != '\0')
        WriteSettings(c.settingsFile, c.settings);
    BMallocIO source;
    TestImage::Make(space).WriteStream(&source);
    FailingDestination destination;
    status_t status
        = BTranslatorRoster::Default()->Translate(c.id, &source, nullptr, &destination, c.type);
    // Any error will do; the test does not require B_DEVICE_FULL itself to come through.
    EXPECT_NE(status, B_OK);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, TranslatorsTest,
    ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(B_RGB32, B_RGBA32)),
    [](const ::testing::TestParamInfo<TranslatorsTest::ParamType>& info) {
        std::string name = std::get<0>(info.param).what;
        // Test names may hold only letters, digits and underscores, and must be unique: "PNG
        // interlaced, fast" becomes "PNG_interlaced__fast_RGB32". Two rows must not differ in
        // punctuation alone.
        for (char& ch : name) {
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name + (std::get<1>(info.param) == B_RGBA32 ? "_RGBA32" : "_RGB32");
    });

TEST_F(TranslationTest, RunLengthPacketsSplitAtTheirLimitAndAtRowEnds)
{
    // Rows: one colour (runs longer than a packet), every pixel different
    // (raw stretches longer than a packet), pairs, and a single pixel left
    // over at the end of each row.
    TestImage image = TestImage::Make(B_RGB32, 301, 3);
    // A TGA packet holds at most 128 pixels, so the first row needs 128 + 128 + 45. In the second,
    // green takes the high bits of x, so that 256 differs from 0 although blue has wrapped. In the
    // third, x = 300 is left without a partner, with blue 150.
    for (int32 x = 0; x < image.width; x++) {
        uint8* same = &image.bits[size_t(x) * 4];
        uint8* different = &image.bits[image.bytesPerRow + size_t(x) * 4];
        uint8* pairs = &image.bits[2 * image.bytesPerRow + size_t(x) * 4];
        same[0] = 10, same[1] = 20, same[2] = 30;
        different[0] = uint8(x), different[1] = uint8(x >> 8), different[2] = 7;
        pairs[0] = uint8(x / 2), pairs[1] = 0, pairs[2] = 0;
    }
    WriteSettings("tga-translator.settings", "rle=1\n");
    BMallocIO source;
    image.WriteStream(&source);
    BMallocIO destination;
    ASSERT_EQ(
        BTranslatorRoster::Default()->Translate(6, &source, nullptr, &destination, B_TGA_FORMAT),
        B_OK);
    DecodedImage decoded = DecodeTGA(BytesOf(destination));
    ASSERT_EQ(decoded.error, "");
    ASSERT_EQ(decoded.width, 301);
    ASSERT_EQ(decoded.height, 3);
    for (int32 y = 0; y < 3; y++) {
        for (int32 x = 0; x < 301; x++) {
            const uint8* in = &image.bits[size_t(y) * image.bytesPerRow + size_t(x) * 4];
            const uint8* out = &decoded.rgba[(size_t(y) * 301 + size_t(x)) * 4];
            ASSERT_EQ(out[0], in[2]) << x << "," << y;
            ASSERT_EQ(out[1], in[1]) << x << "," << y;
            ASSERT_EQ(out[2], in[0]) << x << "," << y;
        }
    }
    // Also what another reader makes of it (this one is top-down).
    DecodedImage other = DecodeWithImageMagick(BytesOf(destination), "tga");
    ASSERT_EQ(other.error, "");
    // Comparing the whole vectors also covers alpha, which the loop above leaves out.
    EXPECT_EQ(other.rgba, decoded.rgba);
}
