// The C++ sources rescompile writes for the build to compile into an
// executable, and the resource section as a file of its own.
#pragma once

#include "Definition.h"

#include <string>

namespace rescompile {

// A source that puts the definition's resource section into the read-only
// ELF section the readers look for in whatever executable links it.
void WriteSectionSource(const Definition& definition, const std::string& path);

// The encoded resource section alone, byte for byte.
void WriteSectionFile(const Definition& definition, const std::string& path);

// A source holding a sizeText x sizeText PNG (1 to 256 pixels wide) as a
// plain array of 0xAARRGGBB values (straight alpha), which registers itself
// with the platform as a window icon of the executable before main() runs.
void WriteIconSource(
    const std::string& pngPath, const std::string& sizeText, const std::string& path);

} // namespace rescompile
