/*
 * Implements the X11 side of the display seam by turning calls in units into jobs in server
 * pixels, and window events back into reports in units. Connection work runs on the display
 * thread: a job given to Call is waited for, one given to Post is not. The display holds the
 * clipboard, the current drag and its worker, and a scale that may be settled once after
 * connecting. A window copies that scale when it is made and converts with its own copy from then
 * on. Teardown order matters, because jobs hold plain pointers to the X window, the worker and the
 * file store.
 */
#include "display/x11/X11Display.h"

#include "display/DisplayScale.h"
#include "display/InputMessages.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <OS.h>

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

std::unique_ptr<Display> CreateX11Display(std::string* why)
{
    return x11::X11Display::Open(why);
}

} // namespace platform

namespace platform::x11 {

namespace {

// A count or a place in units as the server's pixels; zero (no limit) stays
// zero.
int Pixels(int32 units, float scale)
{
    return ScaledEdge(float(units), scale);
}

// The image under the pointer as big as what it was dragged from looks on
// the screen (its pixels are the picture's own), and the pointer where it
// was on it. Nearest pixels: it is shown half transparent and briefly.
void ScaleDragImage(DragSetup& setup, float scale)
{
    const int width = Pixels(setup.width, scale), height = Pixels(setup.height, scale);
    std::vector<uint8> scaled(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; y++) {
        // Rounding of the scaled size could make the last row map one past the picture; the clamp
        // keeps it on the last source row, 9 for a height of 10. The columns are held in the same
        // way.
        const int sourceY = std::min(UnitOfPixel(y, scale), setup.height - 1);
        for (int x = 0; x < width; x++) {
            const int sourceX = std::min(UnitOfPixel(x, scale), setup.width - 1);
            std::memcpy(&scaled[(size_t(y) * width + x) * 4],
                &setup.imagePixels[(size_t(sourceY) * setup.width + sourceX) * 4], 4);
        }
    }
    // The loops read the old pixels and the old size, so setup is changed only once they are done.
    setup.imagePixels = std::move(scaled);
    setup.width = width;
    setup.height = height;
    // The offsets grow with the image, or the pointer would seem to hold another spot of it.
    setup.offsetX = Pixels(setup.offsetX, scale);
    setup.offsetY = Pixels(setup.offsetY, scale);
}

} // namespace

// Places, sizes and size limits become pixels; the other fields pass unchanged. The class names
// (wmInstance, wmClass) are not filled here: the window's constructor adds them, SetFlags does
// not.
WindowSettings SettingsFromNative(const NativeWindowSettings& native, float scale)
{
    WindowSettings settings;
    switch (native.kind) {
    case NativeWindowKind::kNormal:
        settings.kind = WindowKind::kNormal;
        break;
    case NativeWindowKind::kDialog:
        settings.kind = WindowKind::kDialog;
        break;
    case NativeWindowKind::kBorderless:
        settings.kind = WindowKind::kBorderless;
        break;
    case NativeWindowKind::kPopup:
        settings.kind = WindowKind::kPopup;
        break;
    }
    settings.x = Pixels(native.x, scale);
    settings.y = Pixels(native.y, scale);
    settings.width = Pixels(native.width, scale);
    settings.height = Pixels(native.height, scale);
    settings.title = native.title;
    settings.movable = native.movable;
    settings.resizable = native.resizable;
    settings.zoomable = native.zoomable;
    settings.minimizable = native.minimizable;
    settings.closable = native.closable;
    settings.modal = native.modal;
    settings.floating = native.floating;
    settings.minWidth = Pixels(native.minWidth, scale);
    settings.minHeight = Pixels(native.minHeight, scale);
    settings.maxWidth = Pixels(native.maxWidth, scale);
    settings.maxHeight = Pixels(native.maxHeight, scale);
    return settings;
}

// --- X11Display

std::unique_ptr<X11Display> X11Display::Open(std::string* why)
{
    // On failure the reason is left to Connection::Open, which gets why, and the caller receives
    // null.
    std::unique_ptr<Connection> connection = Connection::Open(why);
    if (!connection)
        return nullptr;
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<X11Display> display(new X11Display());
    display->fConnection = std::move(connection);
    // The selections belong to the display thread and so are made there. The job uses the local
    // display by reference, which works because Call waits for it.
    display->fConnection->Call([&] {
        display->fSelections = std::make_unique<Selections>(*display->fConnection);
        // The resources as the server held them when we connected, as
        // every X11 program reads them.
        display->fAskedScale = ChooseScale(
            XResourceManagerString(display->fConnection->X()), std::getenv("WHIRLIGRAM_SCALE"));
        // The asked scale holds until SettleScale runs; fAskedScale is kept so that the fitting
        // starts from it.
        display->fScale = display->fAskedScale;
    });
    return display;
}

// The first call decides and later ones change nothing, whatever size they bring. A window made
// before it keeps the scale it copied, so this has to run before the windows that should use the
// result.
void X11Display::SettleScale(int32 width, int32 height)
{
    std::call_once(fScaleSettled, [&] {
        BRect area;
        fConnection->Call([&] { area = WorkArea(); });
        // A BRect includes its last pixel: an area from 0 to 1919 has Width() 1919 and is 1920
        // pixels wide, hence the + 1. The release store pairs with the acquire load in Scale().
        fScale.store(LargestFittingScale(fAskedScale, width, height, int32(area.Width()) + 1,
                         int32(area.Height()) + 1),
            std::memory_order_release);
    });
}

BRect X11Display::WorkArea()
{
    ::Display* display = fConnection->X();
    const int screenWidth = fConnection->ScreenWidth(), screenHeight = fConnection->ScreenHeight();
    const BRect screen(0, 0, float(screenWidth - 1), float(screenHeight - 1));
    // Reads a list of cardinals from the root window. Xlib hands over format 32 data as an array
    // of long, even where a long has 64 bits, so the cast is to long and not to a 32-bit type. A
    // missing property, another type or another format leaves the list empty.
    auto cardinals = [&](const char* name, long most, std::vector<long>* values) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        values->clear();
        if (XGetWindowProperty(display, fConnection->Root(), XInternAtom(display, name, False), 0,
                most, False, XA_CARDINAL, &type, &format, &count, &after, &data)
                == Success
            && data != nullptr && type == XA_CARDINAL && format == 32)
            values->assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        if (data != nullptr)
            XFree(data);
    };
    // Any client may set these: only an area that lies on the screen, and
    // is not empty, is taken.
    std::vector<long> desktop, areas;
    cardinals("_NET_CURRENT_DESKTOP", 1, &desktop);
    // Four values (x, y, width, height) for up to 64 desktops.
    cardinals("_NET_WORKAREA", 4 * 64, &areas);
    // One area per desktop; a desktop number past them means the first.
    const size_t desktops = areas.size() / 4;
    if (desktops == 0)
        return screen;
    // With 8 values there are 2 desktops: desktop 1 starts at index 4, while desktop 5, a negative
    // number or no number at all gives index 0.
    const size_t index = !desktop.empty() && desktop[0] >= 0 && size_t(desktop[0]) < desktops
        ? size_t(desktop[0]) * 4
        : 0;
    const long x = areas[index], y = areas[index + 1], width = areas[index + 2],
               height = areas[index + 3];
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > screenWidth
        || y + height > screenHeight)
        return screen;
    // The right and bottom edges are inclusive: x 0 and width 1920 end at 1919.
    return BRect(float(x), float(y), float(x + width - 1), float(y + height - 1));
}

