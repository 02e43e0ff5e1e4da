#include "display/x11/X11Drag.h"

#include "display/DragFileStore.h"
#include "display/DragFileWriting.h"
#include "display/DragWorker.h"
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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace platform::x11 {

namespace {

// How long a released drag waits for the target's answer to its offers,
// and how long a drop may take to be finished (the program may show an
// alert while it writes the file).
constexpr int kDecisionWaitMs = 3000;
constexpr int kFinishWaitMs = 120000;
// A refusal is an answer once the offer is this old (toolkits that read the
// offered data first refuse at once and accept up to a few positions later).
constexpr bigtime_t kRefusalSettlesUs = 250000;
// How soon the source asks again with a fresh position while an answer is
// not settled; the pause between the Leave of an offer and the next Enter,
// for the statuses still on their way; the offers a release may still make.
constexpr int kAskAgainMs = 50;
constexpr int kOfferGapMs = 40;
constexpr int kMostOffersAfterRelease = 5;
// The most of XdndDirectSave0 that is read, in 32-bit units.
constexpr long kMaxUriLength = 16384;

// The answer to a selection request, on the display thread: data of that
// type, or with no data a refusal.
void Answer(
    ::Display* display, const XSelectionRequestEvent& request, Atom type, const std::string* data)
{
    ErrorTrap trap(display); // the requestor may be gone
    Atom property = request.property != None ? request.property : request.target;
    if (data) {
        XChangeProperty(display, request.requestor, property, type, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(data->data()), int(data->size()));
    }
    XEvent reply {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = data ? property : None;
    reply.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

// Direct Save's one-letter answers: "S" saved, "E" refused or failed.
void AnswerDirectSave(::Display* display, const XSelectionRequestEvent& request, bool saved)
{
    const std::string letter = saved ? "S" : "E";
    Answer(display, request, XA_STRING, &letter);
}

// The client that made a window: X gives each client a range of ids.
XID ClientOf(::Display* display, XID id)
{
    // Xlib keeps the server's resource-id mask in private4 (resource_mask
    // in Xlibint.h); there is no public call for it.
    XID mask = reinterpret_cast<_XPrivDisplay>(display)->private4;
    return id & ~mask;
}

// A 16 x 16 cursor: '#' black, '.' white, ' ' not shown.
Cursor MakeCursor(::Display* display, ::Window root, const char* const rows[16], int hotX, int hotY)
{
    char source[32] = {}, mask[32] = {};
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            const char c = rows[y][x];
            if (c != ' ')
                mask[y * 2 + x / 8] |= char(1 << (x % 8));
            if (c == '#')
                source[y * 2 + x / 8] |= char(1 << (x % 8));
        }
    }
    Pixmap sourceMap = XCreateBitmapFromData(display, root, source, 16, 16);
    Pixmap maskMap = XCreateBitmapFromData(display, root, mask, 16, 16);
    XColor black {}, white {};
    white.red = white.green = white.blue = 0xffff;
    Cursor cursor = XCreatePixmapCursor(
        display, sourceMap, maskMap, &black, &white, unsigned(hotX), unsigned(hotY));
    XFreePixmap(display, sourceMap);
    XFreePixmap(display, maskMap);
    return cursor;
}

// An arrow with a plus beside it: the drop will copy.
const char* const kCopyCursor[16] = {
    "#               ",
    "##              ",
    "#.#             ",
    "#..#            ",
    "#...#           ",
    "#....#          ",
    "#.....#         ",
    "#..####         ",
    "#.#             ",
    "##      ####### ",
    "#       #.....# ",
    "        #..#..# ",
    "        #.###.# ",
    "        #..#..# ",
    "        #.....# ",
    "        ####### ",
};

} // namespace

DragSource::DragSource(
    std::shared_ptr<Connection> connection, DragSetup setup, std::function<void(DragSource*)> done)
    : fConnection(std::move(connection))
    , fAtoms(fConnection->atoms())
    , fSetup(std::move(setup))
    , fDone(std::move(done))
    , fSelf(std::make_shared<DragSource*>(this))
    , fHostName(ThisHostName())
    , fFile(fSetup.worker, fSetup.fileStore, fSetup.replyTo, fSetup.fileName,
          [connection = fConnection.get()](
              std::function<void()> job) { connection->Post(std::move(job)); })
{
    if (!Begin())
        End();
}

DragSource::~DragSource()
{
    ::Display* display = fConnection->X();
    for (int timer : { fTimer, fAskTimer, fOfferTimer }) {
        if (timer)
            fConnection->CancelTimer(timer);
    }
    fFile.RefuseWaiting();
    if (fGrabbed) {
        XUngrabPointer(display, CurrentTime);
        XUngrabKeyboard(display, CurrentTime);
    }
    if (fWindow) {
        fConnection->Unregister(fWindow);
        ErrorTrap trap(display);
        XDestroyWindow(display, fWindow);
        XSync(display, False);
    }
    if (fImage)
        XFreePixmap(display, fImage);
    if (fCopyCursor)
        XFreeCursor(display, fCopyCursor);
    if (fRefusedCursor)
        XFreeCursor(display, fRefusedCursor);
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

    fCopyCursor = MakeCursor(display, fConnection->Root(), kCopyCursor, 0, 0);
    // A circle with a bar across: the target refuses the drop here.
    std::string rows[16];
    const char* refused[16];
    for (int py = 0; py < 16; py++) {
        for (int px = 0; px < 16; px++) {
            const double r = std::hypot(px - 7.5, py - 7.5);
            const bool ring = r >= 5.4 && r <= 7.6;
            const bool bar = std::abs(px - py) <= 1 && r < 6;
            rows[py] += ring || bar ? '#' : r <= 7.6 ? '.' : ' ';
        }
        refused[py] = rows[py].c_str();
    }
    fRefusedCursor = MakeCursor(display, fConnection->Root(), refused, 7, 7);

    CreateWindow(rootX, rootY);
    // The one action, for targets that build a menu of the actions offered
    // (Qt's read this list).
    long copy = long(fAtoms.XdndActionCopy);
    XChangeProperty(display, fWindow, fAtoms.XdndActionList, XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&copy), 1);
    static const char kCopy[] = "Copy";
    XChangeProperty(display, fWindow, fAtoms.XdndActionDescription, XA_STRING, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(kCopy), sizeof kCopy);
    XMapRaised(display, fWindow);
    int pointer = XGrabPointer(display, fWindow, False,
        ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, None,
        None, CurrentTime);
    if (pointer != GrabSuccess)
        return false;
    XGrabKeyboard(display, fWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    fGrabbed = true;

    // The name the target may use; it writes the file's URI back here.
    SetDirectSaveName(fSetup.fileName);
    XSetSelectionOwner(display, fAtoms.XdndSelection, fWindow, fConnection->LastEventTime());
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
    case DestroyNotify:
        if (event.xdestroywindow.window == fWindow)
            WindowLost();
        break;
    case UnmapNotify:
        // Only the release unmaps the image; anyone else ends the grab with it.
        if (event.xunmap.window == fWindow && !fReleased)
            WindowLost();
        break;
    default:
        break;
    }
}

