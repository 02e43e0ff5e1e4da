// A drag out of the program on Wayland: a wl_data_source handed to the
// compositor with wl_data_device.start_drag, under an icon surface that
// shows the drag image.
//
// Wayland has no Direct Save: the source offers the image only as a file of
// its own, text/uri-list (the file's URI) and text/plain (its path), and a
// file manager copies that file where it is dropped. The file is written
// the first time a target asks for it, once a drag: the drag's worker posts
// B_COPY_TARGET ('DDCP') with "directory" and "name" (a new name from the
// display's DragFileStore, after the clip's) to the drag's reply messenger
// and waits until the view has handled it; the store keeps the file as it
// keeps those of the X drag. The answers wait for it, the display thread
// never does.
//
// Lives on the display thread from StartDrag until the compositor says the
// drag is over; the display owns it and deletes it after done(this).
#pragma once

#include "display/DragFileWriting.h"
#include "display/DragSetup.h"

#include <functional>

struct wl_buffer;
struct wl_data_source;
struct wl_surface;

namespace platform::wayland {

class Connection;
class WaylandWindow;

struct DragSetup : platform::DragSetup {
    WaylandWindow* source = nullptr;
};

class DragSession {
public:
    // Display thread. done(this) comes on the display thread once the drag
    // is over (possibly from the constructor); the owner deletes the session
    // later, not from within done().
    DragSession(Connection& connection, DragSetup setup, std::function<void(DragSession*)> done);
    ~DragSession();
    DragSession(const DragSession&) = delete;
    DragSession& operator=(const DragSession&) = delete;

    // Ends the drag at once.
    void Cancel();

    // Compositor events (display thread).
    void Send(const char* mime, int fd);
    void Over(bool dropped);

private:
    bool Begin();
    void MakeIcon();

    Connection& fConnection;
    DragSetup fSetup;
    std::function<void(DragSession*)> fDone;
    wl_data_source* fSource = nullptr;
    wl_surface* fIcon = nullptr;
    wl_buffer* fIconBuffer = nullptr;
    bool fEnded = false;

    DragFile fFile;
};

} // namespace platform::wayland
