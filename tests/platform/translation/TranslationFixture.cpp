/*
 * Supplies what the translation tests share: a drawn test image, decoders to check the results
 * with, and a fixture that gives each test its own settings folder. An image goes from
 * TestImage::Make() through WriteStream() into a translator, and BytesOf() hands the output to a
 * decoder. The decoders use other libraries, ImageMagick or, for TGA, code written here, and turn
 * a file into RGBA rows from the top down. They put problems into the result's error text and do
 * not fail the test themselves, so callers check that first.
 */
#include "TranslationFixture.h"

#include <png.h>
#include <webp/decode.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <jpeglib.h>
#define TIFF_DISABLE_DEPRECATED
#include <tiffio.h>

// Draws a flat light grey ground, a colour gradient in the top left quarter and two red rings, so
// that smooth, even and sharp areas all occur. Pixels take four bytes whatever the colour space,
// in the order blue, green, red, alpha.
TestImage TestImage::Make(color_space space, int32 width, int32 height)
{
    TestImage image;
    image.width = width;
    image.height = height;
    image.space = space;
    image.bytesPerRow = size_t(width) * 4;
    image.bits.assign(image.bytesPerRow * size_t(height), 0);
    for (int32 y = 0; y < height; y++) {
        for (int32 x = 0; x < width; x++) {
            uint8* pixel = &image.bits[size_t(y) * image.bytesPerRow + size_t(x) * 4];
            uint8 red = 216, green = 216, blue = 216;
            // When width or height is below 2 the half is 0, the test is false and the divisions
            // by it are not reached. With a width of 256, x = 127 gives 127 * 255 / 128 = 253, so
            // the ramp stops just short of 255.
            if (x < width / 2 && y < height / 2) {
                red = uint8(x * 255 / (width / 2));
                green = uint8(y * 255 / (height / 2));
                blue = uint8((x + y) & 0xff);
            }
            double dx = x - width * 0.6, dy = y - height * 0.6;
            double radius = std::sqrt(dx * dx + dy * dy);
            // The rings share a centre at 60% of the width and height. The outer one covers radii
            // between 118 and 122, the inner one between 59 and 61, so a small image may show only
            // part of them.
            if (std::fabs(radius - 120) < 2 || std::fabs(radius - 60) < 1) {
                red = 255;
                green = 0;
                blue = 0;
            }
            pixel[0] = blue;
            pixel[1] = green;
            pixel[2] = red;
            // With B_RGBA32 this is a real alpha that varies, for example 10 * 7 + 5 * 3 = 85 at x
            // = 10, y = 5. Otherwise it is filler that changes along the row, so a translator that
            // took it for alpha would give a visibly wrong picture.
            pixel[3] = space == B_RGBA32 ? uint8((x * 7 + y * 3) % 256) : uint8(0x5a ^ x);
        }
    }
    return image;
}

void TestImage::WriteStream(BMallocIO* stream) const
{
    TranslatorBitmap header;
    header.magic = B_TRANSLATOR_BITMAP;
    // BRect edges are inclusive: an image 4 pixels wide has its right edge at 3.
    header.bounds = BRect(0, 0, float(width - 1), float(height - 1));
    header.rowBytes = uint32(bytesPerRow);
    header.colors = space;
    header.dataSize = uint32(bits.size());
    ASSERT_EQ(platform::WriteTranslatorBitmap(stream, header), B_OK);
    ASSERT_EQ(stream->WriteExactly(bits.data(), bits.size()), B_OK);
    // Leaves the stream ready to be read from the start.
    stream->Seek(0, SEEK_SET);
}

std::string BytesOf(const BMallocIO& stream)
{
    // The length is passed along because image data contains zero bytes, at which a plain C string
    // would end.
    return std::string(static_cast<const char*>(stream.Buffer()), stream.BufferLength());
}

// #pragma mark - decoders

DecodedImage DecodePNG(const std::string& bytes)
{
    DecodedImage result;
    png_image image;
    // libpng's simplified interface wants the structure zeroed and the version set before the
    // first call.
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        result.error = image.message;
        return result;
    }
    // The alpha flag has to be read now: the next line replaces the file's format with the wanted
    // one, which always has alpha. The buffer size below is computed from the new format.
    result.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    result.width = int32(image.width);
    result.height = int32(image.height);
    result.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr))
        result.error = image.message;
    png_image_free(&image);
    return result;
}

