// Translation of X key symbols and modifier state into the kit's terms.
//
// Pure functions of their arguments, callable from any thread; only the
// display thread calls them.
#pragma once

#include <SupportDefs.h>

#include <X11/Xlib.h>

#include <string>

namespace platform::x11 {

// The kit's code of a special key (B_RETURN, B_LEFT_ARROW ...), or 0 when the
// key symbol is not one of them.
int32 SpecialKeyCode(KeySym symbol);

// The kit's modifier mask for an X state word. The command key is Control
// here, so Control gives B_COMMAND_KEY | B_CONTROL_KEY; Mod1 (Alt) gives
// B_OPTION_KEY, Mod4 (the logo key) B_MENU_KEY. The side of a held key is
// known only for the key that is being pressed, passed as symbol.
uint32 ModifiersFromState(unsigned state, KeySym symbol = NoSymbol);

// The mouse buttons held in an X state word, as B_PRIMARY_MOUSE_BUTTON ...
uint32 ButtonsFromState(unsigned state);
// The kit's mask for one X button number (1, 2, 3); 0 for the wheel.
uint32 ButtonFromNumber(unsigned button);

// UTF-8 bytes of one code point.
std::string Utf8FromCodePoint(uint32 codePoint);

} // namespace platform::x11
