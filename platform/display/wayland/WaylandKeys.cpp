/*
 * Maps xkbcommon symbols, held modifiers and Linux button codes to the kit's constants. The
 * functions keep no state; 0 from the symbol and button lookups means there is no counterpart, and
 * Keyboard::Translate then treats the symbol as text.
 */
#include "display/wayland/WaylandKeys.h"

#include <InterfaceDefs.h>

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace platform::wayland {

int32 SpecialKeyCode(xkb_keysym_t symbol)
{
    switch (symbol) {
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
        return B_ENTER;
    case XKB_KEY_Tab:
    // Shift+Tab usually arrives as this symbol, so it has to count as Tab too.
    case XKB_KEY_ISO_Left_Tab:
    case XKB_KEY_KP_Tab:
        return B_TAB;
    case XKB_KEY_Escape:
        return B_ESCAPE;
    case XKB_KEY_BackSpace:
        return B_BACKSPACE;
    case XKB_KEY_Delete:
    case XKB_KEY_KP_Delete:
        return B_DELETE;
    case XKB_KEY_Insert:
    case XKB_KEY_KP_Insert:
        return B_INSERT;
    // The keypad gives these symbols with Num Lock off. Its digits are not listed, so they fall
    // through to 0 and are typed as text.
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left:
        return B_LEFT_ARROW;
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right:
        return B_RIGHT_ARROW;
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up:
        return B_UP_ARROW;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down:
        return B_DOWN_ARROW;
    case XKB_KEY_Home:
    case XKB_KEY_KP_Home:
        return B_HOME;
    case XKB_KEY_End:
    case XKB_KEY_KP_End:
        return B_END;
    case XKB_KEY_Page_Up:
    case XKB_KEY_KP_Page_Up:
        return B_PAGE_UP;
    case XKB_KEY_Page_Down:
    case XKB_KEY_KP_Page_Down:
        return B_PAGE_DOWN;
    default:
        break;
    }
    // The F key symbols are consecutive. The twelve share one code, and the caller works out the
    // number from the symbol; F13 and above give 0.
    if (symbol >= XKB_KEY_F1 && symbol <= XKB_KEY_F12)
        return B_FUNCTION_KEY;
    return 0;
}

uint32 ModifiersFromHeld(const HeldModifiers& held)
{
    // The names do not tell left from right, so Shift, Control and Alt are reported as the left
    // key. Shift with Caps Lock gives B_SHIFT_KEY, B_LEFT_SHIFT_KEY and B_CAPS_LOCK together.
    uint32 modifiers = 0;
    if (held.shift)
        modifiers |= B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
    if (held.control)
        modifiers |= B_COMMAND_KEY | B_CONTROL_KEY | B_LEFT_COMMAND_KEY | B_LEFT_CONTROL_KEY;
    if (held.alt)
        modifiers |= B_OPTION_KEY | B_LEFT_OPTION_KEY;
    if (held.logo)
        modifiers |= B_MENU_KEY;
    if (held.capsLock)
        modifiers |= B_CAPS_LOCK;
    if (held.numLock)
        modifiers |= B_NUM_LOCK;
    return modifiers;
}

uint32 ButtonFromCode(uint32 code)
{
    switch (code) {
    case BTN_LEFT:
        return B_PRIMARY_MOUSE_BUTTON;
    case BTN_RIGHT:
        return B_SECONDARY_MOUSE_BUTTON;
    case BTN_MIDDLE:
        return B_TERTIARY_MOUSE_BUTTON;
    // Side and extra buttons end here and add no bit to a button mask.
    default:
        return 0;
    }
}

} // namespace platform::wayland
