// X11Window's side of the event stream: exposure, geometry, focus, the
// pointer and the keyboard, turned into the kit's terms for the sink.
#include "display/x11/X11Window.h"

#include "display/x11/X11Keys.h"
#include <InterfaceDefs.h>

#include <X11/keysym.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>

namespace platform::x11 {

namespace {

// A second press counts as a double click within this time and distance.
constexpr Time kDoubleClickMs = 500;
constexpr int kDoubleClickSlop = 4;

// The fields every pointer event carries, in the kit's terms; the caller
// adds what is particular to its kind.
template<typename PointerEvent>
PointerInput PointerInputFrom(const PointerEvent& e, PointerInput::Kind kind)
{
    PointerInput input;
    input.kind = kind;
    input.x = e.x;
    input.y = e.y;
    input.screenX = e.x_root;
    input.screenY = e.y_root;
    input.buttons = ButtonsFromState(e.state);
    input.modifiers = ModifiersFromState(e.state);
    input.when = bigtime_t(e.time) * 1000;
    return input;
}

} // namespace

void X11Window::HandleEvent(XEvent& event)
{
    ::Display* display = fConnection.X();
    switch (event.type) {
    case Expose: {
        XExposeEvent& e = event.xexpose;
        int width = std::min(e.x + e.width, fBackingWidth) - e.x;
        int height = std::min(e.y + e.height, fBackingHeight) - e.y;
        if (width > 0 && height > 0) {
            XCopyArea(display, fBacking, fWindow, fGC, e.x, e.y, unsigned(width), unsigned(height),
                e.x, e.y);
        }
        break;
    }
    case ConfigureNotify:
        HandleConfigure(event.xconfigure);
        break;
    case ClientMessage:
        if (event.xclient.message_type == fConnection.atoms().WM_PROTOCOLS
            && Atom(event.xclient.data.l[0]) == fConnection.atoms().WM_DELETE_WINDOW) {
            fSink->CloseRequested();
        }
        break;
    case FocusIn:
    case FocusOut:
        HandleFocus(event.xfocus);
        break;
    case KeyPress:
    case KeyRelease:
        HandleKey(event.xkey);
        break;
    case ButtonPress:
    case ButtonRelease:
        HandleButton(event.xbutton);
        break;
    case MotionNotify: {
        // Only the latest position matters; skip the ones queued behind it.
        XEvent next;
        while (XCheckTypedWindowEvent(display, fWindow, MotionNotify, &next))
            event = next;
        XMotionEvent& e = event.xmotion;
        PointerInput input = PointerInputFrom(e, PointerInput::kMoved);
        fSink->Pointer(input);
        break;
    }
    case EnterNotify:
    case LeaveNotify: {
        XCrossingEvent& e = event.xcrossing;
        // A grab moving the pointer's owner is not the pointer moving.
        if (e.mode != NotifyNormal)
            break;
        // With no window manager the focus may be the pointer root: the
        // keys then go to the window under the pointer, which is thus the
        // active one, and no focus event says so.
        // An open menu of ours has the keys whatever the pointer does.
        if (e.focus && e.detail != NotifyInferior && !fConnection.HasPopups()) {
            fHasPointerFocus = event.type == EnterNotify;
            UpdateActive();
        }
        PointerInput input = PointerInputFrom(
            e, event.type == EnterNotify ? PointerInput::kEntered : PointerInput::kExited);
        fSink->Pointer(input);
        break;
    }
    default:
        break;
    }
}

void X11Window::HandleConfigure(XConfigureEvent& e)
{
    if (e.serial < fOwnConfigureSerial)
        return;
    int x = e.x, y = e.y;
    int width = fWidth, height = fHeight;
    if (e.send_event) {
        // A synthetic event gives the place on the screen, as a window
        // manager sends it when it moves the frame (ICCCM 4.1.5). Any client
        // may send one, so its size is not taken: only the server's own
        // events change the size.
    } else {
        // Real events give the place in the parent (a window manager's frame).
        ::Window child;
        XTranslateCoordinates(fConnection.X(), fWindow, fConnection.Root(), 0, 0, &x, &y, &child);
        width = std::max(e.width, 1);
        height = std::max(e.height, 1);
    }
    bool moved = x != fX || y != fY;
    bool resized = width != fWidth || height != fHeight;
    fX = x;
    fY = y;
    fWidth = width;
    fHeight = height;
    EnsureBacking(fWidth, fHeight);
    if (moved)
        fSink->Moved(fX, fY);
    if (resized)
        fSink->Resized(fWidth, fHeight);
}

void X11Window::HandleFocus(XFocusChangeEvent& e)
{
    // Grabs (our own menus) move the focus for a while without the window
    // stopping being the active one; focus among subwindows is no change.
    if (e.mode == NotifyGrab || e.mode == NotifyUngrab)
        return;
    if (e.detail == NotifyInferior)
        return;
    if (e.detail == NotifyPointer)
        fHasPointerFocus = e.type == FocusIn;
    else
        fHasFocus = e.type == FocusIn;
    // The program lost the focus to another: its menus close.
    if (e.type == FocusOut && fConnection.HasPopups())
        fConnection.DismissPopups();
    UpdateActive();
}

void X11Window::UpdateActive()
{
    bool active = fHasFocus || fHasPointerFocus;
    if (active == fActive)
        return;
    fActive = active;
    if (fInputContext) {
        if (active)
            XSetICFocus(fInputContext);
        else
            XUnsetICFocus(fInputContext);
    }
    fSink->Activated(active);
}

bool X11Window::IsAutoRepeatRelease(XKeyEvent& e)
{
    // The server repeats a held key as a release and a press with the same
    // time; the kit wants repeated key-downs only.
    ::Display* display = fConnection.X();
    if (!XEventsQueued(display, QueuedAfterReading))
        return false;
    XEvent next;
    XPeekEvent(display, &next);
    return next.type == KeyPress && next.xkey.window == e.window && next.xkey.keycode == e.keycode
        && next.xkey.time == e.time;
}

void X11Window::HandleKey(XKeyEvent& e)
{
    bool down = e.type == KeyPress;
    if (!down)
        fConnection.NoteKeyRelease(e);
    if (!down && IsAutoRepeatRelease(e)) {
        fNextPressRepeats = true;
        return;
    }
    bool repeat = down && (fNextPressRepeats || fConnection.RepeatsLastRelease(e));
    if (down)
        fNextPressRepeats = false;

    // Control is the command key: shortcuts want the key's own character,
    // not the control code, so look the key up without it.
    unsigned fullState = e.state;
    XKeyEvent plain = e;
    plain.state &= ~unsigned(ControlMask);

    KeySym symbol = NoSymbol;
    std::string text;
    char buffer[64];
    if (down && fInputContext && !(fullState & ControlMask)) {
        Status status = 0;
        int length
            = Xutf8LookupString(fInputContext, &plain, buffer, sizeof buffer, &symbol, &status);
        if (status == XBufferOverflow) {
            std::string big(size_t(length), '\0');
            length = Xutf8LookupString(fInputContext, &plain, big.data(), length, &symbol, &status);
            text.assign(big.data(), size_t(std::max(length, 0)));
        } else if (status == XLookupChars || status == XLookupBoth) {
            text.assign(buffer, size_t(std::max(length, 0)));
        }
        if (status != XLookupKeySym && status != XLookupBoth)
            symbol = status == XLookupChars ? NoSymbol : symbol;
    } else {
        int length = XLookupString(&plain, buffer, sizeof buffer, &symbol, nullptr);
        // XLookupString gives Latin-1.
        for (int i = 0; i < length; i++)
            text += Utf8FromCodePoint(uint8(buffer[i]));
        if (symbol >= 0x1000100 && symbol <= 0x110ffff)
            text = Utf8FromCodePoint(uint32(symbol - 0x1000000));
    }
    if (symbol == NoSymbol)
        symbol = XLookupKeysym(&plain, 0);
    if (IsModifierKey(symbol)) {
        // The state is the one before the event; work out the one after.
        unsigned after = fullState;
        unsigned mask = 0;
        KeySym sym = XLookupKeysym(&e, 0);
        if (sym == XK_Shift_L || sym == XK_Shift_R)
            mask = ShiftMask;
        else if (sym == XK_Control_L || sym == XK_Control_R)
            mask = ControlMask;
        else if (sym == XK_Alt_L || sym == XK_Alt_R || sym == XK_Meta_L || sym == XK_Meta_R)
            mask = Mod1Mask;
        else if (sym == XK_Super_L || sym == XK_Super_R)
            mask = Mod4Mask;
        after = down ? (after | mask) : (after & ~mask);
        fSink->ModifiersChanged(ModifiersFromState(after, down ? sym : NoSymbol));
        return;
    }

    KeyInput input;
    input.down = down;
    input.key = int32(e.keycode);
    input.modifiers = ModifiersFromState(fullState);
    input.repeat = repeat;
    input.when = bigtime_t(e.time) * 1000;
    int32 special = SpecialKeyCode(symbol);
    if (special) {
        input.bytes = std::string(1, char(special));
        input.rawChar = special;
        if (special == B_FUNCTION_KEY)
            input.key = int32(B_F1_KEY + (symbol - XK_F1));
    } else {
        KeySym base = XLookupKeysym(&plain, 0);
        input.bytes = text;
        input.rawChar = base > 0 && base < 0x80 ? int32(base) : int32(uint8(text[0]));
    }
    bool typesNothing = input.bytes.empty()
        || (!special && (uint8(input.bytes[0]) < 0x20 || input.bytes == "\x7f"));
    // A release says what its press said: the input method composes text
    // only for presses, and the key's mapping may have changed in between.
    if (down) {
        if (typesNothing)
            return;
        // The server repeats a held key to whichever window has the focus
        // now: a repeat whose press went to another window (a shortcut that
        // opened a dialog, then the dialog closed while the key was held, or
        // a tool that pressed the key and released it elsewhere) is no
        // key press here.
        if (repeat && fPressedKeys.find(e.keycode) == fPressedKeys.end())
            return;
        fPressedKeys[e.keycode] = input;
    } else {
        auto pressed = fPressedKeys.find(e.keycode);
        if (pressed == fPressedKeys.end())
            return; // its press was not ours, or typed nothing
        input.bytes = pressed->second.bytes;
        input.rawChar = pressed->second.rawChar;
        input.key = pressed->second.key;
        fPressedKeys.erase(pressed);
    }
    fSink->Key(input);
}

void X11Window::HandleButton(XButtonEvent& e)
{
    bool down = e.type == ButtonPress;
    if (e.button >= Button4 && e.button <= 7) {
        if (!down)
            return;
        PointerInput input = PointerInputFrom(e, PointerInput::kWheel);
        switch (e.button) {
        case Button4:
            input.wheelY = -1;
            break;
        case Button5:
            input.wheelY = 1;
            break;
        case 6:
            input.wheelX = -1;
            break;
        default:
            input.wheelX = 1;
            break;
        }
        fSink->Pointer(input);
        return;
    }

    uint32 button = ButtonFromNumber(e.button);
    uint32 held = ButtonsFromState(e.state);
    held = down ? (held | button) : (held & ~button);
    if (down) {
        bool again = e.button == fLastPressButton && e.time - fLastPressTime <= kDoubleClickMs
            && std::abs(e.x - fLastPressX) <= kDoubleClickSlop
            && std::abs(e.y - fLastPressY) <= kDoubleClickSlop;
        fClicks = again ? fClicks + 1 : 1;
        fLastPressButton = e.button;
        fLastPressTime = e.time;
        fLastPressX = e.x;
        fLastPressY = e.y;
    }
    PointerInput input = PointerInputFrom(e, down ? PointerInput::kDown : PointerInput::kUp);
    input.buttons = held;
    input.clicks = down ? fClicks : 1;
    fSink->Pointer(input);
}

bool X11Window::ContainsScreenPoint(int x, int y) const
{
    return fShown && x >= fX && y >= fY && x < fX + fWidth && y < fY + fHeight;
}

void X11Window::Dismissed()
{
    fSink->PopupDismissed();
}

void X11Window::TakeGrab()
{
    if (fShown && fSettings.kind == WindowKind::kPopup)
        GrabForPopup();
}

} // namespace platform::x11