void DragSource::WindowLost()
{
    // Another client took the drag's window away, and with it the grab: the
    // drag ends as if cancelled, and nothing of it is left on screen.
    ::Display* display = fConnection->X();
    ErrorTrap trap(display);
    if (fGrabbed) {
        XUngrabPointer(display, CurrentTime);
        XUngrabKeyboard(display, CurrentTime);
        fGrabbed = false;
    }
    XUnmapWindow(display, fWindow);
    XSync(display, False);
    Cancel();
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
        if (fTarget && fEntered)
            SendXdnd(fAtoms.XdndLeave, 0, 0, 0, 0);
        fTarget = target;
        fTargetMessages = messages;
        fVersion = version;
        fTakesAnything = false;
        fRefusedNothingKnown = false;
        fEntered = false;
        fChangingOffer = false;
        fOfferWaiting = false;
        fPositionUnanswered = false;
        fPositionWaiting = false;
        fAccepted = false;
        for (int* timer : { &fAskTimer, &fOfferTimer }) {
            if (*timer)
                fConnection->CancelTimer(*timer);
            *timer = 0;
        }
        if (fTarget) {
            // What anyone wrote into the name before goes: a new target may
            // name the file from now on (some do while the pointer moves,
            // so the drop cannot be the moment).
            SetDirectSaveName(fSetup.fileName);
            EnterWith(Offer::kDirectSave);
            return;
        }
        SetFeedback(DragFeedback::kNoTarget);
        return;
    }
    // Between two offers the next Enter brings the position.
    if (!fTarget || fChangingOffer)
        return;
    // One position at a time: the next goes when the target has answered.
    if (fPositionUnanswered)
        fPositionWaiting = true;
    else
        SendPosition();
}

