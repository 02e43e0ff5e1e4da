// Writes WebP files with libwebp, lossy at a chosen quality or lossless;
// B_RGBA32 keeps its alpha. Settings: "quality" (0 to 100, 80 by default)
// and "lossless" (0 or 1), in webp-translator.settings.
#pragma once

#include "translation/BitmapWriterTranslator.h"

namespace platform {

class WebPTranslator : public BitmapWriterTranslator {
public:
    WebPTranslator();

protected:
    status_t Encode(const RawImage& image, BPositionIO* destination) override;
};

} // namespace platform
