// The running program's own icon, read from the resources of its executable.
//
// The X11 display calls this to give each window the application's icon
// (_NET_WM_ICON). It reads /proc/self/exe afresh on each call, takes no
// lock and may be called from any thread.
#pragma once

#include <SupportDefs.h>

#include <vector>

namespace platform {

// Fills argb with size x size pixels, row by row from the top left, each
// 0xAARRGGBB with straight (not premultiplied) alpha: opaque for every
// colour of the map, 0 for the transparent index. size is 32 (the large
// icon) or 16 (the mini icon); any other gives B_BAD_VALUE. On failure argb
// is left empty and the status says why (see Resources.h; B_ENTRY_NOT_FOUND
// when the executable carries no such icon, B_BAD_DATA when it has the wrong
// size).
status_t LoadOwnIcon(std::vector<uint32>& argb, int size);

// The same from any file carrying resources.
status_t LoadIconFromFile(const char* path, std::vector<uint32>& argb, int size);

} // namespace platform
