#include <AtomicFileWriter.h>

#include <Directory.h>
#include <Path.h>
#include <StorageTestingSeams.h>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

std::atomic<void (*)(SaveStep)> sSaveStepHook { nullptr };

void ReachStep(SaveStep step)
{
    if (void (*hook)(SaveStep) = sSaveStepHook.load(std::memory_order_acquire))
        hook(step);
}

std::atomic<uint32> sTemporaryCounter { 0 };

constexpr char kTemporarySuffix[] = ".part";
constexpr size_t kTemporarySuffixLength = sizeof kTemporarySuffix - 1;
constexpr int kTemporaryDigits = 8;
// A leftover whose process may still be saving on another machine (a
// folder shared over the network) is written to until its rename; one that
// has not changed for this long is not being saved any more.
constexpr time_t kLeftoverQuiet = 10;
// A leftover of an older version, whose name does not say its process.
constexpr time_t kNamelessLeftoverAge = 24 * 60 * 60;

std::string ProcPathOf(int fd)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return path;
}

// The folder's path as the kernel knows it now (it follows renames), for
// showing; `fallback` where /proc cannot say.
std::string FolderPathOf(int folder, const std::string& fallback)
{
    char path[PATH_MAX];
    ssize_t length = readlink(ProcPathOf(folder).c_str(), path, sizeof path - 1);
    if (length <= 0 || path[0] != '/')
        return fallback;
    return std::string(path, size_t(length));
}

std::string Join(const std::string& folder, const std::string& leaf)
{
    return (folder == "/" ? std::string() : folder) + "/" + leaf;
}

// A hidden name beside the target, for a new file that is not yet the
// target: ".<target>.<process>-<number>.part". The process is in the name
// so that a later save can tell a leftover of a killed save from the new
// file of one still running. The stem is cut so that the whole stays a
// legal name.
std::string TemporaryName(const std::string& leaf)
{
    static const uint32 sSeed = uint32(getpid()) * 2654435761u ^ uint32(time(nullptr));
    char suffix[48];
    snprintf(suffix, sizeof suffix, ".%d-%0*x%s", int(getpid()), kTemporaryDigits,
        sSeed + sTemporaryCounter.fetch_add(1), kTemporarySuffix);
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on
    // the inlined "." + std::string.
    std::string name(1, '.');
    name.append(leaf, 0, 200);
    name.append(suffix);
    return name;
}

// The process that made a hidden temporary of ours, read from its name; 0
// for a name of an older version (".<target>.<number>.part"), -1 for a
// name that is not one of ours.
pid_t TemporaryOwner(const char* name)
{
    const size_t length = strlen(name);
    if (name[0] != '.' || length < 3 + kTemporaryDigits + kTemporarySuffixLength
        || strcmp(name + length - kTemporarySuffixLength, kTemporarySuffix) != 0)
        return -1;
    const size_t number = length - kTemporarySuffixLength - kTemporaryDigits;
    for (size_t i = number; i < number + kTemporaryDigits; i++) {
        if (!isxdigit(static_cast<unsigned char>(name[i])))
            return -1;
    }
    if (name[number - 1] == '.')
        return number - 1 > 1 ? 0 : -1; // the target's name may not be empty
    if (name[number - 1] != '-')
        return -1;
    size_t digits = number - 1;
    while (digits > 1 && isdigit(static_cast<unsigned char>(name[digits - 1])))
        digits--;
    const size_t count = number - 1 - digits;
    if (count == 0 || count > 9 || digits < 3 || name[digits - 1] != '.')
        return -1;
    return pid_t(strtol(name + digits, nullptr, 10));
}

