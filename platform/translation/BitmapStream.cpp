/*
 * Presents a BBitmap as a byte stream: an encoded header followed by the pixel rows. Built with a
 * bitmap, it can be read at once. Built without one, it collects header bytes from WriteAt,
 * creates the bitmap when the header is complete and sends later bytes into its pixels. The stream
 * owns the bitmap until DetachBitmap gives it away. ReadAt and WriteAt do not move fPosition.
 */
#include <BitmapStream.h>

#include <Bitmap.h>

#include <algorithm>
#include <cstring>
#include <new>

BBitmapStream::BBitmapStream(BBitmap* bitmap)
    : fBitmap(bitmap)
{
    if (fBitmap == nullptr)
        return;
    BRect bounds = fBitmap->Bounds();
    fHeader.magic = B_TRANSLATOR_BITMAP;
    fHeader.bounds = bounds;
    fHeader.rowBytes = uint32(fBitmap->BytesPerRow());
    fHeader.colors = fBitmap->ColorSpace();
    // Bounds are inclusive, hence the + 1: a height of 63 means 64 rows, and at 256 bytes each
    // that is 16384 bytes.
    fHeader.dataSize = uint32(fHeader.rowBytes * uint32(bounds.IntegerHeight() + 1));
    platform::EncodeTranslatorBitmap(fHeader, fHeaderBytes);
    fHeaderFilled = sizeof fHeaderBytes;
    fSize = off_t(sizeof fHeaderBytes) + off_t(fHeader.dataSize);
}

BBitmapStream::~BBitmapStream()
{
    if (!fDetached)
        delete fBitmap;
}

off_t BBitmapStream::Size() const
{
    return fSize;
}

ssize_t BBitmapStream::ReadAt(off_t position, void* buffer, size_t size)
{
    if (buffer == nullptr || position < 0)
        return B_BAD_VALUE;
    if (fBitmap == nullptr && fHeaderFilled < sizeof fHeaderBytes)
        return fDetached ? B_ERROR : 0;
    if (position >= fSize)
        return 0;
    // Cuts the request to what is left before the end, so the copies below stay within the header
    // and pixel data.
    size_t count = size_t(std::min<off_t>(off_t(size), fSize - position));
    uint8* out = static_cast<uint8*>(buffer);
    size_t done = 0;
    const off_t headerSize = off_t(sizeof fHeaderBytes);
    // A read may span both parts. 100 bytes from 8 before the header's end take 8 from
    // fHeaderBytes and 92 from the first pixels.
    if (position < headerSize) {
        size_t part = std::min(count, size_t(headerSize - position));
        memcpy(out, fHeaderBytes + position, part);
        done = part;
    }
    if (done < count) {
        // After DetachBitmap the header can still be read, but the read stops where the pixels
        // would begin.
        if (fBitmap == nullptr)
            return ssize_t(done);
        const uint8* bits = static_cast<const uint8*>(fBitmap->Bits());
        if (bits == nullptr)
            return done > 0 ? ssize_t(done) : ssize_t(B_ERROR);
        memcpy(out + done, bits + (position + off_t(done) - headerSize), count - done);
        done = count;
    }
    return ssize_t(done);
}

status_t BBitmapStream::MakeBitmapFromHeader()
{
    TranslatorBitmap header;
    platform::DecodeTranslatorBitmap(fHeaderBytes, &header);
    // The collected bytes go through the same reader the translators use for a source. Its
    // B_NO_TRANSLATOR says little to someone writing a stream, so it becomes B_BAD_TYPE.
    BMemoryIO check(fHeaderBytes, sizeof fHeaderBytes);
    status_t status = platform::ReadTranslatorBitmap(&check, &header);
    if (status != B_OK)
        return status == B_NO_TRANSLATOR ? B_BAD_TYPE : status;
    BBitmap* bitmap = new (std::nothrow) BBitmap(header.bounds, header.colors);
    if (bitmap == nullptr)
        return B_NO_MEMORY;
    // ReadAt and WriteAt copy pixels by plain offset with dataSize as the limit, which holds only
    // if the bitmap's row length and total size equal the header's.
    if (bitmap->InitCheck() != B_OK || bitmap->Bits() == nullptr
        || uint32(bitmap->BytesPerRow()) != header.rowBytes
        || uint32(bitmap->BitsLength()) != header.dataSize) {
        // FIXME: a stream whose rows are padded differently from the
        // bitmap's would need copying row by row; no translator writes one.
        status_t reason = bitmap->InitCheck() != B_OK ? bitmap->InitCheck() : B_BAD_DATA;
        delete bitmap;
        return reason;
    }
    // The members change only after the checks have passed, so a failure leaves the stream without
    // a bitmap.
    fBitmap = bitmap;
    fHeader = header;
    fSize = off_t(sizeof fHeaderBytes) + off_t(header.dataSize);
    return B_OK;
}

