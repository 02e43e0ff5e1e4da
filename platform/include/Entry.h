// entry_ref: a reference to an entry (a file or folder) by the path of the
// folder that holds it and its name in that folder. It is a plain value that
// travels in messages; it does not keep the entry alive or open.
#pragma once

#include <SupportDefs.h>

#include <string>

struct entry_ref {
    std::string directory; // absolute path of the folder holding the entry
    std::string name;      // the entry's name in that folder; "." for the folder itself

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
};