X11Display::~X11Display()
{
    // The worker's last job may still post to the connection; after this
    // nothing does. Then the drag's file goes with its folder.
    fWorker->Stop();
    // Both objects must be deleted on the display thread, and Call returns once they are gone. The
    // connection itself may live on, as windows share it.
    fConnection->Call([this] {
        fDrag.reset();
        fSelections.reset();
    });
    // The store goes after the worker and the drag, since both were given it as a plain pointer.
    fFileStore.reset();
}

// fDrag may be touched on the display thread only, so the question is asked there and the caller
// waits. The answer can be out of date as soon as it is returned.
bool X11Display::DragUnderWay()
{
    bool underWay = false;
    fConnection->Call([&] { underWay = fDrag != nullptr; });
    return underWay;
}

DragFeedback X11Display::CurrentDragFeedback()
{
    DragFeedback feedback = DragFeedback::kNoTarget;
    fConnection->Call([&] {
        if (fDrag)
            feedback = fDrag->Feedback();
    });
    return feedback;
}

std::unique_ptr<NativeWindow> X11Display::CreateWindow(
    const NativeWindowSettings& settings, const BMessenger& target)
{
    return std::make_unique<X11NativeWindow>(*this, fConnection, settings, target);
}

// B_OK means that the drag was queued, not that it began. If the button is already up or the
// pointer cannot be grabbed, the DragSource ends itself on the display thread and the caller is
// not told here.
status_t X11Display::StartDrag(DragRequest request)
{
    auto* source = static_cast<X11NativeWindow*>(request.source);
    if (!source)
        return B_BAD_VALUE;
    DragSetup setup;
    FillFromRequest(request, &setup);
    if (fScale != 1 && !setup.imagePixels.empty())
        ScaleDragImage(setup, fScale);
    setup.sourceWindow = source->Target();
    setup.sourceId = source->Id();
    // Plain pointers: the display keeps the ownership and outlasts the drag.
    setup.worker = fWorker.get();
    setup.fileStore = fFileStore.get();

    // What ended runs left behind goes before this run's first drag.
    DragFileStore* store = fFileStore.get();
    fWorker->Post([store] { store->RemoveLeftovers(); });
    fConnection->Post([this, setup = std::move(setup)]() mutable {
        // A new drag ends the one before, which goes first: its ungrab and
        // its window must not touch the new one's.
        if (fDrag) {
            // Cancel makes the old drag report its end, which posts a job carrying the old serial.
            // If that was 4, the new drag becomes 5, and the late job sees the difference and
            // leaves the new drag alone.
            fDrag->Cancel();
            fDrag.reset();
        }
        const uint64 serial = ++fDragSerial;
        fDrag = std::make_unique<DragSource>(
            fConnection, std::move(setup), [this, serial](DragSource*) {
                // The drag may report its end from inside its own methods, even from its
                // constructor before fDrag is set. Deleting it is therefore left to a later job
                // instead of being done in this callback.
                fConnection->Post([this, serial] {
                    if (fDrag && fDragSerial == serial)
                        fDrag.reset();
                });
            });
    });
    return B_OK;
}

