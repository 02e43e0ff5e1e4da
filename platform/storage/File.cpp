/*
 * Opens files on the POSIX descriptor held by BNode and reads, writes, seeks and resizes through
 * it. The path-opening SetTo overloads drop the old file, turn the open mode into open(2) flags,
 * let BNode::OpenAt open the path and then refuse a directory. The outcome stays in fStatus, which
 * the I/O methods return unchanged when it is not B_OK. Counts and error statuses share one return
 * value, so a caller has to tell them apart before using a count.
 */
#include <File.h>

#include <Directory.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int platform_open_flags(uint32 openMode)
{
    int flags;
    switch (openMode & B_ACCESS_MODE_MASK) {
    case B_WRITE_ONLY:
        flags = O_WRONLY;
        break;
    case B_READ_WRITE:
        flags = O_RDWR;
        break;
    // B_READ_ONLY lands here, as does an access value that matches neither case above.
    default:
        flags = O_RDONLY;
        break;
    }
    if (openMode & B_CREATE_FILE)
        flags |= O_CREAT;
    if (openMode & B_ERASE_FILE)
        flags |= O_TRUNC;
    // O_EXCL has no defined meaning without O_CREAT, so B_FAIL_IF_EXISTS on its own is ignored.
    if ((openMode & B_FAIL_IF_EXISTS) && (openMode & B_CREATE_FILE))
        flags |= O_EXCL;
    if (openMode & B_OPEN_AT_END)
        flags |= O_APPEND;
    return flags;
}

namespace {

// The opened node must be a regular file; a folder opened for reading
// would otherwise pass.
status_t CheckRegular(int fd)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
        return platform_status_from_errno(errno);
    if (S_ISDIR(info.st_mode))
        return B_IS_A_DIRECTORY;
    return B_OK;
}

} // namespace

BFile::BFile() = default;

BFile::BFile(const entry_ref* ref, uint32 openMode)
{
    // A constructor cannot return the status; it stays in fStatus for InitCheck.
    SetTo(ref, openMode);
}

BFile::BFile(const char* path, uint32 openMode)
{
    SetTo(path, openMode);
}

BFile::BFile(const BDirectory* directory, const char* path, uint32 openMode)
{
    SetTo(directory, path, openMode);
}

BFile::~BFile() = default;

status_t BFile::SetTo(const char* path, uint32 openMode)
{
    Unset();
    // Stored after Unset, which zeroes it. OpenAt calls BNode::Unset, which leaves fMode alone.
    fMode = openMode;
    if (OpenAt(AT_FDCWD, path, platform_open_flags(openMode)) != B_OK)
        return fStatus;
    if (status_t status = CheckRegular(fFd); status != B_OK) {
        // Unset closes the descriptor but also sets fStatus to B_NO_INIT, so the real reason has
        // to be stored after it.
        Unset();
        return fStatus = status;
    }
    return B_OK;
}

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
    if (ref == nullptr || ref->directory.empty()) {
        Unset();
        return fStatus = B_BAD_VALUE;
    }
    return SetTo(ref->Path().c_str(), openMode);
}

status_t BFile::SetTo(const BDirectory* directory, const char* path, uint32 openMode)
{
    Unset();
    if (directory == nullptr || path == nullptr)
        return fStatus = B_BAD_VALUE;
    if (directory->InitCheck() != B_OK)
        return fStatus = directory->InitCheck();
    fMode = openMode;
    // A relative path is resolved from the folder's open descriptor, not from the working
    // directory; openat ignores the descriptor for an absolute path.
    if (OpenAt(directory->FileDescriptor(), path, platform_open_flags(openMode)) != B_OK)
        return fStatus;
    if (status_t status = CheckRegular(fFd); status != B_OK) {
        Unset();
        return fStatus = status;
    }
    return B_OK;
}

void BFile::Unset()
{
    BNode::Unset();
    fMode = 0;
}

