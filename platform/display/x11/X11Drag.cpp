#include "display/x11/X11Drag.h"

#include "display/x11/X11Image.h"

#include <AppDefs.h>
#include <Entry.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>

#include <X11/keysym.h>
#include <X11/Xatom.h>
// shape.h needs the types of Xlib.h above it.
#include <X11/extensions/shape.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>
#include <thread>

namespace platform::x11 {

namespace {

// How long a released drag waits for the target's answer to the last
// position, and how long a drop may take to be finished (the program may
// show an alert while it writes the file).
constexpr int kStatusWaitMs = 500;
constexpr int kFinishWaitMs = 120000;

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsThisHost(const std::string& host)
{
    if (host.empty() || host == "localhost")
        return true;
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return false;
    std::string full = name;
    std::string shortName = full.substr(0, full.find('.'));
    return host == full || host == shortName || host.substr(0, host.find('.')) == shortName;
}

// The answer to a Direct Save request, on the display thread: "S", "E" or,
// when answer is empty, a refusal.
void Answer(Connection& connection, XSelectionRequestEvent request, const char* answer)
{
    ::Display* display = connection.X();
    ErrorTrap trap(display); // the requestor may be gone
    Atom property = request.property != None ? request.property : request.target;
    if (answer) {
        XChangeProperty(display, request.requestor, property, XA_STRING, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(answer), 1);
    }
    XEvent reply {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = answer ? property : None;
    reply.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

} // namespace

bool LocalPathFromUri(const std::string& uri, std::string* path)
{
    std::string text = uri;
    // Some targets store a trailing NUL or line end.
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text.compare(0, 5, "file:") != 0)
        return false;
    std::string rest = text.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
        size_t slash = rest.find('/', 2);
        if (slash == std::string::npos)
            return false;
        if (!IsThisHost(rest.substr(2, slash - 2)))
            return false;
        rest = rest.substr(slash);
    }
    if (rest.empty() || rest[0] != '/')
        return false;
    std::string decoded;
    for (size_t i = 0; i < rest.size(); i++) {
        if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0
            && HexValue(rest[i + 2]) >= 0) {
            decoded += char(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
            i += 2;
        } else {
            decoded += rest[i];
        }
    }
    *path = decoded;
    return true;
}

std::string FileUriFromPath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            uri += char(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

bool FreeFileName(const std::string& folder, const std::string& name, std::string* freeName)
{
    // Whether something has that name; errors other than "no such entry"
    // leave it unknown, and then nothing is free.
    auto taken = [&folder](const std::string& candidate, bool* known) {
        struct stat info;
        std::string path = folder == "/" ? "/" + candidate : folder + "/" + candidate;
        if (lstat(path.c_str(), &info) == 0)
            return true;
        *known = errno == ENOENT;
        return false;
    };
    bool known = true;
    if (!taken(name, &known)) {
        *freeName = name;
        return known;
    }
    size_t dot = name.rfind('.');
    if (dot == 0 || dot == std::string::npos)
        dot = name.size();
    std::string stem = name.substr(0, dot), extension = name.substr(dot);
    for (int number = 2; number <= 9999; number++) {
        std::string candidate = stem + " " + std::to_string(number) + extension;
        if (!taken(candidate, &known)) {
            *freeName = candidate;
            return known;
        }
    }
    return false;
}

DragSource::DragSource(
    std::shared_ptr<Connection> connection, DragSetup setup, std::function<void(DragSource*)> done)
    : fConnection(std::move(connection))
    , fSetup(std::move(setup))
    , fDone(std::move(done))
{
    ::Display* display = fConnection->X();
    const char* names[] = { "XdndAware", "XdndProxy", "XdndEnter", "XdndPosition", "XdndStatus",
        "XdndLeave", "XdndDrop", "XdndFinished", "XdndSelection", "XdndActionCopy",
        "XdndDirectSave0", "text/plain" };
    Atom atoms[12];
    XInternAtoms(display, const_cast<char**>(names), 12, False, atoms);
    fXdndAware = atoms[0];
    fXdndProxy = atoms[1];
    fXdndEnter = atoms[2];
    fXdndPosition = atoms[3];
    fXdndStatus = atoms[4];
    fXdndLeave = atoms[5];
    fXdndDrop = atoms[6];
    fXdndFinished = atoms[7];
    fXdndSelection = atoms[8];
    fXdndActionCopy = atoms[9];
    fXdndDirectSave = atoms[10];
    fTextPlain = atoms[11];
    if (!Begin())
        End();
}

DragSource::~DragSource()
{
    ::Display* display = fConnection->X();
    if (fTimer)
        fConnection->CancelTimer(fTimer);
    if (fGrabbed) {
        XUngrabPointer(display, CurrentTime);
        XUngrabKeyboard(display, CurrentTime);
    }
    if (fWindow) {
        fConnection->Unregister(fWindow);
        XDestroyWindow(display, fWindow);
    }
    if (fImage)
        XFreePixmap(display, fImage);
    XFlush(display);
}

bool DragSource::Begin()
{
    ::Display* display = fConnection->X();
    ::Window root, child;
    int rootX, rootY, x, y;
    unsigned state;
    XQueryPointer(display, fConnection->Root(), &root, &child, &rootX, &rootY, &x, &y, &state);
    // The button went up before the drag could start: there is nothing to drag.
    if (!(state & (Button1Mask | Button2Mask | Button3Mask)))
        return false;

    CreateWindow(rootX, rootY);
    XMapRaised(display, fWindow);
    int pointer = XGrabPointer(display, fWindow, False,
        ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, None,
        None, CurrentTime);
    if (pointer != GrabSuccess)
        return false;
    XGrabKeyboard(display, fWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    fGrabbed = true;

    // The name the target may use; it writes the file's URI back here.
    XChangeProperty(display, fWindow, fXdndDirectSave, fTextPlain, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(fSetup.fileName.data()),
        int(fSetup.fileName.size()));
    XSetSelectionOwner(display, fXdndSelection, fWindow, fConnection->LastEventTime());
    fLastTime = fConnection->LastEventTime();
    Moved(rootX, rootY, fLastTime);
    return true;
}

void DragSource::CreateWindow(int rootX, int rootY)
{
    ::Display* display = fConnection->X();
    bool hasImage = fSetup.width > 0 && fSetup.height > 0
        && fSetup.imagePixels.size() >= size_t(fSetup.width) * fSetup.height * 4;
    int width = hasImage ? fSetup.width : 1;
    int height = hasImage ? fSetup.height : 1;

    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.save_under = True;
    attributes.event_mask = StructureNotifyMask | PropertyChangeMask;
    unsigned long mask = CWOverrideRedirect | CWSaveUnder | CWEventMask;
    if (hasImage) {
        std::unique_ptr<UploadImage> upload = UploadImage::Create(
            display, fConnection->GetVisual(), fConnection->Depth(), false, width, height);
        if (upload) {
            fImage = XCreatePixmap(display, fConnection->Root(), unsigned(width), unsigned(height),
                unsigned(fConnection->Depth()));
            GC gc = XCreateGC(display, fImage, 0, nullptr);
            upload->Fill(fSetup.imagePixels.data(), width * 4, 0, 0, width, height);
            upload->Put(fImage, gc, 0, 0, width, height);
            upload->Finish();
            XFreeGC(display, gc);
            attributes.background_pixmap = fImage;
            mask |= CWBackPixmap;
        }
    }
    fWindow = XCreateWindow(display, fConnection->Root(), rootX - fSetup.offsetX,
        rootY - fSetup.offsetY, unsigned(width), unsigned(height), 0, fConnection->Depth(),
        InputOutput, fConnection->GetVisual(), mask, &attributes);
    fConnection->Register(fWindow, this);

    // Without a compositor, half transparent is every other row; fully
    // transparent pixels are left out. Rows and not a checkerboard: the
    // server redoes the clipping of every window beneath at each move, at a
    // cost that grows with the shape's rectangles, and a checkerboard of a
    // large image has one a pixel, enough to stall the server for seconds.
    int event, error;
    if (hasImage && XShapeQueryExtension(display, &event, &error)) {
        int rowBytes = (width + 7) / 8;
        std::vector<char> bits(size_t(rowBytes) * height, 0);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                uint8 alpha = fSetup.imagePixels[(size_t(y) * width + x) * 4 + 3];
                bool shown = alpha != 0 && (!fSetup.blend || (y & 1) == 0);
                if (shown)
                    bits[size_t(y) * rowBytes + x / 8] |= char(1 << (x % 8));
            }
        }
        Pixmap shape = XCreateBitmapFromData(
            display, fWindow, bits.data(), unsigned(width), unsigned(height));
        XShapeCombineMask(display, fWindow, ShapeBounding, 0, 0, shape, ShapeSet);
        // The image never takes the pointer's events.
        XShapeCombineRectangles(display, fWindow, ShapeInput, 0, 0, nullptr, 0, ShapeSet, 0);
        XFreePixmap(display, shape);
    }
}

void DragSource::HandleEvent(XEvent& event)
{
    if (fEnded)
        return;
    ::Display* display = fConnection->X();
    switch (event.type) {
    case MotionNotify: {
        XEvent next;
        while (XCheckTypedWindowEvent(display, fWindow, MotionNotify, &next))
            event = next;
        if (!fReleased)
            Moved(event.xmotion.x_root, event.xmotion.y_root, event.xmotion.time);
        break;
    }
    case ButtonRelease:
        if (!fReleased) {
            ForwardRelease(event.xbutton.x_root, event.xbutton.y_root, event.xbutton.time,
                event.xbutton.state & ~(Button1Mask << (event.xbutton.button - 1)));
            Released(event.xbutton.x_root, event.xbutton.y_root, event.xbutton.time);
        }
        break;
    case KeyPress:
        if (!fReleased && XLookupKeysym(&event.xkey, 0) == XK_Escape)
            Cancel();
        break;
    case ClientMessage:
        HandleClientMessage(event.xclient);
        break;
    case SelectionRequest:
        HandleSelectionRequest(event.xselectionrequest);
        break;
    default:
        break;
    }
}

void DragSource::Moved(int rootX, int rootY, Time time)
{
    ::Display* display = fConnection->X();
    XMoveWindow(display, fWindow, rootX - fSetup.offsetX, rootY - fSetup.offsetY);
    fLastX = rootX;
    fLastY = rootY;
    fLastTime = time;

    int version = 0;
    ::Window messages = 0;
    ::Window target = FindTarget(rootX, rootY, &version, &messages);
    if (target != fTarget) {
        if (fTarget)
            SendXdnd(fXdndLeave, 0, 0, 0, 0);
        fTarget = target;
        fTargetMessages = messages;
        fVersion = version;
        fAccepted = false;
        fPositionUnanswered = false;
        fPositionWaiting = false;
        if (fTarget)
            SendXdnd(fXdndEnter, long(fVersion) << 24, long(fXdndDirectSave), 0, 0);
    }
    if (!fTarget)
        return;
    // One position at a time: the next goes when the target has answered.
    if (fPositionUnanswered)
        fPositionWaiting = true;
    else
        SendPosition();
}

void DragSource::SendPosition()
{
    SendXdnd(fXdndPosition, 0, (long(fLastX) << 16) | (fLastY & 0xffff), long(fLastTime),
        long(fXdndActionCopy));
    fPositionUnanswered = true;
    fPositionWaiting = false;
}

void DragSource::SendXdnd(Atom type, long l1, long l2, long l3, long l4)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = fTarget;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(fWindow);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    ErrorTrap trap(fConnection->X()); // the target may have gone
    XSendEvent(fConnection->X(), fTargetMessages, False, NoEventMask, &event);
}

