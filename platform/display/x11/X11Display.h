// The display seam on X11.
//
// X11Display owns the connection (shared with its windows, so that a window
// deleted late still finds it) and the selections. X11NativeWindow is the
// seam's window: each call hands the matching work to its X11Window on the
// display thread, in order (Upload waits for it; the rest do not), and what
// the X11Window reports comes back to it on the display thread, where it
// becomes a message posted through the BWindow's messenger. Posting never
// blocks on the window's lock, so the display thread never waits for a
// window.
//
// A drag (StartDrag) is a DragSource on the display thread, one at a time;
// the files it hands out are written on the display's drag worker, into the
// view's folder or the display's DragFileStore.
//
// The display's scale (Xft.dpi / 96, or WHIRLIGRAM_SCALE) is applied here and
// only here: X11Window works in the server's pixels, the seam in units, so
// each call and each report of a window is converted on its way through.
#pragma once

#include "display/Display.h"
#include "display/DragFileStore.h"
#include "display/DragWorker.h"
#include "display/ReportingNativeWindow.h"
#include "display/x11/X11Connection.h"
#include "display/x11/X11Drag.h"
#include "display/x11/X11Selections.h"
#include "display/x11/X11Window.h"

#include <atomic>
#include <memory>

namespace platform::x11 {

class X11Display;

class X11NativeWindow : public ReportingNativeWindow, public WindowSink {
public:
    X11NativeWindow(X11Display& display, std::shared_ptr<Connection> connection,
        const NativeWindowSettings& settings, const BMessenger& target);
    ~X11NativeWindow() override;

    void Show() override;
    void Hide() override;
    void Minimize(bool minimize) override;
    void Activate() override;
    void MoveTo(int32 x, int32 y) override;
    void ResizeTo(int32 width, int32 height) override;
    void SetTitle(const std::string& title) override;
    void SetFlags(const NativeWindowSettings& settings) override;
    void SetSizeLimits(int32 minWidth, int32 maxWidth, int32 minHeight, int32 maxHeight) override;
    void SetTransientFor(NativeWindow* parent) override;
    void SetIcons(const std::vector<NativeIcon>& icons) override;
    void Upload(const DirtyPixels& pixels) override;

    // The X window's id (any thread; fixed at creation).
    ::Window Id() const { return fId; }

private:
    // WindowSink, on the display thread.
    void Pointer(const PointerInput& input) override;
    void Key(const KeyInput& input) override;
    void ModifiersChanged(uint32 modifiers) override;
    void Activated(bool active) override;
    void CloseRequested() override;
    void Moved(int x, int y) override;
    void Resized(int width, int height) override;
    void PopupDismissed() override;

    void KeepInside(int* x, int* y, int width, int height);

    X11Display& fDisplay;
    const float fScale;
    std::shared_ptr<Connection> fConnection;
    X11Window* fWindow = nullptr; // lives on the display thread
    ::Window fId = 0;
};

class X11Display : public Display {
public:
    static std::unique_ptr<X11Display> Open(std::string* why);
    ~X11Display() override;

    std::unique_ptr<NativeWindow> CreateWindow(
        const NativeWindowSettings& settings, const BMessenger& target) override;
    status_t StartDrag(DragRequest request) override;
    status_t SetClipboardText(Selection which, const std::string& text) override;
    status_t GetClipboardText(Selection which, std::string* text, size_t maxBytes) override;
    BRect ScreenFrame() override;
    uint32 Modifiers() override { return fModifiers.load(std::memory_order_relaxed); }
    void SettleScale(int32 width, int32 height) override;
    float Scale() const override { return fScale.load(std::memory_order_acquire); }
    // The part of the screen that panels and docks leave free, in pixels:
    // _NET_WORKAREA for the current desktop where a window manager gives
    // it, else the whole screen (display thread).
    BRect WorkArea();

    // The modifier keys as a window last saw them (display thread).
    void NoteModifiers(uint32 modifiers) { fModifiers.store(modifiers, std::memory_order_relaxed); }
    Connection& connection() { return *fConnection; }
    // What the pointer shows for the drag under way (kNoTarget without one).
    DragFeedback CurrentDragFeedback();
    bool DragUnderWay();

private:
    X11Display() = default;

    std::shared_ptr<Connection> fConnection;
    std::unique_ptr<Selections> fSelections; // made and deleted on the display thread
    std::unique_ptr<DragSource> fDrag; // display thread
    uint64 fDragSerial = 0; // display thread: which drag fDrag is
    // The drag's files; stopped before the connection and the store go.
    std::unique_ptr<DragFileStore> fFileStore = std::make_unique<DragFileStore>();
    std::unique_ptr<DragWorker> fWorker = std::make_unique<DragWorker>();
    std::atomic<uint32> fModifiers { 0 };
    float fAskedScale = 1; // by the resources or the variable
    std::once_flag fScaleSettled;
    std::atomic<float> fScale { 1 };
};

// The settings of an X11Window for the seam's settings (in units, drawn at
// scale).
WindowSettings SettingsFromNative(const NativeWindowSettings& settings, float scale = 1);

} // namespace platform::x11
