// Writes WebP files with libwebp, lossy at a chosen quality or lossless;
// B_RGBA32 keeps its alpha. Settings: "quality" (0 to 100, 80 by default)
// and "lossless" (0 or 1), in webp-translator.settings.
#pragma once

#include "translation/BitmapWriterTranslator.h"
#include "translation/TranslatorSettings.h"

namespace platform {

class WebPTranslator : public BitmapWriterTranslator {
public:
    WebPTranslator();
    status_t MakeConfigurationView(
        BMessage* ioExtension, BView** outView, BRect* outExtent) override;
    TranslatorSettings& Settings() { return fSettings; }

protected:
    status_t Encode(const RawImage& image, BPositionIO* destination) override;

private:
    TranslatorSettings fSettings;
};

} // namespace platform
