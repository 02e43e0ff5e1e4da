// Writes PNG files with libpng: B_RGB32 as 8-bit RGB, B_RGBA32 as RGBA.
// Settings: "interlace" (0 none, 1 Adam7) and "compression" (zlib level
// 0 to 9, 6 by default), in png-translator.settings.
#pragma once

#include "translation/BitmapWriterTranslator.h"

namespace platform {

class PNGTranslator : public BitmapWriterTranslator {
public:
    PNGTranslator();

protected:
    status_t Encode(const RawImage& image, BPositionIO* destination) override;
};

} // namespace platform
