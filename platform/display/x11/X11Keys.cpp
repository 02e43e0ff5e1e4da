/*
 * Turns what X reports about keys and buttons into the kit's constants, and code points into
 * UTF-8. Key symbols and button numbers go through switches, state words through one test per bit,
 * and nothing is kept between calls. Input without a counterpart yields 0 or an empty string, not
 * an error, so callers must be ready for both.
 */
#include "display/x11/X11Keys.h"

#include <InterfaceDefs.h>

#include <X11/keysym.h>

namespace platform::x11 {

int32 SpecialKeyCode(KeySym symbol)
{
    switch (symbol) {
    case XK_Return:
    case XK_KP_Enter:
        return B_ENTER;
    case XK_Tab:
    case XK_ISO_Left_Tab:
    case XK_KP_Tab:
        return B_TAB;
    case XK_Escape:
        return B_ESCAPE;
    case XK_BackSpace:
        return B_BACKSPACE;
    case XK_Delete:
    case XK_KP_Delete:
        return B_DELETE;
    case XK_Insert:
    case XK_KP_Insert:
        return B_INSERT;
    case XK_Left:
    case XK_KP_Left:
        return B_LEFT_ARROW;
    case XK_Right:
    case XK_KP_Right:
        return B_RIGHT_ARROW;
    case XK_Up:
    case XK_KP_Up:
        return B_UP_ARROW;
    case XK_Down:
    case XK_KP_Down:
        return B_DOWN_ARROW;
    case XK_Home:
    case XK_KP_Home:
        return B_HOME;
    case XK_End:
    case XK_KP_End:
        return B_END;
    case XK_Page_Up:
    case XK_KP_Page_Up:
        return B_PAGE_UP;
    case XK_Page_Down:
    case XK_KP_Page_Down:
        return B_PAGE_DOWN;
    default:
        break;
    }
    // The symbols from XK_F1 to XK_F12 are consecutive, so a range test does. All twelve give the
    // same code; which one it was must be told from the symbol or the key.
    if (symbol >= XK_F1 && symbol <= XK_F12)
        return B_FUNCTION_KEY;
    return 0;
}

uint32 ModifiersFromState(unsigned state, KeySym symbol)
{
    // The state bits do not tell left from right, so the left side is assumed until the switch
    // below corrects it.
    uint32 modifiers = 0;
    if (state & ShiftMask)
        modifiers |= B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
    if (state & ControlMask)
        modifiers |= B_COMMAND_KEY | B_CONTROL_KEY | B_LEFT_COMMAND_KEY | B_LEFT_CONTROL_KEY;
    if (state & Mod1Mask)
        modifiers |= B_OPTION_KEY | B_LEFT_OPTION_KEY;
    if (state & Mod4Mask)
        modifiers |= B_MENU_KEY;
    if (state & LockMask)
        modifiers |= B_CAPS_LOCK;
    if (state & Mod2Mask)
        modifiers |= B_NUM_LOCK;
    // The key being pressed or released tells its side.
    switch (symbol) {
    // X reports the state from just before the event, so a press of right Shift can come without
    // ShiftMask. The general bit is therefore set along with the side: state 0 gives B_SHIFT_KEY |
    // B_RIGHT_SHIFT_KEY.
    case XK_Shift_R:
        modifiers = (modifiers & ~uint32(B_LEFT_SHIFT_KEY)) | B_SHIFT_KEY | B_RIGHT_SHIFT_KEY;
        break;
    case XK_Control_R:
        modifiers = (modifiers & ~uint32(B_LEFT_CONTROL_KEY | B_LEFT_COMMAND_KEY)) | B_COMMAND_KEY
            | B_CONTROL_KEY | B_RIGHT_CONTROL_KEY | B_RIGHT_COMMAND_KEY;
        break;
    case XK_Alt_R:
        modifiers = (modifiers & ~uint32(B_LEFT_OPTION_KEY)) | B_OPTION_KEY | B_RIGHT_OPTION_KEY;
        break;
    default:
        break;
    }
    return modifiers;
}

uint32 ButtonsFromState(unsigned state)
{
    uint32 buttons = 0;
    // X numbers the middle button 2 and the right one 3, while the kit's secondary button is the
    // right one, hence the crossed order.
    if (state & Button1Mask)
        buttons |= B_PRIMARY_MOUSE_BUTTON;
    if (state & Button3Mask)
        buttons |= B_SECONDARY_MOUSE_BUTTON;
    if (state & Button2Mask)
        buttons |= B_TERTIARY_MOUSE_BUTTON;
    return buttons;
}

uint32 ButtonFromNumber(unsigned button)
{
    switch (button) {
    case Button1:
        return B_PRIMARY_MOUSE_BUTTON;
    case Button3:
        return B_SECONDARY_MOUSE_BUTTON;
    case Button2:
        return B_TERTIARY_MOUSE_BUTTON;
    default:
        return 0;
    }
}

// For 0xe9 the two-byte branch gives 0xc0 | 3 = 0xc3, then 0x80 | 0x29 = 0xa9. Values from
// 0x110000 up match no branch and give an empty string.
std::string Utf8FromCodePoint(uint32 c)
{
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x110000) {
        out += char(0xf0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
    return out;
}

} // namespace platform::x11
