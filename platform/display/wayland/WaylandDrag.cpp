#include "display/wayland/WaylandDrag.h"

#include "display/DragFileWriting.h"
#include "display/DropLocation.h"
#include "display/wayland/WaylandConnection.h"
#include "display/wayland/WaylandWindow.h"

#include <AppDefs.h>
#include <Entry.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::wayland {

namespace {

// The largest drag image shown; a larger one is shown without its image.
constexpr int32 kMaxIconExtent = 1024;

const char* const kUriList = "text/uri-list";
const char* const kPlainTypes[] = { "text/plain;charset=utf-8", "text/plain" };

DragSession* Self(void* data)
{
    return static_cast<DragSession*>(data);
}

const wl_data_source_listener kSourceListener = {
    [](void*, wl_data_source*, const char*) {},
    [](void* data, wl_data_source*, const char* mime, int fd) { Self(data)->Send(mime, fd); },
    [](void* data, wl_data_source*) { Self(data)->Over(false); },
    [](void*, wl_data_source*) {},
    [](void* data, wl_data_source*) { Self(data)->Over(true); },
    [](void*, wl_data_source*, uint32) {},
};

} // namespace

DragSession::DragSession(
    Connection& connection, DragSetup setup, std::function<void(DragSession*)> done)
    : fConnection(connection)
    , fSetup(std::move(setup))
    , fDone(std::move(done))
    , fFile(fSetup.worker, fSetup.fileStore, fSetup.replyTo, fSetup.fileName,
          [connection = &fConnection](
              std::function<void()> job) { connection->Post(std::move(job)); })
{
    if (!Begin()) {
        fEnded = true;
        fDone(this);
    }
}

DragSession::~DragSession()
{
    fFile.RefuseWaiting();
    if (fSource)
        wl_data_source_destroy(fSource);
    if (fIcon)
        wl_surface_destroy(fIcon);
    if (fIconBuffer)
        wl_buffer_destroy(fIconBuffer);
}

bool DragSession::Begin()
{
    // The compositor starts a drag only for the press that is still held, on
    // the surface the pointer is over.
    if (!fConnection.DataDeviceManager() || !fConnection.DataDevice() || !fSetup.source
        || !fConnection.PointerHeldOn(fSetup.source))
        return false;
    fSource = wl_data_device_manager_create_data_source(fConnection.DataDeviceManager());
    wl_data_source_add_listener(fSource, &kSourceListener, this);
    wl_data_source_offer(fSource, kUriList);
    for (const char* type : kPlainTypes)
        wl_data_source_offer(fSource, type);
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(fSource)) >= 3)
        wl_data_source_set_actions(fSource, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
    MakeIcon();
    wl_data_device_start_drag(fConnection.DataDevice(), fSource, fSetup.source->Surface(), fIcon,
        fConnection.PointerPressSerial());
    return true;
}

void DragSession::MakeIcon()
{
    const int32 width = fSetup.width, height = fSetup.height;
    if (width <= 0 || height <= 0 || width > kMaxIconExtent || height > kMaxIconExtent
        || fSetup.imagePixels.size() < size_t(width) * size_t(height) * 4)
        return;
    const size_t size = size_t(width) * size_t(height) * 4;
    const int fd = memfd_create("whirligram-drag", MFD_CLOEXEC);
    if (fd < 0)
        return;
    if (ftruncate(fd, off_t(size)) != 0) {
        close(fd);
        return;
    }
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        close(fd);
        return;
    }
    // The compositor wants premultiplied alpha; a blended image shows at
    // half its opacity.
    auto* out = static_cast<uint8*>(mapped);
    const uint8* in = fSetup.imagePixels.data();
    for (size_t i = 0; i < size; i += 4) {
        uint32 alpha = in[i + 3];
        if (fSetup.blend)
            alpha /= 2;
        for (int c = 0; c < 3; c++)
            out[i + c] = uint8((in[i + c] * alpha + 127) / 255);
        out[i + 3] = uint8(alpha);
    }
    munmap(mapped, size);
    wl_shm_pool* pool = wl_shm_create_pool(fConnection.Shm(), fd, int32(size));
    fIconBuffer
        = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    fIcon = wl_compositor_create_surface(fConnection.Compositor());
    // The icon's top-left from the pointer, so the pointer holds the image
    // where it was pressed.
    wl_surface_attach(fIcon, fIconBuffer, -fSetup.offsetX, -fSetup.offsetY);
    wl_surface_damage(fIcon, 0, 0, width, height);
    wl_surface_commit(fIcon);
}

void DragSession::Send(const char* mime, int fd)
{
    const bool uriList = std::strcmp(mime, kUriList) == 0;
    const bool plain = std::any_of(std::begin(kPlainTypes), std::end(kPlainTypes),
        [mime](const char* type) { return std::strcmp(mime, type) == 0; });
    if (!uriList && !plain) {
        close(fd);
        return;
    }
    fFile.Ask([fd, uriList](const std::string& path) {
        if (path.empty())
            close(fd);
        else
            WriteAndClose(fd, uriList ? FileUriFromPath(path) + "\r\n" : path);
    });
}

void DragSession::Over(bool)
{
    if (fEnded)
        return;
    fEnded = true;
    // The compositor kept the release to itself; the source window saw the
    // press and hears of the release too, somewhere outside it.
    fConnection.ForgetButtons();
    BMessage up(B_MOUSE_UP);
    up.AddInt64("when", system_time());
    up.AddPoint("where", BPoint(-1, -1));
    up.AddPoint("screen_where", BPoint(-1, -1));
    up.AddInt32("buttons", 0);
    up.AddInt32("modifiers", int32(fConnection.Modifiers()));
    fSetup.sourceWindow.SendMessage(&up);
    // A target may still read the file after the drop: the source stays
    // until the session goes, and the file until the next drag.
    fDone(this);
}

void DragSession::Cancel()
{
    Over(false);
}

} // namespace platform::wayland
