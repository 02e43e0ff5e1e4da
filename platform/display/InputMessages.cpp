/*
 * Translates one pointer or keyboard event into a newly allocated kit message that the caller
 * owns. The kind of event picks the message code first, and then the fields are added, some of
 * them only for the kinds they apply to. Nothing is kept between calls, so a call depends only on
 * its input and the clock.
 */
#include "display/InputMessages.h"

#include <InterfaceDefs.h>

#include <AppDefs.h>
#include <OS.h>

namespace platform {

std::unique_ptr<BMessage> MessageForPointer(const PointerInput& input)
{
    // Entering, leaving and moving share this code; only "be:transit" below tells them apart.
    uint32 what = B_MOUSE_MOVED;
    switch (input.kind) {
    case PointerInput::kDown:
        what = B_MOUSE_DOWN;
        break;
    case PointerInput::kUp:
        what = B_MOUSE_UP;
        break;
    case PointerInput::kWheel:
        what = B_MOUSE_WHEEL_CHANGED;
        break;
    default:
        break;
    }
    auto message = std::make_unique<BMessage>(what);
    // The kit's clock, not the server's: timers and message runners use it.
    message->AddInt64("when", system_time());
    message->AddPoint("where", BPoint(float(input.x), float(input.y)));
    message->AddPoint("screen_where", BPoint(float(input.screenX), float(input.screenY)));
    message->AddInt32("modifiers", int32(input.modifiers));
    message->AddInt32("buttons", int32(input.buttons));
    if (input.kind == PointerInput::kDown)
        message->AddInt32("clicks", input.clicks);
    if (input.kind == PointerInput::kWheel) {
        message->AddFloat("be:wheel_delta_x", input.wheelX);
        message->AddFloat("be:wheel_delta_y", input.wheelY);
    }
    if (input.kind == PointerInput::kEntered)
        message->AddInt32("be:transit", B_ENTERED_VIEW);
    else if (input.kind == PointerInput::kExited)
        message->AddInt32("be:transit", B_EXITED_VIEW);
    else if (input.kind == PointerInput::kMoved)
        message->AddInt32("be:transit", B_INSIDE_VIEW);
    return message;
}

std::unique_ptr<BMessage> MessageForKey(const KeyInput& input)
{
    auto message = std::make_unique<BMessage>(input.down ? B_KEY_DOWN : B_KEY_UP);
    message->AddInt64("when", system_time());
    message->AddInt32("modifiers", int32(input.modifiers));
    message->AddInt32("key", input.key);
    message->AddInt32("raw_char", input.rawChar);
    // Holds just the first byte, signed: for "é" (C3 A9) it is -61, while "bytes" carries the
    // whole sequence. Empty input gives 0.
    message->AddInt8("byte", input.bytes.empty() ? 0 : int8(input.bytes[0]));
    message->AddString("bytes", input.bytes);
    // Left out for a first press, so its absence means no repeat.
    if (input.repeat)
        message->AddInt32("be:key_repeat", 1);
    return message;
}

} // namespace platform
