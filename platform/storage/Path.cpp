/*
 * Keeps an absolute path in one normalised spelling. The SetTo overloads reduce their source to
 * strings and end in the string version, which joins folder and leaf and calls NormalizePath.
 * Leaf, GetParent and the comparisons depend on that form: a leading slash, no trailing slash
 * except for the root, and no empty, "." or ".." parts. Setting starts with Unset, so a failed
 * call leaves no old path behind.
 */
#include <Path.h>

#include <Directory.h>
#include <Entry.h>

#include <unistd.h>

#include <climits>
#include <vector>

namespace platform {

// Works on the text alone and does not look at the disk, so ".." after a symbolic link removes the
// link's name and does not go to its target's parent. "/a/./b/../c//" becomes "/a/c".
std::string NormalizePath(const std::string& path)
{
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        char buffer[PATH_MAX];
        // If the working directory cannot be read, the path is taken from the root.
        std::string cwd = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
        absolute = cwd + "/" + absolute;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= absolute.size()) {
        size_t slash = absolute.find('/', start);
        if (slash == std::string::npos)
            slash = absolute.size();
        std::string part = absolute.substr(start, slash - start);
        if (part == "..") {
            // At the root ".." has nothing to remove and is dropped: "/../a" gives "/a".
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    if (parts.empty())
        return "/";
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    return result;
}

} // namespace platform

BPath::BPath() = default;

BPath::BPath(const char* dir, const char* leaf, bool normalize)
{
    SetTo(dir, leaf, normalize);
}

BPath::BPath(const BDirectory* dir, const char* leaf, bool normalize)
{
    SetTo(dir, leaf, normalize);
}

BPath::BPath(const entry_ref* ref)
{
    SetTo(ref);
}

BPath::BPath(const BEntry* entry)
{
    SetTo(entry);
}

BPath::~BPath() = default;

status_t BPath::InitCheck() const
{
    return fStatus;
}

// dir must not point into this object's own fPath, because Unset clears it before dir is read.
status_t BPath::SetTo(const char* dir, const char* leaf, bool)
{
    Unset();
    if (dir == nullptr || dir[0] == '\0')
        return fStatus = B_BAD_VALUE;
    // An absolute leaf is refused rather than joined below dir.
    if (leaf != nullptr && leaf[0] == '/')
        return fStatus = B_BAD_VALUE;
    std::string path = dir;
    if (leaf != nullptr && leaf[0] != '\0') {
        // Appended piece by piece: GCC 12 sees an overlapping copy in
        // "/" + std::string(leaf) at -O2 (-Wrestrict) where there is none.
        path += '/';
        path += leaf;
    }
    // Normalising is lexical and cheap, so it is always done: the path
    // then has one spelling, and Leaf and GetParent are plain string work.
    fPath = platform::NormalizePath(path);
    return fStatus = B_OK;
}

status_t BPath::SetTo(const BDirectory* dir, const char* leaf, bool normalize)
{
    Unset();
    if (dir == nullptr || dir->InitCheck() != B_OK)
        return fStatus = B_BAD_VALUE;
    return SetTo(dir->PathString().c_str(), leaf, normalize);
}

status_t BPath::SetTo(const entry_ref* ref)
{
    Unset();
    if (ref == nullptr || ref->directory.empty())
        return fStatus = B_BAD_VALUE;
    return SetTo(ref->Path().c_str());
}

status_t BPath::SetTo(const BEntry* entry)
{
    Unset();
    if (entry == nullptr || entry->InitCheck() != B_OK)
        return fStatus = B_BAD_VALUE;
    return SetTo(entry->PathString().c_str());
}

void BPath::Unset()
{
    fPath.clear();
    fStatus = B_NO_INIT;
}

status_t BPath::Append(const char* path, bool normalize)
{
    if (fStatus != B_OK)
        return fStatus;
    if (path == nullptr || path[0] == '/')
        return B_BAD_VALUE;
    // The copy is needed: SetTo clears fPath before it reads its first argument.
    std::string base = fPath;
    return SetTo(base.c_str(), path, normalize);
}

const char* BPath::Path() const
{
    return fStatus == B_OK ? fPath.c_str() : nullptr;
}

const char* BPath::Leaf() const
{
    if (fStatus != B_OK)
        return nullptr;
    // A valid path holds at least one slash, so rfind succeeds. "/a/b" gives "b" and the root
    // gives an empty string. The pointer goes stale when the path changes.
    return fPath.c_str() + fPath.rfind('/') + 1;
}

status_t BPath::GetParent(BPath* parent) const
{
    if (parent == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    // The root has no parent; the result object is emptied so that it cannot be mistaken for one.
    if (fPath == "/") {
        parent->Unset();
        return B_ENTRY_NOT_FOUND;
    }
    size_t slash = fPath.rfind('/');
    // "/a/b" gives "/a", while "/a" has its slash at 0 and gives "/". The parent's text is a
    // separate string, so parent may be this same object.
    std::string up = slash == 0 ? "/" : fPath.substr(0, slash);
    return parent->SetTo(up.c_str());
}

bool BPath::operator==(const BPath& other) const
{
    // Two paths that are both unset compare equal.
    return fStatus == other.fStatus && fPath == other.fPath;
}

bool BPath::operator==(const char* path) const
{
    const char* mine = Path();
    // An unset path equals a null pointer and no string. A string is then compared as given,
    // without normalising: "/a/" does not equal "/a".
    if (mine == nullptr || path == nullptr)
        return mine == path;
    return fPath == path;
}
