#include "storage/ResourcesOwnIcon.h"

#include <Resources.h>

#include "interface/SystemColorMap.h"

namespace platform {

status_t LoadIconFromFile(const char* path, std::vector<uint32>& argb, int size)
{
    argb.clear();
    if (path == nullptr)
        return B_BAD_VALUE;
    type_code type;
    const char* name;
    if (size == 32) {
        type = 'ICON';
        name = "BEOS:L:STD_ICON";
    } else if (size == 16) {
        type = 'MICN';
        name = "BEOS:M:STD_ICON";
    } else {
        return B_BAD_VALUE;
    }

    BResources resources;
    status_t status = resources.SetTo(path);
    if (status != B_OK)
        return status;
    size_t length = 0;
    const uint8* pixels = static_cast<const uint8*>(resources.LoadResource(type, name, &length));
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
    return LoadIconFromFile("/proc/self/exe", argb, size);
}

} // namespace platform
