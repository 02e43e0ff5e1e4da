/*
 * Compresses an image with libjpeg, which hands its output to the stream in blocks of up to 64
 * KiB. Encode reads the settings and makes a Destination; WriteJPEG sets up the compressor and
 * feeds it rows, while the destination callbacks write out the buffer. When a write fails, the
 * callback stores the status and leaves through error_exit; the jump lands in WriteJPEG, which
 * frees the compressor and returns that status.
 */
#include "translation/translators/JPEGTranslator.h"

#include <DataIO.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>

#include <jpeglib.h>

namespace platform {

namespace {

const translation_format kJPEGFormat
    = { B_JPEG_FORMAT, B_TRANSLATOR_BITMAP, 0.6f, 0.7f, "image/jpeg", "JPEG image" };

constexpr size_t kBufferSize = 64 * 1024;

struct Destination {
    // Must stay the first member: the callbacks get a pointer to it and cast that back to the
    // whole Destination. The same holds for the manager in ErrorManager.
    jpeg_destination_mgr manager;
    BPositionIO* stream;
    status_t status;
    JOCTET buffer[kBufferSize];
};

struct ErrorManager {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void InitDestination(j_compress_ptr info)
{
    Destination* destination = reinterpret_cast<Destination*>(info->dest);
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = kBufferSize;
}

boolean EmptyBuffer(j_compress_ptr info)
{
    Destination* destination = reinterpret_cast<Destination*>(info->dest);
    // libjpeg calls this when the buffer is full and expects all of it to be written, whatever
    // free_in_buffer says.
    status_t status = destination->stream->WriteExactly(destination->buffer, kBufferSize);
    if (status != B_OK) {
        destination->status = status;
        info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    }
    InitDestination(info);
    return TRUE;
}

void TermDestination(j_compress_ptr info)
{
    Destination* destination = reinterpret_cast<Destination*>(info->dest);
    // The last block may be partly filled: with 65000 of 65536 bytes free, 536 are written.
    size_t used = kBufferSize - destination->manager.free_in_buffer;
    status_t status = destination->stream->WriteExactly(destination->buffer, used);
    if (status != B_OK) {
        destination->status = status;
        info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    }
}

void ExitOnError(j_common_ptr info)
{
    longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void Silent(j_common_ptr) { }

// Free of C++ objects with destructors: libjpeg leaves by longjmp.
status_t WriteJPEG(const RawImage& image, int quality, bool progressive, Destination* destination)
{
    jpeg_compress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = ExitOnError;
    errors.manager.output_message = Silent;
    // Set before the first call that can fail. Errors of libjpeg itself leave the destination's
    // status at B_OK and so become B_ERROR.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return destination->status != B_OK ? destination->status : B_ERROR;
    }
    jpeg_create_compress(&info);
    destination->manager.init_destination = InitDestination;
    destination->manager.empty_output_buffer = EmptyBuffer;
    destination->manager.term_destination = TermDestination;
    // Comes after jpeg_create_compress, which clears the struct but keeps err; a dest set earlier
    // would be lost.
    info.dest = &destination->manager;

    info.image_width = JDIMENSION(image.width);
    info.image_height = JDIMENSION(image.height);
    // libjpeg-turbo reads the stream's blue, green, red, spare byte order as is.
    info.input_components = 4;
    info.in_color_space = image.HasAlpha() ? JCS_EXT_BGRA : JCS_EXT_BGRX;
    // Needs in_color_space, and resets the parameters, so the quality and progression calls must
    // follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.Row(int32(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return B_OK;
}

} // namespace

JPEGTranslator::JPEGTranslator()
    : BitmapWriterTranslator(kJPEGFormat, "JPEG images",
        "Writes JPEG images with libjpeg-turbo at a chosen quality, baseline or progressive.", 100,

        "jpeg-translator.settings", { { "quality", 90, 0, 100 }, { "progressive", 0, 0, 1 } },
        { "JPEG images", "Lossy; transparency is not kept.",
            { { SettingControl::kSlider, "quality", "Quality", { "Small file", "Best picture" } },
                { SettingControl::kCheckBox, "progressive", "Progressive", {} } } })
{
}

status_t JPEGTranslator::Encode(const RawImage& image, BPositionIO* destination)
{
    fSettings.Load();
    // On the heap because of its 64 KiB buffer, and owned here, outside the function that longjmp
    // returns to, so it is freed on errors too.
    std::unique_ptr<Destination> target(new (std::nothrow) Destination);
    if (target == nullptr)
        return B_NO_MEMORY;
    target->stream = destination;
    target->status = B_OK;
    return WriteJPEG(
        image, fSettings.Value("quality"), fSettings.Value("progressive") != 0, target.get());
}

} // namespace platform
