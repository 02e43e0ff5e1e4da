// Writes TIFF files with libtiff, through client procedures onto the
// destination stream: B_RGB32 as 8-bit RGB, B_RGBA32 as RGB with
// unassociated alpha. Setting: "compression" (0 none, 1 LZW, 2 Deflate;
// LZW by default), in tiff-translator.settings.
#pragma once

#include "translation/BitmapWriterTranslator.h"

namespace platform {

class TIFFTranslator : public BitmapWriterTranslator {
public:
    enum { kCompressionNone = 0, kCompressionLZW = 1, kCompressionDeflate = 2 };

    TIFFTranslator();

protected:
    status_t Encode(const RawImage& image, BPositionIO* destination) override;
};

} // namespace platform