::Window DragSource::FindTarget(int rootX, int rootY, int* version, ::Window* messageWindow)
{
    ::Display* display = fConnection->X();
    ErrorTrap trap(display); // windows come and go while we look
    const Atoms& atoms = fConnection->atoms();

    auto property = [&](::Window window, Atom name, Atom type, long* value) {
        Atom actual;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        bool found = XGetWindowProperty(display, window, name, 0, 1, False, type, &actual, &format,
                         &count, &after, &data)
                == Success
            && data && count == 1 && format == 32;
        if (found)
            *value = *reinterpret_cast<long*>(data);
        if (data)
            XFree(data);
        return found;
    };

    // The topmost mapped top-level window under the pointer, not our image.
    ::Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, fConnection->Root(), &root, &parent, &children, &count))
        return 0;
    ::Window window = 0;
    for (unsigned i = count; i-- > 0;) {
        if (children[i] == fWindow)
            continue;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes)
            || attributes.map_state != IsViewable || attributes.c_class == InputOnly)
            continue;
        if (rootX >= attributes.x && rootY >= attributes.y
            && rootX < attributes.x + attributes.width + 2 * attributes.border_width
            && rootY < attributes.y + attributes.height + 2 * attributes.border_width) {
            window = children[i];
            break;
        }
    }
    if (children)
        XFree(children);

    // Down through a window manager's frame to the client that speaks XDND.
    while (window) {
        long aware = 0;
        if (property(window, fXdndAware, XA_ATOM, &aware)) {
            if (aware < 3)
                return 0;
            *version = int(std::min(aware, 5L));
            *messageWindow = window;
            long proxy = 0, proxyOfProxy = 0;
            if (property(window, fXdndProxy, XA_WINDOW, &proxy)
                && property(::Window(proxy), fXdndProxy, XA_WINDOW, &proxyOfProxy)
                && proxyOfProxy == proxy) {
                *messageWindow = ::Window(proxy);
            }
            return window;
        }
        Atom actual;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, window, atoms.WM_STATE, 0, 1, False, AnyPropertyType, &actual,
            &format, &items, &after, &data);
        bool isClient = actual != None;
        if (data)
            XFree(data);
        if (isClient)
            return 0;
        int x, y;
        ::Window child = 0;
        if (!XTranslateCoordinates(
                display, fConnection->Root(), window, rootX, rootY, &x, &y, &child)
            || child == fWindow)
            return 0;
        window = child;
    }
    return 0;
}

