/*
 * Turns calls made on program threads into work on the connection's display thread, and window
 * events from that thread into messages. A window's raw WaylandWindow pointer is created, used and
 * deleted there, so its methods capture that pointer in queued work, and destruction waits its
 * turn behind whatever was queued earlier. Drags follow the same path, with a serial telling a
 * finished session from its successor. Clipboard text is split: the primary selection is a string
 * under a mutex, while the other clipboard goes through the connection, and a foreign owner's text
 * is read from a pipe on the calling thread.
 */
#include "display/wayland/WaylandDisplay.h"

#include "display/InputMessages.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <OS.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace platform {

std::unique_ptr<Display> CreateWaylandDisplay(bool required, std::string* why)
{
    return wayland::WaylandDisplay::Open(required, why);
}

} // namespace platform

namespace platform::wayland {

namespace {

// The most clipboard text taken from another client, and how long it may
// take to send it.
constexpr size_t kMaxClipboardBytes = 16 << 20;
constexpr int kClipboardTimeoutMs = 2000;

// Copies plain values and touches no connection state, so it can run on the caller's thread before
// the result is handed over. The switch has no default: a new kind needs its own case, or
// settings.kind keeps its initial value.
WindowSettings SettingsFromNative(const NativeWindowSettings& native)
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
    settings.x = native.x;
    settings.y = native.y;
    settings.width = native.width;
    settings.height = native.height;
    settings.title = native.title;
    settings.resizable = native.resizable;
    settings.minimizable = native.minimizable;
    settings.closable = native.closable;
    settings.minWidth = native.minWidth;
    settings.minHeight = native.minHeight;
    settings.maxWidth = native.maxWidth;
    settings.maxHeight = native.maxHeight;
    return settings;
}

// Reads what the other client writes into fd until it closes it or maxBytes
// have come (the rest is left unread), at most kMaxClipboardBytes and
// kClipboardTimeoutMs; closes fd.
bool ReadAll(int fd, std::string* text, size_t maxBytes)
{
    maxBytes = std::min(maxBytes, kMaxClipboardBytes);
    // One deadline covers the whole transfer, so a writer that trickles bytes cannot extend it:
    // after 500 ms of waiting, the next poll gets at most 1500 ms.
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(kClipboardTimeoutMs);
    std::string got;
    char buffer[65536];
    bool ended = false;
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            break;
        pollfd ready = { fd, POLLIN, 0 };
        const int polled = poll(&ready, 1, int(left));
        if (polled < 0 && errno == EINTR)
            continue;
        // Zero means the time ran out and a negative value a real poll error; both leave ended
        // false, so the text is given up.
        if (polled <= 0)
            break;
        // Asks for no more than the room left: with maxBytes at 100000, a full first read takes
        // 65536 bytes and the next asks for at most 34464.
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, maxBytes - got.size()));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            break;
        // End of file is the normal finish, and also covers an owner that closes without writing:
        // the result is then success with an empty string.
        if (n == 0) {
            ended = true;
            break;
        }
        got.append(buffer, std::min(size_t(n), maxBytes - got.size()));
        // Reaching the limit counts as success, with the text cut there. Without this stop the
        // next read would ask for zero bytes.
        if (got.size() == maxBytes) {
            ended = true;
            break;
        }
    }
    close(fd);
    // A timeout or error drops the partial text and leaves *text as the caller had it.
    if (!ended)
        return false;
    *text = std::move(got);
    return true;
}

} // namespace

// --- WaylandDisplay

std::unique_ptr<WaylandDisplay> WaylandDisplay::Open(bool required, std::string* why)
{
    std::unique_ptr<Connection> connection = Connection::Open(required, why);
    if (!connection)
        return nullptr;
    std::unique_ptr<WaylandDisplay> display(new WaylandDisplay());
    display->fConnection = std::move(connection);
    return display;
}

WaylandDisplay::~WaylandDisplay()
{
    // The worker's last job may still post to the connection; after this
    // nothing does. Then the drag's file goes with its folder.
    fWorker->Stop();
    // The session lives on the display thread, so it is destroyed there. Call waits for that,
    // which keeps the file store alive until the session that borrows it is gone.
    fConnection->Call([this] { fDrag.reset(); });
    fFileStore.reset();
}

std::unique_ptr<NativeWindow> WaylandDisplay::CreateWindow(
    const NativeWindowSettings& settings, const BMessenger& target)
{
    return std::make_unique<WaylandNativeWindow>(fConnection, settings, target);
}