status_t X11Display::SetClipboardText(Selection which, const std::string& text)
{
    fSelections->SetText(which, text);
    return B_OK;
}

status_t X11Display::GetClipboardText(Selection which, std::string* text, size_t maxBytes)
{
    // Reading is refused on the display thread, before the selections are asked at all. Elsewhere,
    // whatever makes Text fail is reported as B_NAME_NOT_FOUND.
    if (fConnection->InDisplayThread())
        return B_NOT_ALLOWED;
    return fSelections->Text(which, text, maxBytes) ? B_OK : B_NAME_NOT_FOUND;
}

BRect X11Display::ScreenFrame()
{
    // The whole screen in units, panels included. At scale 2, 1920 pixels are 960 units, so the
    // right edge is 959.
    return BRect(0, 0, float(UnitsOfPixels(fConnection->ScreenWidth(), fScale) - 1),
        float(UnitsOfPixels(fConnection->ScreenHeight(), fScale) - 1));
}

// --- X11NativeWindow

// Moves a window of width x height pixels placed at (*x, *y) so that it and
// its frame stay inside the work area (display thread).
void X11NativeWindow::KeepInside(int* x, int* y, int width, int height)
{
    // Width and height come in pixels already, while the frame allowance is in units and is scaled
    // before it is added.
    const BRect area = fDisplay.WorkArea();
    *x = KeptInside(*x, width + Pixels(kFrameAllowanceWidth, fScale), int32(area.left),
        int32(area.Width()) + 1);
    *y = KeptInside(*y, height + Pixels(kFrameAllowanceHeight, fScale), int32(area.top),
        int32(area.Height()) + 1);
}