void DragSource::EnterWith(Offer offer)
{
    fOffer = offer;
    fEntered = true;
    fChangingOffer = false;
    fOfferStatuses = 0;
    fOfferStart = system_time();
    fAccepted = false;
    fTargetReading = false;
    std::vector<long> types;
    if (offer == Offer::kNothingKnown) {
        types = { long(fAtoms._WHIRLIGRAM_NOTHING_KNOWN) };
    } else {
        types = { long(fAtoms.XdndDirectSave0) };
        if (offer == Offer::kAll)
            types.insert(types.end(), { long(fAtoms.TEXT_URI_LIST), long(fAtoms.TEXT_PLAIN) });
    }
    {
        ErrorTrap trap(fConnection->X());
        XChangeProperty(fConnection->X(), fWindow, fAtoms.XdndTypeList, XA_ATOM, 32,
            PropModeReplace, reinterpret_cast<unsigned char*>(types.data()), int(types.size()));
    }
    types.resize(3, 0);
    SendXdnd(fAtoms.XdndEnter, long(fVersion) << 24, types[0], types[1], types[2]);
    SendPosition();
}

void DragSource::ChangeOffer(Offer offer)
{
    // An answer still on its way would be taken for one to the next offer.
    if (fPositionUnanswered) {
        fOfferWaiting = true;
        fNextOffer = offer;
        return;
    }
    if (fReleased)
        fOffersAfterRelease++;
    // Another offer to the same target is another visit: it forgets the
    // first one before it hears of the second.
    SendXdnd(fAtoms.XdndLeave, 0, 0, 0, 0);
    fEntered = false;
    fChangingOffer = true;
    fAccepted = false;
    if (fAskTimer) {
        fConnection->CancelTimer(fAskTimer);
        fAskTimer = 0;
    }
    fOfferTimer = fConnection->PostAfter(kOfferGapMs, [this, offer] {
        fOfferTimer = 0;
        EnterWith(offer);
    });
}

