/*
 * Answers the kit's global questions about colors, keyboard modifiers and click speed. Colors and
 * click speed are constants here, so they need no display and do not change while the program
 * runs; only modifiers() asks the current display. tint_color works on whatever color it is given.
 */
#include <InterfaceDefs.h>

#include "display/Display.h"

#include <algorithm>
#include <cmath>

rgb_color ui_color(color_which which)
{
    switch (which) {
    case B_PANEL_BACKGROUND_COLOR:
        return make_color(216, 216, 216);
    case B_MENU_BACKGROUND_COLOR:
        return make_color(219, 219, 219);
    case B_MENU_SELECTION_BACKGROUND_COLOR:
        return make_color(115, 120, 184);
    case B_MENU_ITEM_TEXT_COLOR:
    case B_PANEL_TEXT_COLOR:
    case B_DOCUMENT_TEXT_COLOR:
    case B_CONTROL_TEXT_COLOR:
    case B_WINDOW_TEXT_COLOR:
    case B_TOOLTIP_TEXT_COLOR:
        return make_color(0, 0, 0);
    case B_MENU_SELECTED_ITEM_TEXT_COLOR:
        return make_color(255, 255, 255);
    case B_MENU_SELECTED_BORDER_COLOR:
        return make_color(0, 0, 0);
    case B_KEYBOARD_NAVIGATION_COLOR:
    case B_NAVIGATION_PULSE_COLOR:
        return make_color(0, 0, 229);
    case B_WINDOW_TAB_COLOR:
        return make_color(255, 203, 0);
    case B_WINDOW_INACTIVE_TAB_COLOR:
        return make_color(232, 232, 232);
    case B_WINDOW_INACTIVE_TEXT_COLOR:
        return make_color(80, 80, 80);
    case B_DESKTOP_COLOR:
        return make_color(51, 102, 152);
    case B_DOCUMENT_BACKGROUND_COLOR:
    case B_CONTROL_BACKGROUND_COLOR:
    case B_SHINE_COLOR:
        return make_color(255, 255, 255);
    case B_CONTROL_BORDER_COLOR:
        return make_color(0, 0, 0);
    case B_CONTROL_HIGHLIGHT_COLOR:
        return make_color(102, 152, 203);
    case B_SHADOW_COLOR:
        return make_color(0, 0, 0);
    case B_TOOLTIP_BACKGROUND_COLOR:
        return make_color(255, 255, 208);
    case B_SUCCESS_COLOR:
        return make_color(0, 255, 0);
    case B_FAILURE_COLOR:
        return make_color(255, 0, 0);
    }
    // Reached by a value that has no case above; it gets the same grey as the panel background.
    return make_color(216, 216, 216);
}

rgb_color tint_color(rgb_color color, float tint)
{
    // Below 1 towards white, above 1 towards black, 2 being black.
    auto channel = [tint](uint8 value) -> uint8 {
        // For a channel of 216, tint 0.5 gives 216 + 39 * 0.5 = 235.5, rounded to 236, and tint
        // 1.5 gives 216 * 0.5 = 108. Tint 1 leaves the channel as it was.
        float result;
        if (tint < 1)
            result = value + (255 - value) * (1 - tint);
        else
            result = value * (2 - tint);
        // A tint below 0 or above 2 overshoots the byte range, so the result is clamped before the
        // cast, which would otherwise wrap it.
        return uint8(std::clamp(std::lround(result), 0L, 255L));
    };
    return make_color(channel(color.red), channel(color.green), channel(color.blue), color.alpha);
}

// Without a display no key counts as held.
uint32 modifiers()
{
    platform::Display* display = platform::GetDisplay();
    return display != nullptr ? display->Modifiers() : 0;
}

// The interval is in microseconds, so this is half a second. A null pointer is refused before
// anything is written.
status_t get_click_speed(bigtime_t* interval)
{
    if (interval == nullptr)
        return B_BAD_VALUE;
    *interval = 500000;
    return B_OK;
}
