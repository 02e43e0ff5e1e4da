// BDirectory: an open folder. It lists its entries (GetNextRef,
// GetNextEntry, Rewind, CountEntries), answers whether it contains a path
// and makes files and folders in itself. Made from an entry_ref, the ref
// names the folder itself in either form described in Entry.h ({parent,
// name} or {folder, "."}).
//
// The listing is taken when it is first read after SetTo or Rewind, sorted
// by name (byte order), without "." and "..": a folder that changes while it
// is listed does not shift entries under the reader. Used by one thread at a
// time.
#pragma once

#include <Entry.h>
#include <Node.h>

#include <string>
#include <vector>

class BFile;

class BDirectory : public BNode {
public:
    BDirectory();
    explicit BDirectory(const entry_ref* ref);
    explicit BDirectory(const char* path);
    BDirectory(const BDirectory* directory, const char* path);
    ~BDirectory() override;

    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const char* path);
    status_t SetTo(const BDirectory* directory, const char* path);
    void Unset();

    // The folder's absolute path ("" when not open).
    const std::string& PathString() const { return fPath; }
    status_t GetEntry(BEntry* entry) const;
    bool IsRootDirectory() const;

    // The next entry of the listing; B_ENTRY_NOT_FOUND after the last one.
    status_t GetNextRef(entry_ref* ref);
    status_t GetNextEntry(BEntry* entry, bool traverse = false);
    status_t Rewind();
    // The number of entries (without "." and ".."), or an error.
    int32 CountEntries() const;

    // Whether `path` (relative to this folder, or absolute) exists and is of
    // one of the kinds in `nodeFlags` (B_FILE_NODE, B_DIRECTORY_NODE,
    // B_SYMLINK_NODE, B_ANY_NODE); links are not followed.
    bool Contains(const char* path, int32 nodeFlags = B_ANY_NODE) const;
    bool Contains(const BEntry* entry, int32 nodeFlags = B_ANY_NODE) const;

    // Creates a file, open read-write, erasing an existing one unless
    // `failIfExists` (then B_FILE_EXISTS). `file` may be null.
    status_t CreateFile(const char* path, BFile* file, bool failIfExists = false);
    // Creates a folder; an existing entry gives B_FILE_EXISTS. `directory`
    // may be null.
    status_t CreateDirectory(const char* path, BDirectory* directory);

    // The absolute path of `path` taken from this folder.
    std::string Resolve(const char* path) const;

private:
    status_t ReadListing() const;

    std::string fPath;
    mutable std::vector<std::string> fNames;
    mutable bool fListed = false;
    size_t fNext = 0;
};

// Creates a folder and any missing folders above it (permissions 0777 less
// the process's mask). An existing folder is fine.
status_t create_directory(const char* path, mode_t mode);
