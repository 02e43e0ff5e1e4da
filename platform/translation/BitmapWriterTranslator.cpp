/*
 * Turns a raw bitmap stream into the subclass's format or into a copy of itself. Identify and
 * Translate apply the same tests to the output type, header and colour space, and these must stay
 * in step, or a stream accepted by the first could be refused by the second. Translate reads the
 * header itself, takes all pixels into memory and only then writes.
 */
#include "translation/BitmapWriterTranslator.h"

#include <DataIO.h>

#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace platform {

const translation_format& BitmapWriterTranslator::RawBitmapFormat()
{
    static const translation_format sRaw = { B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.4f, 0.6f,
        "image/x-raw-bitmap-stream", "Raw bitmap stream" };
    return sRaw;
}

// name and info are stored as bare pointers and must outlive the translator. The order in fOutputs
// matters: Identify and Translate take index 1 for the subclass's format.
BitmapWriterTranslator::BitmapWriterTranslator(const translation_format& format, const char* name,
    const char* info, int32 version, const char* settingsFile,
    std::initializer_list<SettingDefinition> settings, SettingsViewContents view)
    : fSettings(settingsFile, settings)
    , fView(std::move(view))
    , fOutputs { RawBitmapFormat(), format }
    , fName(name)
    , fInfo(info)
    , fVersion(version)
{
}

status_t BitmapWriterTranslator::MakeConfigurationView(BMessage*, BView** outView, BRect* outExtent)
{
    return MakeSettingsView(
        fView.title, fView.description, fSettings, fView.controls, outView, outExtent);
}

const translation_format* BitmapWriterTranslator::InputFormats(int32* outCount) const
{
    if (outCount != nullptr)
        *outCount = 1;
    return &RawBitmapFormat();
}

const translation_format* BitmapWriterTranslator::OutputFormats(int32* outCount) const
{
    if (outCount != nullptr)
        *outCount = 2;
    return fOutputs;
}

namespace {

bool Readable(color_space space)
{
    return space == B_RGB32 || space == B_RGBA32;
}

} // namespace

status_t BitmapWriterTranslator::Identify(BPositionIO* source, const translation_format*, BMessage*,
    translator_info* outInfo, uint32 outType)
{
    if (outType != B_TRANSLATOR_ANY_TYPE && outType != B_TRANSLATOR_BITMAP
        && outType != fOutputs[1].type)
        return B_NO_TRANSLATOR;
    TranslatorBitmap header;
    status_t status = ReadTranslatorBitmap(source, &header);
    // A damaged header counts as data this translator does not handle; other errors go through
    // unchanged.
    if (status != B_OK)
        return status == B_NO_TRANSLATOR || status == B_BAD_DATA ? B_NO_TRANSLATOR : status;
    if (!Readable(header.colors))
        return B_NO_TRANSLATOR;
    // outInfo describes the input that was recognised, so it carries the raw format whatever
    // outType asks for.
    if (outInfo != nullptr) {
        const translation_format& raw = RawBitmapFormat();
        outInfo->type = raw.type;
        outInfo->group = raw.group;
        outInfo->quality = raw.quality;
        outInfo->capability = raw.capability;
        strcpy(outInfo->name, raw.name);
        strcpy(outInfo->MIME, raw.MIME);
    }
    return B_OK;
}

status_t BitmapWriterTranslator::Translate(BPositionIO* source, const translator_info*, BMessage*,
    uint32 outType, BPositionIO* destination)
{
    if (source == nullptr || destination == nullptr)
        return B_BAD_VALUE;
    if (outType != B_TRANSLATOR_ANY_TYPE && outType != B_TRANSLATOR_BITMAP
        && outType != fOutputs[1].type)
        return B_NO_TRANSLATOR;
    TranslatorBitmap header;
    status_t status = ReadTranslatorBitmap(source, &header);
    if (status != B_OK)
        return status == B_BAD_DATA ? B_NO_TRANSLATOR : status;
    if (!Readable(header.colors))
        return B_NO_TRANSLATOR;

    std::unique_ptr<uint8[]> pixels(new (std::nothrow) uint8[header.dataSize]);
    if (pixels == nullptr)
        return B_NO_MEMORY;
    // Since every pixel is read before anything is written, input that ends early leaves the
    // destination untouched.
    status = source->ReadExactly(pixels.get(), header.dataSize);
    if (status != B_OK)
        return status;

    // B_TRANSLATOR_ANY_TYPE does not match here and so goes on to Encode.
    if (outType == B_TRANSLATOR_BITMAP) {
        status = WriteTranslatorBitmap(destination, header);
        if (status == B_OK)
            status = destination->WriteExactly(pixels.get(), header.dataSize);
        return status;
    }
    RawImage image;
    // Bounds are inclusive: from 0 to 31, IntegerWidth gives 31 and the image is 32 pixels wide.
    image.width = header.bounds.IntegerWidth() + 1;
    image.height = header.bounds.IntegerHeight() + 1;
    image.bytesPerRow = header.rowBytes;
    image.space = header.colors;
    // Borrowed: the pixels are freed when this method returns, so Encode must not keep the
    // pointer.
    image.bits = pixels.get();
    return Encode(image, destination);
}

} // namespace platform
