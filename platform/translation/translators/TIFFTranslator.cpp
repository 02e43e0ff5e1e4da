/*
 * Encodes a RawImage as TIFF by letting libtiff write through callbacks onto the destination
 * stream. Encode keeps a Client on its stack and hands it to TIFFClientOpen; libtiff passes it
 * back to the callbacks, which shift offsets by its base and leave a write error in its status.
 * The tags go in first, then the rows from top to bottom, then a flush and the close. libtiff
 * itself reports just success or failure, so Encode looks in the Client for the stream's own error
 * code.
 */
#include "translation/translators/TIFFTranslator.h"

#include <DataIO.h>

// libtiff's own int32, uint8... would collide with the platform's.
#define TIFF_DISABLE_DEPRECATED
#include <tiffio.h>

#include <memory>
#include <new>
#include <vector>

namespace platform {

namespace {

const translation_format kTIFFFormat
    = { B_TIFF_FORMAT, B_TRANSLATOR_BITMAP, 0.7f, 0.6f, "image/tiff", "TIFF image" };

// The destination as libtiff sees it: offsets count from where the
// translation started, so a stream that already holds data still gets a
// TIFF whose offsets are right.
struct Client {
    BPositionIO* stream;
    off_t base;
    status_t status;
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size)
{
    Client* client = static_cast<Client*>(handle);
    ssize_t got = client->stream->Read(buffer, size_t(size));
    return got < 0 ? tmsize_t(-1) : tmsize_t(got);
}

// libtiff learns of a failure only through the -1, so the stream's error code is kept in the
// Client for Encode to return.
tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size)
{
    Client* client = static_cast<Client*>(handle);
    status_t status = client->stream->WriteExactly(buffer, size_t(size));
    if (status != B_OK) {
        client->status = status;
        return tmsize_t(-1);
    }
    return size;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    Client* client = static_cast<Client*>(handle);
    // Only an absolute offset needs the base; relative and from-the-end seeks already refer to the
    // real stream. With base 100, a SEEK_SET to 8 goes to 108 and is reported back to libtiff as
    // 8.
    off_t target = whence == SEEK_SET ? client->base + off_t(offset) : off_t(offset);
    off_t result = client->stream->Seek(target, uint32(whence));
    return result < 0 ? toff_t(-1) : toff_t(result - client->base);
}

// The stream belongs to the caller, so closing the TIFF leaves it open; 0 reports success.
int CloseProc(thandle_t)
{
    return 0;
}

toff_t SizeProc(thandle_t handle)
{
    Client* client = static_cast<Client*>(handle);
    off_t size = 0;
    if (client->stream->GetSize(&size) != B_OK)
        return 0;
    return toff_t(size - client->base);
}

// Returning 0 says that the stream cannot be memory-mapped, so UnmapProc has nothing to undo.
int MapProc(thandle_t, void**, toff_t*)
{
    return 0;
}

void UnmapProc(thandle_t, void*, toff_t) { }

uint16_t CompressionTag(int32 setting)
{
    switch (setting) {
    case TIFFTranslator::kCompressionNone:
        return COMPRESSION_NONE;
    case TIFFTranslator::kCompressionDeflate:
        return COMPRESSION_ADOBE_DEFLATE;
    // LZW, setting 1, also serves any value without a case of its own.
    default:
        return COMPRESSION_LZW;
    }
}

} // namespace

TIFFTranslator::TIFFTranslator()
    : BitmapWriterTranslator(kTIFFFormat, "TIFF images",
        "Writes TIFF images with libtiff, uncompressed or with LZW or Deflate compression.", 100,
        "tiff-translator.settings", { { "compression", kCompressionLZW, 0, 2 } },
        { "TIFF images", "Lossless, with transparency.",
            { { SettingControl::kPopUp, "compression",
                "Compression:", { "None", "LZW", "Deflate" } } } })
{
}

status_t TIFFTranslator::Encode(const RawImage& image, BPositionIO* destination)
{
    fSettings.Load();
    Client client { destination, destination->Position(), B_OK };
    // A negative position is itself the stream's error code.
    if (client.base < 0)
        return status_t(client.base);
    TIFF* tiff = TIFFClientOpen("image", "w", &client, ReadProc, WriteProc, SeekProc, CloseProc,
        SizeProc, MapProc, UnmapProc);
    if (tiff == nullptr)
        return client.status != B_OK ? client.status : B_ERROR;

    const uint16_t samples = image.HasAlpha() ? 4 : 3;
    uint16_t compression = CompressionTag(fSettings.Value("compression"));
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(image.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    // The predictor is a tag of the LZW and Deflate codecs, so libtiff accepts it only once the
    // compression is set. It stores differences between neighbouring pixels, which usually pack
    // better.
    if (compression != COMPRESSION_NONE)
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (image.HasAlpha()) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // The library picks the strip height from the bytes in a row, so width, bits and samples must
    // be set before this call.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));

    std::unique_ptr<uint8[]> row(new (std::nothrow) uint8[size_t(image.width) * samples]);
    // A failed allocation does not return here: the loop is skipped and control still reaches
    // TIFFClose, which frees the handle.
    status_t status = row != nullptr ? B_OK : B_NO_MEMORY;
    for (int32 y = 0; y < image.height && status == B_OK; y++) {
        const uint8* in = image.Row(y);
        uint8* out = row.get();
        // The source has four bytes a pixel in blue, green, red, alpha order, while TIFF wants red
        // first: 10, 20, 30, 255 becomes 30, 20, 10, 255. Without alpha the fourth byte is
        // skipped.
        for (int32 x = 0; x < image.width; x++, in += 4) {
            *out++ = in[2];
            *out++ = in[1];
            *out++ = in[0];
            if (samples == 4)
                *out++ = in[3];
        }
        if (TIFFWriteScanline(tiff, row.get(), uint32_t(y), 0) < 0)
            status = client.status != B_OK ? client.status : B_ERROR;
    }
    // TIFFClose returns nothing, so buffered data and the directory are flushed first, where a
    // failure can still be seen.
    if (status == B_OK && TIFFFlush(tiff) == 0)
        status = client.status != B_OK ? client.status : B_ERROR;
    TIFFClose(tiff);
    // Closing may write too; an error from that shows up only in the Client, which must therefore
    // outlive the close.
    if (status == B_OK && client.status != B_OK)
        status = client.status;
    return status;
}

} // namespace platform
