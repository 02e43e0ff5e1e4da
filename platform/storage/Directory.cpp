/*
 * Opens a folder, lists it, tests what it contains and creates files and folders in it. The SetTo
 * forms end in the one taking a path, which opens a descriptor and keeps the normalized path in
 * fPath; constructors drop its result, so fStatus has to be checked afterwards. Iteration works on
 * a snapshot: the first GetNextRef reads and sorts all names, and fNext walks through them.
 * Entries created later therefore appear only after Rewind or a new SetTo. create_directory stands
 * apart and works on a path alone.
 */
#include <Directory.h>

#include <File.h>
#include <Path.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

BDirectory::BDirectory() = default;

BDirectory::BDirectory(const entry_ref* ref)
{
    SetTo(ref);
}

BDirectory::BDirectory(const char* path)
{
    SetTo(path);
}

BDirectory::BDirectory(const BDirectory* directory, const char* path)
{
    SetTo(directory, path);
}

BDirectory::~BDirectory() = default;

status_t BDirectory::SetTo(const char* path)
{
    Unset();
    if (path == nullptr || path[0] == '\0')
        return fStatus = B_BAD_VALUE;
    std::string absolute = platform::NormalizePath(path);
    // O_DIRECTORY makes the open fail on anything but a folder. fPath is set only after success,
    // so a failed call leaves it empty.
    if (OpenAt(AT_FDCWD, absolute.c_str(), O_RDONLY | O_DIRECTORY) != B_OK)
        return fStatus;
    fPath = absolute;
    return B_OK;
}

status_t BDirectory::SetTo(const entry_ref* ref)
{
    if (ref == nullptr || ref->directory.empty()) {
        Unset();
        return fStatus = B_BAD_VALUE;
    }
    return SetTo(ref->Path().c_str());
}

status_t BDirectory::SetTo(const BDirectory* directory, const char* path)
{
    if (directory == nullptr || directory->InitCheck() != B_OK || path == nullptr) {
        Unset();
        return fStatus = B_BAD_VALUE;
    }
    // Resolved into a local string before SetTo clears fPath, so directory may be this very
    // object.
    std::string absolute = directory->Resolve(path);
    return SetTo(absolute.c_str());
}

void BDirectory::Unset()
{
    BNode::Unset();
    fPath.clear();
    fNames.clear();
    fListed = false;
    fNext = 0;
}

// A null path means the folder itself, and a leading slash ignores the folder. Otherwise the two
// are joined, so "/usr" and "../etc" pass "/usr/../etc" to NormalizePath.
std::string BDirectory::Resolve(const char* path) const
{
    if (path == nullptr)
        return fPath;
    if (path[0] == '/')
        return platform::NormalizePath(path);
    return platform::NormalizePath(fPath + "/" + path);
}

status_t BDirectory::GetEntry(BEntry* entry) const
{
    if (entry == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    return entry->SetTo(fPath.c_str());
}

bool BDirectory::IsRootDirectory() const
{
    return fStatus == B_OK && fPath == "/";
}

status_t BDirectory::ReadListing() const
{
    if (fStatus != B_OK)
        return fStatus;
    if (fListed)
        return B_OK;
    // A second descriptor, so that reading leaves this one's offset alone.
    int fd = openat(fFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return platform_status_from_errno(errno);
    // On success the stream owns fd and closedir closes it; only the failure branch may close it
    // directly.
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        // Taken before close, which can overwrite errno.
        status_t status = platform_status_from_errno(errno);
        close(fd);
        return status;
    }
    fNames.clear();
    // readdir returns null both at the end and on error; only a changed errno tells them apart.
    errno = 0;
    while (dirent* item = readdir(dir)) {
        std::string name = item->d_name;
        if (name != "." && name != "..")
            fNames.push_back(name);
    }
    status_t status = errno != 0 ? platform_status_from_errno(errno) : B_OK;
    closedir(dir);
    // readdir promises no order, so sorting makes the iteration order predictable.
    std::sort(fNames.begin(), fNames.end());
    // A listing that broke off is not marked as read, so the next call starts over instead of
    // serving a partial one.
    fListed = status == B_OK;
    return status;
}

status_t BDirectory::GetNextRef(entry_ref* ref)
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    if (status_t status = ReadListing(); status != B_OK)
        return status;
    // This status marks the normal end of the iteration, and it repeats until Rewind.
    if (fNext >= fNames.size())
        return B_ENTRY_NOT_FOUND;
    *ref = entry_ref(fPath, fNames[fNext++]);
    return B_OK;
}

