/*
 * Decodes a PNG of one expected size into packed 32-bit pixels with libpng's simplified interface.
 */
#include "PngPixels.h"

#include <png.h>

namespace test {

bool ReadPngPixels(const std::string& path, int size, std::vector<uint32>& argb)
{
    argb.clear();
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    if (int(image.width) != size || int(image.height) != size) {
        png_image_free(&image);
        return false;
    }
    // Set after the header is read, since that step stores the file's own format here; a row
    // stride of 0 means tightly packed rows.
    image.format = PNG_FORMAT_BGRA; // B, G, R, A in memory: 0xAARRGGBB on this machine
    argb.resize(size_t(size) * size_t(size));
    if (!png_image_finish_read(&image, nullptr, argb.data(), 0, nullptr)) {
        argb.clear();
        return false;
    }
    return true;
}

} // namespace test
