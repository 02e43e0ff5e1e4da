// BTranslatorRoster: a list of translators with ids, and translation
// through them.
//
// Default() is the program's roster, made on first use with the built-in
// translators in a fixed order: PNG, JPEG, TIFF, WebP, BMP, TGA (ids 1 to
// 6). It is never deleted. A roster owns the translators added to it;
// translators are never removed, so the format arrays it hands out stay
// valid for the roster's life. All calls may come from any thread: the list
// is guarded by a lock of the roster's own, held only while the list is
// read or grown, never during a translation.
#pragma once

#include <Translator.h>

#include <memory>
#include <mutex>
#include <vector>

class BTranslatorRoster {
public:
    BTranslatorRoster(); // an empty roster
    ~BTranslatorRoster();
    BTranslatorRoster(const BTranslatorRoster&) = delete;
    BTranslatorRoster& operator=(const BTranslatorRoster&) = delete;

    static BTranslatorRoster* Default();

    // Takes `translator` over (also when it fails) and gives it the next
    // id, after every translator added before it.
    status_t AddTranslator(BTranslator* translator, translator_id* outId = nullptr);

    // A new array of all ids in the roster's order; free it with delete[].
    status_t GetAllTranslators(translator_id** outList, int32* outCount) const;
    status_t GetTranslatorInfo(
        translator_id id, const char** outName, const char** outInfo, int32* outVersion) const;
    // The formats the translator reads or writes; the array stays the roster's.
    status_t GetInputFormats(
        translator_id id, const translation_format** outFormats, int32* outCount) const;
    status_t GetOutputFormats(
        translator_id id, const translation_format** outFormats, int32* outCount) const;

    // Finds the first translator, in roster order, that reads `source` and
    // writes `wantType` (any type for B_TRANSLATOR_ANY_TYPE). The source's
    // position is left where it was. B_NO_TRANSLATOR when none does.
    status_t Identify(BPositionIO* source, BMessage* ioExtension, translator_info* outInfo,
        uint32 hintType = 0, const char* hintMIME = nullptr, uint32 wantType = 0);

    // Translates with the translator that `info` names, or, with `info`
    // null, the one Identify picks for `wantType`. B_OK, B_NO_TRANSLATOR,
    // or the translator's error.
    status_t Translate(BPositionIO* source, const translator_info* info, BMessage* ioExtension,
        BPositionIO* destination, uint32 wantType, uint32 hintType = 0,
        const char* hintMIME = nullptr);
    // Translates with translator `id`: B_NO_TRANSLATOR for an unknown id, a
    // source it cannot read or a type it does not write.
    status_t Translate(translator_id id, BPositionIO* source, BMessage* ioExtension,
        BPositionIO* destination, uint32 wantType);

    // The translator's settings view, which then belongs to the caller, and
    // its extent. B_NO_TRANSLATOR for an unknown id; the translator's
    // status (B_NOT_SUPPORTED when it has no settings view) otherwise.
    status_t MakeConfigurationView(
        translator_id id, BMessage* ioExtension, BView** outView, BRect* outExtent);

    // The translator with that id, still the roster's; null if none.
    BTranslator* TranslatorFor(translator_id id) const;
    int32 CountTranslators() const;

private:
    mutable std::mutex fLock;
    std::vector<std::unique_ptr<BTranslator>> fTranslators; // id = index + 1
};