void DragSource::SendPosition()
{
    SendXdnd(fAtoms.XdndPosition, 0, (long(fLastX) << 16) | (fLastY & 0xffff), long(fLastTime),
        long(fAtoms.XdndActionCopy));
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

void DragSource::SetFeedback(DragFeedback feedback)
{
    if (feedback == fFeedback)
        return;
    fFeedback = feedback;
    if (!fGrabbed)
        return;
    Cursor cursor = feedback == DragFeedback::kCopy ? fCopyCursor
        : feedback == DragFeedback::kRefused        ? fRefusedCursor
                                                    : None;
    XChangeActivePointerGrab(fConnection->X(),
        ButtonPressMask | ButtonReleaseMask | PointerMotionMask, cursor, CurrentTime);
}

::Window DragSource::FindTarget(int rootX, int rootY, int* version, ::Window* messageWindow)
{
    ::Display* display = fConnection->X();
    ErrorTrap trap(display); // windows come and go while we look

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
        if (property(window, fAtoms.XdndAware, XA_ATOM, &aware)) {
            if (aware < 3)
                return 0;
            *version = int(std::min(aware, 5L));
            *messageWindow = window;
            long proxy = 0, proxyOfProxy = 0;
            if (property(window, fAtoms.XdndProxy, XA_WINDOW, &proxy)
                && property(::Window(proxy), fAtoms.XdndProxy, XA_WINDOW, &proxyOfProxy)
                && proxyOfProxy == proxy) {
                *messageWindow = ::Window(proxy);
            }
            return window;
        }
        Atom actual;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, window, fAtoms.WM_STATE, 0, 1, False, AnyPropertyType, &actual,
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
    // The answer decides, or ends in a refusal when it does not come.
    fTimer = fConnection->PostAfter(kDecisionWaitMs, [this] {
        fTimer = 0;
        GiveUp();
    });
    if (fChangingOffer || fPositionUnanswered)
        return; // its answer is on its way
    Advance();
}

bool DragSource::AnswerSettled() const
{
    if (fOfferStatuses == 0)
        return false;
    if (fAccepted)
        return !fReleased || fOfferStatuses >= 2;
    return fOfferStatuses >= 2 && system_time() - fOfferStart >= kRefusalSettlesUs
        && !fTargetReading;
}

void DragSource::AskAgainSoon()
{
    if (fAskTimer)
        return;
    fAskTimer = fConnection->PostAfter(kAskAgainMs, [this] {
        fAskTimer = 0;
        if (!fChangingOffer && !fPositionUnanswered && fTarget && !fDropped)
            SendPosition();
    });
}

void DragSource::Advance()
{
    if (!AnswerSettled()) {
        AskAgainSoon();
        return;
    }
    if (!fReleased) {
        if (fOffer == Offer::kDirectSave && !fAccepted) {
            ChangeOffer(Offer::kAll);
            return;
        }
        SetFeedback(fAccepted ? DragFeedback::kCopy : DragFeedback::kRefused);
        return;
    }
    if (fOffersAfterRelease >= kMostOffersAfterRelease) {
        if (fAccepted && fOffer != Offer::kNothingKnown)
            Drop();
        else
            GiveUp();
        return;
    }
    switch (fOffer) {
    case Offer::kNothingKnown:
        fTakesAnything = fAccepted;
        fRefusedNothingKnown = !fAccepted;
        ChangeOffer(fAccepted ? Offer::kAll : Offer::kDirectSave);
        return;
    case Offer::kDirectSave:
        if (!fAccepted)
            ChangeOffer(Offer::kAll);
        else if (fRefusedNothingKnown)
            Drop();
        else
            ChangeOffer(Offer::kNothingKnown);
        return;
    case Offer::kAll:
        if (!fAccepted) {
            GiveUp();
        } else if (!fTakesAnything && !fAskedDirectSaveAtRelease) {
            // A file manager's side pane takes files, its folder view
            // Direct Save: where it was released decides.
            fAskedDirectSaveAtRelease = true;
            ChangeOffer(Offer::kDirectSave);
        } else {
            Drop();
        }
        return;
    }
}

void DragSource::Drop()
{
    if (fTimer)
        fConnection->CancelTimer(fTimer);
    SendXdnd(fAtoms.XdndDrop, 0, long(fReleaseTime), 0, 0);
    fDropped = true;
    fTimer = fConnection->PostAfter(kFinishWaitMs, [this] {
        fTimer = 0;
        End();
    });
}

void DragSource::GiveUp()
{
    if (fEntered)
        SendXdnd(fAtoms.XdndLeave, 0, 0, 0, 0);
    End();
}

void DragSource::HandleClientMessage(XClientMessageEvent& event)
{
    // Only the target speaks to the drag, and only through the server's
    // forwarding of its XSendEvent: that is all X can tell of the sender.
    if (::Window(event.data.l[0]) != fTarget || !fTarget || !event.send_event)
        return;
    if (event.message_type == fAtoms.XdndStatus) {
        if (!fDropped)
            HandleStatus((event.data.l[1] & 1) != 0);
    } else if (event.message_type == fAtoms.XdndFinished) {
        // Some targets finish a drag they never got, after asking for the
        // file too early; only the end of our drop counts.
        if (fDropped)
            End();
    }
}

void DragSource::HandleStatus(bool accepted)
{
    // Answers to the offer before.
    if (fChangingOffer || !fEntered)
        return;
    fPositionUnanswered = false;
    fOfferStatuses++;
    fAccepted = accepted;
    // A target that reads our data answers again once it has it.
    if (!fFile.Waiting())
        fTargetReading = false;
    if (fOfferWaiting) {
        fOfferWaiting = false;
        ChangeOffer(fNextOffer);
        return;
    }
    Advance();
    if (!fReleased && !fChangingOffer && fPositionWaiting && !fPositionUnanswered)
        SendPosition();
}

bool DragSource::NamesTargetsWindow(const XSelectionRequestEvent& request) const
{
    ::Display* display = fConnection->X();
    const XID client = ClientOf(display, request.requestor);
    return fTarget
        && (client == ClientOf(display, fTarget) || client == ClientOf(display, fTargetMessages));
}

bool DragSource::FromTarget(const XSelectionRequestEvent& request) const
{
    // A window of the target's client, that exists now: X says no more of
    // who asked, as any client may name any window as the requestor. So the
    // request must also carry the time of the drop, which the target (and
    // only its client, as XdndDrop goes to it alone) got from us.
    if (request.send_event || request.time != fReleaseTime || !NamesTargetsWindow(request))
        return false;
    ::Display* display = fConnection->X();
    ErrorTrap trap(display);
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, request.requestor, &attributes) != 0;
}

