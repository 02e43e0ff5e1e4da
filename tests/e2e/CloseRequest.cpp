/*
 * Sends one client message over a connection of its own; true means Xlib sent the event, not that
 * the window closed.
 */
#include "CloseRequest.h"

#include <X11/Xlib.h>

namespace e2e {

bool SendCloseRequest(const std::string& displayName, unsigned long window)
{
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
        return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask, the server delivers to the client that created the window.
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    // An invalid window surfaces here through Xlib's error handler, not in the result.
    XSync(display, False);
    XCloseDisplay(display);
    return sent != 0;
}

} // namespace e2e
