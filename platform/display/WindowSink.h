// What a window of the X11 or of the Wayland display reports to the layer
// above: its native window, which turns it into messages to the BWindow.
// Called on the display thread; the sink posts messages and must not block.
//
// Positions and sizes are the backend's own: the server's pixels on X, units
// (the compositor's surface coordinates) on Wayland.
#pragma once

#include "display/InputMessages.h"

#include <SupportDefs.h>

namespace platform {

class WindowSink {
public:
    virtual ~WindowSink() = default;
    virtual void Pointer(const PointerInput& input) = 0;
    virtual void Key(const KeyInput& input) = 0;
    // A modifier key went down or up; the kit's mask after it.
    virtual void ModifiersChanged(uint32 modifiers) = 0;
    virtual void Activated(bool active) = 0;
    // The window manager's or the compositor's close box.
    virtual void CloseRequested() = 0;
    // The user or the window manager moved the content (screen coordinates
    // of its top-left) or changed its size.
    virtual void Moved(int32 x, int32 y) = 0;
    virtual void Resized(int32 width, int32 height) = 0;
    // A popup lost its grab to a click outside all of the program's windows,
    // or the keyboard focus went elsewhere.
    virtual void PopupDismissed() = 0;
};

} // namespace platform