void DragSource::HandleSelectionRequest(XSelectionRequestEvent& request)
{
    ::Display* display = fConnection->X();
    // The server sends a selection owner its requests; one that another
    // client sent is forged, and gets no answer at all.
    if (request.send_event)
        return;
    if (request.selection != fAtoms.XdndSelection) {
        Answer(display, request, None, nullptr);
        return;
    }
    // A target that reads our data before it answers a position answers
    // again once it has it.
    if (!fDropped && NamesTargetsWindow(request))
        fTargetReading = true;
    if (request.target == fAtoms.TARGETS) {
        Atom targets[]
            = { fAtoms.TARGETS, fAtoms.XdndDirectSave0, fAtoms.TEXT_URI_LIST, fAtoms.TEXT_PLAIN };
        ErrorTrap trap(display);
        Atom property = request.property != None ? request.property : request.target;
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(targets), 4);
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
    if (request.target == fAtoms.XdndDirectSave0)
        HandleDirectSave(request);
    else if (request.target == fAtoms.TEXT_URI_LIST || request.target == fAtoms.TEXT_PLAIN)
        HandleFileRequest(request);
    else
        Answer(display, request, None, nullptr);
}

void DragSource::HandleDirectSave(const XSelectionRequestEvent& request)
{
    ::Display* display = fConnection->X();
    // Nobody but the target of our drop names the file, and only once.
    if (!fDropped) {
        Answer(display, request, None, nullptr);
        return;
    }
    if (!NamesTargetsWindow(request)) {
        Answer(display, request, None, nullptr);
        return;
    }
    // A request in the name of the target's window without the drop's time
    // comes from someone else, who may only guess the time: Direct Save
    // ends for this drop rather than let it guess again.
    if (!FromTarget(request)) {
        fDirectSaveTaken = true;
        Answer(display, request, None, nullptr);
        return;
    }
    if (fDirectSaveTaken) {
        AnswerDirectSave(display, request, false);
        return;
    }
    std::string uri;
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, fWindow, fAtoms.XdndDirectSave0, 0, kMaxUriLength, False,
            AnyPropertyType, &type, &format, &count, &after, &data);
        if (data && format == 8 && after == 0)
            uri.assign(reinterpret_cast<char*>(data), count);
        if (data)
            XFree(data);
    }
    // A target may ask before it knows a folder: only a URI is an answer.
    if (uri.compare(0, 5, "file:") != 0) {
        Answer(display, request, None, nullptr);
        return;
    }
    fDirectSaveTaken = true;
    DropLocation location = ParseDropUri(uri, fHostName);
    if (!location.ok) {
        AnswerDirectSave(display, request, false);
        return;
    }

    Connection* connection = fConnection.get();
    std::weak_ptr<DragSource*> self = fSelf;
    BMessenger view = fSetup.replyTo;
    fSetup.worker->Post([connection, self, view, location, request] {
        // The folder is resolved once, and the file goes into that folder
        // and under a name that was free there.
        std::string path;
        if (char* resolved = realpath(location.folder.c_str(), nullptr)) {
            const std::string folder = resolved;
            free(resolved);
            int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            std::string name;
            if (fd >= 0 && FreeFileName(fd, location.name, &name)
                && WriteThroughView(view, folder, fd, name))
                path = (folder == "/" ? "" : folder) + "/" + name;
            if (fd >= 0)
                close(fd);
        }
        connection->Post([connection, self, request, path] {
            if (std::shared_ptr<DragSource*> source = self.lock())
                (*source)->DirectSaveDone(request, path);
            else
                AnswerDirectSave(connection->X(), request, !path.empty());
        });
    });
}

