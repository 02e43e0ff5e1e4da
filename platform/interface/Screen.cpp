/*
 * Answers screen queries from the shared display and UI colours, whichever screen or window was
 * passed; without a display, Frame() returns a default rectangle.
 */
#include <Screen.h>

#include "display/Display.h"

#include <InterfaceDefs.h>

BScreen::BScreen(screen_id) { }

BScreen::BScreen(BWindow*) { }

status_t BScreen::InitCheck() const
{
    return platform::GetDisplay() != nullptr ? B_OK : B_ERROR;
}

BRect BScreen::Frame() const
{
    platform::Display* display = platform::GetDisplay();
    return display != nullptr ? display->ScreenFrame() : BRect();
}

rgb_color BScreen::DesktopColor() const
{
    return ui_color(B_DESKTOP_COLOR);
}
