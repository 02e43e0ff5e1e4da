/*
 * Moves bytes through streams in layers: sequential transfers, positioned transfers, and two
 * stores that live in memory. A sequential BPositionIO call takes the current position, passes the
 * transfer to ReadAt or WriteAt, then seeks forward by the amount moved, so a store gets
 * sequential access from its positioned methods. The Exactly variants repeat partial transfers
 * until the request is filled, a call fails, or nothing moves. Both stores resolve seeks through
 * platform::SeekTarget and keep content length apart from buffer capacity. A negative result is a
 * status code; counts and positions are never negative.
 */
#include <DataIO.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

BDataIO::~BDataIO() = default;

// Refuses with an error, not 0, because ReadExactly and other callers treat 0 as "no more data".
ssize_t BDataIO::Read(void*, size_t)
{
    return B_NOT_SUPPORTED;
}

ssize_t BDataIO::Write(const void*, size_t)
{
    return B_NOT_SUPPORTED;
}

status_t BDataIO::Flush()
{
    return B_OK;
}

// With size 10 and reads of 4, 4 and 2 bytes, done goes 4, 8, 10 and the loop ends. A size of zero
// returns B_OK without calling Read.
status_t BDataIO::ReadExactly(void* buffer, size_t size, size_t* bytesRead)
{
    size_t done = 0;
    status_t status = B_OK;
    while (done < size) {
        ssize_t got = Read(static_cast<char*>(buffer) + done, size - done);
        if (got < 0) {
            status = status_t(got);
            break;
        }
        // The stream ended before the request was filled. Without this exit done would stop
        // advancing and the loop could spin forever.
        if (got == 0) {
            status = B_IO_ERROR;
            break;
        }
        done += size_t(got);
    }
    // Reported on failure too, so the caller knows how much of the buffer holds data.
    if (bytesRead != nullptr)
        *bytesRead = done;
    return status;
}

status_t BDataIO::WriteExactly(const void* buffer, size_t size, size_t* bytesWritten)
{
    size_t done = 0;
    status_t status = B_OK;
    while (done < size) {
        ssize_t put = Write(static_cast<const char*>(buffer) + done, size - done);
        if (put < 0) {
            status = status_t(put);
            break;
        }
        // A write that accepts nothing, such as one at the end of a fixed buffer, becomes an error
        // here instead of an endless retry.
        if (put == 0) {
            status = B_IO_ERROR;
            break;
        }
        done += size_t(put);
    }
    if (bytesWritten != nullptr)
        *bytesWritten = done;
    return status;
}

// #pragma mark - BPositionIO

ssize_t BPositionIO::Read(void* buffer, size_t size)
{
    off_t position = Position();
    if (position < 0)
        return ssize_t(position);
    ssize_t got = ReadAt(position, buffer, size);
    // Advances by the bytes moved, not the bytes asked for, so the next read continues without a
    // gap. Errors and end of data leave the position alone.
    if (got > 0)
        Seek(position + got, SEEK_SET);
    return got;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size)
{
    off_t position = Position();
    if (position < 0)
        return ssize_t(position);
    ssize_t put = WriteAt(position, buffer, size);
    if (put > 0)
        Seek(position + put, SEEK_SET);
    return put;
}

status_t BPositionIO::SetSize(off_t)
{
    return B_NOT_SUPPORTED;
}

status_t BPositionIO::GetSize(off_t* size) const
{
    // Streams that cannot say their size directly: the end position.
    if (size == nullptr)
        return B_BAD_VALUE;
    // Seek is not const, so the cast is needed. The position really moves to the end for a moment,
    // and it is put back before end is checked so that a failed seek takes the same path.
    BPositionIO* self = const_cast<BPositionIO*>(this);
    off_t here = Position();
    off_t end = self->Seek(0, SEEK_END);
    self->Seek(here, SEEK_SET);
    if (end < 0)
        return status_t(end);
    *size = end;
    return B_OK;
}

