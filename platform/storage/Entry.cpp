/*
 * Names a place in the file system by its normalized path, without holding it open. Accepted SetTo
 * arguments all reach SetToPath, which can follow links and requires the parent folder to exist,
 * but not the item itself. The outcome is kept in fStatus, which the later operations check first.
 * Questions such as Exists or IsFile ask the file system anew on each call, so answers can change.
 * A successful Rename moves the entry along to the new path, while Remove leaves the path in
 * place.
 */
#include <Entry.h>

#include <Directory.h>
#include <Path.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Needs a path with a slash in it. "/a/b" gives "/a"; for "/a" the slash is at 0 and the plain
// substr would be empty, hence the special case.
std::string ParentOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Gives an empty string for "/", so GetRef and GetName handle root separately.
std::string LeafOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    // stat follows links, so a link to a folder passes as a folder.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

BEntry::BEntry() = default;

BEntry::BEntry(const entry_ref* ref, bool traverse)
{
    SetTo(ref, traverse);
}

BEntry::BEntry(const char* path, bool traverse)
{
    SetTo(path, traverse);
}

BEntry::BEntry(const BDirectory* directory, const char* path, bool traverse)
{
    SetTo(directory, path, traverse);
}

BEntry::~BEntry() = default;
BEntry::BEntry(const BEntry& other) = default;
BEntry& BEntry::operator=(const BEntry& other) = default;

status_t BEntry::InitCheck() const
{
    return fStatus;
}

status_t BEntry::SetToPath(std::string path, bool traverse)
{
    // path was passed by value, so clearing fPath here cannot disturb it.
    Unset();
    path = platform::NormalizePath(path);
    if (traverse) {
        // Follow links until a non-link (or a missing target) is reached.
        for (int hops = 0; hops < 32; hops++) {
            char target[PATH_MAX];
            // readlink adds no terminator, so one byte is held back for it. It fails on a non-link
            // and on a missing target, and both end the loop with the path reached so far. The hop
            // limit stops links that point at each other.
            ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
            if (length < 0)
                break;
            target[length] = '\0';
            std::string next = target;
            // A relative target counts from the folder holding the link: "/a/link" pointing to
            // "../b" becomes "/a/../b" before normalizing.
            if (next[0] != '/')
                next = ParentOf(path) + "/" + next;
            path = platform::NormalizePath(next);
        }
    }
    // The limit includes the terminating null, because GetName writes into a buffer of that
    // length.
    if (LeafOf(path).size() >= size_t(B_FILE_NAME_LENGTH))
        return fStatus = B_NAME_TOO_LONG;
    // Only the parent must exist, so an entry can name a file that is yet to be created. Root has
    // no parent to test.
    if (path != "/" && !IsFolder(ParentOf(path)))
        return fStatus = B_ENTRY_NOT_FOUND;
    fPath = path;
    return fStatus = B_OK;
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
    if (ref == nullptr || ref->directory.empty() || ref->directory[0] != '/') {
        Unset();
        return fStatus = B_BAD_VALUE;
    }
    return SetToPath(ref->Path(), traverse);
}

status_t BEntry::SetTo(const char* path, bool traverse)
{
    if (path == nullptr || path[0] == '\0') {
        Unset();
        return fStatus = B_BAD_VALUE;
    }
    return SetToPath(path, traverse);
}

status_t BEntry::SetTo(const BDirectory* directory, const char* path, bool traverse)
{
    if (directory == nullptr || directory->InitCheck() != B_OK || path == nullptr) {
        Unset();
        return fStatus = B_BAD_VALUE;
    }
    return SetToPath(directory->Resolve(path), traverse);
}

void BEntry::Unset()
{
    fPath.clear();
    fStatus = B_NO_INIT;
}

bool BEntry::Exists() const
{
    struct stat info;
    // lstat looks at the item itself, so a link whose target is gone still exists.
    return fStatus == B_OK && lstat(fPath.c_str(), &info) == 0;
}

