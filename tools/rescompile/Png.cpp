/*
 * Converts between PNG files and pixels in memory. Reading uses libpng's simplified interface,
 * which reports errors by return value and a message; writing uses the classic one, whose error
 * jumps are confined to EncodePng(), so that WritePng() can hold vectors and still clean up after
 * a failure.
 */
#include "Png.h"

#include "Files.h"
#include "kernel/SystemColorMap.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace rescompile {

std::vector<uint32> ReadPngPixels(const std::string& path, int size)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        Fail(path, image.message);
    // The header alone gives the dimensions, so a wrong size is refused before any pixels are
    // decoded. Leaving between begin and finish means the image must be freed by hand;
    // png_image_finish_read() does that itself.
    if (int(image.width) != size || int(image.height) != size) {
        png_image_free(&image);
        Fail(path, "is not " + std::to_string(size) + " x " + std::to_string(size));
    }
    image.format = PNG_FORMAT_BGRA; // B, G, R, A in memory: 0xAARRGGBB on this machine
    std::vector<uint32> pixels(size_t(size) * size_t(size));
    // A row stride of 0 means tightly packed rows, which matches a vector of size * size words.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        Fail(path, image.message);
    return pixels;
}

namespace {

// libpng reports errors by longjmp, so nothing here may need a destructor.
bool EncodePng(png_structp png, png_infop info, FILE* file, png_bytep* rows, int width, int height)
{
    // setjmp() gives 0 at first; an error in a libpng call below returns here a second time with a
    // nonzero value.
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

} // namespace

void WritePng(const Icon& icon, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        Fail(path, std::strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<uint8> rgba(icon.pixels.size() * 4);
    const rgb_color* map = platform::SystemColorMap();
    for (size_t i = 0; i < icon.pixels.size(); i++) {
        rgb_color c = map[icon.pixels[i]];
        bool clear = icon.pixels[i] == B_TRANSPARENT_MAGIC_CMAP8;
        rgba[4 * i] = clear ? 0 : c.red;
        rgba[4 * i + 1] = clear ? 0 : c.green;
        rgba[4 * i + 2] = clear ? 0 : c.blue;
        rgba[4 * i + 3] = clear ? 0 : 255;
    }
    std::vector<png_bytep> rows(icon.height);
    for (int y = 0; y < icon.height; y++)
        rows[y] = rgba.data() + size_t(y) * icon.width * 4;
    bool written = png != nullptr && info != nullptr
        && EncodePng(png, info, file, rows.data(), icon.width, icon.height);
    // Accepts null pointers, so it also serves when creating either structure failed.
    png_destroy_write_struct(&png, &info);
    // fclose() stands first so that the file is closed even when encoding failed; it also reports
    // buffered data that could not be written.
    if (std::fclose(file) != 0 || !written)
        Fail(path, "could not write the PNG");
}

} // namespace rescompile
