// FIXME: temporary until InterfaceDefs.h is on main; then this file goes.
#pragma once

#include <SupportDefs.h>

#if __has_include(<InterfaceDefs.h>)
#include <InterfaceDefs.h>
#else
// B_RETURN and B_ENTER share a value, so one switch cannot have a case for both.
enum {
    B_BACKSPACE = 0x08,
    B_RETURN = 0x0a,
    B_ENTER = 0x0a,
    B_SPACE = 0x20,
    B_TAB = 0x09,
    B_ESCAPE = 0x1b,
    B_LEFT_ARROW = 0x1c,
    B_RIGHT_ARROW = 0x1d,
    B_UP_ARROW = 0x1e,
    B_DOWN_ARROW = 0x1f,
    B_INSERT = 0x05,
    B_DELETE = 0x7f,
    B_HOME = 0x01,
    B_END = 0x04,
    B_PAGE_UP = 0x0b,
    B_PAGE_DOWN = 0x0c,
    B_FUNCTION_KEY = 0x10
};
// Each name has a bit of its own, so masks combine with OR. A side bit does not include the
// general one: right Shift held is 0x1 | 0x200 = 0x201.
enum {
    B_SHIFT_KEY = 0x1,
    B_COMMAND_KEY = 0x2,
    B_CONTROL_KEY = 0x4,
    B_CAPS_LOCK = 0x8,
    B_SCROLL_LOCK = 0x10,
    B_NUM_LOCK = 0x20,
    B_OPTION_KEY = 0x40,
    B_MENU_KEY = 0x80,
    B_LEFT_SHIFT_KEY = 0x100,
    B_RIGHT_SHIFT_KEY = 0x200,
    B_LEFT_COMMAND_KEY = 0x400,
    B_RIGHT_COMMAND_KEY = 0x800,
    B_LEFT_CONTROL_KEY = 0x1000,
    B_RIGHT_CONTROL_KEY = 0x2000,
    B_LEFT_OPTION_KEY = 0x4000,
    B_RIGHT_OPTION_KEY = 0x8000
};
// Bits, not numbers: primary and tertiary held together are 1 | 4 = 5.
enum { B_PRIMARY_MOUSE_BUTTON = 1, B_SECONDARY_MOUSE_BUTTON = 2, B_TERTIARY_MOUSE_BUTTON = 4 };
#endif
