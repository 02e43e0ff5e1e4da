/*
 * Maps a directory constant to a folder taken from the environment, with fixed fallbacks, and
 * stores it in a BPath. Environment values count only when they are absolute, so the result does
 * not depend on the working directory.
 */
#include <FindDirectory.h>

#include <Directory.h>
#include <Path.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

std::string HomeFolder()
{
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    // Reached when HOME is unset, empty or relative: the user database is asked next, and the root
    // is the last resort.
    if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr)
        return user->pw_dir;
    return "/";
}

// An XDG variable counts only when it holds an absolute path.
std::string XdgFolder(const char* variable, const char* fallbackBelowHome)
{
    const char* value = getenv(variable);
    if (value != nullptr && value[0] == '/')
        return value;
    // With HOME=/home/user and XDG_CACHE_HOME unset, the cache folder becomes /home/user/.cache.
    return HomeFolder() + "/" + fallbackBelowHome;
}

} // namespace

status_t find_directory(directory_which which, BPath* path, bool create, BVolume*)
{
    if (path == nullptr)
        return B_BAD_VALUE;
    std::string folder;
    switch (which) {
    case B_USER_DIRECTORY:
        folder = HomeFolder();
        break;
    case B_USER_CONFIG_DIRECTORY:
    case B_USER_SETTINGS_DIRECTORY:
        folder = XdgFolder("XDG_CONFIG_HOME", ".config");
        break;
    case B_USER_CACHE_DIRECTORY:
        folder = XdgFolder("XDG_CACHE_HOME", ".cache");
        break;
    case B_DESKTOP_DIRECTORY:
        folder = HomeFolder() + "/Desktop";
        break;
    case B_SYSTEM_TEMP_DIRECTORY: {
        const char* temp = getenv("TMPDIR");
        folder = temp != nullptr && temp[0] == '/' ? temp : "/tmp";
        break;
    }
    default:
        return B_BAD_VALUE;
    }
    // Creation comes before SetTo, so when it fails path keeps its old value. Mode 0700 asks for
    // access by the owner alone.
    if (create) {
        if (status_t status = create_directory(folder.c_str(), 0700); status != B_OK)
            return status;
    }
    return path->SetTo(folder.c_str());
}
