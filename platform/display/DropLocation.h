// Where a drop target wants a dragged file: the file: URI it writes into
// XdndDirectSave0, read without an X server so that every odd reply can be
// tested and fuzzed on its own.
//
// Everything here is plain text and file-system work, used by the drag
// source on its worker thread and by tests; nothing holds state.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct DropLocation {
    bool ok = false; // the URI names a file in a folder of this machine
    // An absolute path without "." or ".." parts and without NUL.
    std::string folder;
    // A name in that folder: not empty, not "." or "..", no '/', no NUL.
    std::string name;
};

// Reads the bytes of a drop target's XdndDirectSave0 property. hostName is
// this machine's name (ThisHostName()); the URI's host must be empty,
// "localhost", that name or its first label, compared whole and without
// regard to case. Only valid %XX escapes are decoded; "%00" and "%2F" are
// refused, as is a raw NUL inside the URI. Trailing NUL bytes and line ends,
// which some targets store, are ignored.
DropLocation ParseDropUri(std::string_view property, std::string_view hostName);

// This machine's host name, as gethostname gives it ("" when unknown).
std::string ThisHostName();

// A file: URI for an absolute path, with no host and every byte other
// than letters, digits, "-._~" and "/" escaped.
std::string FileUriFromPath(std::string_view path);

// The first name in the open folder folderFd that nothing (not even a
// dangling link) has: name itself, else "stem 2.ext", "stem 3.ext" ... (an
// extension is the part from the last dot that is not the first
// character). False when a name cannot be looked up (an error other than
// "no such entry") or no number up to 9999 is free. Only a hint: the file
// must still be created so that it cannot replace one made meanwhile.
bool FreeFileName(int folderFd, const std::string& name, std::string* freeName);

} // namespace platform
