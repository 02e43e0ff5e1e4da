/*
 * Creates temporary folders and removes them again even when something is still mounted inside.
 * RemoveTree reads the process's mount table, detaches the mounts at or below the path, and only
 * then deletes the files, since deletion would otherwise descend into a mounted file system.
 * Errors come back as text, which the ScratchFolder destructor prints.
 */
#include "Scratch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

extern char** environ;

namespace test {

namespace {

// /proc/self/mounts writes a space, tab, newline and backslash in a path
// as \040, \011, \012 and \134.
std::string Unescape(const std::string& field)
{
    std::string path;
    for (size_t i = 0; i < field.size(); i++) {
        // For a\040b the three digits give octal 40, a space, and i skips past them to the b. A
        // backslash without three octal digits after it is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                path += char(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        path += field[i];
    }
    return path;
}

std::vector<std::string> MountsBelow(const std::string& root)
{
    std::vector<std::string> found;
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, point;
        fields >> device >> point;
        point = Unescape(point);
        // The added slash keeps a root of /tmp/a from matching /tmp/ab.
        if (point == root || point.rfind(root + "/", 0) == 0)
            found.push_back(point);
    }
    // Deepest first, so that no mount hides one below it.
    std::sort(found.begin(), found.end(),
        [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return found;
}

bool RunQuietly(const std::vector<std::string>& arguments)
{
    // These pointers borrow from arguments, which must outlive the spawn.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // True only for a program that started, ended by itself and returned 0. Waiting for it also
    // leaves no zombie.
    return error == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

// Lazily, so that a mount still in use goes once it is let go. Root can do
// it itself; anyone else asks the FUSE helper, which lets a user unmount
// what the user mounted.
void Unmount(const std::string& point)
{
    if (umount2(point.c_str(), MNT_DETACH) == 0)
        return;
    // The second name is the helper of older FUSE installations, tried when the first is missing
    // or fails.
    if (!RunQuietly({ "fusermount3", "-u", "-z", point }))
        RunQuietly({ "fusermount", "-u", "-z", point });
}

} // namespace

std::string RemoveTree(const std::string& path)
{
    // A ScratchFolder that could not be made has an empty path, and its destructor ends up here.
    if (path.empty())
        return "";
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return path + ": " + error.message();
    // The mount table lists absolute paths, so a relative path or one with dots has to be
    // normalised before the comparison.
    for (const std::string& point : MountsBelow(absolute.lexically_normal().string()))
        Unmount(point);
    // A path that does not exist is no error here.
    std::filesystem::remove_all(absolute, error);
    if (error)
        return path + ": " + error.message();
    return "";
}

ScratchFolder::ScratchFolder(const std::string& name)
{
    std::string pattern = "/tmp/whirligram-" + name + "-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) != nullptr)
        fPath = pattern;
}

ScratchFolder::~ScratchFolder()
{
    const std::string why = RemoveTree(fPath);
    if (!why.empty())
        std::fprintf(stderr, "could not remove the scratch folder %s\n", why.c_str());
}

} // namespace test
