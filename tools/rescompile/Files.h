// The files rescompile reads and writes, and how it reports what went wrong.
//
// Every step throws Failure with the place ("path" or "path:line") and what
// is wrong there; main() prints it and exits 1. Nothing here is shared
// between threads: the tool runs one command and ends.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace rescompile {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what);

// The whole file, or a Failure naming the system's reason.
std::string ReadText(const std::string& path);

// Replaces the file with `text`, or fails.
void WriteText(const std::string& path, const std::string& text);

// The file a definition names: beside the definition first, then in each
// of `searchFolders` in turn. When none can be read, the path beside the
// definition, so that opening it fails with the usual place in the message.
std::string FindFile(const std::string& definitionPath, const std::string& name,
    const std::vector<std::string>& searchFolders);

} // namespace rescompile
