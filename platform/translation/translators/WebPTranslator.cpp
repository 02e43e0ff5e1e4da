/*
 * Encodes a RawImage as WebP: Encode turns the settings into a libwebp configuration, imports the
 * pixels into a WebPPicture and runs the encoder. The encoder hands its output in pieces to
 * WriteChunk, which finds the destination through the Sink in custom_ptr. The Sink also carries a
 * stream error back to Encode.
 */
#include "translation/translators/WebPTranslator.h"

#include <DataIO.h>

#include <webp/encode.h>

namespace platform {

namespace {

const translation_format kWebPFormat
    = { B_WEBP_FORMAT, B_TRANSLATOR_BITMAP, 0.7f, 0.6f, "image/webp", "WebP image" };

struct Sink {
    BPositionIO* stream;
    status_t status;
};

// Returns 1 to go on and 0 to make the encoder stop. After a failure nothing more is written, so
// the first error is the one kept.
int WriteChunk(const uint8_t* data, size_t size, const WebPPicture* picture)
{
    Sink* sink = static_cast<Sink*>(picture->custom_ptr);
    if (sink->status != B_OK)
        return 0;
    sink->status = sink->stream->WriteExactly(data, size);
    return sink->status == B_OK ? 1 : 0;
}

} // namespace

WebPTranslator::WebPTranslator()
    : BitmapWriterTranslator(kWebPFormat, "WebP images",
        "Writes WebP images with libwebp, lossy at a chosen quality or lossless.", 100,
        "webp-translator.settings", { { "quality", 80, 0, 100 }, { "lossless", 0, 0, 1 } },
        { "WebP images", "Lossy or lossless, with transparency.",
            { { SettingControl::kSlider, "quality", "Quality", { "Small file", "Best picture" } },
                { SettingControl::kCheckBox, "lossless", "Lossless", {} } } })
{
}

status_t WebPTranslator::Encode(const RawImage& image, BPositionIO* destination)
{
    fSettings.Load();
    if (image.width > WEBP_MAX_DIMENSION || image.height > WEBP_MAX_DIMENSION)
        return B_NOT_SUPPORTED;
    WebPConfig config;
    if (!WebPConfigInit(&config))
        return B_ERROR;
    // In lossless mode libwebp takes quality as the effort spent on compression, not as picture
    // quality.
    config.quality = float(fSettings.Value("quality"));
    config.lossless = fSettings.Value("lossless");
    // Lossless means every pixel comes back, also the colour under alpha 0.
    config.exact = config.lossless;
    if (!WebPValidateConfig(&config))
        return B_BAD_VALUE;

    WebPPicture picture;
    if (!WebPPictureInit(&picture))
        return B_ERROR;
    picture.width = image.width;
    picture.height = image.height;
    // Size and use_argb must be set before the import, which allocates and converts by them: ARGB
    // for lossless, YUV for lossy.
    picture.use_argb = config.lossless;
    int stride = int(image.bytesPerRow);
    // The BGRX import ignores the fourth byte, so whatever a B_RGB32 image holds there cannot turn
    // into transparency.
    int imported = image.HasAlpha() ? WebPPictureImportBGRA(&picture, image.bits, stride)
                                    : WebPPictureImportBGRX(&picture, image.bits, stride);
    if (!imported) {
        WebPPictureFree(&picture);
        return B_NO_MEMORY;
    }
    Sink sink { destination, B_OK };
    picture.writer = WriteChunk;
    picture.custom_ptr = &sink;
    int encoded = WebPEncode(&config, &picture);
    WebPEncodingError error = picture.error_code;
    WebPPictureFree(&picture);
    // A failed write also makes WebPEncode fail, so the stream's own error is tested first;
    // otherwise it would come out as a plain B_ERROR.
    if (sink.status != B_OK)
        return sink.status;
    if (!encoded)
        return error == VP8_ENC_ERROR_OUT_OF_MEMORY ? B_NO_MEMORY : B_ERROR;
    return B_OK;
}

} // namespace platform
