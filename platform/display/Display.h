// Offered to the kits above (OFFERS in this kit's CMakeLists.txt).
// The seam between the interface kit and the screen.
//
// A Display makes native windows and carries everything between them and
// the kit: pixels one way, input the other. The kit above knows nothing of
// X11 or Wayland; the X11 display (display/x11/), the Wayland display
// (display/wayland/, in builds that found its libraries) and the in-memory
// display for tests (display/headless/) are the implementations. There is
// one display per process, made on first use by GetDisplay(): on Wayland
// when WAYLAND_DISPLAY names a compositor that answers, else on X11; the
// environment variable WHIRLIGRAM_DISPLAY ("x11", "wayland", "headless")
// forces one. When no display can be reached, the first BWindow to be made
// prints why on standard error ("cannot open a Wayland or X display: ...")
// and ends the process with status 1 (BApplication itself needs no display,
// so a program without windows still runs). Losing the display later ends
// the process the same way, with status 1.
//
// Threads. Every call may come from any thread, usually a window's thread
// holding that window's lock; a display never takes a looper lock itself
// and never calls into a window synchronously. What it learns (input, moves,
// the close box) it posts as messages through the window's messenger, so a
// thread holding a window's lock may call into the display without deadlock.
//
// Messages a display posts to a window (all carry "when", an int64 of
// system_time() microseconds, where the source has one):
//   B_MOUSE_DOWN, B_MOUSE_UP, B_MOUSE_MOVED: "where" (BPoint, content
//       coordinates), "screen_where" (BPoint), "buttons" (int32, held after
//       the event), "modifiers" (int32), "clicks" (int32, down only: 1, 2 for
//       a double click). B_MOUSE_MOVED also "be:transit" (int32,
//       B_ENTERED_VIEW / B_INSIDE_VIEW / B_EXITED_VIEW when the pointer
//       crosses the window's edge).
//   B_MOUSE_WHEEL_CHANGED: "be:wheel_delta_x", "be:wheel_delta_y" (float).
//   B_KEY_DOWN, B_KEY_UP: "bytes" (string, UTF-8, or one of the kit's key
//       codes such as B_LEFT_ARROW), "byte" (int8, the first byte), "key"
//       (int32, the native key code; for B_FUNCTION_KEY the B_F1_KEY... code),
//       "raw_char" (int32, the character without modifiers, for shortcuts),
//       "modifiers" (int32), "be:key_repeat" (int32, for auto-repeat).
//   B_WINDOW_ACTIVATED: "active" (bool).
//   B_WINDOW_MOVED: "where" (BPoint, the content's top-left on screen).
//   B_WINDOW_RESIZED: "width", "height" (int32, Bounds().Width() and
//       Height(), i.e. pixels - 1), after the user or window manager did it.
//   B_QUIT_REQUESTED: the close box.
//   _UPDATE_: the display lost pixels it cannot restore itself (rare; a
//       display normally keeps its own copy of each window's pixels).
//   kMsgPopupDismissed: a popup window was closed by a click outside the
//       program's popups or by a change of focus.
#pragma once

#include <GraphicsDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <Rect.h>

#include <memory>
#include <string>
#include <vector>

namespace platform {

// Posted to a popup window that was dismissed from outside.
constexpr uint32 kMsgPopupDismissed = '_PDM';

enum class NativeWindowKind {
    kNormal, // titled and document windows: a frame from the window manager
    kDialog, // modal and floating windows: transient for their parent
    kBorderless, // bordered or no-border looks: no decoration
    kPopup, // menus: override-redirect, grab the pointer while shown
};

// The widest and tallest a window's pixels may be, in the kit's backing
// store and in a display's copy alike: larger than any screen, yet a store
// of at most 256 MB. Sizes from outside the program (other X clients may
// configure its windows) are held to it as much as the program's own.
constexpr int32 kLargestWindowExtent = 8192;

// What a native window is made with. Coordinates are screen units of the
// content area (not the window manager's frame; see Display::Scale); width
// and height are counts, so a BWindow frame (100, 100, 700, 630) is x 100,
// y 100, width 601, height 531.
struct NativeWindowSettings {
    NativeWindowKind kind = NativeWindowKind::kNormal;
    int32 x = 0, y = 0, width = 1, height = 1;
    std::string title;
    bool movable = true;
    bool resizable = true;
    bool zoomable = true;
    bool minimizable = true;
    bool closable = true;
    bool modal = false;
    bool floating = false;
    // Limits in units (counts); zero or less means no limit.
    int32 minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};

// One size of a window's icon: one 0xAARRGGBB value a pixel (straight
// alpha), row by row from the top left.
struct NativeIcon {
    int32 width = 0;
    int32 height = 0;
    std::vector<uint32> argb;
};

// The pixels of one dirty area: a window's whole backing store (B, G, R, A,
// 32 bits a pixel) and the rectangles of it that changed. Borrowed for the
// call: the display copies what it needs before it returns.
struct DirtyPixels {
    const uint8* bits = nullptr;
    int32 width = 0;
    int32 height = 0;
    int32 bytesPerRow = 0;
    // Rectangles in the buffer's pixels, inside it.
    struct Area {
        int32 x, y, width, height;
    };
    std::vector<Area> areas;
};

// One native window. Owned by the BWindow that made it; deleting it takes
// the window off the screen. Calls come from whichever thread holds the
// window's lock.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;

    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Minimize(bool minimize) = 0;
    // Raises the window and gives it the keyboard: through the window
    // manager when there is one (as a pager asks for it, which focus
    // stealing prevention lets through), or directly when there is none.
    virtual void Activate() = 0;
    // Content top-left in screen units, content size in units.
    virtual void MoveTo(int32 x, int32 y) = 0;
    virtual void ResizeTo(int32 width, int32 height) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetFlags(const NativeWindowSettings& settings) = 0; // movable...modal
    virtual void SetSizeLimits(int32 minWidth, int32 maxWidth, int32 minHeight, int32 maxHeight)
        = 0;
    // Kept above parent and closed with it (alerts, panels); null for none.
    virtual void SetTransientFor(NativeWindow* parent) = 0;
    // Every size of the icon the window offers (a task bar picks the one
    // that fits); empty for none. The display keeps its own copy.
    virtual void SetIcons(const std::vector<NativeIcon>& icons) = 0;

