// Writes uncompressed 24-bit BMP files (Windows bitmap, bottom-up rows);
// alpha is dropped. Written by hand: the format is a 54-byte header and
// padded rows. No settings.
#pragma once

#include "translation/BitmapWriterTranslator.h"
#include "translation/TranslatorSettings.h"

namespace platform {

class BMPTranslator : public BitmapWriterTranslator {
public:
    BMPTranslator();
    status_t MakeConfigurationView(
        BMessage* ioExtension, BView** outView, BRect* outExtent) override;

protected:
    status_t Encode(const RawImage& image, BPositionIO* destination) override;

private:
    TranslatorSettings fSettings; // none, but the settings view wants one
};

} // namespace platform
