#include "display/DragFileStore.h"

#include <Errors.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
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

int DragFileStore::OpenBase(std::string* path)
{
    // The runtime folder, which the session makes for this user alone.
    if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        int fd = open(runtime, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && IsPrivateFolder(fd)) {
            *path = runtime;
            return fd;
        }
        if (fd >= 0)
            close(fd);
    }
    std::string cache;
    if (const char* home = getenv("XDG_CACHE_HOME"); home && home[0] == '/')
        cache = home;
    else if (const char* user = getenv("HOME"); user && user[0] == '/')
        cache = std::string(user) + "/.cache";
    else
        cache = "/tmp";
    // The cache folder itself may be a link: that is its user's choice. Its
    // whirligram folder is ours alone, or it is not used.
    static_cast<void>(MakeFolders(cache));
    int parent = open(cache.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return -1;
    if (mkdirat(parent, "whirligram", 0700) != 0 && errno != EEXIST) {
        close(parent);
        return -1;
    }
    int fd = openat(parent, "whirligram", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(parent);
    if (fd >= 0 && IsPrivateFolder(fd)) {
        *path = (cache == "/" ? "" : cache) + "/whirligram";
        return fd;
    }
    if (fd >= 0)
        close(fd);
    return -1;
}

status_t DragFileStore::Open()
{
    if (fFolderFd >= 0)
        return B_OK;
    std::string base;
    int fd = -1;
    std::string folder;
    if (int baseFd = OpenBase(&base); baseFd >= 0) {
        RemoveStaleFolders(baseFd);
        const std::string name = kPrefix + std::to_string(getpid());
        if (mkdirat(baseFd, name.c_str(), 0700) == 0 || errno == EEXIST)
            fd = openat(baseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(baseFd);
        // Left by an earlier process of this number, or not ours at all.
        struct stat info;
        if (fd >= 0 && !IsPrivateFolder(fd)
            && (fstat(fd, &info) != 0 || info.st_uid != geteuid() || fchmod(fd, 0700) != 0)) {
            close(fd);
            fd = -1;
        }
        if (fd >= 0)
            folder = base + "/" + name;
    }
    if (fd < 0) {
        // No base folder of ours: a folder of its own, new, in /tmp.
        char pattern[] = "/tmp/whirligram-XXXXXX";
        if (!mkdtemp(pattern))
            return platform_status_from_errno(errno);
        fd = open(pattern, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 || !IsPrivateFolder(fd)) {
            const status_t status
                = fd < 0 ? platform_status_from_errno(errno) : B_PERMISSION_DENIED;
            if (fd >= 0)
                close(fd);
            rmdir(pattern);
            return status;
        }
        folder = pattern;
    }
    EmptyFolder(fd);
    fFolderFd = fd;
    fFolder = folder;
    // The folder itself, whatever becomes of its path.
    fWritePath = "/proc/self/fd/" + std::to_string(fd);
    struct stat open, through;
    if (fstat(fd, &open) != 0 || stat(fWritePath.c_str(), &through) != 0
        || open.st_dev != through.st_dev || open.st_ino != through.st_ino)
        fWritePath = fFolder;
    return B_OK;
}

std::string DragFileStore::NewFileName(const std::string& clipName)
{
    // The time says which drag it was, the count tells drags of the same
    // second apart.
    char stamp[32] = "";
    const time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local))
        strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
    int count = stamp == fLastStamp ? fSameStampCount + 1 : 1;
    std::string name;
    for (;; count++) {
        name = clipName + " " + stamp;
        if (count > 1)
            name.append(" ").append(std::to_string(count));
        name.append(".tga");
        struct stat info;
        if (fFolderFd < 0 || count > 1000
            || (fstatat(fFolderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0
                && errno == ENOENT))
            break;
    }
    fLastStamp = stamp;
    fSameStampCount = count;
    return name;
}

void DragFileStore::Keep(const std::string& name)
{
    fKept.push_back(name);
    while (fKept.size() > kKeptFiles) {
        if (fFolderFd >= 0)
            unlinkat(fFolderFd, fKept.front().c_str(), 0);
        fKept.pop_front();
    }
}

void DragFileStore::RemoveLeftovers()
{
    // Before this run needs a folder, what ended runs left still goes.
    if (fFolderFd >= 0 || fStaleRemoved)
        return;
    fStaleRemoved = true;
    std::string base;
    if (int baseFd = OpenBase(&base); baseFd >= 0) {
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
