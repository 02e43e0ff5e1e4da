/*
 * Checks which display ChooseDisplay picks from two strings, the forcing variable and the Wayland
 * display's name, either of which may be null. The rows pass them as arguments, so the test itself
 * reads no environment.
 */
#include "display/Display.h"

#include <gtest/gtest.h>

namespace {

using platform::ChooseDisplay;
using platform::DisplayChoice;

TEST(DisplayChoiceTest, TheVariableForcesOneElseWaylandIsTriedWhenNamed)
{
    struct Case {
        const char* variable;
        const char* waylandDisplay;
        DisplayChoice expected;
    };
    // An empty string counts as unset in both columns. A forced "wayland" holds even when no
    // Wayland display is named.
    const Case cases[] = {
        { nullptr, nullptr, DisplayChoice::kX11 },
        { nullptr, "", DisplayChoice::kX11 },
        { nullptr, "wayland-0", DisplayChoice::kWaylandElseX11 },
        { "", "wayland-0", DisplayChoice::kWaylandElseX11 },
        { "x11", "wayland-0", DisplayChoice::kX11 },
        { "wayland", nullptr, DisplayChoice::kWayland },
        { "headless", "wayland-0", DisplayChoice::kHeadless },
        // Unknown names choose as if nothing were set.
        { "X11", nullptr, DisplayChoice::kX11 },
        { "quartz", "wayland-1", DisplayChoice::kWaylandElseX11 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseDisplay(c.variable, c.waylandDisplay), c.expected)
            << (c.variable ? c.variable : "(unset)") << ", "
            << (c.waylandDisplay ? c.waylandDisplay : "(unset)");
    }
}

} // namespace
