#include "storage/ResourcesOwnIcon.h"

#include <Resources.h>

#include "kernel/SystemColorMap.h"

#include <map>

namespace platform {

namespace {

// Written only by BuiltInIcon's constructor during static initialisation,
// read afterwards from any thread: no lock is needed. A function's static
// so that it exists before the first registration, whatever the order in
// which the executable's objects are initialised.
std::map<int, const uint32*>& BuiltInIcons()
{
    static std::map<int, const uint32*> icons;
    return icons;
}

} // namespace

BuiltInIcon::BuiltInIcon(int size, const uint32* argb)
{
    if (size >= 1 && size <= 256 && argb != nullptr)
        BuiltInIcons()[size] = argb;
}

status_t LoadIconFromFile(const char* path, std::vector<uint32>& argb, int size)
{
    argb.clear();
    if (path == nullptr || (size != 16 && size != 32))
        return B_BAD_VALUE;
    const bool large = size == 32;

    BResources resources;
    status_t status = resources.SetTo(path);
    if (status != B_OK)
        return status;
    size_t length = 0;
    const uint8* pixels = static_cast<const uint8*>(resources.LoadResource(
        large ? 'ICON' : 'MICN', large ? "BEOS:L:STD_ICON" : "BEOS:M:STD_ICON", &length));
    if (pixels == nullptr)
        return B_ENTRY_NOT_FOUND;
    if (length != size_t(size) * size_t(size))
        return B_BAD_DATA;

    const rgb_color* map = SystemColorMap();
    argb.resize(length);
    for (size_t i = 0; i < length; i++) {
        rgb_color c = map[pixels[i]];
        argb[i] = pixels[i] == B_TRANSPARENT_MAGIC_CMAP8
            ? 0
            : (0xffu << 24) | (uint32(c.red) << 16) | (uint32(c.green) << 8) | c.blue;
    }
    return B_OK;
}

status_t LoadOwnIcon(std::vector<uint32>& argb, int size)
{
    argb.clear();
    if (size < 1 || size > 256)
        return B_BAD_VALUE;
    if (size == 16 || size == 32)
        return LoadIconFromFile("/proc/self/exe", argb, size);
    const auto found = BuiltInIcons().find(size);
    if (found == BuiltInIcons().end())
        return B_ENTRY_NOT_FOUND;
    argb.assign(found->second, found->second + size_t(size) * size_t(size));
    return B_OK;
}

} // namespace platform
