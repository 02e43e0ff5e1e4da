/*
 * Copies an application's stored icon from its resources into a bitmap the caller supplies. The
 * bitmap's size and colour space are checked first, then the resource is loaded and its length
 * checked, and only then is the icon written, so a failed call puts no icon pixels in the bitmap.
 * The stored icon holds one colour index per pixel, which is either copied as it is or expanded
 * through the system colour map.
 */
#include <AppFileInfo.h>
#include <Bitmap.h>

#include "kernel/SystemColorMap.h"

#include <cstring>

status_t BAppFileInfo::GetIcon(BBitmap* icon, icon_size which) const
{
    if (icon == nullptr || (which != B_LARGE_ICON && which != B_MINI_ICON))
        return B_BAD_VALUE;
    const int edge = int(which);
    if (icon->InitCheck() != B_OK || icon->Bits() == nullptr
        || icon->Bounds().IntegerWidth() + 1 != edge || icon->Bounds().IntegerHeight() + 1 != edge)
        return B_BAD_VALUE;
    color_space space = icon->ColorSpace();
    if (space != B_CMAP8 && space != B_RGB32 && space != B_RGBA32)
        return B_BAD_VALUE;
    if (fResources.InitCheck() != B_OK)
        return fResources.InitCheck();

    bool large = which == B_LARGE_ICON;
    size_t size = 0;
    const uint8* pixels = static_cast<const uint8*>(fResources.LoadResource(
        large ? 'ICON' : 'MICN', large ? "BEOS:L:STD_ICON" : "BEOS:M:STD_ICON", &size));
    if (pixels == nullptr)
        return B_ENTRY_NOT_FOUND;
    // One byte per pixel with no row padding: a 32-pixel icon must be exactly 1024 bytes and a
    // 16-pixel one 256.
    if (size != size_t(edge) * size_t(edge))
        return B_BAD_DATA;

    uint8* bits = static_cast<uint8*>(icon->Bits());
    const int32 bytesPerRow = icon->BytesPerRow();
    const rgb_color* map = platform::SystemColorMap();
    for (int y = 0; y < edge; y++) {
        const uint8* from = pixels + y * edge;
        // The bitmap's rows may be longer than the icon's, so each side advances by its own
        // stride.
        uint8* row = bits + size_t(y) * bytesPerRow;
        if (space == B_CMAP8) {
            std::memcpy(row, from, edge);
            continue;
        }
        for (int x = 0; x < edge; x++) {
            uint8* to = row + 4 * x; // blue, green, red, alpha in memory
            rgb_color c = map[from[x]];
            // The transparent index's colour has alpha 0, so in either space it
            // becomes B_TRANSPARENT_MAGIC_RGBA32.
            to[0] = c.blue;
            to[1] = c.green;
            to[2] = c.red;
            to[3] = c.alpha;
        }
    }
    return B_OK;
}