void DragSource::ForwardRelease(int rootX, int rootY, Time, unsigned state)
{
    // The source window saw the press; it hears of the release too, so that
    // it stops tracking the button.
    ::Display* display = fConnection->X();
    int x = rootX, y = rootY;
    {
        ErrorTrap trap(display);
        ::Window child;
        if (!XTranslateCoordinates(
                display, fConnection->Root(), fSetup.sourceId, rootX, rootY, &x, &y, &child))
            return;
    }
    BMessage up(B_MOUSE_UP);
    up.AddInt64("when", system_time());
    up.AddPoint("where", BPoint(float(x), float(y)));
    up.AddPoint("screen_where", BPoint(float(rootX), float(rootY)));
    uint32 buttons = 0;
    if (state & Button1Mask)
        buttons |= B_PRIMARY_MOUSE_BUTTON;
    if (state & Button3Mask)
        buttons |= B_SECONDARY_MOUSE_BUTTON;
    if (state & Button2Mask)
        buttons |= B_TERTIARY_MOUSE_BUTTON;
    up.AddInt32("buttons", int32(buttons));
    up.AddInt32("modifiers", 0);
    fSetup.sourceWindow.SendMessage(&up);
}

void DragSource::Released(int rootX, int rootY, Time time)
{
    ::Display* display = fConnection->X();
    fReleased = true;
    fReleaseTime = time;
    fLastX = rootX;
    fLastY = rootY;
    XUngrabPointer(display, time);
    XUngrabKeyboard(display, time);
    fGrabbed = false;
    XUnmapWindow(display, fWindow);
    if (!fTarget) {
        End();
        return;
    }
    if (fPositionUnanswered) {
        // Wait a little for the answer to the last position.
        fTimer = fConnection->PostAfter(kStatusWaitMs, [this] {
            fTimer = 0;
            fPositionUnanswered = false;
            fAccepted = false;
            DecideDrop();
        });
        return;
    }
    DecideDrop();
}

