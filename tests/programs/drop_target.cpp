// A small Wayland drop target for the tests: a blue toplevel ("Drop
// Target") that takes text/uri-list, as a file manager does. On a drop it
// writes what it was given to OUT.uri, copies the file the first URI names
// to OUT, and ends.
#include <xdg-shell-client.h>

#include <wayland-client.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Global fills these five during the first roundtrip in main, which gives up with status 1 if one
// is still null.
wl_compositor* sCompositor = nullptr;
wl_shm* sShm = nullptr;
wl_seat* sSeat = nullptr;
xdg_wm_base* sWmBase = nullptr;
wl_data_device_manager* sManager = nullptr;
wl_surface* sSurface = nullptr;
// The offer of the drag now over the window, null when there is none. Enter sets it, leave clears
// it, and Dropped reads it.
wl_data_offer* sOffer = nullptr;
std::string sOut;
bool sDone = false;

// Called once for each global the compositor announces. Interfaces that match no branch are
// ignored, and of several seats the first is kept.
void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    // The version fixes which requests may be used later. The data device manager needs 3, the
    // first version with wl_data_offer_set_actions and wl_data_offer_finish.
    auto bind = [&](const wl_interface* type, uint32_t version) {
        return wl_registry_bind(registry, name, type, version);
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        sCompositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        sShm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !sSeat)
        sSeat = static_cast<wl_seat*>(bind(&wl_seat_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        sWmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
    else if (std::strcmp(interface, wl_data_device_manager_interface.name) == 0)
        sManager = static_cast<wl_data_device_manager*>(bind(&wl_data_device_manager_interface, 3));
}

// Empty but required: libwayland aborts when an event arrives for a null listener entry.
void GlobalRemove(void*, wl_registry*, uint32_t) { }
const wl_registry_listener kRegistry = { Global, GlobalRemove };

// A client that leaves pings unanswered may be treated as hung, so each one is answered with its
// own serial.
const xdg_wm_base_listener kWmBase
    = { [](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); } };

// A blue buffer of the size the compositor asks for.
void Paint(int width, int height)
{
    // A configure size of 0 leaves the choice to the client. The fallback 400x300 makes a buffer
    // of 400 * 300 * 4 = 480000 bytes.
    width = width > 0 ? width : 400;
    height = height > 0 ? height : 300;
    const size_t size = size_t(width) * size_t(height) * 4;
    const int fd = memfd_create("drop-target", MFD_CLOEXEC);
    // A new memfd is empty. It must get its length before the mapping is written, or the first
    // store raises SIGBUS.
    if (fd < 0 || ftruncate(fd, off_t(size)) != 0)
        std::exit(1);
    auto* pixels = static_cast<uint32_t*>(mmap(nullptr, size, PROT_WRITE, MAP_SHARED, fd, 0));
    if (pixels == MAP_FAILED)
        std::exit(1);
    for (size_t i = 0; i < size / 4; i++)
        pixels[i] = 0xff2040c0;
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(sShm, fd, int32_t(size));
    wl_buffer* buffer
        = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when the
    // request was made, so both can go here.
    wl_shm_pool_destroy(pool);
    close(fd);
    // Attach and damage are only pending state; the commit in kXdgSurface makes them visible.
    wl_surface_attach(sSurface, buffer, 0, 0);
    wl_surface_damage(sSurface, 0, 0, width, height);
}

// The last size from the toplevel's configure, kept until the xdg_surface configure that closes
// the sequence paints with it.
int sWidth = 0, sHeight = 0;

// The entries follow the event order of the protocol. The last two exist only if the generated
// header knows them, so the list matches the struct for older headers too.
const xdg_toplevel_listener kToplevel = {
    [](void*, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
        sWidth = width;
        sHeight = height;
    },
    [](void*, xdg_toplevel*) { std::exit(0); },
#ifdef XDG_TOPLEVEL_CONFIGURE_BOUNDS_SINCE_VERSION
    [](void*, xdg_toplevel*, int32_t, int32_t) {},
#endif
#ifdef XDG_TOPLEVEL_WM_CAPABILITIES_SINCE_VERSION
    [](void*, xdg_toplevel*, wl_array*) {},
#endif
};

// No buffer may be attached before the first configure, so painting starts here. The
// acknowledgement must come before the commit that answers it.
const xdg_surface_listener kXdgSurface = { [](void*, xdg_surface* surface, uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    Paint(sWidth, sHeight);
    wl_surface_commit(sSurface);
} };