namespace {

// The manager must stay the first member, because JpegFail() gets a pointer to it and casts that
// back to the whole structure.
struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// Takes the place of libjpeg's own handler, which would end the process. An error_exit function
// must not return, so it jumps back into DecodeJPEG().
void JpegFail(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

} // namespace

DecodedImage DecodeJPEG(const std::string& bytes)
{
    DecodedImage result;
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegFail;
    // A libjpeg error in the reading below comes back here with a value other than 0, and the
    // decoder's memory is released before the error is reported.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        result.error = "libjpeg could not read the file";
        return result;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
        static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Must stand between these two calls: reading the header sets a default colour space, and
    // starting the decompression fixes it. JCS_EXT_RGBA is a libjpeg-turbo extension that adds an
    // opaque fourth byte.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    result.width = int32(info.output_width);
    result.height = int32(info.output_height);
    result.rgba.resize(size_t(result.width) * size_t(result.height) * 4);
    // jpeg_read_scanlines() advances output_scanline, which therefore both picks the target row
    // and ends the loop.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &result.rgba[size_t(info.output_scanline) * size_t(result.width) * 4];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return result;
}

DecodedImage DecodeTIFF(const std::string& bytes)
{
    DecodedImage result;
    // mkstemp() replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/whirligram-tiff-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
        result.error = "could not write a temporary file";
        return result;
    }
    close(fd);
    TIFF* tiff = TIFFOpen(path, "r");
    // The name can go at once, since an open file stays readable after unlink(). The returns below
    // then have no file to remove.
    unlink(path);
    if (tiff == nullptr) {
        result.error = "libtiff could not open the file";
        return result;
    }
    uint32_t width = 0, height = 0;
    uint16_t samples = 0, bits = 0, planar = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    // The defaulted form fills in the standard's value when a tag is absent, such as 1 bit per
    // sample, which the check below then turns down.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    // The copy loop takes one byte per sample and expects the samples of a pixel side by side, so
    // other layouts are refused.
    if (bits != 8 || (samples != 3 && samples != 4) || planar != PLANARCONFIG_CONTIG) {
        result.error = "unexpected TIFF layout";
        TIFFClose(tiff);
        return result;
    }
    result.width = int32(width);
    result.height = int32(height);
    result.hasAlpha = samples == 4;
    result.rgba.resize(size_t(width) * height * 4);
    std::vector<uint8> row(size_t(TIFFScanlineSize(tiff)));
    for (uint32_t y = 0; y < height; y++) {
        if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) {
            result.error = "libtiff could not read a row";
            break;
        }
        for (uint32_t x = 0; x < width; x++) {
            uint8* out = &result.rgba[(size_t(y) * width + x) * 4];
            const uint8* in = &row[size_t(x) * samples];
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            // Files without alpha come out opaque, so they can be compared with the other
            // decoders' RGBA.
            out[3] = samples == 4 ? in[3] : 255;
        }
    }
    TIFFClose(tiff);
    return result;
}

DecodedImage DecodeWebP(const std::string& bytes)
{
    DecodedImage result;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    WebPBitstreamFeatures features;
    // WebPDecodeRGBA() returns four channels even for a file without alpha, so whether there is
    // any has to be asked separately.
    if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK) {
        result.error = "libwebp could not read the header";
        return result;
    }
    int width = 0, height = 0;
    uint8_t* pixels = WebPDecodeRGBA(data, bytes.size(), &width, &height);
    if (pixels == nullptr) {
        result.error = "libwebp could not decode";
        return result;
    }
    result.width = width;
    result.height = height;
    result.hasAlpha = features.has_alpha != 0;
    result.rgba.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
    // The pixels were copied above. The buffer comes from libwebp and must be released with its
    // own function.
    WebPFree(pixels);
    return result;
}

