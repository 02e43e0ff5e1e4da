// The one connection to the Wayland compositor, and the thread that owns it.
//
// Every libwayland call of the layer is made on the display thread, which
// this class starts once the compositor has named its globals. Other threads
// hand it work with Post (fire and forget) or Call (wait until it has run);
// both wake the thread through an eventfd it polls beside the compositor's
// socket. Timers (PostAfter) run there too, for the key repeat.
//
// The seat's pointer and keyboard arrive here and go to the window of the
// surface they name. While menus are open the pointer behaves as an X
// pointer grab does: everything it does over the program's other windows
// goes to the topmost menu, and a press outside every menu closes them all
// and goes no further.
//
// Losing the compositor ends the program: it says so on standard error and
// exits with status 1, as it does when the X server goes away.
#pragma once

#include "display/wayland/WaylandKeyboard.h"
#include "display/WindowSink.h"

#include <SupportDefs.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_pointer;
struct wl_keyboard;
struct wl_output;
struct wl_surface;
struct wl_cursor_theme;
struct wl_cursor;
struct wl_data_device_manager;
struct wl_data_device;
struct wl_data_offer;
struct wl_data_source;
struct xdg_wm_base;
struct wp_viewporter;
struct zxdg_decoration_manager_v1;
struct libdecor;

namespace platform::wayland {

class WaylandWindow;

// Writes all of text into fd and closes it, on a thread of its own: the
// reader may be slow, and the display thread must not wait for it.
void WriteAndClose(int fd, std::string text);

class Connection {
public:
    // Connects to the compositor WAYLAND_DISPLAY names (or the default one
    // when required is set) and learns its globals. On failure returns null
    // and says why in *why.
    static std::unique_ptr<Connection> Open(bool required, std::string* why);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Post(std::function<void()> work);
    void Call(const std::function<void()>& work);
    bool InDisplayThread() const;
    int PostAfter(int delayMs, std::function<void()> work);
    void CancelTimer(int id);

    // The scale every window is drawn at (fixed once open) and the screen
    // in units; any thread.
    float Scale() const { return fScale; }
    int32 ScreenWidth() const { return fScreenWidth; }
    int32 ScreenHeight() const { return fScreenHeight; }
    uint32 Modifiers() const;

    // Display thread only.
    wl_display* Wl() const { return fDisplay; }
    wl_compositor* Compositor() const { return fCompositor; }
    uint32 CompositorVersion() const { return fCompositorVersion; }
    wl_shm* Shm() const { return fShm; }
    wl_seat* Seat() const { return fSeat; }
    xdg_wm_base* WmBase() const { return fWmBase; }
    wp_viewporter* Viewporter() const { return fViewporter; }
    zxdg_decoration_manager_v1* DecorationManager() const { return fDecorationManager; }
    // libdecor, where the compositor draws no title bars (null elsewhere).
    libdecor* Decor() const { return fDecor; }
    // The serial of the latest press of a button or key: popups grab with
    // it, the clipboard is taken with it.
    uint32 InputSerial() const { return fInputSerial; }
    uint32 PointerPressSerial() const { return fPointerPressSerial; }
    // Whether a button is held with the pointer over the window: a drag
    // may start from there.
    bool PointerHeldOn(const WaylandWindow* window) const
    {
        return fButtons != 0 && fPointerWindow == window;
    }
    // The compositor kept a release to itself (it ended a drag).
    void ForgetButtons() { fButtons = 0; }
    wl_data_device_manager* DataDeviceManager() const { return fDataDeviceManager; }
    wl_data_device* DataDevice() const { return fDataDevice; }

    void Register(WaylandWindow* window);
    void Unregister(WaylandWindow* window);
    // The window a new popup opens on: the topmost open popup, or the
    // window that last had the pointer or the keys.
    WaylandWindow* PopupParentForNewPopup() const;
    void PushPopup(WaylandWindow* popup);
    void RemovePopup(WaylandWindow* popup);
    // Closes the popup and every one opened above it, topmost first.
    void DismissPopupsFrom(WaylandWindow* popup);
    void DismissPopups();
    // Closes the popups opened on a window (and those above them).
    void DismissPopupsOn(WaylandWindow* window);
    bool HasPopups() const { return !fPopups.empty(); }

    // The clipboard (display thread): our own text, offered until another
    // client takes the selection.
    void SetClipboard(const std::string& text);
    // The text on the clipboard: ours, or a pipe's read end (-1 for none)
    // that the compositor's selection owner writes into.
    bool ClipboardIsOurs(std::string* text) const;
    int ReceiveClipboard();

