#include <AtomicFileWriter.h>

#include <Directory.h>
#include <Path.h>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

std::atomic<uint32> sTemporaryCounter { 0 };

// Gives the new file its name unless something has it; a file system
// without renameat2 gets a hard link, which never replaces either.
status_t RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return B_OK;
    if (errno != EINVAL && errno != ENOSYS)
        return platform_status_from_errno(errno);
    if (link(from.c_str(), to.c_str()) != 0)
        return platform_status_from_errno(errno);
    unlink(from.c_str());
    return B_OK;
}

std::string ProcPathOf(int fd)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return path;
}

// A hidden name beside the target, for a new file that is not yet the
// target (see OpenNamed). The stem is cut so that the whole stays a legal
// name.
std::string TemporaryName(const std::string& folder, const std::string& leaf)
{
    static const uint32 sSeed = uint32(getpid()) * 2654435761u ^ uint32(time(nullptr));
    char suffix[32];
    snprintf(suffix, sizeof suffix, ".%08x.part", sSeed + sTemporaryCounter.fetch_add(1));
    return (folder == "/" ? std::string() : folder) + "/." + leaf.substr(0, 200) + suffix;
}

// Makes a rename in `folder` last through a crash. A failure here is not
// reported: the new file has replaced the old one already, and saying that
// the save failed would be more wrong than right.
void SyncFolder(const std::string& folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)fsync(fd);
    close(fd);
}

// Reserves the blocks for growing a file from `oldSize` to `newSize` bytes
// without changing a byte of it or its size, so that a full disk is found
// before the old contents are touched.
status_t ReserveGrowth(int fd, off_t oldSize, off_t newSize)
{
    if (newSize <= oldSize)
        return B_OK; // the new contents fit in the blocks the file holds
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, oldSize, newSize - oldSize) == 0)
        return B_OK;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return platform_status_from_errno(errno);
    // A file system without fallocate: grow the file by hand (the C
    // library writes the new blocks), and cut it back if that fails.
    int error = posix_fallocate(fd, oldSize, newSize - oldSize);
    if (error == 0)
        return B_OK;
    (void)!ftruncate(fd, oldSize);
    return platform_status_from_errno(error);
}

status_t WriteAllAt(int fd, const uint8* bytes, size_t size, off_t position)
{
    while (size > 0) {
        ssize_t written = pwrite(fd, bytes, size, position);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? platform_status_from_errno(errno) : B_IO_ERROR;
        bytes += written;
        size -= size_t(written);
        position += written;
    }
    return B_OK;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const entry_ref* directory, const char* name, Existing existing)
    : fKeepExisting(existing == Existing::kKeep)
{
    if (directory == nullptr || directory->directory.empty()) {
        fStatus = B_BAD_VALUE;
        return;
    }
    Open(directory->Path(), name);
}

AtomicFileWriter::AtomicFileWriter(const BDirectory* directory, const char* name)
{
    if (directory == nullptr) {
        fStatus = B_BAD_VALUE;
        return;
    }
    if (directory->InitCheck() != B_OK) {
        fStatus = directory->InitCheck();
        return;
    }
    Open(directory->PathString(), name);
}

AtomicFileWriter::AtomicFileWriter(const char* targetPath)
{
    if (targetPath == nullptr || targetPath[0] == '\0') {
        fStatus = B_BAD_VALUE;
        return;
    }
    std::string path = NormalizePath(targetPath);
    size_t slash = path.rfind('/');
    std::string leaf = path.substr(slash + 1);
    Open(slash == 0 ? std::string("/") : path.substr(0, slash), leaf.c_str());
}

AtomicFileWriter::~AtomicFileWriter()
{
    Abort();
}

