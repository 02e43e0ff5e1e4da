// One Wayland surface with its role: an xdg toplevel (normal windows and
// dialogs) or an xdg popup (menus), and the pixels shown in it.
//
// The window keeps its own copy of everything uploaded and shows it through
// shared-memory buffers: a buffer the compositor holds is left alone, a free
// one is brought up to date by copying only what changed since it was last
// shown, and the surface is damaged only where pixels changed. Created, used
// and destroyed on the display thread; what it learns it reports to its
// WindowSink there, in units (the compositor's surface coordinates).
#pragma once

#include "display/wayland/WaylandConnection.h"

#include "display/Display.h"

#include <SupportDefs.h>

#include <memory>
#include <string>
#include <vector>

struct wl_buffer;
struct wl_surface;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_popup;
struct wp_viewport;
struct zxdg_toplevel_decoration_v1;
struct libdecor_frame;
struct libdecor_configuration;

namespace platform::wayland {

enum class WindowKind { kNormal, kDialog, kBorderless, kPopup };

struct WindowSettings {
    WindowKind kind = WindowKind::kNormal;
    int32 x = 0, y = 0, width = 1, height = 1; // units; x, y in the kit's screen
    std::string title;
    bool resizable = true;
    bool minimizable = true;
    bool closable = true;
    // Size limits in units; zero or less means no limit.
    int32 minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};

class WaylandWindow {
public:
    WaylandWindow(Connection& connection, const WindowSettings& settings, WindowSink* sink);
    ~WaylandWindow();
    WaylandWindow(const WaylandWindow&) = delete;
    WaylandWindow& operator=(const WaylandWindow&) = delete;

    void Show();
    void Hide();
    void MoveTo(int32 x, int32 y);
    void ResizeTo(int32 width, int32 height);
    void SetTitle(const std::string& title);
    void SetSizeLimits(int32 minWidth, int32 maxWidth, int32 minHeight, int32 maxHeight);
    void SetFlags(const WindowSettings& settings);
    void SetParent(WaylandWindow* parent);
    void Minimize(bool minimize);

    // Copies the areas (in the pixels of a backing store bitsWidth x
    // bitsHeight) and shows them. Returns once the pixels are copied.
    void Upload(const uint8* bits, int32 bytesPerRow, int32 bitsWidth, int32 bitsHeight,
        const std::vector<DirtyPixels::Area>& areas);

    bool IsPopup() const { return fSettings.kind == WindowKind::kPopup; }
    bool IsShown() const { return fShown; }
    // The content's top-left in the kit's screen units: what the program
    // placed it at, or for a popup where the compositor put it.
    int32 X() const { return fSettings.x; }
    int32 Y() const { return fSettings.y; }
    int32 Width() const { return fSettings.width; }
    int32 Height() const { return fSettings.height; }
    WindowSink* Sink() const { return fSink; }
    wl_surface* Surface() const { return fSurface; }
    // The roles' objects, ours or those of the frame that draws the title
    // bar; null while there is none.
    xdg_toplevel* Toplevel() const;
    xdg_surface* XdgSurface() const;
    // The popup this one was opened on, or the toplevel (popups only).
    WaylandWindow* PopupParent() const { return fPopupParent; }

    // The compositor closed the popup (a click elsewhere) or the program's
    // focus moved: the role goes and the sink hears of it.
    void DismissPopup();

    // Compositor events (display thread).
    void SurfaceConfigured(uint32 serial);
    void ToplevelConfigured(int32 width, int32 height, bool activated);
    void PopupConfigured(int32 x, int32 y, int32 width, int32 height);
    void BufferReleased(wl_buffer* buffer);
    // The same from the frame, where the program draws the title bar.
    void FrameConfigured(libdecor_frame* frame, libdecor_configuration* configuration);
    void FrameCommitWanted();

private:
    struct Buffer;

    void MakeRole();
    void DropRole();
    void ApplyToplevelSettings();
    void ApplySize();
    // The first configure has come: show everything.
    void FirstFrameConfigured();
    // Shows the pixels through a free buffer, or later when none is free.
    void Commit();
    Buffer* FreeBuffer();
    void DropBuffers();

    Connection& fConnection;
    WindowSettings fSettings;
    WindowSink* fSink;
    const float fScale;
    wl_surface* fSurface = nullptr;
    wp_viewport* fViewport = nullptr;
    xdg_surface* fXdgSurface = nullptr;
    xdg_toplevel* fToplevel = nullptr;
    xdg_popup* fPopup = nullptr;
    zxdg_toplevel_decoration_v1* fDecoration = nullptr;
    libdecor_frame* fFrame = nullptr; // a toplevel with its title bar drawn here
    WaylandWindow* fParent = nullptr; // the dialog's owner
    WaylandWindow* fPopupParent = nullptr;
    bool fShown = false;
    bool fConfigured = false;
    bool fActive = false;
    bool fCommitWanted = false;

    // The window's pixels, B, G, R, A, as large as the surface's buffers.
    std::vector<uint8> fPixels;
    int32 fPixelsWidth = 0, fPixelsHeight = 0;
    // What changed since the last commit, in the pixels.
    std::vector<DirtyPixels::Area> fDamage;
    std::vector<std::unique_ptr<Buffer>> fBuffers;
};

} // namespace platform::wayland