// Works from the given position plus the bytes already done and does not itself touch the current
// position.
status_t BPositionIO::ReadAtExactly(off_t position, void* buffer, size_t size, size_t* bytesRead)
{
    size_t done = 0;
    status_t status = B_OK;
    while (done < size) {
        ssize_t got
            = ReadAt(position + off_t(done), static_cast<char*>(buffer) + done, size - done);
        if (got <= 0) {
            status = got < 0 ? status_t(got) : B_IO_ERROR;
            break;
        }
        done += size_t(got);
    }
    if (bytesRead != nullptr)
        *bytesRead = done;
    return status;
}

status_t BPositionIO::WriteAtExactly(
    off_t position, const void* buffer, size_t size, size_t* bytesWritten)
{
    size_t done = 0;
    status_t status = B_OK;
    while (done < size) {
        ssize_t put
            = WriteAt(position + off_t(done), static_cast<const char*>(buffer) + done, size - done);
        if (put <= 0) {
            status = put < 0 ? status_t(put) : B_IO_ERROR;
            break;
        }
        done += size_t(put);
    }
    if (bytesWritten != nullptr)
        *bytesWritten = done;
    return status;
}

// #pragma mark - seeking helper

off_t platform::SeekTarget(off_t current, off_t size, off_t offset, uint32 seekMode)
{
    // Only computes the target; the caller stores it. With size 100, SEEK_END and -10 give 90,
    // while -101 gives -1 and is refused. A target beyond the size is allowed: SEEK_SET with 500
    // returns 500.
    off_t base;
    switch (seekMode) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = current;
        break;
    case SEEK_END:
        base = size;
        break;
    default:
        return B_BAD_VALUE;
    }
    // The offset comes from the caller (a translator reading a file's
    // header, say): a sum that overflows is refused, not wrapped.
    off_t result;
    // One return value carries both positions and error codes, so a negative sum must not get out
    // as a position.
    if (__builtin_add_overflow(base, offset, &result) || result < 0)
        return B_BAD_VALUE;
    return result;
}

// #pragma mark - BMemoryIO

BMemoryIO::BMemoryIO(void* data, size_t length)
    : fReadOnly(false)
    , fBuffer(static_cast<char*>(data))
    , fLength(length)
    , fBufferSize(length)
{
}

// The cast only lets both constructors share one pointer field; fReadOnly makes WriteAt and
// SetSize refuse before they change anything. The memory is not copied, so it must outlive this
// object.
BMemoryIO::BMemoryIO(const void* data, size_t length)
    : fReadOnly(true)
    , fBuffer(static_cast<char*>(const_cast<void*>(data)))
    , fLength(length)
    , fBufferSize(length)
{
}

ssize_t BMemoryIO::ReadAt(off_t position, void* buffer, size_t size)
{
    if (position < 0 || buffer == nullptr)
        return B_BAD_VALUE;
    // Also keeps the subtraction below from wrapping around. With length 10, position 8 and size
    // 5, count becomes 2.
    if (size_t(position) >= fLength)
        return 0;
    size_t count = std::min(size, fLength - size_t(position));
    memcpy(buffer, fBuffer + position, count);
    return ssize_t(count);
}

ssize_t BMemoryIO::WriteAt(off_t position, const void* buffer, size_t size)
{
    if (fReadOnly)
        return B_NOT_ALLOWED;
    if (position < 0 || buffer == nullptr)
        return B_BAD_VALUE;
    if (size_t(position) >= fBufferSize)
        return 0;
    // Bounded by the capacity, not the current length, so a write can extend the content again
    // after SetSize shrank it. With a 10-byte buffer cut to length 4, writing 8 bytes at 6 stores
    // 4 and the length becomes 10.
    size_t count = std::min(size, fBufferSize - size_t(position));
    memcpy(fBuffer + position, buffer, count);
    fLength = std::max(fLength, size_t(position) + count);
    return ssize_t(count);
}

off_t BMemoryIO::Seek(off_t position, uint32 seekMode)
{
    off_t result = platform::SeekTarget(fPosition, off_t(fLength), position, seekMode);
    // A refused seek leaves the old position in force.
    if (result >= 0)
        fPosition = result;
    return result;
}