// Removes from `folder` what killed saves of ours left there: a regular
// file named as our temporaries are, of this user, with no other name,
// whose process is gone and which has not changed for a while. Anything
// else of that name (another user's file, a link, a folder, the new file of
// a save still running, in this process or another) stays.
void RemoveLeftovers(int folder)
{
    int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* entries = fdopendir(listing);
    if (entries == nullptr) {
        close(listing);
        return;
    }
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(entries)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
            continue;
        const pid_t owner = TemporaryOwner(entry->d_name);
        if (owner < 0 || owner == getpid())
            continue;
        struct stat info;
        if (fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(info.st_mode) || info.st_uid != geteuid() || info.st_nlink != 1)
            continue;
        const time_t quiet = now - info.st_mtime;
        const bool gone = owner == 0
            ? quiet > kNamelessLeftoverAge
            : quiet > kLeftoverQuiet && kill(owner, 0) != 0 && errno == ESRCH;
        if (gone)
            (void)unlinkat(folder, entry->d_name, 0);
    }
    closedir(entries);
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
    if (fFolder >= 0)
        close(fFolder);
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
    // A drop's folder is resolved as the kernel resolves it ("a/link/.." is
    // not "a"); a save's as the panel showed it.
    if (!fKeepExisting)
        folder = NormalizePath(folder);
    fFolder = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fFolder < 0 && errno == EACCES) // a folder that may be written but not listed
        fFolder = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fFolder < 0) {
        fStatus = platform_status_from_errno(errno);
        return;
    }
    fLeaf = name;
    fTarget = Join(FolderPathOf(fFolder, folder), fLeaf);
    if (fTarget.size() >= PATH_MAX) {
        fStatus = B_NAME_TOO_LONG;
        return;
    }
    struct stat existingInfo;
    if (fKeepExisting && fstatat(fFolder, name, &existingInfo, AT_SYMLINK_NOFOLLOW) == 0) {
        fStatus = B_FILE_EXISTS;
        return;
    }
    fStatus = ResolveTarget();
    if (fStatus != B_OK)
        return;
    RemoveLeftovers(fFolder);

    struct stat targetInfo;
    const bool haveOwner = fstatat(fFolder, fLeaf.c_str(), &targetInfo, AT_SYMLINK_NOFOLLOW) == 0;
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
        if (faccessat(fFolder, fLeaf.c_str(), W_OK, AT_EACCESS) != 0) {
            fStatus = platform_status_from_errno(errno);
            return;
        }
        fHaveTargetMode = true;
        fTargetMode = targetInfo.st_mode & 07777;
    }

    int fd = OpenUnnamed();
    if (fd < 0) {
        fd = OpenNamed();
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
    if (fStatus == B_OK)
        ReachStep(SaveStep::kNewFileOpened);
}

