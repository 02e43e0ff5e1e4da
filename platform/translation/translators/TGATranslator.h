// Writes TGA (Truevision) files by hand: 24-bit for B_RGB32, 32-bit with
// 8 alpha bits for B_RGBA32, uncompressed or run-length encoded, rows
// bottom-up or top-down as the header's descriptor says. Settings: "rle"
// (0 or 1, off by default) and "top_down" (0 or 1, on by default), in
// tga-translator.settings.
//
// Top-down is the default because some readers in use (ImageMagick 6.9.11
// among them) show bottom-up files upside down, while every reader that
// looks at the descriptor shows a top-down file right.
#pragma once

#include "translation/BitmapWriterTranslator.h"

namespace platform {

class TGATranslator : public BitmapWriterTranslator {
public:
    TGATranslator();

protected:
    status_t Encode(const RawImage& image, BPositionIO* destination) override;
};

} // namespace platform