status_t WaylandDisplay::StartDrag(DragRequest request)
{
    // The cast relies on the source having come from CreateWindow of this display, which makes no
    // other kind of window.
    auto* source = static_cast<WaylandNativeWindow*>(request.source);
    if (!source)
        return B_BAD_VALUE;
    DragSetup setup;
    FillFromRequest(request, &setup);
    setup.sourceWindow = source->Target();
    setup.worker = fWorker.get();
    setup.fileStore = fFileStore.get();

    // What ended runs left behind goes before this run's first drag.
    DragFileStore* store = fFileStore.get();
    fWorker->Post([store] { store->RemoveLeftovers(); });
    // The closure is mutable so that setup can be moved on into the session. It holds the source
    // by raw pointer; a window destroyed after StartDrag returns waits in its destructor behind
    // this work, so the pointer still holds here.
    fConnection->Post([this, source, setup = std::move(setup)]() mutable {
        setup.source = source->Window();
        if (fDrag) {
            fDrag->Cancel();
            fDrag.reset();
        }
        // If drag 1 is replaced by drag 2, a late completion of drag 1 carries serial 1, finds
        // fDragSerial at 2 and leaves the new session alone.
        const uint64 serial = ++fDragSerial;
        fDrag = std::make_unique<DragSession>(
            *fConnection, std::move(setup), [this, serial](DragSession*) {
                // The session itself invokes this callback, so destroying it right here would free
                // the object and the callback while both are still running. Posting puts the reset
                // off until they have returned.
                fConnection->Post([this, serial] {
                    if (fDrag && fDragSerial == serial)
                        fDrag.reset();
                });
            });
    });
    // B_OK says that the drag was queued, not that it has started.
    return B_OK;
}

status_t WaylandDisplay::SetClipboardText(Selection which, const std::string& text)
{
    if (which == Selection::kPrimary) {
        std::lock_guard<std::mutex> guard(fPrimaryLock);
        fPrimary = text;
        fHasPrimary = true;
        return B_OK;
    }
    fConnection->Post([connection = fConnection.get(), text] { connection->SetClipboard(text); });
    return B_OK;
}

status_t WaylandDisplay::GetClipboardText(Selection which, std::string* text, size_t maxBytes)
{
    if (which == Selection::kPrimary) {
        std::lock_guard<std::mutex> guard(fPrimaryLock);
        // The flag tells a primary selection that was never set from one set to an empty string,
        // which is returned with B_OK.
        if (!fHasPrimary)
            return B_NAME_NOT_FOUND;
        *text = fPrimary.substr(0, maxBytes);
        return B_OK;
    }
    // The owner writes while the display thread goes on: waiting there would
    // hang a copy from the program to itself.
    if (fConnection->InDisplayThread())
        return B_NOT_ALLOWED;
    bool ours = false;
    int fd = -1;
    // Ownership is checked and the pipe obtained in one visit to the display thread, so no other
    // work there can change the selection in between. The slow reading happens afterwards, on this
    // thread.
    fConnection->Call([&] {
        ours = fConnection->ClipboardIsOurs(text);
        if (!ours)
            fd = fConnection->ReceiveClipboard();
    });
    if (ours) {
        // The min keeps resize from padding short text with null bytes: 10 bytes with a limit of 4
        // become 4, but with a limit of 100 stay 10.
        text->resize(std::min(text->size(), maxBytes));
        return B_OK;
    }
    if (fd < 0)
        return B_NAME_NOT_FOUND;
    return ReadAll(fd, text, maxBytes) ? B_OK : B_NAME_NOT_FOUND;
}

BRect WaylandDisplay::ScreenFrame()
{
    // BRect edges are inclusive, so a screen 1024 units wide has its right edge at 1023.
    return BRect(
        0, 0, float(fConnection->ScreenWidth() - 1), float(fConnection->ScreenHeight() - 1));
}

// --- WaylandNativeWindow

WaylandNativeWindow::WaylandNativeWindow(std::shared_ptr<Connection> connection,
    const NativeWindowSettings& native, const BMessenger& target)
    : ReportingNativeWindow(target)
    , fConnection(std::move(connection))
{
    WindowSettings settings = SettingsFromNative(native);
    // Call rather than Post: fWindow must be set before the constructor returns, since the other
    // methods copy it, and the lambda refers to the local settings.
    fConnection->Call([&] { fWindow = new WaylandWindow(*fConnection, settings, this); });
}

