// Byte streams. BDataIO is a stream that can be read or written in order;
// BPositionIO adds a position, so it can be read or written anywhere and
// sized. BMallocIO keeps its bytes in memory it allocates and grows;
// BMemoryIO works on a fixed block the caller owns.
//
// Errors are negative status codes returned in place of a byte count (Read,
// Write, ReadAt, WriteAt, Seek) or as a status; nothing throws. A stream is
// not locked: one thread uses it at a time.
#pragma once

#include <SupportDefs.h>

#include <sys/types.h>

#include <cstdio>

class BDataIO {
public:
    BDataIO() = default;
    virtual ~BDataIO();
    BDataIO(const BDataIO&) = delete;
    BDataIO& operator=(const BDataIO&) = delete;

    // The number of bytes read (0 at the end) or written, or an error.
    virtual ssize_t Read(void* buffer, size_t size);
    virtual ssize_t Write(const void* buffer, size_t size);
    virtual status_t Flush();

    // Read or write all `size` bytes, looping over short transfers. A stream
    // that ends early, or takes no more bytes, gives B_IO_ERROR; the count
    // moved so far goes to bytesRead / bytesWritten.
    status_t ReadExactly(void* buffer, size_t size, size_t* bytesRead = nullptr);
    status_t WriteExactly(const void* buffer, size_t size, size_t* bytesWritten = nullptr);
};

class BPositionIO : public BDataIO {
public:
    // Read and Write go through ReadAt/WriteAt at Position() and move it.
    ssize_t Read(void* buffer, size_t size) override;
    ssize_t Write(const void* buffer, size_t size) override;

    virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
    virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;

    // seekMode is SEEK_SET, SEEK_CUR or SEEK_END; the new position, or an error.
    virtual off_t Seek(off_t position, uint32 seekMode) = 0;
    virtual off_t Position() const = 0;

    virtual status_t SetSize(off_t size);
    virtual status_t GetSize(off_t* size) const;

    status_t ReadAtExactly(off_t position, void* buffer, size_t size, size_t* bytesRead = nullptr);
    status_t WriteAtExactly(
        off_t position, const void* buffer, size_t size, size_t* bytesWritten = nullptr);
};

// A stream over a block of memory that stays the caller's. Its size never
// changes: writes past the end are cut short. Made from a const block it is
// read-only and Write gives B_NOT_ALLOWED.
namespace platform {

// Where a Seek(offset, seekMode) of a stream now at `current` and `size`
// bytes long leads: the new position, or B_BAD_VALUE for an unknown mode, a
// position before the start or a sum that overflows. Streams of every kit
// share it, so that they all seek alike.
off_t SeekTarget(off_t current, off_t size, off_t offset, uint32 seekMode);

} // namespace platform

class BMemoryIO : public BPositionIO {
public:
    BMemoryIO(void* data, size_t length);
    BMemoryIO(const void* data, size_t length);

    ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    off_t Seek(off_t position, uint32 seekMode) override;
    off_t Position() const override;
    // Shrinking is allowed; growing beyond the block is not.
    status_t SetSize(off_t size) override;
    status_t GetSize(off_t* size) const override;

private:
    bool fReadOnly;
    char* fBuffer;
    size_t fLength; // the current size
    size_t fBufferSize; // the block's size
    off_t fPosition = 0;
};

// A stream over memory of its own that grows as it is written. Writing past
// the end fills the gap with zeros. Buffer() stays valid until the next
// write or SetSize.
class BMallocIO : public BPositionIO {
public:
    BMallocIO();
    ~BMallocIO() override;

    ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    off_t Seek(off_t position, uint32 seekMode) override;
    off_t Position() const override;
    status_t SetSize(off_t size) override;
    status_t GetSize(off_t* size) const override;

    // The step in which the buffer grows, in bytes (256 to start with).
    void SetBlockSize(size_t blockSize);
    const void* Buffer() const { return fData; }
    size_t BufferLength() const { return fLength; }

private:
    status_t Reserve(size_t size);

    size_t fBlockSize = 256;
    size_t fMallocSize = 0;
    size_t fLength = 0;
    char* fData = nullptr;
    off_t fPosition = 0;
};
