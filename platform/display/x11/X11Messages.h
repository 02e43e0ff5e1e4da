// The kit's messages for what an X11Window reports.
//
// Pure functions that build messages with the fields the window's routing
// reads; the display's sink posts them through the window's messenger.
#pragma once

#include "display/x11/X11Window.h"

#include <Message.h>

#include <memory>

namespace platform::x11 {

// B_MOUSE_DOWN, B_MOUSE_UP, B_MOUSE_MOVED or B_MOUSE_WHEEL_CHANGED. Every
// B_MOUSE_MOVED carries "be:transit": B_ENTERED_VIEW and B_EXITED_VIEW when
// the pointer crosses the window's edge, B_INSIDE_VIEW otherwise.
std::unique_ptr<BMessage> MessageForPointer(const PointerInput& input);
// B_KEY_DOWN or B_KEY_UP.
std::unique_ptr<BMessage> MessageForKey(const KeyInput& input);

} // namespace platform::x11