void DragSource::DecideDrop()
{
    if (!fAccepted) {
        SendXdnd(fXdndLeave, 0, 0, 0, 0);
        End();
        return;
    }
    SendXdnd(fXdndDrop, 0, long(fReleaseTime), 0, 0);
    fDropped = true;
    fTimer = fConnection->PostAfter(kFinishWaitMs, [this] {
        fTimer = 0;
        End();
    });
}

void DragSource::HandleClientMessage(XClientMessageEvent& event)
{
    if (::Window(event.data.l[0]) != fTarget || !fTarget)
        return;
    if (event.message_type == fXdndStatus) {
        fAccepted = (event.data.l[1] & 1) != 0;
        fPositionUnanswered = false;
        if (fReleased && !fDropped) {
            if (fTimer) {
                fConnection->CancelTimer(fTimer);
                fTimer = 0;
            }
            DecideDrop();
        } else if (fPositionWaiting) {
            SendPosition();
        }
    } else if (event.message_type == fXdndFinished) {
        End();
    }
}

void DragSource::HandleSelectionRequest(XSelectionRequestEvent& request)
{
    ::Display* display = fConnection->X();
    if (request.selection != fXdndSelection) {
        Answer(*fConnection, request, nullptr);
        return;
    }
    const Atoms& atoms = fConnection->atoms();
    if (request.target == atoms.TARGETS) {
        Atom targets[] = { atoms.TARGETS, fXdndDirectSave };
        ErrorTrap trap(display);
        Atom property = request.property != None ? request.property : request.target;
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(targets), 2);
        XEvent reply {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.property = property;
        reply.xselection.time = request.time;
        XSendEvent(display, request.requestor, False, NoEventMask, &reply);
        return;
    }
    if (request.target != fXdndDirectSave) {
        Answer(*fConnection, request, nullptr);
        return;
    }

    // The target has written the file's URI over the name.
    std::string uri;
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, fWindow, fXdndDirectSave, 0, 65536, False, AnyPropertyType,
            &type, &format, &count, &after, &data);
        if (data && format == 8)
            uri.assign(reinterpret_cast<char*>(data), count);
        if (data)
            XFree(data);
    }
    // A target may ask before it knows a folder: only a URI is an answer.
    if (uri.compare(0, 5, "file:") != 0) {
        Answer(*fConnection, request, nullptr);
        return;
    }
    std::string path;
    size_t slash = std::string::npos;
    if (LocalPathFromUri(uri, &path))
        slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 >= path.size()) {
        Answer(*fConnection, request, "E");
        return;
    }
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    std::string name;
    // Never over a file that is there: a free name, and the target hears
    // which one through the property it reads back.
    if (!FreeFileName(folder, path.substr(slash + 1), &name)) {
        Answer(*fConnection, request, "E");
        return;
    }
    if (name != path.substr(slash + 1)) {
        path = (folder == "/" ? "/" : folder + "/") + name;
        std::string finalUri = FileUriFromPath(path);
        XChangeProperty(display, fWindow, fXdndDirectSave, fTextPlain, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(finalUri.data()), int(finalUri.size()));
    }
    entry_ref directory;
    if (folder == "/") {
        directory = entry_ref("/", ".");
    } else {
        size_t up = folder.rfind('/');
        directory = entry_ref(up == 0 ? "/" : folder.substr(0, up), folder.substr(up + 1));
    }

    // The window writes the file; the answer waits for it on another thread.
    auto copy = std::make_shared<BMessage>(B_COPY_TARGET);
    copy->AddRef("directory", &directory);
    copy->AddString("name", name);
    BMessenger replyTo = fSetup.replyTo;
    std::shared_ptr<ConnectionHandle> handle = fSetup.connectionHandle;
    auto wait = [handle, replyTo, copy, path, request] {
        BMessage reply;
        status_t sent = replyTo.SendMessage(copy.get(), &reply, 5000000, 600000000);
        struct stat info;
        bool written = sent == B_OK && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
            && info.st_size > 0;
        // The display may have closed meanwhile; then nobody waits any more.
        std::lock_guard<std::mutex> guard(handle->lock);
        if (Connection* connection = handle->connection) {
            connection->Post([connection, request, written] {
                Answer(*connection, request, written ? "S" : "E");
            });
        }
    };
    try {
        std::thread(std::move(wait)).detach();
    } catch (const std::system_error&) {
        // No thread to wait with (no memory left): the drop fails at once.
        Answer(*fConnection, request, "E");
    }
}

void DragSource::Cancel()
{
    if (fEnded)
        return;
    if (fTarget && !fDropped)
        SendXdnd(fXdndLeave, 0, 0, 0, 0);
    End();
}

void DragSource::End()
{
    if (fEnded)
        return;
    fEnded = true;
    if (fWindow)
        XDeleteProperty(fConnection->X(), fWindow, fXdndDirectSave);
    if (fTimer) {
        fConnection->CancelTimer(fTimer);
        fTimer = 0;
    }
    fDone(this);
}

} // namespace platform::x11
