/*
 * Encodes an image with libpng, which passes the file's bytes to WriteData as it makes them.
 * Encode reads the settings and builds a table of row pointers; WritePNG sets up the library and
 * writes the whole image from that table. A failed stream write is kept in the WriteTarget and
 * raised as a libpng error, whose jump returns to WritePNG to free the structs and return the
 * status.
 */
#include "translation/translators/PNGTranslator.h"

#include <DataIO.h>

#include <png.h>

#include <memory>
#include <new>

namespace platform {

namespace {

const translation_format kPNGFormat
    = { B_PNG_FORMAT, B_TRANSLATOR_BITMAP, 0.8f, 0.7f, "image/png", "PNG image" };

struct WriteTarget {
    BPositionIO* stream;
    status_t status;
};

void WriteData(png_structp png, png_bytep data, png_size_t length)
{
    WriteTarget* target = static_cast<WriteTarget*>(png_get_io_ptr(png));
    status_t status = target->stream->WriteExactly(data, length);
    if (status != B_OK) {
        target->status = status;
        png_error(png, "write failed");
    }
}

// Passed although empty: given a null flush function, libpng may fall back to its own, which takes
// the target for a FILE.
void FlushData(png_structp) { }

void ReportError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) { }

// Kept free of C++ objects with destructors, since libpng leaves it by
// longjmp on an error.
status_t WritePNG(
    const RawImage& image, png_bytep* rows, int interlace, int level, WriteTarget* target)
{
    png_structp png
        = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ReportError, IgnoreWarning);
    if (png == nullptr)
        return B_NO_MEMORY;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return B_NO_MEMORY;
    }
    // Set only once both structs exist, so the error path can destroy both. Errors not from the
    // stream leave the status at B_OK and return B_ERROR.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return target->status != B_OK ? target->status : B_ERROR;
    }
    png_set_write_fn(png, target, WriteData, FlushData);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
        image.HasAlpha() ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
        interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The stream's pixels are blue, green, red, then alpha or a spare byte.
    png_set_bgr(png);
    // The header says three channels here, so libpng must be told to drop each pixel's fourth
    // byte; otherwise it would read the rows as 3 bytes a pixel.
    if (!image.HasAlpha())
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    // Runs all seven passes itself when interlacing, going through the rows each time, hence the
    // table of the whole image.
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return B_OK;
}

} // namespace

PNGTranslator::PNGTranslator()
    : BitmapWriterTranslator(kPNGFormat, "PNG images",
        "Writes PNG images with libpng, interlaced or not, at a chosen compression level.", 100,
        "png-translator.settings", { { "interlace", 0, 0, 1 }, { "compression", 6, 0, 9 } },
        { "PNG images", "Lossless; larger levels make smaller files.",
            { { SettingControl::kCheckBox, "interlace", "Interlaced (Adam7)", {} },
                { SettingControl::kSlider, "compression", "Compression level",
                    { "Fast", "Small" } } } })
{
}

status_t PNGTranslator::Encode(const RawImage& image, BPositionIO* destination)
{
    fSettings.Load();
    // Owned here and not in WritePNG, where a longjmp would skip the destructor.
    std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[size_t(image.height)]);
    if (rows == nullptr)
        return B_NO_MEMORY;
    for (int32 y = 0; y < image.height; y++)
        rows[size_t(y)] = const_cast<png_bytep>(image.Row(y));
    WriteTarget target { destination, B_OK };
    return WritePNG(
        image, rows.get(), fSettings.Value("interlace"), fSettings.Value("compression"), &target);
}

} // namespace platform
