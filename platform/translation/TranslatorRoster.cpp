/*
 * Keeps a list of translators and passes each request to one of them, named by its id or found by
 * asking them in turn. An id is the place in the list plus one; ids stay valid because nothing
 * here removes or reorders entries. The lock covers the list alone and is released before a
 * translator is called, so one translator may run in several threads at once. A translation
 * identifies the source, seeks back to where it started, and then translates.
 */
#include <TranslatorRoster.h>

#include "translation/BuiltInTranslators.h"

#include <cstdio>
#include <new>

BTranslatorRoster::BTranslatorRoster() = default;
BTranslatorRoster::~BTranslatorRoster() = default;

// The static's initializer runs once even if several threads arrive together; the others wait, so
// none sees a roster without its built-in translators.
BTranslatorRoster* BTranslatorRoster::Default()
{
    // Made once and never deleted: the program and its windows may still
    // translate while static objects are being destroyed at exit.
    static BTranslatorRoster* sDefault = [] {
        BTranslatorRoster* roster = new BTranslatorRoster;
        platform::AddBuiltInTranslators(roster);
        return roster;
    }();
    return sDefault;
}

status_t BTranslatorRoster::AddTranslator(BTranslator* translator, translator_id* outId)
{
    // Ownership is taken before anything can fail, so the translator is deleted if the list cannot
    // grow.
    std::unique_ptr<BTranslator> owned(translator);
    if (translator == nullptr)
        return B_BAD_VALUE;
    std::lock_guard<std::mutex> guard(fLock);
    fTranslators.push_back(std::move(owned));
    // The size after the addition is the new id: the first translator gets 1.
    if (outId != nullptr)
        *outId = translator_id(fTranslators.size());
    return B_OK;
}

// Callers use the pointer after the lock is released. It stays good while the list grows, because
// the vector moves its unique_ptrs and not the translators they own.
BTranslator* BTranslatorRoster::TranslatorFor(translator_id id) const
{
    std::lock_guard<std::mutex> guard(fLock);
    if (id == 0 || id > fTranslators.size())
        return nullptr;
    return fTranslators[id - 1].get();
}

int32 BTranslatorRoster::CountTranslators() const
{
    std::lock_guard<std::mutex> guard(fLock);
    return int32(fTranslators.size());
}

status_t BTranslatorRoster::GetAllTranslators(translator_id** outList, int32* outCount) const
{
    if (outList == nullptr || outCount == nullptr)
        return B_BAD_VALUE;
    // CountTranslators takes fLock itself, so this method must not hold it here. A translator
    // added after this call is not in the list returned.
    int32 count = CountTranslators();
    // An empty roster still yields an array, of one element, so the caller has something to
    // delete[] whenever the result is B_OK.
    translator_id* list = new (std::nothrow) translator_id[count > 0 ? count : 1];
    if (list == nullptr)
        return B_NO_MEMORY;
    for (int32 i = 0; i < count; i++)
        list[i] = translator_id(i + 1);
    *outList = list;
    *outCount = count;
    return B_OK;
}

status_t BTranslatorRoster::GetTranslatorInfo(
    translator_id id, const char** outName, const char** outInfo, int32* outVersion) const
{
    BTranslator* translator = TranslatorFor(id);
    if (translator == nullptr)
        return B_NO_TRANSLATOR;
    if (outName != nullptr)
        *outName = translator->TranslatorName();
    if (outInfo != nullptr)
        *outInfo = translator->TranslatorInfo();
    if (outVersion != nullptr)
        *outVersion = translator->TranslatorVersion();
    return B_OK;
}

status_t BTranslatorRoster::GetInputFormats(
    translator_id id, const translation_format** outFormats, int32* outCount) const
{
    if (outFormats == nullptr || outCount == nullptr)
        return B_BAD_VALUE;
    BTranslator* translator = TranslatorFor(id);
    if (translator == nullptr)
        return B_NO_TRANSLATOR;
    *outFormats = translator->InputFormats(outCount);
    return B_OK;
}

