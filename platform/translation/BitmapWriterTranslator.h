// platform::BitmapWriterTranslator: the common part of the built-in
// translators, which read the raw bitmap stream of B_RGB32 and B_RGBA32
// bitmaps and write one file format.
//
// It reads the stream (header and pixels) and hands the encoder a RawImage;
// asked for the raw bitmap type itself, it copies the stream unchanged. Its
// outputs are the raw bitmap type first, then the format. It also keeps
// the translator's settings and makes their view. A subclass gives its
// format record, names, settings and their controls, and Encode; it is used
// from any thread and keeps nothing of one translation for the next.
#pragma once

#include <GraphicsDefs.h>
#include <Translator.h>
#include <TranslatorFormats.h>

#include "translation/TranslatorSettings.h"
#include "translation/TranslatorSettingsView.h"

#include <initializer_list>
#include <vector>

namespace platform {

// Pixels as they came in the stream: rows top to bottom, each pixel blue,
// green, red and a fourth byte that is alpha for B_RGBA32 and meaningless
// for B_RGB32.
struct RawImage {
    int32 width = 0;
    int32 height = 0;
    size_t bytesPerRow = 0;
    color_space space = B_NO_COLOR_SPACE;
    const uint8* bits = nullptr;

    bool HasAlpha() const { return space == B_RGBA32; }
    const uint8* Row(int32 y) const { return bits + size_t(y) * bytesPerRow; }
};

// What the settings view of a translator shows: its title, a line about
// the format, and a control a setting (none for a format without settings).
struct SettingsViewContents {
    const char* title;
    const char* description;
    std::vector<SettingControl> controls;
};

class BitmapWriterTranslator : public BTranslator {
public:
    // The settings are kept in `settingsFile` (see TranslatorSettings).
    BitmapWriterTranslator(const translation_format& format, const char* name, const char* info,
        int32 version, const char* settingsFile, std::initializer_list<SettingDefinition> settings,
        SettingsViewContents view);

    const char* TranslatorName() const override { return fName; }
    const char* TranslatorInfo() const override { return fInfo; }
    int32 TranslatorVersion() const override { return fVersion; }
    const translation_format* InputFormats(int32* outCount) const override;
    const translation_format* OutputFormats(int32* outCount) const override;

    status_t Identify(BPositionIO* source, const translation_format* format, BMessage* ioExtension,
        translator_info* outInfo, uint32 outType) override;
    status_t Translate(BPositionIO* source, const translator_info* info, BMessage* ioExtension,
        uint32 outType, BPositionIO* destination) override;

    status_t MakeConfigurationView(
        BMessage* ioExtension, BView** outView, BRect* outExtent) override;

    // The format record of the raw bitmap stream, as every built-in lists it.
    static const translation_format& RawBitmapFormat();

protected:
    // Writes `image` in the translator's format, from the destination's
    // position. B_OK or the error.
    virtual status_t Encode(const RawImage& image, BPositionIO* destination) = 0;

    TranslatorSettings fSettings;

private:
    SettingsViewContents fView;
    translation_format fOutputs[2];
    const char* fName;
    const char* fInfo;
    int32 fVersion;
};

} // namespace platform
