// Translation of xkbcommon key symbols, modifier names and pointer buttons
// into the kit's terms.
//
// Pure functions of their arguments, callable from any thread; only the
// display thread calls them.
#pragma once

#include <SupportDefs.h>

#include <xkbcommon/xkbcommon.h>

namespace platform::wayland {

// The kit's code of a special key (B_ENTER, B_LEFT_ARROW ...), or 0 when the
// symbol is not one of them.
int32 SpecialKeyCode(xkb_keysym_t symbol);

// Which of xkbcommon's named modifiers are held.
struct HeldModifiers {
    bool shift = false, control = false, alt = false, logo = false, capsLock = false,
         numLock = false;
};

// The kit's mask for them. The command key is Control on this platform, so
// Control gives B_COMMAND_KEY | B_CONTROL_KEY; Alt gives B_OPTION_KEY, the
// logo key B_MENU_KEY.
uint32 ModifiersFromHeld(const HeldModifiers& held);

// The kit's mask for a Linux input button code (BTN_LEFT ...); 0 for others.
uint32 ButtonFromCode(uint32 code);

} // namespace platform::wayland
