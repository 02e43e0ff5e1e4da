/*
 * Encodes an image as a 54-byte header and padded 24-bit rows, bottom row first. Encode fills the
 * header through the PutLittle helpers. It then converts and writes one row at a time, so only one
 * output row is held in memory.
 */
#include "translation/translators/BMPTranslator.h"

#include <DataIO.h>

#include <memory>
#include <new>

namespace platform {

namespace {

const translation_format kBMPFormat
    = { B_BMP_FORMAT, B_TRANSLATOR_BITMAP, 0.5f, 0.5f, "image/bmp", "BMP image" };

void PutLittle16(uint8* out, uint32 value)
{
    out[0] = uint8(value);
    out[1] = uint8(value >> 8);
}

// Low byte first whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
void PutLittle32(uint8* out, uint32 value)
{
    PutLittle16(out, value);
    PutLittle16(out + 2, value >> 16);
}

} // namespace

BMPTranslator::BMPTranslator()
    : BitmapWriterTranslator(kBMPFormat, "BMP images", "Writes uncompressed 24-bit BMP images.",
        100, "bmp-translator.settings", {},
        { "BMP images", "24 bits a pixel, uncompressed: there is nothing to set.", {} })
{
}

status_t BMPTranslator::Encode(const RawImage& image, BPositionIO* destination)
{
    // Rounds the row up to a multiple of four: 5 pixels give 15 bytes, and (15 + 3) / 4 * 4 = 16.
    // The sums are 64-bit so that a size too large for the header's 32-bit fields is caught below.
    const uint64 rowSize = (uint64(image.width) * 3 + 3) / 4 * 4;
    const uint64 pixelBytes = rowSize * uint64(image.height);
    if (54 + pixelBytes > 0xffffffffu)
        return B_NOT_SUPPORTED;

    uint8 header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    PutLittle32(header + 2, uint32(54 + pixelBytes)); // file size
    PutLittle32(header + 10, 54); // offset of the pixels
    PutLittle32(header + 14, 40); // BITMAPINFOHEADER
    PutLittle32(header + 18, uint32(image.width));
    PutLittle32(header + 22, uint32(image.height)); // positive: bottom row first
    PutLittle16(header + 26, 1); // planes
    PutLittle16(header + 28, 24); // bits per pixel
    PutLittle32(header + 30, 0); // BI_RGB, no compression
    PutLittle32(header + 34, uint32(pixelBytes));
    PutLittle32(header + 38, 2835); // 72 dots per inch, in dots per metre
    PutLittle32(header + 42, 2835);
    status_t status = destination->WriteExactly(header, sizeof header);

    // The trailing () zeroes the buffer; the loop never touches the padding bytes, so they go out
    // as 0 in each row.
    std::unique_ptr<uint8[]> row(new (std::nothrow) uint8[rowSize]());
    if (row == nullptr)
        return B_NO_MEMORY;
    // A failed header or row write ends the loop, and its status is returned.
    for (int32 y = image.height - 1; y >= 0 && status == B_OK; y--) {
        const uint8* in = image.Row(y);
        uint8* out = row.get();
        // BMP keeps blue, green, red: the stream's order without the fourth byte.
        for (int32 x = 0; x < image.width; x++, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
        status = destination->WriteExactly(row.get(), rowSize);
    }
    return status;
}

} // namespace platform