status_t BTranslatorRoster::GetOutputFormats(
    translator_id id, const translation_format** outFormats, int32* outCount) const
{
    if (outFormats == nullptr || outCount == nullptr)
        return B_BAD_VALUE;
    BTranslator* translator = TranslatorFor(id);
    if (translator == nullptr)
        return B_NO_TRANSLATOR;
    *outFormats = translator->OutputFormats(outCount);
    return B_OK;
}

status_t BTranslatorRoster::Identify(BPositionIO* source, BMessage* ioExtension,
    translator_info* outInfo, uint32, const char*, uint32 wantType)
{
    if (source == nullptr || outInfo == nullptr)
        return B_BAD_VALUE;
    // A negative position is an error code and is returned as one. Otherwise it is the place each
    // translator starts reading from.
    off_t start = source->Position();
    if (start < 0)
        return status_t(start);
    int32 count = CountTranslators();
    // The first translator to accept the source wins, in the order they were added; the quality
    // and capability it reports are not compared.
    for (int32 index = 0; index < count; index++) {
        translator_id id = translator_id(index + 1);
        BTranslator* translator = TranslatorFor(id);
        translator_info info {};
        status_t status = translator->Identify(source, nullptr, ioExtension, &info, wantType);
        // Done after a success as well, because the translation that follows reads the source from
        // the same place.
        source->Seek(start, SEEK_SET);
        if (status == B_OK) {
            // Identify is not told its translator's id, so the roster fills it in; Translate
            // relies on it to find the translator again.
            info.translator = id;
            *outInfo = info;
            return B_OK;
        }
    }
    return B_NO_TRANSLATOR;
}

status_t BTranslatorRoster::Translate(BPositionIO* source, const translator_info* info,
    BMessage* ioExtension, BPositionIO* destination, uint32 wantType, uint32 hintType,
    const char* hintMIME)
{
    if (source == nullptr || destination == nullptr)
        return B_BAD_VALUE;
    // Only the id is used from the caller's info. The other overload identifies the source afresh
    // with that translator and passes on the new info.
    if (info != nullptr)
        return Translate(info->translator, source, ioExtension, destination, wantType);
    translator_info picked {};
    status_t status = Identify(source, ioExtension, &picked, hintType, hintMIME, wantType);
    if (status != B_OK)
        return status;
    // The id has just come from Identify and entries are not removed, so this lookup finds a
    // translator.
    BTranslator* translator = TranslatorFor(picked.translator);
    return translator->Translate(source, &picked, ioExtension, wantType, destination);
}

status_t BTranslatorRoster::Translate(translator_id id, BPositionIO* source, BMessage* ioExtension,
    BPositionIO* destination, uint32 wantType)
{
    if (source == nullptr || destination == nullptr)
        return B_BAD_VALUE;
    BTranslator* translator = TranslatorFor(id);
    if (translator == nullptr)
        return B_NO_TRANSLATOR;
    off_t start = source->Position();
    if (start < 0)
        return status_t(start);
    translator_info info {};
    status_t status = translator->Identify(source, nullptr, ioExtension, &info, wantType);
    // Comes before the status check, so that a refused source is also put back where it was.
    source->Seek(start, SEEK_SET);
    if (status != B_OK)
        return status;
    info.translator = id;
    return translator->Translate(source, &info, ioExtension, wantType, destination);
}

status_t BTranslatorRoster::MakeConfigurationView(
    translator_id id, BMessage* ioExtension, BView** outView, BRect* outExtent)
{
    if (outView == nullptr || outExtent == nullptr)
        return B_BAD_VALUE;
    BTranslator* translator = TranslatorFor(id);
    if (translator == nullptr)
        return B_NO_TRANSLATOR;
    *outView = nullptr;
    // The view pointer was cleared first, so a translator that just returns an error, as the base
    // class does, leaves the caller a null view and not a stale pointer.
    return translator->MakeConfigurationView(ioExtension, outView, outExtent);
}
