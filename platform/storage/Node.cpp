/*
 * Owns one file descriptor and the status that goes with it. The SetTo overloads end in OpenAt,
 * which closes the old descriptor, opens the new one and records the result; the other calls work
 * on the descriptor while fStatus is B_OK. Outside Unset, fFd is valid exactly when fStatus is
 * B_OK.
 */
#include <Node.h>

#include <Directory.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

BNode::BNode() = default;

BNode::BNode(const entry_ref* ref)
{
    SetTo(ref);
}

BNode::BNode(const char* path)
{
    SetTo(path);
}

BNode::BNode(const BDirectory* directory, const char* path)
{
    SetTo(directory, path);
}

BNode::~BNode()
{
    BNode::Unset();
}

status_t BNode::InitCheck() const
{
    return fStatus;
}

status_t BNode::OpenAt(int directoryFd, const char* path, int openFlags, mode_t createMode)
{
    // The qualified name matters: BFile::SetTo has already stored fMode, and BFile::Unset would
    // clear it.
    BNode::Unset();
    if (path == nullptr || path[0] == '\0')
        return fStatus = B_BAD_VALUE;
    // O_CLOEXEC keeps the descriptor from leaking into programs started with exec.
    int fd = openat(directoryFd, path, openFlags | O_CLOEXEC, createMode);
    if (fd < 0)
        return fStatus = platform_status_from_errno(errno);
    fFd = fd;
    return fStatus = B_OK;
}

status_t BNode::SetTo(const entry_ref* ref)
{
    if (ref == nullptr || ref->directory.empty()) {
        BNode::Unset();
        return fStatus = B_BAD_VALUE;
    }
    return OpenAt(AT_FDCWD, ref->Path().c_str(), O_RDONLY);
}

status_t BNode::SetTo(const char* path)
{
    return OpenAt(AT_FDCWD, path, O_RDONLY);
}

status_t BNode::SetTo(const BDirectory* directory, const char* path)
{
    if (directory == nullptr || directory->InitCheck() != B_OK) {
        BNode::Unset();
        return fStatus = B_BAD_VALUE;
    }
    return OpenAt(directory->FileDescriptor(), path, O_RDONLY);
}

void BNode::Unset()
{
    if (fFd >= 0)
        close(fFd);
    // Clearing the number makes a second Unset harmless; otherwise it could close a descriptor
    // reused elsewhere.
    fFd = -1;
    fStatus = B_NO_INIT;
}

status_t BNode::GetStat(struct stat* outStat) const
{
    if (fStatus != B_OK)
        return fStatus;
    if (outStat == nullptr)
        return B_BAD_VALUE;
    if (fstat(fFd, outStat) != 0)
        return platform_status_from_errno(errno);
    return B_OK;
}

status_t BNode::GetPermissions(mode_t* permissions) const
{
    if (permissions == nullptr)
        return B_BAD_VALUE;
    struct stat info;
    status_t status = GetStat(&info);
    // The mask drops the file type and keeps the set-id and sticky bits: st_mode 0100644 gives
    // 0644.
    if (status == B_OK)
        *permissions = info.st_mode & 07777;
    return status;
}

status_t BNode::SetPermissions(mode_t permissions)
{
    if (fStatus != B_OK)
        return fStatus;
    if (fchmod(fFd, permissions & 07777) != 0)
        return platform_status_from_errno(errno);
    return B_OK;
}
