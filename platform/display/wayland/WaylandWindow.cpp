/*
 * Shows a window's pixels on a Wayland surface as a toplevel, a popup or a libdecor frame. Upload
 * copies drawing into the window's own pixels and notes the damage; Commit brings a free
 * shared-memory buffer up to date and hands it to the compositor. Show gives the surface its role,
 * but frames wait for the first configure, and they wait again whenever no buffer is free.
 * Configure and release events pick up the waiting frame. Hiding, or changing the kind of a shown
 * window, takes the role down and leaves the pixels in place.
 */
#include "display/wayland/WaylandWindow.h"

#include "display/DisplayScale.h"

#include <viewporter-client.h>
#include <xdg-decoration-unstable-v1-client.h>
#include <xdg-shell-client.h>

#include <libdecor.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform::wayland {

namespace {

// More buffers than this for one window means the compositor holds on to
// them; the window then waits for one to come back.
constexpr size_t kMaxBuffers = 3;
// Beyond this many rectangles a buffer's stale parts are taken as all of it.
constexpr size_t kMaxStaleAreas = 32;

WaylandWindow* Self(void* data)
{
    return static_cast<WaylandWindow*>(data);
}

// This event closes a group of configure events: the size from the toplevel or popup listener has
// been taken in by the time it is acknowledged.
const xdg_surface_listener kXdgSurfaceListener = {
    [](void* data, xdg_surface*, uint32 serial) { Self(data)->SurfaceConfigured(serial); },
};

// The entries stand in the protocol's event order. The later ones exist only where the generated
// header knows the event, hence the conditions.
const xdg_toplevel_listener kToplevelListener = {
    [](void* data, xdg_toplevel*, int32 width, int32 height, wl_array* states) {
        bool activated = false;
        const auto* begin = static_cast<const uint32*>(states->data);
        // The array's size is in bytes: 12 bytes hold three states.
        for (size_t i = 0; i < states->size / sizeof(uint32); i++)
            activated = activated || begin[i] == XDG_TOPLEVEL_STATE_ACTIVATED;
        Self(data)->ToplevelConfigured(width, height, activated);
    },
    [](void* data, xdg_toplevel*) {
        if (WindowSink* sink = Self(data)->Sink())
            sink->CloseRequested();
    },
#ifdef XDG_TOPLEVEL_CONFIGURE_BOUNDS_SINCE_VERSION
    [](void*, xdg_toplevel*, int32, int32) {},
#endif
#ifdef XDG_TOPLEVEL_WM_CAPABILITIES_SINCE_VERSION
    [](void*, xdg_toplevel*, wl_array*) {},
#endif
};

// The second event says the compositor has closed the popup, for instance after a click elsewhere.
const xdg_popup_listener kPopupListener = {
    [](void* data, xdg_popup*, int32 x, int32 y, int32 width, int32 height) {
        Self(data)->PopupConfigured(x, y, width, height);
    },
    [](void* data, xdg_popup*) { Self(data)->DismissPopup(); },
#ifdef XDG_POPUP_REPOSITIONED_SINCE_VERSION
    [](void*, xdg_popup*, uint32) {},
#endif
};

// The nulls at the end fill the struct's reserved slots.
libdecor_frame_interface kFrameInterface = {
    [](libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
        Self(data)->FrameConfigured(frame, configuration);
    },
    [](libdecor_frame*, void* data) {
        if (WindowSink* sink = Self(data)->Sink())
            sink->CloseRequested();
    },
    [](libdecor_frame*, void* data) { Self(data)->FrameCommitWanted(); },
    [](libdecor_frame*, const char*, void*) {},
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

const wl_buffer_listener kBufferListener = {
    [](void* data, wl_buffer* buffer) { Self(data)->BufferReleased(buffer); },
};

// A memory file of size bytes, mapped; -1 on failure.
int SharedMemoryFile(size_t size)
{
    // The descriptor alone is returned; the caller maps it and closes it.
    int fd = memfd_create("whirligram-window", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    int result;
    // A new memory file is empty, and touching a mapping beyond its end would raise a bus error,
    // so it has to get its full size first.
    do
        result = ftruncate(fd, off_t(size));
    while (result < 0 && errno == EINTR);
    if (result < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// One shared-memory image of the window. Its stale areas are those changed in fPixels since this
// buffer was last filled, so Commit can copy these instead of the whole image.
struct WaylandWindow::Buffer {
    wl_buffer* buffer = nullptr;
    uint8* data = nullptr;
    size_t size = 0;
    int32 width = 0, height = 0;
    // Set when the buffer is committed and cleared by BufferReleased; in between the compositor
    // may be reading it.
    bool busy = false;
    // What is stale in it: everything, or these areas.
    bool allStale = true;
    // In pixels of the window, and meaningful only while allStale is false.
    std::vector<DirtyPixels::Area> stale;

    // Either member may still be null when FreeBuffer gives up halfway.
    ~Buffer()
    {
        if (buffer)
            wl_buffer_destroy(buffer);
        if (data)
            munmap(data, size);
    }
};

WaylandWindow::WaylandWindow(
    Connection& connection, const WindowSettings& settings, WindowSink* sink)
    : fConnection(connection)
    , fSettings(settings)
    , fSink(sink)
    , fScale(connection.Scale())
{
    // At least 1 x 1, so the window has no empty image to map or to attach.
    fSettings.width = std::clamp(fSettings.width, int32(1), kLargestWindowExtent);
    fSettings.height = std::clamp(fSettings.height, int32(1), kLargestWindowExtent);
    fSurface = wl_compositor_create_surface(connection.Compositor());
    if (connection.Viewporter())
        fViewport = wp_viewporter_get_viewport(connection.Viewporter(), fSurface);
    // The surface has no role yet, so nothing appears on the screen until Show.
    connection.Register(this);
    ApplySize();
}

WaylandWindow::~WaylandWindow()
{
    // The order matters: popups go before the window they opened on, the role before the surface,
    // and DropRole still commits on the surface, which is therefore destroyed last.
    fConnection.DismissPopupsFrom(this);
    DropRole();
    fConnection.Unregister(this);
    DropBuffers();
    if (fViewport)
        wp_viewport_destroy(fViewport);
    wl_surface_destroy(fSurface);
}

// Recomputes the pixel size from the window's size in units and the scale, and replaces fPixels to
// fit. Callers change fSettings first.
void WaylandWindow::ApplySize()
{
    const int32 width = std::min(ScaledEdge(float(fSettings.width), fScale), kLargestWindowExtent);
    const int32 height
        = std::min(ScaledEdge(float(fSettings.height), fScale), kLargestWindowExtent);
    if (width == fPixelsWidth && height == fPixelsHeight)
        return;
    // What was there stays where it was; the rest is white until drawn.
    std::vector<uint8> pixels(size_t(width) * size_t(height) * 4, 0xff);
    // Going from 100 x 50 to 120 x 40 pixels copies 40 rows of 100 pixels; the 20 columns on the
    // right stay white.
    const int32 keepWidth = std::min(width, fPixelsWidth),
                keepHeight = std::min(height, fPixelsHeight);
    for (int32 y = 0; y < keepHeight; y++)
        std::memcpy(&pixels[size_t(y) * size_t(width) * 4],
            &fPixels[size_t(y) * size_t(fPixelsWidth) * 4], size_t(keepWidth) * 4);
    fPixels = std::move(pixels);
    fPixelsWidth = width;
    fPixelsHeight = height;
    // The buffers have the old size, and Commit copies a buffer's full size out of fPixels.
    DropBuffers();
    // Replaces the earlier damage, whose areas may reach beyond the new size.
    fDamage.assign(1, { 0, 0, width, height });
    // A viewport maps the pixels to any size in units, which allows fractional scales. Without it
    // the surface takes a whole-number scale, from version 3 on.
    if (fViewport)
        wp_viewport_set_destination(fViewport, fSettings.width, fSettings.height);
    else if (fConnection.CompositorVersion() >= 3)
        wl_surface_set_buffer_scale(fSurface, int32(fScale));
}

void WaylandWindow::DropBuffers()
{
    // The compositor has read what it shows of a busy buffer by now: a
    // shared-memory buffer may go while it is attached.
    fBuffers.clear();
}

// Gives the surface its role: a libdecor frame, a popup or a plain toplevel. It is called for a
// surface that has none, after Show or DropRole, and Commit holds frames back until the configure
// that follows.
void WaylandWindow::MakeRole()
{
    fConfigured = false;
    if (!IsPopup() && fSettings.kind != WindowKind::kBorderless && fConnection.Decor()) {
        // The title bar and the close box come from libdecor, which makes
        // the toplevel itself and sends its configures to FrameConfigured.
        fFrame = libdecor_decorate(fConnection.Decor(), fSurface, &kFrameInterface, this);
        // When libdecor cannot make a frame, the window goes on as a plain toplevel.
        if (fFrame) {
            libdecor_frame_set_app_id(fFrame, "whirligram");
            ApplyToplevelSettings();
            // Mapping makes libdecor ask for the first configure, so the commit at the end is not
            // needed here.
            libdecor_frame_map(fFrame);
            return;
        }
    }
    fXdgSurface = xdg_wm_base_get_xdg_surface(fConnection.WmBase(), fSurface);
    xdg_surface_add_listener(fXdgSurface, &kXdgSurfaceListener, this);
    if (IsPopup()) {
        WaylandWindow* parent = fConnection.PopupParentForNewPopup();
        if (!parent) {
            // A popup needs a window to open on; without one it closes at once.
            xdg_surface_destroy(fXdgSurface);
            fXdgSurface = nullptr;
            if (fSink)
                fSink->PopupDismissed();
            return;
        }
        // PopupConfigured needs the parent to turn offsets into screen positions.
        fPopupParent = parent;
        xdg_positioner* positioner = xdg_wm_base_create_positioner(fConnection.WmBase());
        xdg_positioner_set_size(positioner, fSettings.width, fSettings.height);
        // The program's place for the menu, relative to the window it opens
        // on; the compositor slides it back onto the screen if need be.
        xdg_positioner_set_anchor_rect(
            positioner, fSettings.x - parent->X(), fSettings.y - parent->Y(), 1, 1);
        // The menu's top left corner sits on that one-unit rectangle and the menu grows right and
        // down. A menu at 340, 220 on a parent at 300, 200 is anchored at 40, 20.
        xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
        xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
        xdg_positioner_set_constraint_adjustment(positioner,
            XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X
                | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
        fPopup = xdg_surface_get_popup(fXdgSurface, parent->XdgSurface(), positioner);
        // The popup has taken over the positioner's values when it was made.
        xdg_positioner_destroy(positioner);
        xdg_popup_add_listener(fPopup, &kPopupListener, this);
        // The grab has to come before the popup is mapped, with the serial of the input that
        // opened it; it lets the compositor close the menu on a click outside the program.
        if (fConnection.Seat())
            xdg_popup_grab(fPopup, fConnection.Seat(), fConnection.InputSerial());
        fConnection.PushPopup(this);
    } else {
        fToplevel = xdg_surface_get_toplevel(fXdgSurface);
        xdg_toplevel_add_listener(fToplevel, &kToplevelListener, this);
        // The desktop entry's name: the shell finds the icon by it and
        // groups the program's windows.
        xdg_toplevel_set_app_id(fToplevel, "whirligram");
        if (fConnection.DecorationManager()) {
            fDecoration = zxdg_decoration_manager_v1_get_toplevel_decoration(
                fConnection.DecorationManager(), fToplevel);
            // A borderless window asks to decorate itself and then draws no decoration; the others
            // ask the compositor for a title bar.
            zxdg_toplevel_decoration_v1_set_mode(fDecoration,
                fSettings.kind == WindowKind::kBorderless
                    ? ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE
                    : ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
        }
        ApplyToplevelSettings();
    }
    // The first commit, without a buffer, asks for the first configure.
    wl_surface_attach(fSurface, nullptr, 0, 0);
    wl_surface_commit(fSurface);
}

// Sends title, parent and size limits to whichever toplevel exists. A hidden window or a popup has
// none; the values wait in fSettings, and MakeRole calls this again.
void WaylandWindow::ApplyToplevelSettings()
{
    if (!fToplevel && !fFrame)
        return;
    // Zero means no limit to the compositor, and a negative limit would be a protocol error.
    int32 minWidth = std::max(fSettings.minWidth, int32(0)),
          minHeight = std::max(fSettings.minHeight, int32(0));
    int32 maxWidth = std::max(fSettings.maxWidth, int32(0)),
          maxHeight = std::max(fSettings.maxHeight, int32(0));
    if (!fSettings.resizable) {
        // A window the user may not resize keeps its size.
        minWidth = maxWidth = fSettings.width;
        minHeight = maxHeight = fSettings.height;
    }
    // A minimum above the maximum is a protocol error too, so the minimum wins: 400 and 300 become
    // 400 and 400.
    if (maxWidth > 0 && minWidth > maxWidth)
        maxWidth = minWidth;
    if (maxHeight > 0 && minHeight > maxHeight)
        maxHeight = minHeight;
    if (fFrame) {
        libdecor_frame_set_title(fFrame, fSettings.title.c_str());
        // libdecor 0.1 cannot take a null parent.
        if (fParent && fParent->fFrame)
            libdecor_frame_set_parent(fFrame, fParent->fFrame);
        auto capability = [this](libdecor_capabilities which, bool on) {
            if (on)
                libdecor_frame_set_capabilities(fFrame, which);
            else
                libdecor_frame_unset_capabilities(fFrame, which);
        };
        capability(LIBDECOR_ACTION_RESIZE, fSettings.resizable);
        capability(LIBDECOR_ACTION_FULLSCREEN, fSettings.resizable);
        capability(LIBDECOR_ACTION_MINIMIZE, fSettings.minimizable);
        capability(LIBDECOR_ACTION_CLOSE, fSettings.closable);
        libdecor_frame_set_min_content_size(fFrame, minWidth, minHeight);
        libdecor_frame_set_max_content_size(fFrame, maxWidth, maxHeight);
        return;
    }
    xdg_toplevel_set_title(fToplevel, fSettings.title.c_str());
    // A parent that is hidden has no toplevel to refer to, so the relation is cleared until the
    // settings are applied again.
    if (fParent && fParent->Toplevel())
        xdg_toplevel_set_parent(fToplevel, fParent->Toplevel());
    else
        xdg_toplevel_set_parent(fToplevel, nullptr);
    xdg_toplevel_set_min_size(fToplevel, minWidth, minHeight);
    xdg_toplevel_set_max_size(fToplevel, maxWidth, maxHeight);
}

// With a frame the toplevel belongs to libdecor and fToplevel stays null. The result is null for a
// popup or a hidden window.
xdg_toplevel* WaylandWindow::Toplevel() const
{
    return fFrame ? libdecor_frame_get_xdg_toplevel(fFrame) : fToplevel;
}

// Null means the surface has no role, which Commit checks. Popups need it from their parent,
// whichever way that one was made.
xdg_surface* WaylandWindow::XdgSurface() const
{
    return fFrame ? libdecor_frame_get_xdg_surface(fFrame) : fXdgSurface;
}

// Does for a libdecor window what ToplevelConfigured and SurfaceConfigured do together for a plain
// one.
void WaylandWindow::FrameConfigured(libdecor_frame* frame, libdecor_configuration* configuration)
{
    int width = 0, height = 0;
    // No size in the configuration means the choice is the window's; ToplevelConfigured reads zero
    // that way.
    if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height))
        width = height = 0;
    libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
    libdecor_configuration_get_window_state(configuration, &state);
    ToplevelConfigured(width, height, (state & LIBDECOR_WINDOW_STATE_ACTIVE) != 0);
    // The new size is already in fSettings, so the frame is laid out around the size the next
    // buffer will have. The commit also acknowledges the configure.
    libdecor_state* size = libdecor_state_new(fSettings.width, fSettings.height);
    libdecor_frame_commit(frame, size, configuration);
    libdecor_state_free(size);
    if (!fConfigured)
        FirstFrameConfigured();
    // Even without new pixels the surface has to be committed for the acknowledged state to take
    // effect.
    if (fCommitWanted || !fDamage.empty())
        Commit();
    else
        wl_surface_commit(fSurface);
}

void WaylandWindow::FrameCommitWanted()
{
    // Changes to the decoration show with the next commit of the main surface; no new pixels are
    // needed.
    wl_surface_commit(fSurface);
}

// A surface that just got its role shows nothing, so the first frame covers the whole window,
// whatever damage was noted before.
void WaylandWindow::FirstFrameConfigured()
{
    fConfigured = true;
    fDamage.assign(1, { 0, 0, fPixelsWidth, fPixelsHeight });
    fCommitWanted = true;
}

// Takes the role away and leaves surface, pixels and settings for a later MakeRole. It does
// nothing harmful when there is no role, and it does not tell the sink.
void WaylandWindow::DropRole()
{
    if (fPopup) {
        // Those opened on this one go first, topmost first; this one is no
        // popup any more by then, so their closing does not come back here.
        xdg_popup* popup = fPopup;
        fPopup = nullptr;
        fConnection.DismissPopupsFrom(this);
        fConnection.RemovePopup(this);
        xdg_popup_destroy(popup);
    }
    // libdecor destroys its own toplevel and xdg_surface with the frame; the members below are
    // null in that case.
    if (fFrame) {
        libdecor_frame_unref(fFrame);
        fFrame = nullptr;
    }
    // The protocol wants this order: decoration before toplevel, toplevel or popup before
    // xdg_surface.
    if (fDecoration) {
        zxdg_toplevel_decoration_v1_destroy(fDecoration);
        fDecoration = nullptr;
    }
    if (fToplevel) {
        xdg_toplevel_destroy(fToplevel);
        fToplevel = nullptr;
    }
    if (fXdgSurface) {
        xdg_surface_destroy(fXdgSurface);
        fXdgSurface = nullptr;
    }
    fPopupParent = nullptr;
    // Uploads from here on are kept in fPixels but not sent until the next role is configured.
    fConfigured = false;
    // Unmapped: a later Show maps it again from the start.
    wl_surface_attach(fSurface, nullptr, 0, 0);
    wl_surface_commit(fSurface);
    for (auto& buffer : fBuffers)
        buffer->allStale = true;
}

void WaylandWindow::Show()
{
    if (fShown)
        return;
    // A new window takes the focus, and with it the compositor closes the
    // open menus. It may do so under a menu that is drawing (wlroots 0.15
    // then takes the menu's next frame for a protocol error): they close
    // here first, as a change of focus closes them on X.
    if (!IsPopup())
        fConnection.DismissPopups();
    // Set before the role is made, since Commit holds back the frames of a window that is not
    // shown.
    fShown = true;
    MakeRole();
}

void WaylandWindow::Hide()
{
    if (!fShown)
        return;
    // Popups opened on this window go first: the compositor closes them
    // with their parent, and must not find them orphaned.
    fConnection.DismissPopupsOn(this);
    fShown = false;
    // Without a role no further configure arrives to report the lost focus, so the sink hears of
    // it here.
    if (fActive) {
        fActive = false;
        if (fSink)
            fSink->Activated(false);
    }
    DropRole();
}

// Closes a popup on behalf of the compositor or the connection. Unlike Hide it tells the sink, and
// it does so last, when the window already counts as hidden. A second call finds no popup and
// stays silent.
void WaylandWindow::DismissPopup()
{
    if (!fPopup)
        return;
    DropRole();
    fShown = false;
    if (fSink)
        fSink->PopupDismissed();
}

void WaylandWindow::MoveTo(int32 x, int32 y)
{
    if (x == fSettings.x && y == fSettings.y)
        return;
    // For a toplevel this is just a record, since Wayland does not let a client place its window.
    fSettings.x = x;
    fSettings.y = y;
    // A toplevel's place is the compositor's; a menu's is asked for again.
    if (fPopup) {
        DropRole();
        MakeRole();
    }
}

// A resize by the program, so the sink is not told; ToplevelConfigured handles the sizes that come
// from the compositor.
void WaylandWindow::ResizeTo(int32 width, int32 height)
{
    width = std::clamp(width, int32(1), kLargestWindowExtent);
    height = std::clamp(height, int32(1), kLargestWindowExtent);
    if (width == fSettings.width && height == fSettings.height)
        return;
    fSettings.width = width;
    fSettings.height = height;
    ApplySize();
    // A popup's size was fixed by its positioner, so it is opened anew.
    if (fPopup) {
        DropRole();
        MakeRole();
        return;
    }
    // The limits of a window that is not resizable equal its size and have to follow it.
    ApplyToplevelSettings();
    Commit();
}

void WaylandWindow::SetTitle(const std::string& title)
{
    // Kept even when there is no toplevel; MakeRole sends it later.
    fSettings.title = title;
    if (fFrame)
        libdecor_frame_set_title(fFrame, title.c_str());
    else if (fToplevel)
        xdg_toplevel_set_title(fToplevel, title.c_str());
}

void WaylandWindow::SetSizeLimits(int32 minWidth, int32 maxWidth, int32 minHeight, int32 maxHeight)
{
    // Stored as given. ApplyToplevelSettings corrects negative or contradictory limits in its own
    // copies.
    fSettings.minWidth = minWidth;
    fSettings.maxWidth = maxWidth;
    fSettings.minHeight = minHeight;
    fSettings.maxHeight = maxHeight;
    ApplyToplevelSettings();
}

void WaylandWindow::SetFlags(const WindowSettings& settings)
{
    // Compared before fSettings.kind is overwritten. Popup, borderless and decorated windows need
    // different protocol objects, so a change between them cannot be made on the existing role.
    const bool roleChanges = (settings.kind == WindowKind::kPopup) != IsPopup()
        || (settings.kind == WindowKind::kBorderless)
            != (fSettings.kind == WindowKind::kBorderless);
    fSettings.kind = settings.kind;
    fSettings.resizable = settings.resizable;
    fSettings.minimizable = settings.minimizable;
    fSettings.closable = settings.closable;
    // A hidden window needs no rebuilding; its next Show reads the new kind.
    if (roleChanges && fShown) {
        DropRole();
        MakeRole();
        return;
    }
    ApplyToplevelSettings();
}

void WaylandWindow::SetParent(WaylandWindow* parent)
{
    // A plain pointer that is read again whenever the settings are applied, so it has to be
    // replaced before the parent goes away.
    fParent = parent;
    ApplyToplevelSettings();
}

void WaylandWindow::Minimize(bool minimize)
{
    // The compositor brings a window back itself; nothing asks it to.
    if (minimize && fFrame)
        libdecor_frame_set_minimized(fFrame);
    else if (minimize && fToplevel)
        xdg_toplevel_set_minimized(fToplevel);
}

// Copies the drawn areas into fPixels, row by row because the two images may have different row
// lengths. The pixels are kept even while the window is hidden or has no free buffer.
void WaylandWindow::Upload(const uint8* bits, int32 bytesPerRow, int32 bitsWidth, int32 bitsHeight,
    const std::vector<DirtyPixels::Area>& areas)
{
    for (const DirtyPixels::Area& area : areas) {
        // Areas are cut to both images, since a drawing may have been made for another window
        // size. An area at x -10 with width 50 becomes 0 to 40.
        const int32 left = std::max(area.x, int32(0)), top = std::max(area.y, int32(0));
        const int32 right = std::min({ area.x + area.width, bitsWidth, fPixelsWidth });
        const int32 bottom = std::min({ area.y + area.height, bitsHeight, fPixelsHeight });
        if (right <= left || bottom <= top)
            continue;
        for (int32 y = top; y < bottom; y++)
            std::memcpy(&fPixels[(size_t(y) * size_t(fPixelsWidth) + size_t(left)) * 4],
                bits + size_t(y) * size_t(bytesPerRow) + size_t(left) * 4,
                size_t(right - left) * 4);
        fDamage.push_back({ left, top, right - left, bottom - top });
    }
    // Damage piles up while no frame can be sent; past the limit one area for the whole window
    // replaces the list.
    if (fDamage.size() > kMaxStaleAreas)
        fDamage.assign(1, { 0, 0, fPixelsWidth, fPixelsHeight });
    Commit();
}

// Finds a buffer the compositor is not using, or makes one while there are fewer than kMaxBuffers.
// Null means the frame has to wait, either for a release or because memory could not be had. The
// buffers in the list share the current size, as ApplySize empties it on a change.
WaylandWindow::Buffer* WaylandWindow::FreeBuffer()
{
    for (auto& buffer : fBuffers)
        if (!buffer->busy)
            return buffer.get();
    if (fBuffers.size() >= kMaxBuffers)
        return nullptr;
    auto buffer = std::make_unique<Buffer>();
    buffer->width = fPixelsWidth;
    buffer->height = fPixelsHeight;
    // Four bytes a pixel with no padding between rows: 800 x 600 takes 1,920,000 bytes.
    buffer->size = size_t(fPixelsWidth) * size_t(fPixelsHeight) * 4;
    int fd = SharedMemoryFile(buffer->size);
    if (fd < 0)
        return nullptr;
    void* data = mmap(nullptr, buffer->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    buffer->data = static_cast<uint8*>(data);
    wl_shm_pool* pool = wl_shm_create_pool(fConnection.Shm(), fd, int32(buffer->size));
    // The format ignores the fourth byte, so the window is opaque whatever the drawing left there.
    buffer->buffer = wl_shm_pool_create_buffer(
        pool, 0, fPixelsWidth, fPixelsHeight, fPixelsWidth * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    // The mapping and the compositor's own reference keep the memory alive without the descriptor.
    close(fd);
    wl_buffer_add_listener(buffer->buffer, &kBufferListener, this);
    fBuffers.push_back(std::move(buffer));
    return fBuffers.back().get();
}

// Sends the noted damage as one frame, or sets fCommitWanted so that a configure or a released
// buffer sends it later.
void WaylandWindow::Commit()
{
    // Attaching a buffer before the first configure is acknowledged is a protocol error.
    if (!fShown || !fConfigured || !XdgSurface()) {
        fCommitWanted = true;
        return;
    }
    if (fDamage.empty() && !fCommitWanted)
        return;
    Buffer* buffer = FreeBuffer();
    if (!buffer) {
        fCommitWanted = true;
        return;
    }
    fCommitWanted = false;
    // Bring the buffer up to date: only what changed since it was shown.
    const size_t rowBytes = size_t(fPixelsWidth) * 4;
    // The areas lie inside the window: Upload cuts them, and a resize discards the old ones along
    // with the buffers.
    auto copy = [&](const DirtyPixels::Area& area) {
        for (int32 y = area.y; y < area.y + area.height; y++)
            std::memcpy(buffer->data + size_t(y) * rowBytes + size_t(area.x) * 4,
                &fPixels[size_t(y) * rowBytes + size_t(area.x) * 4], size_t(area.width) * 4);
    };
    if (buffer->allStale) {
        std::memcpy(buffer->data, fPixels.data(), buffer->size);
    } else {
        // Two sets are needed. If buffer A showed frame 1 and B frame 2, then for frame 3 A lacks
        // the areas of frame 2, held in its stale list, and those of frame 3, held in fDamage.
        for (const DirtyPixels::Area& area : buffer->stale)
            copy(area);
        for (const DirtyPixels::Area& area : fDamage)
            copy(area);
    }
    buffer->allStale = false;
    buffer->stale.clear();
    // The other buffers miss this frame's changes and have to remember them until their own turn.
    for (auto& other : fBuffers) {
        if (other.get() == buffer || other->allStale)
            continue;
        other->stale.insert(other->stale.end(), fDamage.begin(), fDamage.end());
        if (other->stale.size() > kMaxStaleAreas)
            other->allStale = true;
    }

    wl_surface_attach(fSurface, buffer->buffer, 0, 0);
    for (const DirtyPixels::Area& area : fDamage) {
        // From version 4 damage can be given in buffer pixels, which spares the conversion to
        // units.
        if (fConnection.CompositorVersion() >= 4) {
            wl_surface_damage_buffer(fSurface, area.x, area.y, area.width, area.height);
        } else {
            // Surface units, widened to whole ones.
            const int32 x = UnitOfPixel(area.x, fScale), y = UnitOfPixel(area.y, fScale);
            // The last pixel is included: if an area's pixels reach from unit 2 to unit 4, the
            // width is 4 - 2 + 1 = 3.
            wl_surface_damage(fSurface, x, y, UnitOfPixel(area.x + area.width - 1, fScale) - x + 1,
                UnitOfPixel(area.y + area.height - 1, fScale) - y + 1);
        }
    }
    // Cleared after the stale lists and the surface have both taken the areas.
    fDamage.clear();
    buffer->busy = true;
    wl_surface_commit(fSurface);
}

void WaylandWindow::BufferReleased(wl_buffer* released)
{
    // A buffer that is no longer in the list is passed over.
    for (auto& buffer : fBuffers) {
        if (buffer->buffer == released) {
            buffer->busy = false;
            break;
        }
    }
    // A frame that found no free buffer earlier can go now, with the damage gathered since.
    if (fCommitWanted)
        Commit();
}

void WaylandWindow::SurfaceConfigured(uint32 serial)
{
    if (!fXdgSurface)
        return;
    // The acknowledgement comes before the commit, so that the frame counts as the answer to this
    // configure.
    xdg_surface_ack_configure(fXdgSurface, serial);
    if (!fConfigured)
        FirstFrameConfigured();
    // Nothing new to show still needs a commit, as the acknowledged state takes effect with it.
    if (fCommitWanted || !fDamage.empty())
        Commit();
    else
        wl_surface_commit(fSurface);
}

// Takes in focus and size but sends no frame; the surface's configure or FrameConfigured does that
// next. Resizing here first lets that frame have the new size.
void WaylandWindow::ToplevelConfigured(int32 width, int32 height, bool activated)
{
    // Configures repeat the current state, so the sink hears of changes alone.
    if (activated != fActive) {
        fActive = activated;
        if (fSink)
            fSink->Activated(activated);
    }
    // Zero leaves the size to us; a fixed window keeps its own.
    if (width <= 0 || height <= 0 || !fSettings.resizable)
        return;
    width = std::clamp(width, int32(1), kLargestWindowExtent);
    height = std::clamp(height, int32(1), kLargestWindowExtent);
    if (width == fSettings.width && height == fSettings.height)
        return;
    fSettings.width = width;
    fSettings.height = height;
    // The old pixels, with white where the window grew, are ready to be shown until the sink has
    // drawn at the new size.
    ApplySize();
    if (fSink)
        fSink->Resized(width, height);
}

// Learns where the compositor really put the menu, which may have been slid to stay on the screen.
// The size is ignored, as the window keeps its own.
void WaylandWindow::PopupConfigured(int32 x, int32 y, int32, int32)
{
    if (!fPopupParent)
        return;
    // The compositor's offsets are held to a few screens' width, so the sum
    // stays an int32.
    constexpr int32 kFar = 4 * kLargestWindowExtent;
    const int32 screenX = fPopupParent->X() + std::clamp(x, -kFar, kFar);
    const int32 screenY = fPopupParent->Y() + std::clamp(y, -kFar, kFar);
    if (screenX == fSettings.x && screenY == fSettings.y)
        return;
    // Recorded before the sink is told, so a MoveTo to this same place does not open the popup
    // again.
    fSettings.x = screenX;
    fSettings.y = screenY;
    if (fSink)
        fSink->Moved(screenX, screenY);
}

} // namespace platform::wayland