X11NativeWindow::X11NativeWindow(X11Display& display, std::shared_ptr<Connection> connection,
    const NativeWindowSettings& native, const BMessenger& target)
    : ReportingNativeWindow(target)
    , fDisplay(display)
    , fScale(display.Scale())
    , fConnection(std::move(connection))
{
    WindowSettings settings = SettingsFromNative(native, fScale);
    // The window manager groups and names windows by their class; task bars
    // and docks show it as the program's name and match it with the
    // desktop entry's StartupWMClass.
    ClassFromProgramName(ProgramName(), &settings.wmInstance, &settings.wmClass);
    // Waiting here means fWindow and fId are set when the constructor returns; after that they do
    // not change, so other threads can read them.
    fConnection->Call([&] {
        const int askedX = settings.x, askedY = settings.y;
        // Popups stay exactly where they were asked for, here and in MoveTo.
        if (settings.kind != WindowKind::kPopup)
            KeepInside(&settings.x, &settings.y, settings.width, settings.height);
        fWindow = new X11Window(*fConnection, settings, this);
        fId = fWindow->Id();
        // The window's own frame must say where it really is: no configure
        // event will, once the window manager puts it where we asked.
        if (settings.x != askedX || settings.y != askedY)
            Moved(settings.x, settings.y);
    });
}

X11NativeWindow::~X11NativeWindow()
{
    // After this no event of the window reaches this sink.
    X11Window* window = fWindow;
    // Jobs posted earlier hold the same plain pointer. They run in order, so the delete comes
    // after them.
    fConnection->Call([window] { delete window; });
}

void X11NativeWindow::Show()
{
    X11Window* window = fWindow;
    fConnection->Post([window] { window->Show(); });
}

void X11NativeWindow::Hide()
{
    X11Window* window = fWindow;
    fConnection->Post([window] { window->Hide(); });
}

void X11NativeWindow::Minimize(bool minimize)
{
    X11Window* window = fWindow;
    fConnection->Post([window, minimize] { window->Minimize(minimize); });
}

void X11NativeWindow::Activate()
{
    X11Window* window = fWindow;
    fConnection->Post([window] { window->Activate(); });
}

void X11NativeWindow::MoveTo(int32 x, int32 y)
{
    X11Window* window = fWindow;
    const int pixelX = Pixels(x, fScale), pixelY = Pixels(y, fScale);
    // The work area and the window's present size can be read on the display thread only, so the
    // place is corrected inside the job.
    fConnection->Post([this, window, pixelX, pixelY] {
        int placedX = pixelX, placedY = pixelY;
        if (!window->IsPopup())
            KeepInside(&placedX, &placedY, window->Width(), window->Height());
        window->MoveTo(placedX, placedY);
        // Reported just when the place differs from the one asked for, so that the window's owner
        // learns of the correction.
        if (placedX != pixelX || placedY != pixelY)
            Moved(placedX, placedY);
    });
}

// The size alone changes: unlike MoveTo, this does not bring the window back inside the work area.
void X11NativeWindow::ResizeTo(int32 width, int32 height)
{
    X11Window* window = fWindow;
    const int pixelsWide = Pixels(width, fScale), pixelsHigh = Pixels(height, fScale);
    fConnection->Post(
        [window, pixelsWide, pixelsHigh] { window->ResizeTo(pixelsWide, pixelsHigh); });
}

void X11NativeWindow::SetTitle(const std::string& title)
{
    X11Window* window = fWindow;
    // The title is copied into the job, as the caller's string may be gone when it runs; SetIcons
    // copies its icons for the same reason.
    fConnection->Post([window, title] { window->SetTitle(title); });
}

