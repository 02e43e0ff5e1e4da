// entry_ref and BEntry.
//
// entry_ref is a reference to an entry (a file or a folder) by the absolute
// path of the folder that holds it and its name in that folder. It is a plain
// value that travels in messages (BMessage::AddRef/FindRef); it does not keep
// the entry alive or open, and the entry need not exist.
//
// How a folder is referenced: a folder is an entry like any other, so its
// canonical entry_ref is its parent folder and its own name, {"/home/u",
// "pics"} for /home/u/pics; this is what BEntry::GetRef gives, and what the
// save panel's "directory" and a drop's "directory" carry. The root is
// {"/", "."}. Everything that takes a ref (BDirectory, BEntry, BPath, BFile)
// also accepts the form {"/home/u/pics", "."}, name "." standing for the
// folder itself; both forms have the same Path().
#pragma once

#include <StorageDefs.h>

#include <string>

struct entry_ref {
    std::string directory; // absolute path of the folder holding the entry
    std::string name; // the entry's name in that folder; "." for the folder itself

    entry_ref() = default;
    entry_ref(std::string directoryPath, std::string entryName)
        : directory(std::move(directoryPath))
        , name(std::move(entryName))
    {
    }

    // The entry's full path: directory + "/" + name (just directory for ".").
    std::string Path() const;
    status_t set_name(const char* newName);

    bool operator==(const entry_ref& other) const
    {
        return directory == other.directory && name == other.name;
    }
    bool operator!=(const entry_ref& other) const { return !(*this == other); }
    // An order for keeping refs in sorted containers: by folder, then name.
    bool operator<(const entry_ref& other) const
    {
        return directory != other.directory ? directory < other.directory : name < other.name;
    }
};

class BDirectory;
class BPath;

// BEntry: a place in the file system, by its absolute, normalised path. It
// need not exist: an entry whose folder exists is valid (InitCheck B_OK) and
// Exists() tells whether something is there. An entry whose folder is
// missing gives B_ENTRY_NOT_FOUND. With `traverse`, a symbolic link is
// replaced by what it points to. An entry holds no descriptor and is used by
// one thread at a time.
class BEntry {
public:
    BEntry();
    explicit BEntry(const entry_ref* ref, bool traverse = false);
    explicit BEntry(const char* path, bool traverse = false);
    BEntry(const BDirectory* directory, const char* path, bool traverse = false);
    ~BEntry();
    BEntry(const BEntry& other);
    BEntry& operator=(const BEntry& other);

    status_t InitCheck() const;
    status_t SetTo(const entry_ref* ref, bool traverse = false);
    status_t SetTo(const char* path, bool traverse = false);
    status_t SetTo(const BDirectory* directory, const char* path, bool traverse = false);
    void Unset();

    bool Exists() const;
    bool IsFile() const; // a regular file (a link is followed)
    bool IsDirectory() const; // a folder (a link is followed)
    bool IsSymLink() const;

    // The canonical ref: parent folder and name ({"/", "."} for the root).
    status_t GetRef(entry_ref* ref) const;
    status_t GetPath(BPath* path) const;
    // Copies the name (at most B_FILE_NAME_LENGTH bytes with the zero).
    status_t GetName(char* buffer) const;
    // The folder holding the entry; the root has no parent (B_ENTRY_NOT_FOUND).
    status_t GetParent(BEntry* parent) const;
    status_t GetParent(BDirectory* parent) const;

    // Removes the entry: a file, a link, or an empty folder.
    status_t Remove();
    // Moves the entry. A path without '/' renames it within its folder; a
    // relative path with '/' is taken from its folder. Without `clobber` an
    // existing target gives B_FILE_EXISTS. The entry then names the new place.
    status_t Rename(const char* path, bool clobber = false);

    // The absolute path, or "" when the entry is not initialised.
    const std::string& PathString() const { return fPath; }

    bool operator==(const BEntry& other) const;
    bool operator!=(const BEntry& other) const { return !(*this == other); }

private:
    status_t SetToPath(std::string path, bool traverse);

    std::string fPath;
    status_t fStatus = B_NO_INIT;
};

// The entry_ref of an absolute or relative path, normalised, without
// touching the disk beyond what BEntry does. B_OK or an error.
status_t get_ref_for_path(const char* path, entry_ref* ref);
