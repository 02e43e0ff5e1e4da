/*
 * Picks a resource type and name by icon size, loads that resource and turns its bytes into
 * 0xAARRGGBB pixels. Sizes 16 and 32 go through the system colour map; the others are unpacked
 * from four bytes per pixel.
 */
#include "storage/ResourcesOwnIcon.h"

#include <Resources.h>

#include "kernel/SystemColorMap.h"

#include <string>

namespace platform {

status_t LoadIconFromFile(const char* path, std::vector<uint32>& argb, int size)
{
    // Cleared first, so that each early return leaves argb empty.
    argb.clear();
    if (path == nullptr)
        return B_BAD_VALUE;
    if (size < 1 || size > 256)
        return B_BAD_VALUE;
    const bool mapped = size == 16 || size == 32;
    const std::string name = size == 32 ? "BEOS:L:STD_ICON"
        : size == 16                    ? "BEOS:M:STD_ICON"
                                        : "ICON:" + std::to_string(size);
    const type_code type = size == 32 ? 'ICON' : size == 16 ? 'MICN' : 'ARGB';

    // pixels points into this object, so it has to live until the conversion loops end.
    BResources resources;
    status_t status = resources.SetTo(path);
    if (status != B_OK)
        return status;
    size_t length = 0;
    const uint8* pixels
        = static_cast<const uint8*>(resources.LoadResource(type, name.c_str(), &length));
    if (pixels == nullptr)
        return B_ENTRY_NOT_FOUND;
    // The loops below trust this length: size 32 needs 1024 bytes, size 48 needs 48 x 48 x 4 =
    // 9216.
    if (length != size_t(size) * size_t(size) * (mapped ? 1 : 4))
        return B_BAD_DATA;
    if (!mapped) {
        argb.resize(size_t(size) * size_t(size));
        for (size_t i = 0; i < argb.size(); i++) {
            const uint8* p = pixels + 4 * i;
            // Built byte by byte, so the host's byte order does not matter: bytes 30 20 10 ff
            // (hex) give 0xff102030.
            argb[i] = uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
        }
        return B_OK;
    }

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
