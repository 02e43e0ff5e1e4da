// BBitmapStream: a BPositionIO that presents a BBitmap as the raw bitmap
// stream (TranslatorFormats.h): the 32-byte header, then the bitmap's
// pixel memory, row after row.
//
// Made from a bitmap, the stream reads that bitmap and owns it: destroying
// the stream deletes it, unless DetachBitmap has handed it back first. Made
// empty, the stream is written to (by a translator whose output is the raw
// bitmap type): once the header is complete it makes a new BBitmap of those
// bounds and colour space and the pixels that follow go into it; take it
// with DetachBitmap.
//
// The stream does not lock the bitmap: whoever draws into it meanwhile
// must be kept out by the caller. One thread uses a stream at a time.
#pragma once

#include <DataIO.h>
#include <TranslatorFormats.h>

class BBitmap;

class BBitmapStream : public BPositionIO {
public:
    explicit BBitmapStream(BBitmap* bitmap = nullptr);
    ~BBitmapStream() override;

    ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    off_t Seek(off_t position, uint32 seekMode) override;
    off_t Position() const override;
    // The whole stream: header and pixels.
    off_t Size() const;
    status_t SetSize(off_t size) override;
    status_t GetSize(off_t* size) const override;

    // Hands the bitmap over to the caller: afterwards the stream no longer
    // reads, writes or deletes it. B_BAD_VALUE for a null `outBitmap`,
    // B_ERROR when there is no bitmap (never written, or detached already).
    status_t DetachBitmap(BBitmap** outBitmap);

private:
    status_t MakeBitmapFromHeader();

    BBitmap* fBitmap = nullptr;
    bool fDetached = false;
    uint8 fHeaderBytes[B_TRANSLATOR_BITMAP_HEADER_SIZE] = {};
    size_t fHeaderFilled = 0; // header bytes written so far (writing side)
    TranslatorBitmap fHeader {};
    off_t fPosition = 0;
    off_t fSize = 0;
};
