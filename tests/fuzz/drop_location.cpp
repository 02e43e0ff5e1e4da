// Fuzzes the reading of a drop target's Direct Save reply: whatever bytes
// another X client puts in the property, a location that is accepted names
// an absolute folder and a plain name in it, and the URI the drag writes
// back for that place reads as the same place again.
#include "display/DropLocation.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool HasPart(const std::string& path, std::string_view part)
{
    size_t at = 0;
    while ((at = path.find(part, at)) != std::string::npos) {
        const size_t end = at + part.size();
        if (at > 0 && path[at - 1] == '/' && (end == path.size() || path[end] == '/'))
            return true;
        at = end;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the host name the parser compares against, so
    // that both the short and the full name forms are exercised.
    static const char* const kHosts[] = { "", "vm", "vm.example.org", "localhost" };
    if (size == 0)
        return 0;
    const std::string_view host = kHosts[data[0] % 4];
    const std::string_view property(reinterpret_cast<const char*>(data + 1), size - 1);
    const platform::DropLocation location = platform::ParseDropUri(property, host);
    if (!location.ok)
        return 0;

    Require(!location.folder.empty() && location.folder[0] == '/');
    Require(location.folder.find('\0') == std::string::npos);
    Require(!HasPart(location.folder, ".") && !HasPart(location.folder, ".."));
    Require(!location.name.empty() && location.name != "." && location.name != "..");
    Require(location.name.find('/') == std::string::npos);
    Require(location.name.find('\0') == std::string::npos);

    const std::string path
        = (location.folder == "/" ? std::string() : location.folder) + "/" + location.name;
    const platform::DropLocation again
        = platform::ParseDropUri(platform::FileUriFromPath(path), host);
    Require(again.ok && again.folder == location.folder && again.name == location.name);
    return 0;
}
