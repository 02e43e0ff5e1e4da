/*
 * Moves whole files between disk and strings, and resolves a file name against a list of folders;
 * a failure leaves as a thrown Failure.
 */
#include "Files.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace rescompile {

void Fail(const std::string& where, const std::string& what)
{
    throw Failure(where + ": " + what);
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail(path, std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing here brings out errors the destructor would swallow; a failed open also ends up
    // here, as the stream stays failed.
    if (!out.flush())
        Fail(path, "could not write");
}

namespace {

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    // "a/b" gives "a", and a bare "b" gives ".". "/b" gives an empty folder, which still works
    // because FindFile() adds the slash.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace

std::string FindFile(const std::string& definitionPath, const std::string& name,
    const std::vector<std::string>& searchFolders)
{
    std::vector<std::string> folders { FolderOf(definitionPath) };
    folders.insert(folders.end(), searchFolders.begin(), searchFolders.end());
    for (const std::string& folder : folders) {
        std::string path = folder + "/" + name;
        if (::access(path.c_str(), R_OK) == 0)
            return path;
    }
    return folders.front() + "/" + name; // fails to open, naming the usual place
}

} // namespace rescompile
