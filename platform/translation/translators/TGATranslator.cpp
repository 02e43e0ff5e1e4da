#include "translation/translators/TGATranslator.h"

#include <DataIO.h>

#include <cstring>
#include <memory>
#include <new>

namespace platform {

namespace {

const translation_format kTGAFormat
    = { B_TGA_FORMAT, B_TRANSLATOR_BITMAP, 0.7f, 0.6f, "image/x-tga", "TGA image" };

constexpr int32 kLongestPacket = 128;

// Appends one row as run-length packets. A packet never crosses a row: a
// run of two or more equal pixels becomes a repeat packet (0x80 | count-1,
// then the pixel once), everything else raw packets (count-1, then the
// pixels). Packet and pixel bytes go to `out`, which has room for a row's
// worst case; the number of bytes is returned.
size_t EncodeRunLengthRow(const uint8* pixels, int32 width, size_t pixelSize, uint8* out)
{
    uint8* start = out;
    auto same = [&](int32 a, int32 b) {
        return memcmp(pixels + size_t(a) * pixelSize, pixels + size_t(b) * pixelSize, pixelSize)
            == 0;
    };
    int32 x = 0;
    while (x < width) {
        int32 run = 1;
        while (x + run < width && run < kLongestPacket && same(x, x + run))
            run++;
        if (run >= 2) {
            *out++ = uint8(0x80 | (run - 1));
            memcpy(out, pixels + size_t(x) * pixelSize, pixelSize);
            out += pixelSize;
            x += run;
            continue;
        }
        int32 count = 1;
        while (x + count < width && count < kLongestPacket
            && !(x + count + 1 < width && same(x + count, x + count + 1)))
            count++;
        *out++ = uint8(count - 1);
        memcpy(out, pixels + size_t(x) * pixelSize, size_t(count) * pixelSize);
        out += size_t(count) * pixelSize;
        x += count;
    }
    return size_t(out - start);
}

} // namespace

TGATranslator::TGATranslator()
    : BitmapWriterTranslator(kTGAFormat, "TGA images",
        "Writes 24-bit or 32-bit TGA images, uncompressed or run-length encoded.", 100,
        "tga-translator.settings", { { "rle", 0, 0, 1 }, { "top_down", 1, 0, 1 } },
        { "TGA images", "Lossless, with transparency.",
            { { SettingControl::kCheckBox, "rle", "Run-length encoding (RLE)", {} },
                { SettingControl::kCheckBox, "top_down", "Top row first", {} } } })
{
}

status_t TGATranslator::Encode(const RawImage& image, BPositionIO* destination)
{
    if (image.width > 0xffff || image.height > 0xffff)
        return B_NOT_SUPPORTED;
    fSettings.Load();
    const bool runLength = fSettings.Value("rle") != 0;
    const bool topDown = fSettings.Value("top_down") != 0;
    const size_t pixelSize = image.HasAlpha() ? 4 : 3;

    uint8 header[18] = {};
    header[2] = runLength ? 10 : 2; // true-colour image, RLE or not
    header[12] = uint8(image.width);
    header[13] = uint8(image.width >> 8);
    header[14] = uint8(image.height);
    header[15] = uint8(image.height >> 8);
    header[16] = uint8(pixelSize * 8);
    // Descriptor: alpha bits in the low nibble; bit 5 set for the top row first.
    header[17] = uint8((image.HasAlpha() ? 8 : 0) | (topDown ? 0x20 : 0));
    status_t status = destination->WriteExactly(header, sizeof header);

    const size_t rowBytes = size_t(image.width) * pixelSize;
    std::unique_ptr<uint8[]> row(new (std::nothrow) uint8[rowBytes]);
    // Worst case of RLE: one header byte for each pixel.
    std::unique_ptr<uint8[]> packed(new (std::nothrow) uint8[rowBytes + size_t(image.width)]);
    if (row == nullptr || packed == nullptr)
        return B_NO_MEMORY;
    for (int32 i = 0; i < image.height && status == B_OK; i++) {
        int32 y = topDown ? i : image.height - 1 - i;
        const uint8* in = image.Row(y);
        uint8* out = row.get();
        // TGA keeps blue, green, red (, alpha): the stream's own order.
        for (int32 x = 0; x < image.width; x++, in += 4, out += pixelSize)
            memcpy(out, in, pixelSize);
        if (runLength) {
            size_t length = EncodeRunLengthRow(row.get(), image.width, pixelSize, packed.get());
            status = destination->WriteExactly(packed.get(), length);
        } else {
            status = destination->WriteExactly(row.get(), rowBytes);
        }
    }
    if (status == B_OK) {
        // The TGA 2.0 footer: no extension or developer area, then the signature.
        static const char footer[26] = { 0, 0, 0, 0, 0, 0, 0, 0, 'T', 'R', 'U', 'E', 'V', 'I', 'S',
            'I', 'O', 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0 };
        status = destination->WriteExactly(footer, sizeof footer);
    }
    return status;
}

} // namespace platform