// Takes ownership of fd, which a later Unset or the destructor closes. It must not be the
// descriptor already held, since Unset closes that first. openMode is taken on trust and decides
// what IsReadable and IsWritable answer.
status_t BFile::Adopt(int fd, uint32 openMode)
{
    Unset();
    if (fd < 0)
        return fStatus = B_BAD_VALUE;
    fFd = fd;
    fMode = openMode;
    return fStatus = B_OK;
}

bool BFile::IsReadable() const
{
    uint32 access = fMode & B_ACCESS_MODE_MASK;
    // The status test matters because a failed open leaves the requested mode in fMode.
    return fStatus == B_OK && (access == B_READ_ONLY || access == B_READ_WRITE);
}

bool BFile::IsWritable() const
{
    uint32 access = fMode & B_ACCESS_MODE_MASK;
    return fStatus == B_OK && (access == B_WRITE_ONLY || access == B_READ_WRITE);
}

ssize_t BFile::Read(void* buffer, size_t size)
{
    if (fStatus != B_OK)
        return fStatus;
    ssize_t got;
    // A signal can interrupt the call before any byte is moved, and it is then repeated. A short
    // count is passed on as it is, and 0 for a nonzero size means end of file.
    do
        got = read(fFd, buffer, size);
    while (got < 0 && errno == EINTR);
    return got < 0 ? ssize_t(platform_status_from_errno(errno)) : got;
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
    if (fStatus != B_OK)
        return fStatus;
    ssize_t put;
    do
        put = write(fFd, buffer, size);
    while (put < 0 && errno == EINTR);
    return put < 0 ? ssize_t(platform_status_from_errno(errno)) : put;
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
    if (fStatus != B_OK)
        return fStatus;
    if (position < 0)
        return B_BAD_VALUE;
    ssize_t got;
    // pread takes its own offset and leaves the position used by Read, Write and Seek where it
    // was.
    do
        got = pread(fFd, buffer, size, position);
    while (got < 0 && errno == EINTR);
    return got < 0 ? ssize_t(platform_status_from_errno(errno)) : got;
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
    if (fStatus != B_OK)
        return fStatus;
    if (position < 0)
        return B_BAD_VALUE;
    ssize_t put;
    do
        put = pwrite(fFd, buffer, size, position);
    while (put < 0 && errno == EINTR);
    return put < 0 ? ssize_t(platform_status_from_errno(errno)) : put;
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
    if (fStatus != B_OK)
        return fStatus;
    // seekMode goes to lseek unchanged, so its values must equal SEEK_SET, SEEK_CUR and SEEK_END.
    off_t result = lseek(fFd, position, int(seekMode));
    return result < 0 ? off_t(platform_status_from_errno(errno)) : result;
}

off_t BFile::Position() const
{
    if (fStatus != B_OK)
        return fStatus;
    off_t result = lseek(fFd, 0, SEEK_CUR);
    return result < 0 ? off_t(platform_status_from_errno(errno)) : result;
}

status_t BFile::SetSize(off_t size)
{
    if (fStatus != B_OK)
        return fStatus;
    if (size < 0)
        return B_BAD_VALUE;
    // Growing the file fills the new part with zeros; the file position does not move in either
    // case.
    if (ftruncate(fFd, size) != 0)
        return platform_status_from_errno(errno);
    return B_OK;
}

status_t BFile::GetSize(off_t* size) const
{
    if (size == nullptr)
        return B_BAD_VALUE;
    struct stat info;
    // GetStat also tests fStatus. On failure *size is left untouched.
    status_t status = GetStat(&info);
    if (status == B_OK)
        *size = info.st_size;
    return status;
}

status_t BFile::Flush()
{
    if (fStatus != B_OK)
        return fStatus;
    // fsync gives EINVAL or EROFS for descriptors that cannot be synchronised; that counts as
    // success here.
    if (fsync(fFd) != 0 && errno != EINVAL && errno != EROFS)
        return platform_status_from_errno(errno);
    return B_OK;
}
