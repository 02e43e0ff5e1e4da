// Offered to the kits above (OFFERS in this kit's CMakeLists.txt).
// The running program's own icons: the platform's mini and large icons from
// the resources of its executable, and full-colour icons built into it.
//
// The X11 display calls LoadOwnIcon to give each window the application's
// icon (_NET_WM_ICON). It reads /proc/self/exe afresh on each call, takes no
// lock and may be called from any thread once main() has begun.
#pragma once

#include <SupportDefs.h>

#include <vector>

namespace platform {

// The sizes a window offers, smallest first: the platform's mini and large
// icons (colour-mapped), and a larger one in full colour for task bars and
// docks that draw icons big.
constexpr int kOwnIconSizes[] = { 16, 32, 48 };

// A full-colour icon compiled into the executable as a plain array (the
// build renders the scalable icon into one; tools/rescompile icon-source).
// A static object of this class registers the icon before main() runs,
// while the program still has one thread; the pixels are borrowed and must
// live as long as the program, as a static array does. A second icon of the
// same size replaces the first.
class BuiltInIcon {
public:
    BuiltInIcon(int size, const uint32* argb);
};

// Fills argb with size x size pixels, row by row from the top left, each
// 0xAARRGGBB with straight (not premultiplied) alpha. Sizes 32 (the large
// icon, 'ICON' "BEOS:L:STD_ICON") and 16 (the mini icon, 'MICN'
// "BEOS:M:STD_ICON") come from the resources and are colour-mapped: opaque
// for every colour of the map, 0 for the transparent index. Any other size
// is a built-in icon of that size. On failure argb is left empty and the
// status says why (see Resources.h; B_ENTRY_NOT_FOUND when the executable
// carries no such icon, B_BAD_DATA when a resource has the wrong size,
// B_BAD_VALUE for a size below 1 or above 256).
status_t LoadOwnIcon(std::vector<uint32>& argb, int size);

// The mini (16) or large (32) icon from any file carrying resources; other
// sizes give B_BAD_VALUE.
status_t LoadIconFromFile(const char* path, std::vector<uint32>& argb, int size);

} // namespace platform
