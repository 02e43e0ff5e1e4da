#include "display/x11/X11Window.h"

#include "display/Display.h"

#include <unistd.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform::x11 {

namespace {

// The Motif window manager hints, which most window managers still read to
// leave out the maximise button and function.
struct MotifHints {
    unsigned long flags;
    unsigned long functions;
    unsigned long decorations;
    long inputMode;
    unsigned long status;
};
constexpr unsigned long kMotifFunctions = 1, kMotifDecorations = 2;
constexpr unsigned long kFunctionResize = 2, kFunctionMove = 4, kFunctionMinimize = 8,
                        kFunctionMaximize = 16, kFunctionClose = 32;
constexpr unsigned long kDecorBorder = 2, kDecorResizeHandle = 4, kDecorTitle = 8, kDecorMenu = 16,
                        kDecorMinimize = 32, kDecorMaximize = 64;

constexpr long kEventMask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask
    | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask
    | FocusChangeMask;

// The panel grey the window shows before its first pixels arrive.
constexpr unsigned long kPanelGrey = 0xd8d8d8;

} // namespace

std::string ProgramName()
{
    // ICCCM: RESOURCE_NAME names the program's resources when set, or else
    // the name the program was started by, without its folder.
    const char* name = getenv("RESOURCE_NAME");
    if (name != nullptr && name[0] != 0)
        return name;
    return program_invocation_short_name != nullptr ? program_invocation_short_name : "";
}

void ClassFromProgramName(const std::string& name, std::string* instance, std::string* klass)
{
    if (name.empty())
        return;
    *instance = name;
    *klass = name;
    (*klass)[0] = char(toupper(uint8((*klass)[0])));
}

X11Window::X11Window(Connection& connection, const WindowSettings& settings, WindowSink* sink)
    : fConnection(connection)
    , fSettings(settings)
    , fSink(sink)
    , fWidth(std::max(settings.width, 1))
    , fHeight(std::max(settings.height, 1))
    , fX(settings.x)
    , fY(settings.y)
{
    ::Display* display = connection.X();
    const Atoms& atoms = connection.atoms();
    bool popup = settings.kind == WindowKind::kPopup;

    XSetWindowAttributes attributes {};
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.bit_gravity = NorthWestGravity;
    attributes.win_gravity = StaticGravity;
    attributes.event_mask = kEventMask;
    attributes.override_redirect = popup ? True : False;
    attributes.save_under = popup ? True : False;
    unsigned long mask = CWBackPixmap | CWBorderPixel | CWBitGravity | CWWinGravity | CWEventMask
        | CWOverrideRedirect | CWSaveUnder;
    fWindow = XCreateWindow(display, connection.Root(), fX, fY, unsigned(fWidth), unsigned(fHeight),
        0, connection.Depth(), InputOutput, connection.GetVisual(), mask, &attributes);

    EnsureBacking(fWidth, fHeight);
    fImage = UploadImage::Create(
        display, connection.GetVisual(), connection.Depth(), connection.HasShm(), fWidth, fHeight);

    // Title, class, client machine and the first hints in one go.
    XClassHint classHint;
    classHint.res_name = fSettings.wmInstance.data();
    classHint.res_class = fSettings.wmClass.data();
    XWMHints wmHints {};
    wmHints.flags = InputHint | StateHint;
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    Xutf8SetWMProperties(display, fWindow, settings.title.c_str(), settings.title.c_str(), nullptr,
        0, nullptr, &wmHints, &classHint);
    SetTitle(settings.title);
    WriteSizeHints();

    long pid = long(getpid());
    XChangeProperty(display, fWindow, atoms._NET_WM_PID, XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&pid), 1);
    Atom protocols[] = { atoms.WM_DELETE_WINDOW };
    XSetWMProtocols(display, fWindow, protocols, 1);
    if (settings.transientFor)
        XSetTransientForHint(display, fWindow, settings.transientFor);
    WriteWindowType();
    WriteMotifHints();

    long filterMask = 0;
    if (connection.InputMethod()) {
        fInputContext = XCreateIC(connection.InputMethod(), XNInputStyle,
            XIMPreeditNothing | XIMStatusNothing, XNClientWindow, fWindow, XNFocusWindow, fWindow,
            nullptr);
        if (fInputContext)
            XGetICValues(fInputContext, XNFilterEvents, &filterMask, nullptr);
    }
    if (filterMask)
        XSelectInput(display, fWindow, kEventMask | filterMask);

    connection.Register(fWindow, this);
}