// With its terminating zero: PCManFM reads the property as a C string
// without looking at its length, and took the bytes after the name into
// the file's name; targets that use the length (Thunar, ROX-Filer) end the
// name at the zero as well.
void DragSource::SetDirectSaveName(const std::string& text)
{
    XChangeProperty(fConnection->X(), fWindow, fAtoms.XdndDirectSave0, fAtoms.TEXT_PLAIN, 8,
        PropModeReplace, reinterpret_cast<const unsigned char*>(text.c_str()),
        int(text.size() + 1));
}

void DragSource::DirectSaveDone(const XSelectionRequestEvent& request, const std::string& path)
{
    ::Display* display = fConnection->X();
    if (!path.empty() && fWindow) {
        // The target reads back where the file went.
        ErrorTrap trap(display);
        SetDirectSaveName(FileUriFromPath(path));
    }
    AnswerDirectSave(display, request, !path.empty());
}

void DragSource::HandleFileRequest(const XSelectionRequestEvent& request)
{
    Connection* connection = fConnection.get();
    const Atom uriList = fAtoms.TEXT_URI_LIST;
    fFile.Ask([connection, request, uriList](const std::string& path) {
        if (path.empty()) {
            Answer(connection->X(), request, None, nullptr);
            return;
        }
        const std::string data = request.target == uriList ? FileUriFromPath(path) + "\r\n" : path;
        Answer(connection->X(), request, request.target, &data);
    });
}

void DragSource::Cancel()
{
    if (fEnded)
        return;
    if (fTarget && fEntered && !fDropped)
        SendXdnd(fAtoms.XdndLeave, 0, 0, 0, 0);
    End();
}

void DragSource::End()
{
    if (fEnded)
        return;
    fEnded = true;
    if (fWindow) {
        ErrorTrap trap(fConnection->X());
        XDeleteProperty(fConnection->X(), fWindow, fAtoms.XdndDirectSave0);
    }
    for (int* timer : { &fTimer, &fAskTimer, &fOfferTimer }) {
        if (*timer)
            fConnection->CancelTimer(*timer);
        *timer = 0;
    }
    fDone(this);
}

} // namespace platform::x11
