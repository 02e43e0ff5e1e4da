// BTranslator: one translator, turning data of the formats it reads into
// the formats it writes. A translator is added to a BTranslatorRoster, which
// owns it from then on and gives it an id; it is used from any thread (the
// window's to translate, the save panel's for its settings view), so it keeps
// no state of a translation between calls.
#pragma once

#include <DataIO.h>
#include <Rect.h>
#include <TranslationDefs.h>

class BMessage;
class BView;

class BTranslator {
public:
    BTranslator() = default;
    virtual ~BTranslator();
    BTranslator(const BTranslator&) = delete;
    BTranslator& operator=(const BTranslator&) = delete;

    virtual const char* TranslatorName() const = 0;
    virtual const char* TranslatorInfo() const = 0;
    virtual int32 TranslatorVersion() const = 0;

    // The formats read and written, in the translator's order; the arrays
    // stay the translator's for its whole life.
    virtual const translation_format* InputFormats(int32* outCount) const = 0;
    virtual const translation_format* OutputFormats(int32* outCount) const = 0;

    // Looks at `source` from its position (which it may move) and says
    // whether it can translate it into `outType` (B_TRANSLATOR_ANY_TYPE: into
    // anything). B_OK and `outInfo` filled with the source's format, or
    // B_NO_TRANSLATOR.
    virtual status_t Identify(BPositionIO* source, const translation_format* format,
        BMessage* ioExtension, translator_info* outInfo, uint32 outType)
        = 0;
    // Translates `source`, from its position, into `outType` written to
    // `destination`. B_OK, B_NO_TRANSLATOR for data or a type it does not
    // handle, or the error of the failed read or write.
    virtual status_t Translate(BPositionIO* source, const translator_info* info,
        BMessage* ioExtension, uint32 outType, BPositionIO* destination)
        = 0;

    // A new view with the translator's settings, which then belongs to the
    // caller, and the size it wants in `outExtent` (left and top 0). The
    // default says the translator has none: B_NOT_SUPPORTED.
    virtual status_t MakeConfigurationView(
        BMessage* ioExtension, BView** outView, BRect* outExtent);
};