X11Window::~X11Window()
{
    ::Display* display = fConnection.X();
    ReleaseGrab();
    fConnection.RemovePopup(this);
    fConnection.Unregister(fWindow);
    if (fInputContext)
        XDestroyIC(fInputContext);
    fImage.reset();
    if (fGC)
        XFreeGC(display, fGC);
    if (fBacking)
        XFreePixmap(display, fBacking);
    XDestroyWindow(display, fWindow);
    XFlush(display);
}

void X11Window::EnsureBacking(int width, int height)
{
    // Another client may make the window any size the protocol allows; the
    // copy grows no further than the kit's backing store ever does.
    width = std::clamp(width, 1, int(kLargestWindowExtent));
    height = std::clamp(height, 1, int(kLargestWindowExtent));
    if (fBacking && width <= fBackingWidth && height <= fBackingHeight)
        return;
    ::Display* display = fConnection.X();
    int newWidth = std::max(width, fBackingWidth);
    int newHeight = std::max(height, fBackingHeight);
    Pixmap pixmap;
    {
        // The server may have no memory for it: keep the old copy then.
        ErrorTrap trap(display);
        pixmap = XCreatePixmap(display, fWindow, unsigned(newWidth), unsigned(newHeight),
            unsigned(fConnection.Depth()));
        if (!trap.Sync()) {
            XFreePixmap(display, pixmap);
            return;
        }
    }
    if (!fGC) {
        XGCValues values {};
        values.graphics_exposures = False;
        fGC = XCreateGC(display, pixmap, GCGraphicsExposures, &values);
    }
    XSetForeground(display, fGC, kPanelGrey);
    XFillRectangle(display, pixmap, fGC, 0, 0, unsigned(newWidth), unsigned(newHeight));
    if (fBacking) {
        XCopyArea(display, fBacking, pixmap, fGC, 0, 0, unsigned(fBackingWidth),
            unsigned(fBackingHeight), 0, 0);
        XFreePixmap(display, fBacking);
    }
    fBacking = pixmap;
    fBackingWidth = newWidth;
    fBackingHeight = newHeight;
}

void X11Window::WriteSizeHints()
{
    XSizeHints* hints = XAllocSizeHints();
    // The program places its windows itself: honour the position given.
    hints->flags = USPosition | PPosition | USSize | PSize | PWinGravity;
    hints->x = fX;
    hints->y = fY;
    hints->width = fWidth;
    hints->height = fHeight;
    hints->win_gravity = StaticGravity;
    if (!fSettings.resizable) {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = fWidth;
        hints->min_height = hints->max_height = fHeight;
    } else {
        if (fSettings.minWidth > 0 || fSettings.minHeight > 0) {
            hints->flags |= PMinSize;
            hints->min_width = std::max(fSettings.minWidth, 1);
            hints->min_height = std::max(fSettings.minHeight, 1);
        }
        if (fSettings.maxWidth > 0 || fSettings.maxHeight > 0) {
            hints->flags |= PMaxSize;
            hints->max_width = fSettings.maxWidth > 0 ? fSettings.maxWidth : 32767;
            hints->max_height = fSettings.maxHeight > 0 ? fSettings.maxHeight : 32767;
        }
    }
    XSetWMNormalHints(fConnection.X(), fWindow, hints);
    XFree(hints);
}

