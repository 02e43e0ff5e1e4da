// Format codes and the raw bitmap stream.
//
// The raw bitmap stream is how bitmaps travel between BBitmapStream and the
// translators: a 32-byte header (TranslatorBitmap) followed by the pixels.
// In the stream every header field is big-endian: the four uint32 fields as
// unsigned integers, the four bounds as IEEE 754 single floats, in the order
// of the struct: magic, bounds.left, .top, .right, .bottom, rowBytes,
// colors, dataSize. The pixels follow at byte 32: Height() + 1 rows of
// rowBytes bytes, top row first, each pixel in the colour space's memory
// layout (B_RGB32: blue, green, red, unused; B_RGBA32: blue, green, red,
// alpha). dataSize is rowBytes times the number of rows.
// platform::ReadTranslatorBitmap / WriteTranslatorBitmap convert the header.
#pragma once

#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

class BPositionIO;

// Groups (families of formats); B_TRANSLATOR_BITMAP is also the type code
// of the raw bitmap stream.
enum : uint32 {
    B_TRANSLATOR_BITMAP = 'bits',
    B_TRANSLATOR_PICTURE = 'pict',
    B_TRANSLATOR_TEXT = 'TEXT',
    B_TRANSLATOR_SOUND = 'nois',
    B_TRANSLATOR_MIDI = 'midi',
    B_TRANSLATOR_MEDIA = 'mhi!',
    B_TRANSLATOR_NONE = 'none',
};

// Bitmap file formats.
enum : uint32 {
    B_PNG_FORMAT = 'PNG ',
    B_JPEG_FORMAT = 'JPEG',
    B_TIFF_FORMAT = 'TIFF',
    B_WEBP_FORMAT = 'WEBP',
    B_BMP_FORMAT = 'BMP ',
    B_TGA_FORMAT = 'TGA ',
    B_GIF_FORMAT = 'GIF ',
};

struct TranslatorBitmap {
    uint32 magic; // B_TRANSLATOR_BITMAP
    BRect bounds;
    uint32 rowBytes;
    color_space colors;
    uint32 dataSize;
};

constexpr size_t B_TRANSLATOR_BITMAP_HEADER_SIZE = 32;

namespace platform {

// Header <-> its 32 bytes in the stream.
void EncodeTranslatorBitmap(const TranslatorBitmap& header, uint8 bytes[32]);
void DecodeTranslatorBitmap(const uint8 bytes[32], TranslatorBitmap* header);

// Reads or writes the header at the stream's position, moving it on.
// Reading checks the magic, that the bounds are whole and not empty, that
// the rows are wide enough for the colour space and that dataSize matches:
// B_NO_TRANSLATOR when the stream is not a raw bitmap, B_BAD_DATA when it is
// one with a broken header, B_IO_ERROR when it ends early.
status_t ReadTranslatorBitmap(BPositionIO* stream, TranslatorBitmap* header);
status_t WriteTranslatorBitmap(BPositionIO* stream, const TranslatorBitmap& header);

// The bytes one pixel takes in a colour space (0 for one it does not know).
size_t BytesPerPixel(color_space space);

} // namespace platform
