// Writes uncompressed 24-bit BMP files (Windows bitmap, bottom-up rows);
// alpha is dropped. Written by hand: the format is a 54-byte header and
// padded rows. No settings.
#pragma once

#include "translation/BitmapWriterTranslator.h"

namespace platform {

class BMPTranslator : public BitmapWriterTranslator {
public:
    BMPTranslator();

protected:
    status_t Encode(const RawImage& image, BPositionIO* destination) override;
};

} // namespace platform