ssize_t BBitmapStream::WriteAt(off_t position, const void* buffer, size_t size)
{
    if (buffer == nullptr || position < 0)
        return B_BAD_VALUE;
    if (fDetached)
        return B_ERROR;
    if (size == 0)
        return 0;
    const uint8* in = static_cast<const uint8*>(buffer);
    const off_t headerSize = off_t(sizeof fHeaderBytes);
    size_t done = 0;
    if (position < headerSize) {
        size_t part = std::min(size, size_t(headerSize - position));
        if (fBitmap != nullptr) {
            // The header of an existing bitmap cannot change.
            if (memcmp(fHeaderBytes + position, in, part) != 0)
                return B_NOT_ALLOWED;
        } else {
            // Writing may overlap bytes already received but may not leave a gap, since
            // fHeaderFilled stands for one unbroken run from the start.
            if (size_t(position) > fHeaderFilled)
                return B_BAD_VALUE; // the header is written in order
            memcpy(fHeaderBytes + position, in, part);
            // The maximum keeps a rewrite of earlier bytes from lowering the count.
            fHeaderFilled = std::max(fHeaderFilled, size_t(position) + part);
            if (fHeaderFilled == sizeof fHeaderBytes) {
                status_t status = MakeBitmapFromHeader();
                if (status != B_OK) {
                    // Starting again from zero lets the writer send another header from position
                    // 0.
                    fHeaderFilled = 0;
                    return status;
                }
            }
        }
        done = part;
        // While the header is arriving, the size grows with it. Once the bitmap exists, fSize
        // already covers header and pixels and this changes nothing.
        fSize = std::max(fSize, position + off_t(part));
    }
    if (done < size) {
        if (fBitmap == nullptr)
            return done > 0 ? ssize_t(done) : ssize_t(B_NO_INIT);
        off_t at = position + off_t(done) - headerSize;
        // Pixels past dataSize are not stored. With 4 bytes of room and 10 to write, 4 are copied
        // and the short count tells the caller.
        off_t room = off_t(fHeader.dataSize) - at;
        if (room <= 0)
            return done > 0 ? ssize_t(done) : ssize_t(B_BAD_VALUE);
        size_t part = size_t(std::min<off_t>(off_t(size - done), room));
        uint8* bits = static_cast<uint8*>(fBitmap->Bits());
        memcpy(bits + at, in + done, part);
        done += part;
    }
    return ssize_t(done);
}

off_t BBitmapStream::Seek(off_t position, uint32 seekMode)
{
    const off_t result = platform::SeekTarget(fPosition, fSize, position, seekMode);
    // A negative result is an error and leaves the position as it was.
    if (result >= 0)
        fPosition = result;
    return result;
}

off_t BBitmapStream::Position() const
{
    return fPosition;
}

status_t BBitmapStream::SetSize(off_t size)
{
    // The size follows from the header; only that size is accepted.
    if (size < 0)
        return B_BAD_VALUE;
    // Before a bitmap exists, any size from 0 up is accepted and has no effect.
    if (fBitmap != nullptr && size != fSize)
        return B_NOT_ALLOWED;
    return B_OK;
}

status_t BBitmapStream::GetSize(off_t* size) const
{
    if (size == nullptr)
        return B_BAD_VALUE;
    *size = fSize;
    return B_OK;
}

status_t BBitmapStream::DetachBitmap(BBitmap** outBitmap)
{
    if (outBitmap == nullptr)
        return B_BAD_VALUE;
    if (fBitmap == nullptr || fDetached)
        return B_ERROR;
    *outBitmap = fBitmap;
    fBitmap = nullptr;
    // The caller now owns the bitmap. The flag makes later writes fail, so no second bitmap is
    // built, and another detach gives B_ERROR.
    fDetached = true;
    return B_OK;
}
