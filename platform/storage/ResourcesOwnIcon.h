// The running program's own icon, read from the resources of its executable.
//
// The X11 display calls this to give each window the application's icon
// (_NET_WM_ICON). It reads /proc/self/exe afresh on each call, takes no
// lock and may be called from any thread.
#pragma once

#include <SupportDefs.h>

#include <vector>

namespace platform {

// The sizes a window offers, smallest first: the platform's mini and large
// icons (colour-mapped), and larger ones in full colour for task bars and
// docks that draw icons big.
constexpr int kOwnIconSizes[] = { 16, 32, 48 };

// Fills argb with size x size pixels, row by row from the top left, each
// 0xAARRGGBB with straight (not premultiplied) alpha. Sizes 32 (the large
// icon, 'ICON' "BEOS:L:STD_ICON") and 16 (the mini icon, 'MICN'
// "BEOS:M:STD_ICON") are colour-mapped: opaque for every colour of the map,
// 0 for the transparent index. Any other size is a full-colour icon,
// resource 'ARGB' with the size as its id and name "ICON:<size>", holding
// the 0xAARRGGBB values as little-endian 32-bit words; sizes below 1 or
// above 256 give B_BAD_VALUE. On failure argb is left empty and the status
// says why (see Resources.h; B_ENTRY_NOT_FOUND when the executable carries
// no such icon, B_BAD_DATA when it has the wrong size).
status_t LoadOwnIcon(std::vector<uint32>& argb, int size);

// The same from any file carrying resources.
status_t LoadIconFromFile(const char* path, std::vector<uint32>& argb, int size);

} // namespace platform