status_t BDirectory::GetNextEntry(BEntry* entry, bool traverse)
{
    if (entry == nullptr)
        return B_BAD_VALUE;
    entry_ref ref;
    // The name is consumed here, so if setting the entry fails, the next call moves on to the
    // following name.
    status_t status = GetNextRef(&ref);
    if (status != B_OK)
        return status;
    return entry->SetTo(&ref, traverse);
}

status_t BDirectory::Rewind()
{
    if (fStatus != B_OK)
        return fStatus;
    fListed = false;
    fNames.clear();
    fNext = 0;
    return B_OK;
}

int32 BDirectory::CountEntries() const
{
    // Counting reads the folder afresh and leaves the iteration alone.
    if (fStatus != B_OK)
        return fStatus;
    // The copy has its own fNames and fNext. A failure comes back as a negative status in place of
    // the count.
    BDirectory copy(fPath.c_str());
    if (status_t status = copy.ReadListing(); status != B_OK)
        return status;
    return int32(copy.fNames.size());
}

bool BDirectory::Contains(const char* path, int32 nodeFlags) const
{
    if (fStatus != B_OK || path == nullptr)
        return false;
    struct stat info;
    // Links are not followed, so a link to a folder counts as a link. A relative path starts at
    // this folder's descriptor; an absolute one ignores it.
    if (fstatat(fFd, path, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // Sockets, devices and other special files count as files. nodeFlags is a mask, and one
    // matching bit is enough.
    int32 kind = S_ISDIR(info.st_mode) ? B_DIRECTORY_NODE
        : S_ISLNK(info.st_mode)        ? B_SYMLINK_NODE
                                       : B_FILE_NODE;
    return (kind & nodeFlags) != 0;
}

bool BDirectory::Contains(const BEntry* entry, int32 nodeFlags) const
{
    if (entry == nullptr || entry->InitCheck() != B_OK || fStatus != B_OK)
        return false;
    const std::string& path = entry->PathString();
    // Anywhere below this folder, not only directly in it.
    std::string prefix = fPath == "/" ? std::string("/") : fPath + "/";
    // The trailing slash in the prefix keeps "/home/ab" from counting as inside "/home/a", and it
    // also excludes the folder itself. Root is handled apart because "//" would match no ordinary
    // path.
    if (path.compare(0, prefix.size(), prefix) != 0)
        return false;
    return Contains(path.c_str(), nodeFlags);
}

status_t BDirectory::CreateFile(const char* path, BFile* file, bool failIfExists)
{
    if (fStatus != B_OK)
        return fStatus;
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    // Without failIfExists, the erase flag asks for an existing file to be emptied.
    uint32 mode = B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE
        | (failIfExists ? uint32(B_FAIL_IF_EXISTS) : 0u);
    BFile local;
    BFile* target = file != nullptr ? file : &local;
    return target->SetTo(this, path, mode);
}

status_t BDirectory::CreateDirectory(const char* path, BDirectory* directory)
{
    if (fStatus != B_OK)
        return fStatus;
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    // The process umask narrows 0777. An existing name is an error here, unlike in
    // create_directory.
    if (mkdirat(fFd, path, 0777) != 0)
        return platform_status_from_errno(errno);
    if (directory == nullptr)
        return B_OK;
    return directory->SetTo(Resolve(path).c_str());
}

status_t create_directory(const char* path, mode_t mode)
{
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    std::string absolute = platform::NormalizePath(path);
    size_t slash = 0;
    while (slash != std::string::npos) {
        // Each pass creates one more level: for "/a/b" the slash at 2 yields "/a", then npos
        // yields the whole path and ends the loop.
        slash = absolute.find('/', slash + 1);
        std::string step = absolute.substr(0, slash);
        // Existing levels are expected and skipped. EEXIST also occurs when a plain file has the
        // name, which is why the final stat checks the type.
        if (mkdir(step.c_str(), mode) != 0 && errno != EEXIST)
            return platform_status_from_errno(errno);
    }
    struct stat info;
    if (stat(absolute.c_str(), &info) != 0)
        return platform_status_from_errno(errno);
    return S_ISDIR(info.st_mode) ? B_OK : B_NOT_A_DIRECTORY;
}