    // Copies the dirty areas; returns once the pixels have been read, so the
    // caller may draw again at once.
    virtual void Upload(const DirtyPixels& pixels) = 0;

    // Where the pointer is now in content coordinates and which buttons are
    // held, as the display last saw them (BView::GetMouse).
    virtual void GetPointer(BPoint* where, uint32* buttons) = 0;
};

// A drag started by BView::DragMessage. The display keeps its own copy of
// everything here.
struct DragRequest {
    BMessage message; // what a drop target receives
    // The image under the pointer: B, G, R, A, width * height * 4 bytes,
    // shown in mode (B_OP_BLEND: half transparent).
    std::vector<uint8> imagePixels;
    int32 imageWidth = 0;
    int32 imageHeight = 0;
    drawing_mode mode = B_OP_COPY;
    // The pointer's place inside the image.
    BPoint offset;
    NativeWindow* source = nullptr;
    // Where the drop target's reply goes (a 'DDCP' message with "directory"
    // and "name" for a negotiated drop): the view that started the drag, or
    // the handler it named.
    BMessenger replyTo;
};

enum class Selection { kClipboard, kPrimary };

class Display {
public:
    virtual ~Display() = default;

    // A native window whose input is posted to target (the BWindow). Null
    // on failure.
    virtual std::unique_ptr<NativeWindow> CreateWindow(
        const NativeWindowSettings& settings, const BMessenger& target)
        = 0;

    // Starts a drag; the display answers the drop itself.
    virtual status_t StartDrag(DragRequest request) = 0;

    virtual status_t SetClipboardText(Selection which, const std::string& text) = 0;
    // B_OK with the text, or an error when nobody owns the selection. At
    // most maxBytes bytes of it are read (the last character may be cut):
    // the rest never reaches this process.
    virtual status_t GetClipboardText(Selection which, std::string* text, size_t maxBytes) = 0;

    // The screen in pixels: (0, 0, width - 1, height - 1).
    virtual BRect ScreenFrame() = 0;
    // The modifier keys held now, as last seen (modifiers()).
    virtual uint32 Modifiers() = 0;

    // Fixes the scale for the display's life at the first call; the kit
    // makes it with the size in units of its first window, the program's
    // main window, so that a display may take a smaller scale than it would
    // at which that window fits the screen (DisplayScale.h). Later calls do
    // nothing.
    virtual void SettleScale(int32 /*width*/, int32 /*height*/) { }

    // Screen pixels a unit takes (DisplayScale.h), fixed for the display's
    // life (once SettleScale has been called). Everything this seam carries is in units (window
    // places and sizes, limits, pointer positions, the screen frame) except the pixels themselves:
    // a window's backing store is its size in units times the scale (by ScaledEdge), and dirty
    // areas are in its pixels.
    virtual float Scale() const { return 1; }
};

enum class DisplayChoice { kX11, kWayland, kWaylandElseX11, kHeadless };

// Which display the variables ask for: WHIRLIGRAM_DISPLAY's value (may be
// null), else Wayland first when WAYLAND_DISPLAY names a compositor.
DisplayChoice ChooseDisplay(const char* variable, const char* waylandDisplay);

// The display of this process, made on first use; null when none can be
// reached, with the whole message in *why (may be null). Thread-safe.
Display* GetDisplay(std::string* why = nullptr);

// Made by display/x11/, which every build has (X11 is a required
// dependency); null, with the reason in *why, when no X server answers.
std::unique_ptr<Display> CreateX11Display(std::string* why);
// Made by display/wayland/: on the compositor WAYLAND_DISPLAY names (or,
// when required, the default one); null, with the reason in *why, when none
// answers or the build has no Wayland display.
std::unique_ptr<Display> CreateWaylandDisplay(bool required, std::string* why);
// Made by display/headless/.
std::unique_ptr<Display> CreateHeadlessDisplay();

} // namespace platform
