#include <AtomicFileWriter.h>

#include <Directory.h>
#include <Path.h>

#include <fcntl.h>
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
    if (fKeepExisting) {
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
    std::string leaf = name;
    struct stat existingInfo;
    if (fKeepExisting && lstat(fTarget.c_str(), &existingInfo) == 0) {
        fStatus = B_FILE_EXISTS;
        return;
    }

    // A link is saved through, as opening it would: the file it points to
    // is replaced and the link stays.
    struct stat linkInfo;
    if (lstat(fTarget.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        if (char* resolved = realpath(fTarget.c_str(), nullptr)) {
            fTarget = resolved;
            free(resolved);
            size_t slash = fTarget.rfind('/');
            folder = slash == 0 ? std::string("/") : fTarget.substr(0, slash);
            leaf = fTarget.substr(slash + 1);
        }
    }

    struct stat targetInfo;
    bool haveOwner = false;
    if (stat(fTarget.c_str(), &targetInfo) == 0) {
        if (S_ISDIR(targetInfo.st_mode)) {
            fStatus = B_IS_A_DIRECTORY;
            return;
        }
        if (faccessat(AT_FDCWD, fTarget.c_str(), W_OK, AT_EACCESS) != 0) {
            fStatus = platform_status_from_errno(errno);
            return;
        }
        fHaveTargetMode = true;
        fTargetMode = targetInfo.st_mode & 07777;
        haveOwner = true;
    }

    // Hidden, beside the target, so that the rename stays on one file
    // system; the name is cut so that the whole stays a legal name.
    std::string stem = leaf.substr(0, 200);
    uint32 seed = uint32(getpid()) * 2654435761u ^ uint32(time(nullptr));
    for (int attempt = 0; attempt < 100; attempt++) {
        char suffix[32];
        snprintf(suffix, sizeof suffix, ".%08x.part", seed + sTemporaryCounter.fetch_add(1));
        std::string candidate = folder + "/." + stem + suffix;
        int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            if (fHaveTargetMode && (errno == EACCES || errno == EPERM)) {
                fInPlace = true;
                fStatus = B_OK;
                return;
            }
            fStatus = platform_status_from_errno(errno);
            return;
        }
        fTemporary = candidate;
        if (haveOwner) {
            // Keep the replaced file's group (and owner, when allowed);
            // failing that is not worth failing the save for.
            if (fchown(fd, targetInfo.st_uid, targetInfo.st_gid) != 0)
                (void)!fchown(fd, uid_t(-1), targetInfo.st_gid);
        }
        fStatus = fFile.Adopt(fd, B_WRITE_ONLY);
        return;
    }
    fStatus = B_FILE_EXISTS;
}

BPositionIO* AtomicFileWriter::File()
{
    if (fStatus != B_OK)
        return nullptr;
    return fInPlace ? static_cast<BPositionIO*>(&fBuffer) : &fFile;
}

status_t AtomicFileWriter::CommitInPlace()
{
    BFile target(fTarget.c_str(), B_WRITE_ONLY | B_ERASE_FILE);
    status_t status = target.InitCheck();
    if (status == B_OK)
        status = target.WriteExactly(fBuffer.Buffer(), fBuffer.BufferLength());
    if (status == B_OK)
        status = target.Flush();
    fBuffer.SetSize(0);
    fStatus = status == B_OK ? B_NO_INIT : status;
    return status;
}

status_t AtomicFileWriter::Commit()
{
    if (fStatus != B_OK)
        return fStatus;
    if (fInPlace)
        return CommitInPlace();
    status_t status = fFile.Flush();
    if (status == B_OK && fHaveTargetMode)
        status = fFile.SetPermissions(fTargetMode);
    fFile.Unset();
    if (status == B_OK && fKeepExisting)
        status = RenameNoReplace(fTemporary, fTarget);
    else if (status == B_OK && rename(fTemporary.c_str(), fTarget.c_str()) != 0)
        status = platform_status_from_errno(errno);
    if (status != B_OK) {
        unlink(fTemporary.c_str());
        fTemporary.clear();
        fStatus = status;
        return status;
    }
    fTemporary.clear();
    fStatus = B_NO_INIT; // done: nothing more to write or remove
    return B_OK;
}

void AtomicFileWriter::Abort()
{
    fFile.Unset();
    fBuffer.SetSize(0);
    if (!fTemporary.empty()) {
        unlink(fTemporary.c_str());
        fTemporary.clear();
    }
    if (fStatus == B_OK)
        fStatus = B_CANCELED;
}

} // namespace platform