bool BEntry::IsFile() const
{
    struct stat info;
    // Follows links, so a link to a regular file answers true both here and in IsSymLink.
    return fStatus == B_OK && stat(fPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool BEntry::IsDirectory() const
{
    return fStatus == B_OK && IsFolder(fPath);
}

bool BEntry::IsSymLink() const
{
    struct stat info;
    return fStatus == B_OK && lstat(fPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

status_t BEntry::GetRef(entry_ref* ref) const
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    if (fPath == "/")
        *ref = entry_ref("/", ".");
    else
        *ref = entry_ref(ParentOf(fPath), LeafOf(fPath));
    return B_OK;
}

status_t BEntry::GetPath(BPath* path) const
{
    if (path == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    return path->SetTo(fPath.c_str());
}

status_t BEntry::GetName(char* buffer) const
{
    if (buffer == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    std::string leaf = fPath == "/" ? std::string("/") : LeafOf(fPath);
    // The caller's buffer must hold B_FILE_NAME_LENGTH bytes.
    snprintf(buffer, B_FILE_NAME_LENGTH, "%s", leaf.c_str());
    return B_OK;
}

status_t BEntry::GetParent(BEntry* parent) const
{
    if (parent == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    if (fPath == "/")
        return B_ENTRY_NOT_FOUND;
    // ParentOf builds a new string first, so parent may be this same entry.
    return parent->SetTo(ParentOf(fPath).c_str());
}

status_t BEntry::GetParent(BDirectory* parent) const
{
    if (parent == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    if (fPath == "/")
        return B_ENTRY_NOT_FOUND;
    return parent->SetTo(ParentOf(fPath).c_str());
}

status_t BEntry::Remove()
{
    if (fStatus != B_OK)
        return fStatus;
    struct stat info;
    if (lstat(fPath.c_str(), &info) != 0)
        return platform_status_from_errno(errno);
    // The type comes from lstat, so a link to a folder is unlinked and its target stays. rmdir
    // refuses a folder that is not empty.
    int result = S_ISDIR(info.st_mode) ? rmdir(fPath.c_str()) : unlink(fPath.c_str());
    if (result != 0)
        return platform_status_from_errno(errno);
    return B_OK;
}

status_t BEntry::Rename(const char* path, bool clobber)
{
    if (fStatus != B_OK)
        return fStatus;
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    // A relative name counts from the entry's own folder, not the working directory: "/a/x"
    // renamed to "y" becomes "/a/y".
    std::string target = path[0] == '/' ? std::string(path) : ParentOf(fPath) + "/" + path;
    target = platform::NormalizePath(target);
    // Without this, the no-replace rename below would find the entry itself in the way.
    if (target == fPath)
        return B_OK;
    if (!clobber) {
        // The kernel checks and renames in one step, so nothing can appear at the target in
        // between.
        if (renameat2(AT_FDCWD, fPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            fPath = target;
            return B_OK;
        }
        // These two codes can mean that the flag or the call is unsupported. Others, including an
        // existing target, are final.
        if (errno != EINVAL && errno != ENOSYS)
            return platform_status_from_errno(errno);
        // The file system cannot refuse to replace by itself: test first.
        struct stat info;
        if (lstat(target.c_str(), &info) == 0)
            return B_FILE_EXISTS;
    }
    // Replaces an existing target where the system allows it. fPath changes only after success, so
    // a failed rename leaves the entry on its old name.
    if (rename(fPath.c_str(), target.c_str()) != 0)
        return platform_status_from_errno(errno);
    fPath = target;
    return B_OK;
}

bool BEntry::operator==(const BEntry& other) const
{
    // Compares path text, not the files behind it: two hard links to one file differ, and two
    // unset entries are equal.
    return fStatus == other.fStatus && fPath == other.fPath;
}

status_t get_ref_for_path(const char* path, entry_ref* ref)
{
    if (path == nullptr || ref == nullptr)
        return B_BAD_VALUE;
    BEntry entry(path);
    // The item itself may be missing; a missing parent folder is what fails here, and ref then
    // stays untouched.
    if (entry.InitCheck() != B_OK)
        return entry.InitCheck();
    return entry.GetRef(ref);
}
