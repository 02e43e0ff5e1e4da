// One native X window with its server-side copy of the pixels.
//
// Each window keeps a Pixmap as large as the window that holds everything
// uploaded so far; Expose is answered by copying from it on the display
// thread, without asking the window's looper, so a window whose thread is
// busy drawing still repaints at once and never flickers (the window's
// background is None, so the server never clears it first).
//
// An X11Window is created, used and destroyed on the display thread; the
// X11Display hands it work through the connection. What it learns from the
// server it reports to its WindowSink, also on the display thread; the sink
// posts messages and must not block.
#pragma once

#include "display/Display.h"
#include "display/WindowSink.h"
#include "display/x11/X11Connection.h"
#include "display/x11/X11Image.h"

#include <SupportDefs.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::x11 {

enum class WindowKind {
    kNormal, // a titled document window
    kDialog, // alerts and panels: transient for their parent
    kBorderless, // no decoration, but managed
    kPopup, // menus: override-redirect, grab the pointer while shown
};

struct WindowSettings {
    WindowKind kind = WindowKind::kNormal;
    int x = 0, y = 0, width = 1, height = 1; // content, screen coordinates
    std::string title;
    bool movable = true;
    bool resizable = true;
    bool zoomable = true;
    bool minimizable = true;
    bool closable = true;
    bool modal = false;
    bool floating = false;
    // Size limits in pixels; zero or less means no limit.
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    ::Window transientFor = 0;
    std::string wmInstance = "whirligram";
    std::string wmClass = "Whirligram";
};

class X11Window : public EventTarget {
public:
    X11Window(Connection& connection, const WindowSettings& settings, WindowSink* sink);
    ~X11Window() override;

    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    ::Window Id() const { return fWindow; }
    bool IsShown() const { return fShown; }
    bool IsPopup() const { return fSettings.kind == WindowKind::kPopup; }
    // The size in pixels, as last set.
    int Width() const { return fWidth; }
    int Height() const { return fHeight; }

    void Show();
    void Hide();
    void MoveTo(int x, int y);
    void ResizeTo(int width, int height);
    void SetTitle(const std::string& title);
    void SetSizeLimits(int minWidth, int maxWidth, int minHeight, int maxHeight);
    void Minimize(bool minimize);
    // Takes movable, resizable, zoomable, minimizable, closable, modal and
    // floating from settings.
    void SetFlags(const WindowSettings& settings);
    void SetTransientFor(::Window parent);
    // Pixels of the icon, one 32-bit ARGB value each, row by row.
    // Every size the window offers, in _NET_WM_ICON; empty removes it.
    void SetIcons(const std::vector<NativeIcon>& icons);
    void Activate();

    // Copies the rectangles (x, y, width, height, in content coordinates) of
    // the window's 32-bit backing store to the server and to the screen.
    // Returns when the pixels have been read.
    struct Area {
        int x, y, width, height;
    };
    void Upload(const uint8* bits, int32 bytesPerRow, int bitsWidth, int bitsHeight,
        const std::vector<Area>& areas);

    void HandleEvent(XEvent& event) override;
    bool ContainsScreenPoint(int x, int y) const override;
    void Dismissed() override;
    void TakeGrab() override;

private:
    void WriteSizeHints();
    void WriteMotifHints();
    void WriteWindowType();
    void EnsureBacking(int width, int height);
    // Whether a window manager that speaks EWMH runs now (it may come and go).
    bool WindowManagerRuns();
    void GrabForPopup();
    void ReleaseGrab();
    void HandleKey(XKeyEvent& event);
    void HandleButton(XButtonEvent& event);
    void HandleConfigure(XConfigureEvent& event);
    void HandleFocus(XFocusChangeEvent& event);
    void UpdateActive();
    bool IsAutoRepeatRelease(XKeyEvent& event);

    Connection& fConnection;
    WindowSettings fSettings;
    WindowSink* fSink;
    ::Window fWindow = 0;
    XIC fInputContext = nullptr;
    Pixmap fBacking = 0;
    int fBackingWidth = 0, fBackingHeight = 0;
    GC fGC = nullptr;
    std::unique_ptr<UploadImage> fImage;
    bool fShown = false;
    bool fGrabbed = false;
    bool fNextPressRepeats = false;
    // The focus, given to the window or following the pointer (the pointer
    // root, with no window manager); the window is active while it has either.
    bool fHasFocus = false;
    bool fHasPointerFocus = false;
    bool fActive = false;
    std::unordered_map<unsigned, KeyInput> fPressedKeys; // by X key code
    int fWidth, fHeight;
    int fX, fY;
    // The request number of the program's latest move or resize: geometry
    // events from before it are stale, the program's own request follows.
    unsigned long fOwnConfigureSerial = 0;

    // Double clicks: the last press, to count clicks.
    Time fLastPressTime = 0;
    unsigned fLastPressButton = 0;
    int fLastPressX = 0, fLastPressY = 0;
    int32 fClicks = 0;
    uint32 fButtonsHeld = 0;
};

// The program's name for the window manager: RESOURCE_NAME when set, or
// else the executable's file name ("whirligram").
std::string ProgramName();
// WM_CLASS for it, as other X11 toolkits make it: the instance is the name
// ("whirligram"), the class the name with a capital ("Whirligram"). An
// empty name leaves both as they are.
void ClassFromProgramName(const std::string& name, std::string* instance, std::string* klass);

} // namespace platform::x11