void X11Window::WriteMotifHints()
{
    if (fSettings.kind == WindowKind::kPopup)
        return;
    MotifHints hints {};
    hints.flags = kMotifFunctions | kMotifDecorations;
    hints.functions = fSettings.movable ? kFunctionMove : 0;
    hints.decorations
        = fSettings.kind == WindowKind::kBorderless ? 0 : kDecorBorder | kDecorTitle | kDecorMenu;
    unsigned long decorations = 0;
    if (fSettings.resizable) {
        hints.functions |= kFunctionResize;
        decorations |= kDecorResizeHandle;
    }
    if (fSettings.zoomable && fSettings.resizable) {
        hints.functions |= kFunctionMaximize;
        decorations |= kDecorMaximize;
    }
    if (fSettings.minimizable) {
        hints.functions |= kFunctionMinimize;
        decorations |= kDecorMinimize;
    }
    if (hints.decorations)
        hints.decorations |= decorations;
    if (fSettings.closable)
        hints.functions |= kFunctionClose;
    Atom motif = fConnection.atoms()._MOTIF_WM_HINTS;
    XChangeProperty(fConnection.X(), fWindow, motif, motif, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&hints), 5);
}

void X11Window::WriteWindowType()
{
    const Atoms& atoms = fConnection.atoms();
    Atom type = atoms._NET_WM_WINDOW_TYPE_NORMAL;
    if (fSettings.kind == WindowKind::kDialog)
        type = fSettings.floating ? atoms._NET_WM_WINDOW_TYPE_UTILITY
                                  : atoms._NET_WM_WINDOW_TYPE_DIALOG;
    else if (fSettings.kind == WindowKind::kPopup)
        type = atoms._NET_WM_WINDOW_TYPE_POPUP_MENU;
    XChangeProperty(fConnection.X(), fWindow, atoms._NET_WM_WINDOW_TYPE, XA_ATOM, 32,
        PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
    // The initial state; the window manager owns it once the window is mapped.
    if (fShown)
        return;
    if (fSettings.modal) {
        Atom state = atoms._NET_WM_STATE_MODAL;
        XChangeProperty(fConnection.X(), fWindow, atoms._NET_WM_STATE, XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(&state), 1);
    } else {
        XDeleteProperty(fConnection.X(), fWindow, atoms._NET_WM_STATE);
    }
}

void X11Window::Show()
{
    if (fShown)
        return;
    fShown = true;
    XMapRaised(fConnection.X(), fWindow);
    if (fSettings.kind == WindowKind::kPopup) {
        GrabForPopup();
        fConnection.PushPopup(this);
    }
}

void X11Window::Hide()
{
    if (!fShown)
        return;
    fShown = false;
    ReleaseGrab();
    XUnmapWindow(fConnection.X(), fWindow);
    if (fSettings.kind == WindowKind::kPopup)
        fConnection.RemovePopup(this);
    // ICCCM: a client withdraws a window by unmapping it and telling the root.
    if (fSettings.kind != WindowKind::kPopup) {
        XEvent event {};
        event.xunmap.type = UnmapNotify;
        event.xunmap.event = fConnection.Root();
        event.xunmap.window = fWindow;
        XSendEvent(fConnection.X(), fConnection.Root(), False,
            SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
}

void X11Window::GrabForPopup()
{
    ::Display* display = fConnection.X();
    // Events over the program's other windows still go to them (a menu bar
    // tracks the pointer); everything else comes here.
    int pointer = XGrabPointer(display, fWindow, True,
        ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask,
        GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    int keyboard
        = XGrabKeyboard(display, fWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    fGrabbed = pointer == GrabSuccess || keyboard == GrabSuccess;
}

void X11Window::ReleaseGrab()
{
    if (!fGrabbed)
        return;
    fGrabbed = false;
    XUngrabPointer(fConnection.X(), CurrentTime);
    XUngrabKeyboard(fConnection.X(), CurrentTime);
}

void X11Window::MoveTo(int x, int y)
{
    fX = x;
    fY = y;
    WriteSizeHints();
    fOwnConfigureSerial = NextRequest(fConnection.X());
    XMoveWindow(fConnection.X(), fWindow, x, y);
}

void X11Window::ResizeTo(int width, int height)
{
    fWidth = std::max(width, 1);
    fHeight = std::max(height, 1);
    EnsureBacking(fWidth, fHeight);
    WriteSizeHints();
    fOwnConfigureSerial = NextRequest(fConnection.X());
    XResizeWindow(fConnection.X(), fWindow, unsigned(fWidth), unsigned(fHeight));
}

void X11Window::SetTitle(const std::string& title)
{
    ::Display* display = fConnection.X();
    fSettings.title = title;
    const Atoms& atoms = fConnection.atoms();
    auto bytes = reinterpret_cast<const unsigned char*>(title.data());
    XChangeProperty(display, fWindow, atoms._NET_WM_NAME, atoms.UTF8_STRING, 8, PropModeReplace,
        bytes, int(title.size()));
    XChangeProperty(display, fWindow, atoms._NET_WM_ICON_NAME, atoms.UTF8_STRING, 8,
        PropModeReplace, bytes, int(title.size()));
    // WM_NAME for window managers that only read the old property, in the
    // closest encoding the locale knows.
    char* list[] = { const_cast<char*>(title.c_str()) };
    XTextProperty text {};
    if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &text) >= 0) {
        XSetWMName(display, fWindow, &text);
        XSetWMIconName(display, fWindow, &text);
        XFree(text.value);
    }
}

void X11Window::SetSizeLimits(int minWidth, int maxWidth, int minHeight, int maxHeight)
{
    fSettings.minWidth = minWidth;
    fSettings.maxWidth = maxWidth;
    fSettings.minHeight = minHeight;
    fSettings.maxHeight = maxHeight;
    WriteSizeHints();
}

void X11Window::SetFlags(const WindowSettings& settings)
{
    // A window's kind is known for sure only after it is made; turning it
    // into a popup or back changes whether the window manager sees it, which
    // only an unmapped window may change.
    bool wasShown = fShown;
    const bool popup = settings.kind == WindowKind::kPopup;
    if (popup != (fSettings.kind == WindowKind::kPopup)) {
        Hide();
        XSetWindowAttributes attributes {};
        attributes.override_redirect = popup ? True : False;
        attributes.save_under = popup ? True : False;
        XChangeWindowAttributes(
            fConnection.X(), fWindow, CWOverrideRedirect | CWSaveUnder, &attributes);
        if (popup)
            XDeleteProperty(fConnection.X(), fWindow, fConnection.atoms()._MOTIF_WM_HINTS);
    }
    // A titled window that becomes a dialog (or back) only changes its type.
    fSettings.kind = settings.kind;
    fSettings.movable = settings.movable;
    fSettings.resizable = settings.resizable;
    fSettings.zoomable = settings.zoomable;
    fSettings.minimizable = settings.minimizable;
    fSettings.closable = settings.closable;
    fSettings.modal = settings.modal;
    fSettings.floating = settings.floating;
    WriteSizeHints();
    WriteMotifHints();
    WriteWindowType();
    if (wasShown && !fShown)
        Show();
}

void X11Window::Minimize(bool minimize)
{
    if (!fShown || fSettings.kind == WindowKind::kPopup)
        return;
    if (minimize)
        XIconifyWindow(fConnection.X(), fWindow, fConnection.ScreenNumber());
    else
        XMapRaised(fConnection.X(), fWindow);
}

void X11Window::SetTransientFor(::Window parent)
{
    fSettings.transientFor = parent;
    if (parent)
        XSetTransientForHint(fConnection.X(), fWindow, parent);
    else
        XDeleteProperty(fConnection.X(), fWindow, XA_WM_TRANSIENT_FOR);
}

void X11Window::SetIcons(const std::vector<NativeIcon>& icons)
{
    const Atoms& atoms = fConnection.atoms();
    // Width, height and the pixels of each size, one after another; format
    // 32 properties travel as longs in Xlib, whatever their size.
    std::vector<long> data;
    for (const NativeIcon& icon : icons) {
        const size_t count = size_t(std::max(icon.width, 0)) * size_t(std::max(icon.height, 0));
        if (count == 0 || icon.argb.size() < count)
            continue;
        data.push_back(icon.width);
        data.push_back(icon.height);
        for (size_t i = 0; i < count; i++)
            data.push_back(long(icon.argb[i]));
    }
    if (data.empty()) {
        XDeleteProperty(fConnection.X(), fWindow, atoms._NET_WM_ICON);
        return;
    }
    XChangeProperty(fConnection.X(), fWindow, atoms._NET_WM_ICON, XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(data.data()), int(data.size()));
}

bool X11Window::WindowManagerRuns()
{
    // EWMH: the root names a window that names itself, for as long as the
    // window manager lives.
    ::Display* display = fConnection.X();
    auto checkWindow = [&](::Window window) -> ::Window {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ::Window named = 0;
        if (XGetWindowProperty(display, window, fConnection.atoms()._NET_SUPPORTING_WM_CHECK, 0, 1,
                False, XA_WINDOW, &type, &format, &count, &after, &data)
                == Success
            && type == XA_WINDOW && format == 32 && count == 1)
            named = ::Window(*reinterpret_cast<unsigned long*>(data));
        if (data != nullptr)
            XFree(data);
        return named;
    };
    ErrorTrap trap(display); // the named window may be gone already
    const ::Window check = checkWindow(fConnection.Root());
    return check != 0 && checkWindow(check) == check && trap.Sync();
}

void X11Window::Activate()
{
    if (!fShown)
        return;
    ::Display* display = fConnection.X();
    XRaiseWindow(display, fWindow);
    if (fSettings.kind != WindowKind::kPopup && WindowManagerRuns()) {
        // The window manager owns the focus: ask it as a pager does (source
        // 2), which focus stealing prevention lets through, since the
        // request follows the user's own command.
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = fWindow;
        event.xclient.message_type = fConnection.atoms()._NET_ACTIVE_WINDOW;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = long(fConnection.LastEventTime());
        event.xclient.data.l[2] = 0;
        XSendEvent(display, fConnection.Root(), False,
            SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display);
        return;
    }
    ErrorTrap trap(display); // refused while the window is not viewable yet
    XSetInputFocus(display, fWindow, RevertToParent, CurrentTime);
}

void X11Window::Upload(const uint8* bits, int32 bytesPerRow, int bitsWidth, int bitsHeight,
    const std::vector<Area>& areas)
{
    ::Display* display = fConnection.X();
    if (!fImage || fImage->Width() < bitsWidth || fImage->Height() < bitsHeight) {
        // Without memory for a larger image the old one carries what fits.
        std::unique_ptr<UploadImage> larger
            = UploadImage::Create(display, fConnection.GetVisual(), fConnection.Depth(),
                fConnection.HasShm(), std::max(bitsWidth, fImage ? fImage->Width() : 1),
                std::max(bitsHeight, fImage ? fImage->Height() : 1));
        if (larger)
            fImage = std::move(larger);
        if (!fImage)
            return;
    }
    EnsureBacking(bitsWidth, bitsHeight);
    // Pixels there was no room for, here or in the server, are not shown.
    int shownWidth = std::min({ bitsWidth, fBackingWidth, fImage->Width() });
    int shownHeight = std::min({ bitsHeight, fBackingHeight, fImage->Height() });

    std::vector<Area> clipped;
    for (Area area : areas) {
        int right = std::min(area.x + area.width, shownWidth);
        int bottom = std::min(area.y + area.height, shownHeight);
        area.x = std::max(area.x, 0);
        area.y = std::max(area.y, 0);
        area.width = right - area.x;
        area.height = bottom - area.y;
        if (area.width <= 0 || area.height <= 0)
            continue;
        fImage->Fill(bits, bytesPerRow, area.x, area.y, area.width, area.height);
        clipped.push_back(area);
    }
    if (clipped.empty())
        return;
    for (const Area& area : clipped)
        fImage->Put(fBacking, fGC, area.x, area.y, area.width, area.height);
    if (fShown) {
        for (const Area& area : clipped) {
            XCopyArea(display, fBacking, fWindow, fGC, area.x, area.y, unsigned(area.width),
                unsigned(area.height), area.x, area.y);
        }
    }
    // One round trip for everything: once the server has answered, the
    // shared pixels may be overwritten and the screen shows the new ones to
    // any client that looks (a screenshot right after a window went idle).
    fImage->Finish();
}

} // namespace platform::x11