void AtomicFileWriter::Open(std::string folder, const char* name)
{
    if (name == nullptr || name[0] == '\0' || strchr(name, '/') != nullptr || strcmp(name, ".") == 0
        || strcmp(name, "..") == 0) {
        fStatus = B_BAD_VALUE;
        return;
    }
    // Refused here, before any file is made: a hidden temporary with a cut
    // name would be made fine, and only the rename would fail.
    if (strlen(name) > NAME_MAX) {
        fStatus = B_NAME_TOO_LONG;
        return;
    }
    if (fKeepExisting) {
        // Resolved as the kernel resolves it ("a/link/.." is not "a"), so
        // that the file goes where the checks below looked.
        char* resolved = realpath(folder.c_str(), nullptr);
        if (!resolved) {
            fStatus = platform_status_from_errno(errno);
            return;
        }
        folder = resolved;
        free(resolved);
    } else {
        folder = NormalizePath(folder);
    }
    struct stat folderInfo;
    if (stat(folder.c_str(), &folderInfo) != 0) {
        fStatus = platform_status_from_errno(errno);
        return;
    }
    if (!S_ISDIR(folderInfo.st_mode)) {
        fStatus = B_NOT_A_DIRECTORY;
        return;
    }
    fTarget = (folder == "/" ? std::string() : folder) + "/" + name;
    if (fTarget.size() >= PATH_MAX) {
        fStatus = B_NAME_TOO_LONG;
        return;
    }
    struct stat existingInfo;
    if (fKeepExisting && lstat(fTarget.c_str(), &existingInfo) == 0) {
        fStatus = B_FILE_EXISTS;
        return;
    }
    fFolder = folder;
    std::string leaf = name;
    fStatus = ResolveTarget(&leaf);
    if (fStatus != B_OK)
        return;

    struct stat targetInfo;
    const bool haveOwner = lstat(fTarget.c_str(), &targetInfo) == 0;
    if (!haveOwner && errno != ENOENT) {
        fStatus = platform_status_from_errno(errno);
        return;
    }
    if (haveOwner) {
        // Only a regular file is ever replaced: renaming over a device, a
        // FIFO or a socket would silently turn it into a plain file.
        if (S_ISDIR(targetInfo.st_mode)) {
            fStatus = B_IS_A_DIRECTORY;
            return;
        }
        if (!S_ISREG(targetInfo.st_mode)) {
            fStatus = B_NOT_ALLOWED;
            return;
        }
        if (faccessat(AT_FDCWD, fTarget.c_str(), W_OK, AT_EACCESS) != 0) {
            fStatus = platform_status_from_errno(errno);
            return;
        }
        fHaveTargetMode = true;
        fTargetMode = targetInfo.st_mode & 07777;
    }

    int fd = OpenUnnamed();
    if (fd < 0) {
        fd = OpenNamed(leaf);
        if (fd < 0)
            return; // fStatus says why, or the in-place case is set up
    }
    if (haveOwner) {
        // Keep the replaced file's group (and owner, when allowed);
        // failing that is not worth failing the save for.
        if (fchown(fd, targetInfo.st_uid, targetInfo.st_gid) != 0)
            (void)!fchown(fd, uid_t(-1), targetInfo.st_gid);
    }
    fDescriptor = fd;
    fStatus = fFile.Adopt(fd, B_WRITE_ONLY);
}

// A link is saved through, as opening it would: the regular file it names
// is replaced and the link stays, which is what a user who keeps a link to
// a file elsewhere expects (editors do the same). A link that leads nowhere
// (or round in a loop) is refused rather than replaced by a plain file, and
// whatever it names is checked like any target: a link to a device is
// refused, never followed into replacing the device.
status_t AtomicFileWriter::ResolveTarget(std::string* leaf)
{
    struct stat linkInfo;
    if (lstat(fTarget.c_str(), &linkInfo) != 0 || !S_ISLNK(linkInfo.st_mode))
        return B_OK;
    char* resolved = realpath(fTarget.c_str(), nullptr);
    if (resolved == nullptr)
        return platform_status_from_errno(errno);
    fTarget = resolved;
    free(resolved);
    size_t slash = fTarget.rfind('/');
    fFolder = slash == 0 ? std::string("/") : fTarget.substr(0, slash);
    *leaf = fTarget.substr(slash + 1);
    return B_OK;
}

// The new file, unnamed in the target's folder, where the file system can
// make one: a save that is killed leaves nothing behind, as the file has no
// name until Commit links it. -1 where it cannot (the file system has no
// unnamed files, or no /proc to link one through): the caller then makes a
// named one.
int AtomicFileWriter::OpenUnnamed()
{
    int fd = open(fFolder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    if (faccessat(AT_FDCWD, ProcPathOf(fd).c_str(), F_OK, 0) != 0) {
        close(fd);
        return -1;
    }
    fUnnamed = true;
    return fd;
}

// The new file, hidden beside the target under a temporary name, so that
// the rename stays on one file system. When the folder lets no file be made
// but the target may be written, sets up the in-place case instead.
int AtomicFileWriter::OpenNamed(const std::string& leaf)
{
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string candidate = TemporaryName(fFolder, leaf);
        int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fTemporary = candidate;
            return fd;
        }
        if (errno == EEXIST)
            continue;
        if (fHaveTargetMode && (errno == EACCES || errno == EPERM)) {
            fInPlace = true;
            fStatus = B_OK;
            return -1;
        }
        fStatus = platform_status_from_errno(errno);
        return -1;
    }
    fStatus = B_FILE_EXISTS;
    return -1;
}