// A link is saved through, as opening it would: the regular file it names
// is replaced and the link stays, which is what a user who keeps a link to
// a file elsewhere expects (editors do the same). A link that leads nowhere
// (or round in a loop) is refused rather than replaced by a plain file, and
// whatever it names is checked like any target: a link to a device is
// refused, never followed into replacing the device. The writer then holds
// the folder of the file the link names, checked to be where that file is.
status_t AtomicFileWriter::ResolveTarget()
{
    struct stat linkInfo;
    if (fstatat(fFolder, fLeaf.c_str(), &linkInfo, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISLNK(linkInfo.st_mode))
        return B_OK;
    struct stat named;
    if (fstatat(fFolder, fLeaf.c_str(), &named, 0) != 0)
        return platform_status_from_errno(errno);
    // Through /proc, the link is read in the open folder, wherever that
    // folder has gone meanwhile.
    char* resolved = realpath(Join(ProcPathOf(fFolder), fLeaf).c_str(), nullptr);
    if (resolved == nullptr)
        return platform_status_from_errno(errno);
    const std::string target = resolved;
    free(resolved);
    const size_t slash = target.rfind('/');
    const std::string folderPath = slash == 0 ? std::string("/") : target.substr(0, slash);
    int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 && errno == EACCES)
        folder = open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return platform_status_from_errno(errno);
    close(fFolder);
    fFolder = folder;
    fLeaf = target.substr(slash + 1);
    fTarget = target;
    struct stat found;
    if (fstatat(fFolder, fLeaf.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0
        || found.st_dev != named.st_dev || found.st_ino != named.st_ino)
        return B_BUSY; // something moved while the link was followed
    return B_OK;
}

// The new file, unnamed in the target's folder, where the file system can
// make one: a save that is killed leaves nothing behind, as the file has no
// name until Commit links it. -1 where it cannot (the file system has no
// unnamed files, or no /proc to link one through): the caller then makes a
// named one.
int AtomicFileWriter::OpenUnnamed()
{
    int fd = openat(fFolder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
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
int AtomicFileWriter::OpenNamed()
{
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string candidate = TemporaryName(fLeaf);
        int fd = openat(
            fFolder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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
    int fd
        = openat(fFolder, fLeaf.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

// Names the unnamed new file. A writer that keeps what is there links it
// straight to the target's name, which fails if the name is taken, so no
// temporary name is ever needed. Otherwise it gets the temporary name that
// the rename then moves over the target (linking it to a taken name would
// fail).
status_t AtomicFileWriter::LinkUnnamed()
{
    const std::string source = ProcPathOf(fDescriptor);
    if (fKeepExisting) {
        if (linkat(AT_FDCWD, source.c_str(), fFolder, fLeaf.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return B_OK;
        return platform_status_from_errno(errno);
    }
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string candidate = TemporaryName(fLeaf);
        if (linkat(AT_FDCWD, source.c_str(), fFolder, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            fTemporary = candidate;
            return B_OK;
        }
        if (errno != EEXIST)
            return platform_status_from_errno(errno);
    }
    return B_FILE_EXISTS;
}

// Gives the named new file the target's name. A writer that keeps what is
// there never replaces: where the file system has no renameat2 it makes a
// hard link, which never replaces either, and the temporary name goes
// afterwards.
status_t AtomicFileWriter::RenameOverTarget()
{
    if (!fKeepExisting) {
        if (renameat(fFolder, fTemporary.c_str(), fFolder, fLeaf.c_str()) != 0)
            return platform_status_from_errno(errno);
        fTemporary.clear();
        return B_OK;
    }
    if (renameat2(fFolder, fTemporary.c_str(), fFolder, fLeaf.c_str(), RENAME_NOREPLACE) == 0) {
        fTemporary.clear();
        return B_OK;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return platform_status_from_errno(errno);
    if (linkat(fFolder, fTemporary.c_str(), fFolder, fLeaf.c_str(), 0) != 0)
        return platform_status_from_errno(errno);
    return B_OK;
}

void AtomicFileWriter::RemoveTemporary()
{
    if (fTemporary.empty())
        return;
    (void)unlinkat(fFolder, fTemporary.c_str(), 0);
    fTemporary.clear();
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
    ReachStep(SaveStep::kBeforeNaming);
    // Checked again: something else may have been put in the target's place
    // since the writer was made.
    struct stat info;
    if (status == B_OK && fstatat(fFolder, fLeaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
        && !S_ISREG(info.st_mode))
        status = S_ISDIR(info.st_mode) ? B_IS_A_DIRECTORY : B_NOT_ALLOWED;
    if (status == B_OK && fUnnamed)
        status = LinkUnnamed();
    fFile.Unset();
    fDescriptor = -1;
    if (status == B_OK && !fTemporary.empty()) {
        ReachStep(SaveStep::kBeforeReplacing);
        status = RenameOverTarget();
    }
    RemoveTemporary();
    if (status != B_OK) {
        fStatus = status;
        return status;
    }
    // Makes the rename last through a crash. A failure here is not
    // reported: the new file has replaced the old one already, and saying
    // that the save failed would be more wrong than right.
    (void)fsync(fFolder);
    fStatus = B_NO_INIT; // done: nothing more to write or remove
    return B_OK;
}

void AtomicFileWriter::Abort()
{
    // An unnamed new file goes with its descriptor.
    fFile.Unset();
    fDescriptor = -1;
    fBuffer.SetSize(0);
    RemoveTemporary();
    if (fStatus == B_OK)
        fStatus = B_CANCELED;
}

void SetSaveStepHook(void (*hook)(SaveStep step))
{
    sSaveStepHook.store(hook, std::memory_order_release);
}

} // namespace platform