    // Listener entry points (display thread).
    void HandleGlobal(wl_registry* registry, uint32 name, const char* interface, uint32 version);
    void HandleGlobalRemove(uint32 name);
    void HandleSeatCapabilities(uint32 capabilities);
    void HandleOutputScale(wl_output* output, int32 scale);
    void HandleOutputMode(wl_output* output, int32 width, int32 height);
    void HandlePointerEnter(uint32 serial, wl_surface* surface, double x, double y);
    void HandlePointerLeave(wl_surface* surface);
    void HandlePointerMotion(double x, double y);
    void HandlePointerButton(uint32 serial, uint32 button, bool pressed);
    void HandlePointerAxis(uint32 axis, double value);
    void HandleKeymap(int fd, uint32 size);
    void HandleKeyboardEnter(uint32 serial, wl_surface* surface);
    void HandleKeyboardLeave();
    void HandleKey(uint32 serial, uint32 key, bool pressed);
    void HandleModifiers(uint32 depressed, uint32 latched, uint32 locked, uint32 group);
    void HandleRepeatInfo(int32 rate, int32 delay);
    void HandleDataOffer(wl_data_offer* offer);
    void HandleSelection(wl_data_offer* offer);
    // Offers dragged over the program, which takes no drops: let go.
    void HandleDragEnter(wl_data_offer* offer);
    void HandleDragLeave();
    void HandleOfferMime(wl_data_offer* offer, const char* mime);
    void HandleSourceSend(wl_data_source* source, const char* mime, int fd);
    void HandleSourceCancelled(wl_data_source* source);

private:
    Connection() = default;
    void Loop();
    void RunQueuedWork();
    void RunTimers();
    int NextTimeoutMs();
    void Wake();
    [[noreturn]] void Lost();
    WaylandWindow* WindowOf(wl_surface* surface) const;
    // Sends a pointer event of the window at (x, y) in its surface to the
    // window the grab of open popups gives it to.
    void DeliverPointer(PointerInput::Kind kind, WaylandWindow* window, double x, double y);
    void SetCursor(uint32 serial);
    void StartRepeat(uint32 key);
    void StopRepeat();

    wl_display* fDisplay = nullptr;
    wl_registry* fRegistry = nullptr;
    wl_compositor* fCompositor = nullptr;
    uint32 fCompositorVersion = 0;
    wl_shm* fShm = nullptr;
    wl_seat* fSeat = nullptr;
    uint32 fSeatVersion = 0;
    wl_pointer* fPointer = nullptr;
    wl_keyboard* fKeyboardDevice = nullptr;
    xdg_wm_base* fWmBase = nullptr;
    wp_viewporter* fViewporter = nullptr;
    zxdg_decoration_manager_v1* fDecorationManager = nullptr;
    libdecor* fDecor = nullptr;
    wl_data_device_manager* fDataDeviceManager = nullptr;
    wl_data_device* fDataDevice = nullptr;

    struct Output {
        wl_output* output;
        uint32 name;
        int32 scale = 1;
        int32 width = 0, height = 0;
    };
    std::vector<Output> fOutputs;
    float fScale = 1;
    int32 fScreenWidth = 1024, fScreenHeight = 768;

    wl_cursor_theme* fCursorTheme = nullptr;
    wl_cursor* fCursor = nullptr;
    wl_surface* fCursorSurface = nullptr;
    int32 fCursorScale = 1;

    std::unique_ptr<Keyboard> fKeyboard;
    std::atomic<uint32> fModifiers { 0 };
    int32 fRepeatRate = 25, fRepeatDelay = 600;
    int fRepeatTimer = 0;
    uint32 fRepeatKey = 0;

    std::vector<WaylandWindow*> fWindows;
    std::vector<WaylandWindow*> fPopups;
    WaylandWindow* fPointerWindow = nullptr;
    WaylandWindow* fKeyboardWindow = nullptr;
    WaylandWindow* fLastFocusWindow = nullptr; // a toplevel
    double fPointerX = 0, fPointerY = 0;
    uint32 fButtons = 0;
    uint32 fInputSerial = 0;
    uint32 fPointerPressSerial = 0;
    uint32 fEnterSerial = 0;
    // Double clicks: the last press, to count clicks.
    std::chrono::steady_clock::time_point fLastPressTime;
    uint32 fLastPressButton = 0;
    double fLastPressX = 0, fLastPressY = 0;
    int32 fClicks = 0;

    // The clipboard: offers as they are announced, by their MIME types.
    std::unordered_map<wl_data_offer*, std::vector<std::string>> fOffers;
    wl_data_offer* fSelectionOffer = nullptr;
    wl_data_offer* fDragOffer = nullptr;
    wl_data_source* fClipboardSource = nullptr;
    std::string fClipboardText;

    int fWakeFd = -1;
    std::thread fThread;
    std::thread::id fThreadId;
    std::mutex fQueueLock;
    std::vector<std::function<void()>> fQueue;
    bool fQuitting = false;
    struct Timer {
        int id;
        std::function<void()> work;
    };
    std::multimap<std::chrono::steady_clock::time_point, Timer> fTimers;
    int fNextTimerId = 1;
};

} // namespace platform::wayland
