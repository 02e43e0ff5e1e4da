// The display seam on Wayland.
//
// WaylandDisplay owns the connection (shared with its windows, so that a
// window deleted late still finds it). WaylandNativeWindow is the seam's
// window: each call hands the matching work to its WaylandWindow on the
// display thread, in order (Upload waits for it; the rest do not), and what
// the WaylandWindow reports comes back to it there, where it becomes a
// message posted through the BWindow's messenger.
//
// Units are the compositor's surface coordinates, so nothing is converted
// on the way through: the scale only decides how many pixels a window's
// buffers have. The kit's screen coordinates are its own on Wayland, where
// no client learns where its windows are: each toplevel stays where the
// program placed it, and menus open relative to the window they belong to.
#pragma once

#include "display/Display.h"
#include "display/DragFileStore.h"
#include "display/DragWorker.h"
#include "display/ReportingNativeWindow.h"
#include "display/wayland/WaylandConnection.h"
#include "display/wayland/WaylandDrag.h"
#include "display/wayland/WaylandWindow.h"

#include <memory>
#include <mutex>

namespace platform::wayland {

class WaylandNativeWindow : public ReportingNativeWindow, public WindowSink {
public:
    WaylandNativeWindow(std::shared_ptr<Connection> connection,
        const NativeWindowSettings& settings, const BMessenger& target);
    ~WaylandNativeWindow() override;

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

    // Display thread only.
    WaylandWindow* Window() const { return fWindow; }

private:
    // WindowSink, on the display thread.
    void Pointer(const PointerInput& input) override;
    void Key(const KeyInput& input) override;
    void ModifiersChanged(uint32 modifiers) override;
    void Activated(bool active) override;
    void CloseRequested() override;
    void Moved(int32 x, int32 y) override;
    void Resized(int32 width, int32 height) override;
    void PopupDismissed() override;

    std::shared_ptr<Connection> fConnection;
    WaylandWindow* fWindow = nullptr; // lives on the display thread
};

class WaylandDisplay : public Display {
public:
    static std::unique_ptr<WaylandDisplay> Open(bool required, std::string* why);
    ~WaylandDisplay() override;

    std::unique_ptr<NativeWindow> CreateWindow(
        const NativeWindowSettings& settings, const BMessenger& target) override;
    status_t StartDrag(DragRequest request) override;
    status_t SetClipboardText(Selection which, const std::string& text) override;
    status_t GetClipboardText(Selection which, std::string* text, size_t maxBytes) override;
    BRect ScreenFrame() override;
    uint32 Modifiers() override { return fConnection->Modifiers(); }
    float Scale() const override { return fConnection->Scale(); }

private:
    WaylandDisplay() = default;

    std::shared_ptr<Connection> fConnection;
    std::unique_ptr<DragSession> fDrag; // display thread
    uint64 fDragSerial = 0; // display thread: which drag fDrag is
    // The primary selection stays inside the program: the compositors'
    // protocol for it is not spoken here.
    std::mutex fPrimaryLock;
    std::string fPrimary;
    bool fHasPrimary = false;
    // The drag's files; stopped before the connection and the store go.
    std::unique_ptr<DragFileStore> fFileStore = std::make_unique<DragFileStore>();
    std::unique_ptr<DragWorker> fWorker = std::make_unique<DragWorker>();
};

} // namespace platform::wayland
