/*
 * Manages a private folder per process for files handed over in drags, named by a fixed prefix and
 * the process id. Open makes or takes over the folder, keeps a descriptor to it and removes the
 * folders of processes that have ended. Clear empties the folder, or before Open does that stale
 * cleanup once; the destructor removes it. Work inside folders goes through descriptors, so it
 * stays with the folder that was opened even if its path changes.
 */
#include "display/DragFileStore.h"

#include <Errors.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform {

namespace {

const char kPrefix[] = "whirligram-";

// A folder of this user that nobody else may enter.
bool IsPrivateFolder(int fd)
{
    struct stat info;
    // Mode 0700 passes; 0750 fails, as 0750 & 077 leaves 050.
    return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid()
        && (info.st_mode & 077) == 0;
}

// The names in the open folder fd, but "." and "..".
std::vector<std::string> EntryNames(int fd)
{
    std::vector<std::string> names;
    // closedir closes the descriptor it was given, so the listing gets a duplicate and the
    // caller's fd stays open.
    int listFd = dup(fd);
    if (listFd < 0)
        return names;
    DIR* listing = fdopendir(listFd);
    if (!listing) {
        close(listFd);
        return names;
    }
    // The copy shares the folder's read position with fd: start over.
    rewinddir(listing);
    while (dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(listing);
    return names;
}

// Removes every entry of the folder but folders.
void EmptyFolder(int fd)
{
    // The names are all read before the first removal, so deleting does not disturb the listing.
    // Without AT_REMOVEDIR, unlinkat fails on a folder and leaves it.
    for (const std::string& name : EntryNames(fd))
        unlinkat(fd, name.c_str(), 0);
}

// The folders of earlier runs whose process is gone.
void RemoveStaleFolders(int baseFd)
{
    std::vector<std::string> stale;
    for (const std::string& name : EntryNames(baseFd)) {
        if (name.compare(0, sizeof kPrefix - 1, kPrefix) != 0)
            continue;
        std::string digits = name.substr(sizeof kPrefix - 1);
        // At most nine digits, so the number fits a 32-bit pid_t.
        if (digits.empty() || digits.size() > 9
            || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        pid_t pid = pid_t(std::atol(digits.c_str()));
        // Signal 0 only tests for the process. ESRCH means there is none; EPERM means it exists
        // under another user, so its folder stays.
        if (pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH)
            stale.push_back(name);
    }
    for (const std::string& name : stale) {
        // O_NOFOLLOW refuses a symbolic link of a matching name, and the owner is then checked on
        // the opened folder itself.
        int fd = openat(baseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info;
        if (fstat(fd, &info) == 0 && info.st_uid == geteuid()) {
            EmptyFolder(fd);
            unlinkat(baseFd, name.c_str(), AT_REMOVEDIR);
        }
        close(fd);
    }
}

// Makes path and the folders above it that are missing (0700 for new ones).
bool MakeFolders(const std::string& path)
{
    // For "/a/b/c" this makes "/a", "/a/b" and, when no slash is left, the whole path. The search
    // starts at 1 to skip the root.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

} // namespace

std::string DragFileStore::BaseFolder()
{
    if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        struct stat info;
        if (stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid())
            return runtime;
    }
    std::string cache;
    if (const char* home = getenv("XDG_CACHE_HOME"); home && home[0] == '/')
        cache = home;
    else if (const char* user = getenv("HOME"); user && user[0] == '/')
        cache = std::string(user) + "/.cache";
    else
        cache = "/tmp";
    return cache + "/whirligram";
}

status_t DragFileStore::Open()
{
    if (fFolderFd >= 0)
        return B_OK;
    const std::string base = BaseFolder();
    if (!MakeFolders(base))
        return platform_status_from_errno(errno);
    int baseFd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0)
        return platform_status_from_errno(errno);
    RemoveStaleFolders(baseFd);

    const std::string name = kPrefix + std::to_string(getpid());
    status_t status = B_OK;
    if (mkdirat(baseFd, name.c_str(), 0700) != 0 && errno != EEXIST)
        status = platform_status_from_errno(errno);
    int fd = status == B_OK
        ? openat(baseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
        : -1;
    if (status == B_OK && fd < 0)
        status = platform_status_from_errno(errno);
    close(baseFd);
    if (status != B_OK)
        return status;
    // An existing folder is accepted if it belongs to this user and its mode can be narrowed to
    // 0700.
    if (!IsPrivateFolder(fd)) {
        // Left by an earlier process of this number, or not ours at all.
        struct stat info;
        if (fstat(fd, &info) != 0 || info.st_uid != geteuid() || fchmod(fd, 0700) != 0) {
            close(fd);
            return B_PERMISSION_DENIED;
        }
    }
    // The stale cleanup skips this process's own number, so files left under a reused id are
    // removed here.
    EmptyFolder(fd);
    // Set only after every check, so a failed Open leaves the store closed and a later call tries
    // again.
    fFolderFd = fd;
    fFolder = base + "/" + name;
    return B_OK;
}

void DragFileStore::Clear()
{
    if (fFolderFd >= 0) {
        EmptyFolder(fFolderFd);
        return;
    }
    // Before this run needs a folder, what ended runs left still goes.
    if (fStaleRemoved)
        return;
    // Set before the attempt: if the base folder cannot be opened, the cleanup is not repeated.
    fStaleRemoved = true;
    int baseFd = open(BaseFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd >= 0) {
        RemoveStaleFolders(baseFd);
        close(baseFd);
    }
}

DragFileStore::~DragFileStore()
{
    if (fFolderFd < 0)
        return;
    EmptyFolder(fFolderFd);
    close(fFolderFd);
    // rmdir removes only an empty folder, so one that still has a subfolder stays.
    rmdir(fFolder.c_str());
}

} // namespace platform
