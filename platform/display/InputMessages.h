// What the pointer and the keyboard did, as a window of the X11 or of the
// Wayland display reports it, and the kit's messages built from it.
//
// The backends fill these in the kit's terms (the kit's buttons, modifiers
// and key codes; positions in the window's content, in units by the time a
// message is built from them); the message builders are pure functions
// that give the fields the window's routing reads, and the native window
// posts them through the window's messenger.
#pragma once

#include <Message.h>
#include <SupportDefs.h>

#include <memory>
#include <string>

namespace platform {

struct PointerInput {
    enum Kind { kDown, kUp, kMoved, kEntered, kExited, kWheel };
    Kind kind = kMoved;
    int32 x = 0, y = 0; // in the window's content
    int32 screenX = 0, screenY = 0; // the kit's screen coordinates
    uint32 buttons = 0; // held after the event, B_PRIMARY_MOUSE_BUTTON...
    uint32 modifiers = 0;
    int32 clicks = 1; // 2 for a double click
    float wheelX = 0, wheelY = 0;
    bigtime_t when = 0; // the server's time of the event, where it gives one
};

struct KeyInput {
    bool down = true;
    std::string bytes; // UTF-8, or the kit's code of a special key
    int32 rawChar = 0; // the key without modifiers, for shortcuts
    int32 key = 0; // the X key code (evdev + 8 on Wayland); B_F1_KEY... for function keys
    uint32 modifiers = 0;
    bool repeat = false;
    bigtime_t when = 0; // the server's time of the event, where it gives one
};

// B_MOUSE_DOWN, B_MOUSE_UP, B_MOUSE_MOVED or B_MOUSE_WHEEL_CHANGED. Every
// B_MOUSE_MOVED carries "be:transit": B_ENTERED_VIEW and B_EXITED_VIEW when
// the pointer crosses the window's edge, B_INSIDE_VIEW otherwise.
std::unique_ptr<BMessage> MessageForPointer(const PointerInput& input);
// B_KEY_DOWN or B_KEY_UP.
std::unique_ptr<BMessage> MessageForKey(const KeyInput& input);

} // namespace platform
