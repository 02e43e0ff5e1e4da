// Shared by the translation tests: a scratch settings folder per test
// ($XDG_CONFIG_HOME points into it), a test picture of the program's size in
// the raw bitmap stream, and decoders that read each file format back with
// its own library (or ImageMagick for BMP and TGA).
#pragma once

#include <DataIO.h>
#include <GraphicsDefs.h>
#include <TranslatorFormats.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

constexpr int32 kImageWidth = 501;
constexpr int32 kImageHeight = 504;

// A picture like the program's: a grey field (long runs), a colour
// gradient and a few hard-edged curves. In B_RGB32 the fourth byte is
// filled with junk that must not show up as alpha; in B_RGBA32 alpha
// varies over the whole range, 0 and 255 included.
struct TestImage {
    int32 width = kImageWidth;
    int32 height = kImageHeight;
    color_space space = B_RGB32;
    size_t bytesPerRow = 0;
    std::vector<uint8> bits; // blue, green, red, fourth byte

    static TestImage Make(
        color_space space, int32 width = kImageWidth, int32 height = kImageHeight);
    // The raw bitmap stream of the picture, at position 0.
    void WriteStream(BMallocIO* stream) const;
};

// A decoded file: width x height pixels as red, green, blue, alpha.
struct DecodedImage {
    int32 width = 0;
    int32 height = 0;
    bool hasAlpha = false;
    std::vector<uint8> rgba;
    std::string error; // empty when it decoded
};

DecodedImage DecodePNG(const std::string& bytes);
DecodedImage DecodeJPEG(const std::string& bytes);
DecodedImage DecodeTIFF(const std::string& bytes);
DecodedImage DecodeWebP(const std::string& bytes);
// A small reader of true-colour TGA (types 2 and 10, 24 or 32 bits, either
// origin). ImageMagick 6.9.11 reads bottom-up TGA files upside down, so it
// cannot be the reference here.
DecodedImage DecodeTGA(const std::string& bytes);
// Through ImageMagick's convert; `format` is its name for it ("bmp", "tga").
DecodedImage DecodeWithImageMagick(const std::string& bytes, const char* format);

std::string BytesOf(const BMallocIO& stream);

class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a translator's settings file as it stands in `text`.
    void WriteSettings(const char* fileName, const std::string& text) const;
    std::string ReadSettings(const char* fileName) const;

    std::string fConfig; // $XDG_CONFIG_HOME for this test
    std::string fOldConfig;
    bool fHadConfig = false;
};