BPositionIO* AtomicFileWriter::File()
{
    if (fStatus != B_OK)
        return nullptr;
    return fInPlace ? static_cast<BPositionIO*>(&fBuffer) : &fFile;
}

// In-place saving is kept for a writable file in a folder that lets no new
// file be made (a shared folder, a folder owned by someone else): the user
// may change that file in every other program, so refusing would be a
// surprise. It cannot be atomic, but it never truncates first: the room for
// the new contents is reserved before a byte is written, so a full disk
// fails the save with the old file whole, and the file is cut to its new
// length only once all of it is written.
status_t AtomicFileWriter::CommitInPlace()
{
    int fd = open(fTarget.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    status_t status = fd < 0 ? platform_status_from_errno(errno) : B_OK;
    struct stat info;
    if (status == B_OK && fstat(fd, &info) != 0)
        status = platform_status_from_errno(errno);
    if (status == B_OK && !S_ISREG(info.st_mode))
        status = B_NOT_ALLOWED;
    const off_t newSize = off_t(fBuffer.BufferLength());
    if (status == B_OK)
        status = ReserveGrowth(fd, info.st_size, newSize);
    if (status == B_OK)
        status = WriteAllAt(
            fd, static_cast<const uint8*>(fBuffer.Buffer()), fBuffer.BufferLength(), 0);
    if (status == B_OK && ftruncate(fd, newSize) != 0)
        status = platform_status_from_errno(errno);
    if (status == B_OK && fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        status = platform_status_from_errno(errno);
    if (fd >= 0)
        close(fd);
    fBuffer.SetSize(0);
    fStatus = status == B_OK ? B_NO_INIT : status;
    return status;
}

// Gives the unnamed new file the temporary name that the rename then moves
// over the target. (Linking it straight to the target's name would fail
// when the target exists.)
status_t AtomicFileWriter::LinkUnnamed()
{
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string candidate = TemporaryName(fFolder, fTarget.substr(fTarget.rfind('/') + 1));
        if (linkat(AT_FDCWD, ProcPathOf(fDescriptor).c_str(), AT_FDCWD, candidate.c_str(),
                AT_SYMLINK_FOLLOW)
            == 0) {
            fTemporary = candidate;
            return B_OK;
        }
        if (errno != EEXIST)
            return platform_status_from_errno(errno);
    }
    return B_FILE_EXISTS;
}

status_t AtomicFileWriter::Commit()
{
    if (fStatus != B_OK)
        return fStatus;
    if (fInPlace)
        return CommitInPlace();
    // On disk before it gets the target's name, so that a crash leaves the
    // old file or the whole new one, never an empty one.
    status_t status = fFile.Flush();
    if (status == B_OK && fHaveTargetMode)
        status = fFile.SetPermissions(fTargetMode);
    // Checked again: something else may have been put in the target's place
    // since the writer was made.
    struct stat info;
    if (status == B_OK && lstat(fTarget.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        status = S_ISDIR(info.st_mode) ? B_IS_A_DIRECTORY : B_NOT_ALLOWED;
    if (status == B_OK && fUnnamed)
        status = LinkUnnamed();
    fFile.Unset();
    fDescriptor = -1;
    if (status == B_OK && fKeepExisting)
        status = RenameNoReplace(fTemporary, fTarget);
    else if (status == B_OK && rename(fTemporary.c_str(), fTarget.c_str()) != 0)
        status = platform_status_from_errno(errno);
    if (status != B_OK) {
        if (!fTemporary.empty())
            unlink(fTemporary.c_str());
        fTemporary.clear();
        fStatus = status;
        return status;
    }
    fTemporary.clear();
    SyncFolder(fFolder);
    fStatus = B_NO_INIT; // done: nothing more to write or remove
    return B_OK;
}

void AtomicFileWriter::Abort()
{
    // An unnamed new file goes with its descriptor.
    fFile.Unset();
    fDescriptor = -1;
    fBuffer.SetSize(0);
    if (!fTemporary.empty()) {
        unlink(fTemporary.c_str());
        fTemporary.clear();
    }
    if (fStatus == B_OK)
        fStatus = B_CANCELED;
}

} // namespace platform
