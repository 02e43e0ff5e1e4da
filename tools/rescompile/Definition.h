// A resource definition: a list of resources, each
//     resource 'TYPE' id "name" { item... }
// whose data is its items one after another:
//     string "text"            the text and its terminating zero
//     uint32 value             four bytes, little-endian
//     version major middle minor variety internal "short" "long"
//                              a 340-byte version record
//     icon "file" size         a size x size pixel grid (IconGrid.h), one byte a pixel
// Numbers may be decimal, 0x hexadecimal, or one of the application flag
// and version variety constants (B_MULTIPLE_LAUNCH, B_FINAL_VERSION, ...).
#pragma once

#include "kernel/ResourcesFormat.h"

#include <string>
#include <vector>

namespace rescompile {

struct VersionRecord {
    uint32 numbers[5] = {};
    std::string shortInfo;
    std::string longInfo;
};

struct Definition {
    std::vector<platform::ResourceEntry> entries;
    std::vector<VersionRecord> versions; // of every version item, in order
    std::string signature; // the first string of "BEOS:APP_SIG"
};

// The definition in the file, its icon files looked for as FindFile()
// does; a Failure names the line at fault, and two resources of one type
// sharing an id or a name are one.
Definition ReadDefinition(const std::string& path, const std::vector<std::string>& searchFolders);

} // namespace rescompile