void X11NativeWindow::SetFlags(const NativeWindowSettings& native)
{
    X11Window* window = fWindow;
    WindowSettings settings = SettingsFromNative(native, fScale);
    fConnection->Post([window, settings] { window->SetFlags(settings); });
}

void X11NativeWindow::SetSizeLimits(
    int32 minWidth, int32 maxWidth, int32 minHeight, int32 maxHeight)
{
    X11Window* window = fWindow;
    // With a local copy, [=] captures the number; naming fScale in the job would capture this
    // instead.
    const float scale = fScale;
    fConnection->Post([=] {
        window->SetSizeLimits(Pixels(minWidth, scale), Pixels(maxWidth, scale),
            Pixels(minHeight, scale), Pixels(maxHeight, scale));
    });
}

void X11NativeWindow::SetTransientFor(NativeWindow* parent)
{
    X11Window* window = fWindow;
    // Both windows belong to this display.
    ::Window parentId = parent ? static_cast<X11NativeWindow*>(parent)->Id() : 0;
    // The job carries the parent's id and not its object, so it does not touch a parent deleted in
    // the meantime. Zero means no parent.
    fConnection->Post([window, parentId] { window->SetTransientFor(parentId); });
}

void X11NativeWindow::SetIcons(const std::vector<NativeIcon>& icons)
{
    X11Window* window = fWindow;
    fConnection->Post([window, icons] { window->SetIcons(icons); });
}

void X11NativeWindow::Upload(const DirtyPixels& pixels)
{
    if (!pixels.bits || pixels.areas.empty())
        return;
    std::vector<X11Window::Area> areas;
    areas.reserve(pixels.areas.size());
    for (const DirtyPixels::Area& area : pixels.areas)
        areas.push_back({ area.x, area.y, area.width, area.height });
    X11Window* window = fWindow;
    // Call and not Post: the bits are the caller's memory and the areas a local, both used by
    // reference, so they must last until the job is done. Nothing is scaled, as the picture is in
    // pixels already.
    fConnection->Call([&] {
        window->Upload(pixels.bits, pixels.bytesPerRow, pixels.width, pixels.height, areas);
    });
}

void X11NativeWindow::Pointer(const PointerInput& pixelInput)
{
    PointerInput input = pixelInput;
    input.x = UnitOfPixel(input.x, fScale);
    input.y = UnitOfPixel(input.y, fScale);
    input.screenX = UnitOfPixel(input.screenX, fScale);
    input.screenY = UnitOfPixel(input.screenY, fScale);
    NotePointer(input.x, input.y, input.buttons);
    // Noted before the message goes out, so that a receiver asking for Modifiers() does not get
    // the state from before this event.
    fDisplay.NoteModifiers(input.modifiers);
    std::unique_ptr<BMessage> message = MessageForPointer(input);
    Send(*message);
}

void X11NativeWindow::Key(const KeyInput& input)
{
    fDisplay.NoteModifiers(input.modifiers);
    std::unique_ptr<BMessage> message = MessageForKey(input);
    Send(*message);
}

// Updates the shared state without sending a message of its own.
void X11NativeWindow::ModifiersChanged(uint32 modifiers)
{
    fDisplay.NoteModifiers(modifiers);
}

void X11NativeWindow::Activated(bool active)
{
    ReportActivated(active);
}

void X11NativeWindow::CloseRequested()
{
    ReportCloseRequested();
}

// Takes pixels, whether from the X11Window or from the constructor and MoveTo after a correction,
// and reports units.
void X11NativeWindow::Moved(int x, int y)
{
    ReportMoved(UnitsOfPixels(x, fScale), UnitsOfPixels(y, fScale));
}

void X11NativeWindow::Resized(int width, int height)
{
    ReportResized(UnitsOfPixels(width, fScale), UnitsOfPixels(height, fScale));
}

void X11NativeWindow::PopupDismissed()
{
    ReportPopupDismissed();
}

} // namespace platform::x11