// Reads plain and run-length encoded true-colour TGA files with 24 or 32 bits per pixel. The
// pixels are first gathered in file order, then turned the right way up and reordered to RGBA.
DecodedImage DecodeTGA(const std::string& bytes)
{
    DecodedImage result;
    const uint8* data = reinterpret_cast<const uint8*>(bytes.data());
    if (bytes.size() < 18) {
        result.error = "too short for a TGA header";
        return result;
    }
    uint8 type = data[2];
    // Sizes are stored low byte first: 0x40 followed by 0x01 is 64 + 256 = 320.
    int32 width = data[12] | data[13] << 8;
    int32 height = data[14] | data[15] << 8;
    size_t pixelSize = data[16] / 8;
    bool topDown = (data[17] & 0x20) != 0;
    if ((type != 2 && type != 10) || (pixelSize != 3 && pixelSize != 4) || data[1] != 0) {
        result.error = "not a true-colour TGA";
        return result;
    }
    result.width = width;
    result.height = height;
    // The low four bits of the descriptor give the number of alpha bits. A 32-bit file that says 0
    // there has a fourth byte but counts as having no alpha.
    result.hasAlpha = pixelSize == 4 && (data[17] & 0x0f) == 8;
    // Byte 0 is the length of an optional text between the header and the pixels, which is
    // skipped.
    size_t at = 18 + data[0];
    std::vector<uint8> pixels; // in file order
    size_t wanted = size_t(width) * size_t(height) * pixelSize;
    while (pixels.size() < wanted) {
        if (type == 2) {
            if (at + wanted > bytes.size())
                break;
            pixels.assign(data + at, data + at + wanted);
            break;
        }
        if (at >= bytes.size())
            break;
        uint8 packet = data[at++];
        // The low seven bits hold the count less one and the top bit marks a run. 0x83 repeats the
        // one pixel that follows 4 times, while 0x02 is followed by 3 separate pixels, 9 bytes at
        // 24 bits.
        size_t count = (packet & 0x7f) + 1;
        if (packet & 0x80) {
            if (at + pixelSize > bytes.size())
                break;
            for (size_t i = 0; i < count; i++)
                pixels.insert(pixels.end(), data + at, data + at + pixelSize);
            at += pixelSize;
        } else {
            if (at + count * pixelSize > bytes.size())
                break;
            pixels.insert(pixels.end(), data + at, data + at + count * pixelSize);
            at += count * pixelSize;
        }
    }
    // Too few bytes mean the file ended early, too many that the last packet ran past the end of
    // the image.
    if (pixels.size() != wanted) {
        result.error = "TGA pixel data is short or overlong";
        return result;
    }
    result.rgba.resize(size_t(width) * size_t(height) * 4);
    for (int32 row = 0; row < height; row++) {
        // Without the top-down flag the first row in the file is the bottom one: with a height of
        // 4, row 0 goes to y = 3.
        int32 y = topDown ? row : height - 1 - row;
        for (int32 x = 0; x < width; x++) {
            const uint8* in = &pixels[(size_t(row) * size_t(width) + size_t(x)) * pixelSize];
            uint8* out = &result.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // TGA stores blue first, so red and blue change places.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = pixelSize == 4 ? in[3] : 255;
        }
    }
    return result;
}

DecodedImage DecodeWithImageMagick(const std::string& bytes, const char* format)
{
    DecodedImage result;
    char path[] = "/tmp/whirligram-im-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
        result.error = "could not write a temporary file";
        return result;
    }
    close(fd);
    const char* convert = access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert";
    // The prefix tells ImageMagick which format to read, so it does not have to work that out from
    // the file.
    std::string spec = std::string(format) + ":" + path;
    std::string sizeCommand = std::string(convert) + " '" + spec + "' -format '%w %h %A' info:";
    if (FILE* pipe = popen(sizeCommand.c_str(), "r")) {
        char alpha[32] = {};
        // Width and height are required. If the alpha word is missing, the text stays empty and
        // the image counts as having no alpha.
        if (fscanf(pipe, "%d %d %31s", &result.width, &result.height, alpha) < 2)
            result.error = "ImageMagick could not identify the file";
        result.hasAlpha = strcasecmp(alpha, "True") == 0 || strcasecmp(alpha, "Blend") == 0;
        pclose(pipe);
    }
    if (result.error.empty()) {
        std::string pixelCommand = std::string(convert) + " '" + spec + "' -depth 8 rgba:-";
        FILE* pipe = popen(pixelCommand.c_str(), "r");
        // The second run writes bare RGBA with no header, so its length must come from the size
        // found by the first.
        size_t size = size_t(result.width) * size_t(result.height) * 4;
        result.rgba.resize(size);
        if (pipe == nullptr || fread(result.rgba.data(), 1, size, pipe) != size)
            result.error = "ImageMagick could not decode the file";
        if (pipe != nullptr)
            pclose(pipe);
    }
    unlink(path);
    return result;
}

// #pragma mark - fixture

void TranslationTest::SetUp()
{
    char pattern[] = "/tmp/whirligram-config-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fConfig = pattern;
    // The flag keeps a variable that was set but empty apart from one that was not set, so
    // TearDown() can restore either state. The text is copied because setenv() may replace it.
    if (const char* old = getenv("XDG_CONFIG_HOME")) {
        fOldConfig = old;
        fHadConfig = true;
    }
    setenv("XDG_CONFIG_HOME", fConfig.c_str(), 1);
}

void TranslationTest::TearDown()
{
    if (fHadConfig)
        setenv("XDG_CONFIG_HOME", fOldConfig.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(system(("rm -rf '" + fConfig + "'").c_str()), 0);
}

void TranslationTest::WriteSettings(const char* fileName, const std::string& text) const
{
    // The result is ignored, as the folder usually exists after the first call. The stream below
    // is a temporary that closes at the end of its statement, so the new text has replaced the old
    // by the time this returns.
    mkdir((fConfig + "/Whirligram").c_str(), 0700);
    std::ofstream(fConfig + "/Whirligram/" + fileName, std::ios::binary) << text;
}

std::string TranslationTest::ReadSettings(const char* fileName) const
{
    // A file that is missing or cannot be opened gives an empty string, so a search in the result
    // simply finds nothing.
    std::ifstream in(fConfig + "/Whirligram/" + fileName, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}
