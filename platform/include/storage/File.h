// BFile: an open regular file, read and written as a BPositionIO.
//
// Open modes are the platform's (StorageDefs.h): B_READ_ONLY, B_WRITE_ONLY
// or B_READ_WRITE, with B_CREATE_FILE, B_ERASE_FILE, B_FAIL_IF_EXISTS and
// B_OPEN_AT_END. A new file gets permissions 0666 less the process's mask.
// InitCheck is B_OK when the file is open; otherwise it holds the reason
// (B_PERMISSION_DENIED for a folder that lets no file be made,
// B_ENTRY_NOT_FOUND for a missing folder, B_FILE_EXISTS with
// B_FAIL_IF_EXISTS, B_IS_A_DIRECTORY, ...), and every call fails with it.
//
// To replace a file only when writing it has worked, use
// platform::AtomicFileWriter (AtomicFileWriter.h) instead of B_ERASE_FILE.
// A file is used by one thread at a time.
#pragma once

#include <DataIO.h>
#include <Node.h>

class BDirectory;

class BFile : public BNode, public BPositionIO {
public:
    BFile();
    BFile(const entry_ref* ref, uint32 openMode);
    BFile(const char* path, uint32 openMode);
    BFile(const BDirectory* directory, const char* path, uint32 openMode);
    ~BFile() override;

    status_t SetTo(const entry_ref* ref, uint32 openMode);
    status_t SetTo(const char* path, uint32 openMode);
    status_t SetTo(const BDirectory* directory, const char* path, uint32 openMode);
    void Unset();

    bool IsReadable() const;
    bool IsWritable() const;

    ssize_t Read(void* buffer, size_t size) override;
    ssize_t Write(const void* buffer, size_t size) override;
    ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    off_t Seek(off_t position, uint32 seekMode) override;
    off_t Position() const override;
    status_t SetSize(off_t size) override;
    status_t GetSize(off_t* size) const override;
    // Pushes the file's data to the disk (fsync).
    status_t Flush() override;

    // Adopts an open descriptor (used by AtomicFileWriter).
    status_t Adopt(int fd, uint32 openMode);

private:
    uint32 fMode = 0;
};

// The C library's open(2) flags for a platform open mode.
int platform_open_flags(uint32 openMode);