WaylandNativeWindow::~WaylandNativeWindow()
{
    // After this no event of the window reaches this sink.
    WaylandWindow* window = fWindow;
    // Work posted earlier holds this same raw pointer and runs first. Waiting also keeps the sink
    // alive until the WaylandWindow that reports to it is deleted.
    fConnection->Call([window] { delete window; });
}

void WaylandNativeWindow::Show()
{
    WaylandWindow* window = fWindow;
    fConnection->Post([window] { window->Show(); });
}

void WaylandNativeWindow::Hide()
{
    WaylandWindow* window = fWindow;
    fConnection->Post([window] { window->Hide(); });
}

void WaylandNativeWindow::Minimize(bool minimize)
{
    WaylandWindow* window = fWindow;
    fConnection->Post([window, minimize] { window->Minimize(minimize); });
}

void WaylandNativeWindow::Activate()
{
    // A client cannot take the keyboard on Wayland without a token of the
    // compositor's; the compositor gives new windows focus itself.
}

void WaylandNativeWindow::MoveTo(int32 x, int32 y)
{
    WaylandWindow* window = fWindow;
    fConnection->Post([window, x, y] { window->MoveTo(x, y); });
}

void WaylandNativeWindow::ResizeTo(int32 width, int32 height)
{
    WaylandWindow* window = fWindow;
    fConnection->Post([window, width, height] { window->ResizeTo(width, height); });
}

void WaylandNativeWindow::SetTitle(const std::string& title)
{
    WaylandWindow* window = fWindow;
    fConnection->Post([window, title] { window->SetTitle(title); });
}

void WaylandNativeWindow::SetFlags(const NativeWindowSettings& native)
{
    WaylandWindow* window = fWindow;
    WindowSettings settings = SettingsFromNative(native);
    fConnection->Post([window, settings] { window->SetFlags(settings); });
}

void WaylandNativeWindow::SetSizeLimits(
    int32 minWidth, int32 maxWidth, int32 minHeight, int32 maxHeight)
{
    WaylandWindow* window = fWindow;
    // The order here is both widths, then both heights, unlike the fields of WindowSettings, which
    // pair the minimums and then the maximums. All four are int32, so a swap would compile
    // unnoticed.
    fConnection->Post([=] { window->SetSizeLimits(minWidth, maxWidth, minHeight, maxHeight); });
}

void WaylandNativeWindow::SetTransientFor(NativeWindow* parent)
{
    WaylandWindow* window = fWindow;
    // Both windows belong to this display.
    WaylandWindow* parentWindow
        = parent ? static_cast<WaylandNativeWindow*>(parent)->Window() : nullptr;
    // A null parent is passed on as null, not skipped.
    fConnection->Post([window, parentWindow] { window->SetParent(parentWindow); });
}

void WaylandNativeWindow::SetIcons(const std::vector<NativeIcon>&)
{
    // The shell finds the icon through the app id's desktop entry.
}

void WaylandNativeWindow::Upload(const DirtyPixels& pixels)
{
    if (!pixels.bits || pixels.areas.empty())
        return;
    WaylandWindow* window = fWindow;
    // The pixels stay in the caller's memory and are passed by pointer, so the caller must be held
    // until Upload has finished with them; with Post they could change or be freed first.
    fConnection->Call([&] {
        window->Upload(pixels.bits, pixels.bytesPerRow, pixels.width, pixels.height, pixels.areas);
    });
}

void WaylandNativeWindow::Pointer(const PointerInput& input)
{
    // Runs before the message is sent, so what it notes is already current when the receiver
    // handles the event.
    NotePointer(input.x, input.y, input.buttons);
    std::unique_ptr<BMessage> message = MessageForPointer(input);
    Send(*message);
}

void WaylandNativeWindow::Key(const KeyInput& input)
{
    std::unique_ptr<BMessage> message = MessageForKey(input);
    Send(*message);
}

// No message is sent for this; WaylandDisplay::Modifiers asks the connection for the current state
// instead.
void WaylandNativeWindow::ModifiersChanged(uint32) { }

void WaylandNativeWindow::Activated(bool active)
{
    ReportActivated(active);
}

void WaylandNativeWindow::CloseRequested()
{
    ReportCloseRequested();
}

void WaylandNativeWindow::Moved(int32 x, int32 y)
{
    ReportMoved(x, y);
}

void WaylandNativeWindow::Resized(int32 width, int32 height)
{
    ReportResized(width, height);
}

void WaylandNativeWindow::PopupDismissed()
{
    ReportPopupDismissed();
}

} // namespace platform::wayland
