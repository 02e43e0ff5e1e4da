// Writes baseline or progressive JPEG files with libjpeg-turbo; alpha is
// dropped. Settings: "quality" (0 to 100, 90 by default) and "progressive"
// (0 or 1), in jpeg-translator.settings.
#pragma once

#include "translation/BitmapWriterTranslator.h"

namespace platform {

class JPEGTranslator : public BitmapWriterTranslator {
public:
    JPEGTranslator();

protected:
    status_t Encode(const RawImage& image, BPositionIO* destination) override;
};

} // namespace platform