// The offered types and actions are not recorded: the enter handler asks for text/uri-list and
// copy whatever is announced.
const wl_data_offer_listener kOffer = {
    [](void*, wl_data_offer*, const char*) {},
    [](void*, wl_data_offer*, uint32_t) {},
    [](void*, wl_data_offer*, uint32_t) {},
};

// "%20" and the like back to their bytes.
std::string Decoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        // Both digits must be present. In "a%20b" the "20" is read as hex 32, a space, and i skips
        // to the last digit; the "%" ending "50%" is copied as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Runs inside the drop event. It reads the whole list, writes both output files, and only then
// tells the source that the transfer is over.
void Dropped(wl_display* display)
{
    if (!sOffer)
        return;
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(1);
    wl_data_offer_receive(sOffer, "text/uri-list", fds[1]);
    // The read loop ends when the last write end is closed, so ours must go. The queued request
    // holds its own duplicate.
    close(fds[1]);
    // The request must leave the client's buffer before the blocking read, or the source never
    // learns where to write.
    wl_display_flush(display);
    std::string uris;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        uris.append(buffer, size_t(n));
    close(fds[0]);
    std::ofstream(sOut + ".uri") << uris;
    // The first URI's file, copied as a file manager copies it.
    std::string first = uris.substr(0, uris.find_first_of("\r\n"));
    if (first.rfind("file://", 0) == 0) {
        const std::string path = Decoded(first.substr(first.find('/', 7)));
        std::ifstream in(path, std::ios::binary);
        std::ofstream out(sOut, std::ios::binary);
        out << in.rdbuf();
    }
    // Both output streams are closed by now, so the source hears of success only after the
    // copying. The roundtrip carries the request out before the program ends.
    wl_data_offer_finish(sOffer);
    wl_display_roundtrip(display);
    sDone = true;
}

// Global because the drop handler, which gets no display argument, has to pass one to Dropped.
wl_display* sDisplay = nullptr;

const wl_data_device_listener kDevice = {
    [](void*, wl_data_device*, wl_data_offer* offer) {
        // This event introduces an offer before enter names it, so the listener is in place for
        // the type events that follow.
        wl_data_offer_add_listener(offer, &kOffer, nullptr);
    },
    [](void*, wl_data_device*, uint32_t serial, wl_surface*, wl_fixed_t, wl_fixed_t,
        wl_data_offer* offer) {
        sOffer = offer;
        if (offer) {
            // Accepting a type and choosing an action are both needed: without them the compositor
            // cancels the drag on release instead of sending a drop.
            wl_data_offer_accept(offer, serial, "text/uri-list");
            wl_data_offer_set_actions(offer, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY,
                WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
        }
    },
    [](void*, wl_data_device*) { sOffer = nullptr; },
    [](void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {},
    [](void*, wl_data_device*) { Dropped(sDisplay); },
    [](void*, wl_data_device*, wl_data_offer*) {},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: drop_target OUT\n");
        return 2;
    }
    sOut = argv[1];
    sDisplay = wl_display_connect(nullptr);
    if (!sDisplay)
        return 1;
    wl_registry* registry = wl_display_get_registry(sDisplay);
    wl_registry_add_listener(registry, &kRegistry, nullptr);
    // The globals are announced in answer to the registry request; after this roundtrip Global has
    // seen them all.
    wl_display_roundtrip(sDisplay);
    if (!sCompositor || !sShm || !sSeat || !sWmBase || !sManager)
        return 1;
    xdg_wm_base_add_listener(sWmBase, &kWmBase, nullptr);
    wl_data_device* device = wl_data_device_manager_get_data_device(sManager, sSeat);
    wl_data_device_add_listener(device, &kDevice, nullptr);
    sSurface = wl_compositor_create_surface(sCompositor);
    xdg_surface* surface = xdg_wm_base_get_xdg_surface(sWmBase, sSurface);
    xdg_surface_add_listener(surface, &kXdgSurface, nullptr);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
    xdg_toplevel_add_listener(toplevel, &kToplevel, nullptr);
    xdg_toplevel_set_title(toplevel, "Drop Target");
    xdg_toplevel_set_app_id(toplevel, "drop-target");
    // This commit has no buffer. It asks for the first configure, whose handler then paints.
    wl_surface_commit(sSurface);
    // Dispatch returns -1 once the connection fails, which ends the loop with sDone still false
    // and gives status 1.
    while (!sDone && wl_display_dispatch(sDisplay) >= 0) { }
    return sDone ? 0 : 1;
}