off_t BMemoryIO::Position() const
{
    return fPosition;
}

status_t BMemoryIO::SetSize(off_t size)
{
    if (fReadOnly)
        return B_NOT_ALLOWED;
    if (size < 0 || size_t(size) > fBufferSize)
        return B_BAD_VALUE;
    // Only the length changes: no bytes are cleared, and the position may now lie past the end,
    // where reads return 0.
    fLength = size_t(size);
    return B_OK;
}

status_t BMemoryIO::GetSize(off_t* size) const
{
    if (size == nullptr)
        return B_BAD_VALUE;
    *size = off_t(fLength);
    return B_OK;
}

// #pragma mark - BMallocIO

BMallocIO::BMallocIO() = default;

BMallocIO::~BMallocIO()
{
    free(fData);
}

status_t BMallocIO::Reserve(size_t size)
{
    if (size <= fMallocSize)
        return B_OK;
    // Rounds up to whole blocks: size 300 with 256-byte blocks gives 555 / 256 = 2 blocks, or 512.
    // The division needs a non-zero fBlockSize, which SetBlockSize maintains.
    size_t rounded = (size + fBlockSize - 1) / fBlockSize * fBlockSize;
    // Grow at least geometrically so that many small writes stay linear.
    rounded = std::max(rounded, fMallocSize + fMallocSize / 2);
    // The result goes into a separate pointer because a failed realloc leaves the old block
    // allocated; fData then still owns valid content. While fData is null, realloc acts as malloc.
    char* grown = static_cast<char*>(realloc(fData, rounded));
    if (grown == nullptr)
        return B_NO_MEMORY;
    fData = grown;
    fMallocSize = rounded;
    return B_OK;
}

ssize_t BMallocIO::ReadAt(off_t position, void* buffer, size_t size)
{
    if (position < 0 || buffer == nullptr)
        return B_BAD_VALUE;
    if (size_t(position) >= fLength)
        return 0;
    size_t count = std::min(size, fLength - size_t(position));
    memcpy(buffer, fData + position, count);
    return ssize_t(count);
}

ssize_t BMallocIO::WriteAt(off_t position, const void* buffer, size_t size)
{
    if (position < 0 || buffer == nullptr)
        return B_BAD_VALUE;
    size_t end = size_t(position) + size;
    if (status_t status = Reserve(end); status != B_OK)
        return status;
    // Fills the gap left by a seek past the end: with length 4 and a write at 10, bytes 4 to 9
    // become zero. They could otherwise be uninitialized memory or leftovers from before a shrink.
    if (size_t(position) > fLength)
        memset(fData + fLength, 0, size_t(position) - fLength);
    memcpy(fData + position, buffer, size);
    fLength = std::max(fLength, end);
    return ssize_t(size);
}

off_t BMallocIO::Seek(off_t position, uint32 seekMode)
{
    off_t result = platform::SeekTarget(fPosition, off_t(fLength), position, seekMode);
    if (result >= 0)
        fPosition = result;
    return result;
}

off_t BMallocIO::Position() const
{
    return fPosition;
}

status_t BMallocIO::SetSize(off_t size)
{
    if (size < 0)
        return B_BAD_VALUE;
    // Shrinking never gives memory back, since Reserve returns at once when the capacity suffices.
    // Growing zeroes the added range, so bytes cut off earlier do not reappear.
    if (status_t status = Reserve(size_t(size)); status != B_OK)
        return status;
    if (size_t(size) > fLength)
        memset(fData + fLength, 0, size_t(size) - fLength);
    fLength = size_t(size);
    return B_OK;
}

status_t BMallocIO::GetSize(off_t* size) const
{
    if (size == nullptr)
        return B_BAD_VALUE;
    *size = off_t(fLength);
    return B_OK;
}

void BMallocIO::SetBlockSize(size_t blockSize)
{
    // Zero would make Reserve divide by zero. A new block size takes effect the next time the
    // buffer has to grow.
    fBlockSize = blockSize == 0 ? 1 : blockSize;
}
