// BPath: an absolute path held as a string. Relative paths are taken from
// the working folder. With `normalize` (and always when a path contains "."
// or ".." parts, doubled or trailing slashes) the path is cleaned up
// lexically: no link is resolved and the disk is not read. A path is a
// plain value, used by one thread at a time.
#pragma once

#include <StorageDefs.h>

#include <string>

struct entry_ref;
class BEntry;
class BDirectory;

class BPath {
public:
    BPath();
    explicit BPath(const char* dir, const char* leaf = nullptr, bool normalize = false);
    BPath(const BDirectory* dir, const char* leaf, bool normalize = false);
    explicit BPath(const entry_ref* ref);
    explicit BPath(const BEntry* entry);
    BPath(const BPath& other) = default;
    BPath& operator=(const BPath& other) = default;
    ~BPath();

    status_t InitCheck() const;

    // `leaf`, when given, is appended and must be relative (B_BAD_VALUE).
    status_t SetTo(const char* dir, const char* leaf = nullptr, bool normalize = false);
    status_t SetTo(const BDirectory* dir, const char* leaf, bool normalize = false);
    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const BEntry* entry);
    void Unset();

    // Appends a relative path ("a" or "a/b"); an absolute one is B_BAD_VALUE.
    status_t Append(const char* path, bool normalize = false);

    // The whole path, or null when not initialised.
    const char* Path() const;
    // The last component ("" for "/"), or null when not initialised.
    const char* Leaf() const;
    // The path without its last component; "/" has no parent (B_ENTRY_NOT_FOUND).
    status_t GetParent(BPath* parent) const;

    bool operator==(const BPath& other) const;
    bool operator!=(const BPath& other) const { return !(*this == other); }
    bool operator==(const char* path) const;

private:
    std::string fPath;
    status_t fStatus = B_NO_INIT;
};

namespace platform {

// Makes `path` absolute (from the working folder) and removes ".", ".." and
// empty components. "/.." is "/". Only the string is looked at.
std::string NormalizePath(const std::string& path);

} // namespace platform
