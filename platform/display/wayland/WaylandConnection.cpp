/*
 * Runs the program's one connection to a Wayland compositor and turns its events into input for
 * the program's windows. Open connects, binds the compositor's globals, settles the scale and
 * cursor, and then starts the display thread, which runs Loop. From then on the listener tables
 * hand events to the Handle methods on that thread, and those pass input to a window's sink. Other
 * threads get work onto it with Post or Call, which fill a locked queue and wake the loop through
 * an eventfd. Windows, popups, timers, offers and the clipboard text have no lock, so they must be
 * touched on the display thread; the modifiers are atomic and may be read anywhere.
 */
#include "display/wayland/WaylandConnection.h"

#include "display/DisplayScale.h"
#include "display/wayland/WaylandKeys.h"
#include "display/wayland/WaylandWindow.h"

#include <viewporter-client.h>
#include <xdg-decoration-unstable-v1-client.h>
#include <xdg-shell-client.h>

#include <fcntl.h>
#include <libdecor.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>

namespace platform::wayland {

namespace {

// A second press counts as a double click within this time and distance.
constexpr auto kDoubleClickTime = std::chrono::milliseconds(500);
// In surface units and checked on each axis by itself, so a second press 4 to the right and 4 down
// still counts, while one 5 to the right does not.
constexpr double kDoubleClickSlop = 4;
// The most of a keymap that is read: real ones are some 60 KB.
constexpr uint32 kMaxKeymapSize = 4 << 20;
// The MIME types of text the clipboard offers and accepts, best first.
const char* const kTextTypes[]
    = { "text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT", "STRING" };

// Valid only for listeners that were added with the Connection as their data pointer, as is done
// throughout this code.
Connection* Self(void* data)
{
    return static_cast<Connection*>(data);
}

const wl_registry_listener kRegistryListener = {
    [](void* data, wl_registry* registry, uint32 name, const char* interface, uint32 version) {
        Self(data)->HandleGlobal(registry, name, interface, version);
    },
    [](void* data, wl_registry*, uint32 name) { Self(data)->HandleGlobalRemove(name); },
};

// The pong must carry the ping's serial; a compositor that gets no answer may treat the program as
// hung.
const xdg_wm_base_listener kWmBaseListener = {
    [](void*, xdg_wm_base* base, uint32 serial) { xdg_wm_base_pong(base, serial); },
};

// The entries are matched to events by position, so the empty ones must stay. Outputs are bound at
// version 2 at most, so the name and description entries fill slots without being called.
const wl_output_listener kOutputListener = {
    [](void*, wl_output*, int32, int32, int32, int32, int32, const char*, const char*, int32) {},
    [](void* data, wl_output* output, uint32 flags, int32 width, int32 height, int32) {
        if (flags & WL_OUTPUT_MODE_CURRENT)
            Self(data)->HandleOutputMode(output, width, height);
    },
    [](void*, wl_output*) {},
    [](void* data, wl_output* output, int32 scale) {
        Self(data)->HandleOutputScale(output, scale);
    },
#ifdef WL_OUTPUT_NAME_SINCE_VERSION
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
#endif
};

const wl_seat_listener kSeatListener = {
    [](void* data, wl_seat*, uint32 capabilities) {
        Self(data)->HandleSeatCapabilities(capabilities);
    },
    [](void*, wl_seat*, const char*) {},
};

// Each event is acted on as it comes, so the frame events that group them are ignored. So are the
// axis source, stop and step events: HandlePointerAxis needs just the axis and the sign of its
// value.
const wl_pointer_listener kPointerListener = {
    [](void* data, wl_pointer*, uint32 serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
        Self(data)->HandlePointerEnter(
            serial, surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
    },
    [](void* data, wl_pointer*, uint32, wl_surface* surface) {
        Self(data)->HandlePointerLeave(surface);
    },
    [](void* data, wl_pointer*, uint32, wl_fixed_t x, wl_fixed_t y) {
        Self(data)->HandlePointerMotion(wl_fixed_to_double(x), wl_fixed_to_double(y));
    },
    [](void* data, wl_pointer*, uint32 serial, uint32, uint32 button, uint32 state) {
        Self(data)->HandlePointerButton(serial, button, state == WL_POINTER_BUTTON_STATE_PRESSED);
    },
    [](void* data, wl_pointer*, uint32, uint32 axis, wl_fixed_t value) {
        Self(data)->HandlePointerAxis(axis, wl_fixed_to_double(value));
    },
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, uint32) {},
    [](void*, wl_pointer*, uint32, uint32) {},
    [](void*, wl_pointer*, uint32, int32) {},
#ifdef WL_POINTER_AXIS_VALUE120_SINCE_VERSION
    [](void*, wl_pointer*, uint32, int32) {},
#endif
};

// The keymap's descriptor belongs to the receiver. HandleKeymap closes it on each of its paths; a
// keymap in another format is closed here, or the descriptor would leak.
const wl_keyboard_listener kKeyboardListener = {
    [](void* data, wl_keyboard*, uint32 format, int fd, uint32 size) {
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
            Self(data)->HandleKeymap(fd, size);
        else
            close(fd);
    },
    [](void* data, wl_keyboard*, uint32 serial, wl_surface* surface, wl_array*) {
        Self(data)->HandleKeyboardEnter(serial, surface);
    },
    [](void* data, wl_keyboard*, uint32, wl_surface*) { Self(data)->HandleKeyboardLeave(); },
    [](void* data, wl_keyboard*, uint32 serial, uint32, uint32 key, uint32 state) {
        Self(data)->HandleKey(serial, key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
    },
    [](void* data, wl_keyboard*, uint32, uint32 depressed, uint32 latched, uint32 locked,
        uint32 group) { Self(data)->HandleModifiers(depressed, latched, locked, group); },
    [](void* data, wl_keyboard*, int32 rate, int32 delay) {
        Self(data)->HandleRepeatInfo(rate, delay);
    },
};

const wl_data_offer_listener kOfferListener = {
    [](void* data, wl_data_offer* offer, const char* mime) {
        Self(data)->HandleOfferMime(offer, mime);
    },
    [](void*, wl_data_offer*, uint32) {},
    [](void*, wl_data_offer*, uint32) {},
};

// The compositor announces an offer with the first event and names it later, in a drag or
// selection event. A drop is treated like a leave, which destroys the offer without reading it.
const wl_data_device_listener kDataDeviceListener = {
    [](void* data, wl_data_device*, wl_data_offer* offer) { Self(data)->HandleDataOffer(offer); },
    // The program is no drop target: offers dragged over it are let go.
    [](void* data, wl_data_device*, uint32, wl_surface*, wl_fixed_t, wl_fixed_t,
        wl_data_offer* offer) { Self(data)->HandleDragEnter(offer); },
    [](void* data, wl_data_device*) { Self(data)->HandleDragLeave(); },
    [](void*, wl_data_device*, uint32, wl_fixed_t, wl_fixed_t) {},
    [](void* data, wl_data_device*) { Self(data)->HandleDragLeave(); },
    [](void* data, wl_data_device*, wl_data_offer* offer) { Self(data)->HandleSelection(offer); },
};

const wl_data_source_listener kClipboardSourceListener = {
    [](void*, wl_data_source*, const char*) {},
    [](void* data, wl_data_source* source, const char* mime, int fd) {
        Self(data)->HandleSourceSend(source, mime, fd);
    },
    [](void* data, wl_data_source* source) { Self(data)->HandleSourceCancelled(source); },
    [](void*, wl_data_source*) {},
    [](void*, wl_data_source*) {},
    [](void*, wl_data_source*, uint32) {},
};

libdecor_interface kDecorInterface = {
    [](libdecor*, libdecor_error, const char* message) {
        std::fprintf(stderr, "whirligram: title bars: %s\n", message ? message : "error");
    },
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

} // namespace

// Takes over fd and a copy of the text. The writing has its own thread because a pipe holds little
// and a slow reader would otherwise stall the display thread; the copy lets the clipboard change
// meanwhile.
void WriteAndClose(int fd, std::string text)
{
    std::thread([fd, text = std::move(text)] {
        // A reader that goes away must not end the program: the signal
        // stays pending on this thread and goes with it.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        size_t done = 0;
        while (done < text.size()) {
            // A write may take fewer bytes than it was given: when 6 of 10 are taken, the next one
            // starts at byte 6 with 4 left.
            ssize_t n = write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // With the signal blocked, a vanished reader shows up here as a failed write, and the
            // rest of the text is dropped.
            if (n <= 0)
                break;
            done += size_t(n);
        }
        // The close is what tells the reader that the text is complete; without it the reader
        // would wait for more.
        close(fd);
    }).detach();
}

// When required is false, an unset or empty WAYLAND_DISPLAY ends the attempt before anything is
// connected; when true, the library's default socket is tried as well. On failure the result is
// null and why, if given, holds the reason. All the setup runs on the caller's thread, which can
// touch the fields freely until the display thread starts.
std::unique_ptr<Connection> Connection::Open(bool required, std::string* why)
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!required && (!name || !*name)) {
        if (why)
            *why = "WAYLAND_DISPLAY is not set";
        return nullptr;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        if (why)
            *why = std::string("no Wayland compositor answers at \"")
                + (name && *name ? name : "wayland-0") + "\"";
        return nullptr;
    }
    // From here on the connection owns the display, so each early return below disconnects through
    // the destructor, which skips the display thread's part while no thread is running.
    std::unique_ptr<Connection> connection(new Connection());
    Connection& c = *connection;
    c.fDisplay = display;
    c.fKeyboard = std::make_unique<Keyboard>();
    c.fRegistry = wl_display_get_registry(display);
    // The listener has to be in place before the first roundtrip, since that is when the globals
    // are announced.
    wl_registry_add_listener(c.fRegistry, &kRegistryListener, &c);
    // The globals, then what they say of themselves (outputs' scales, the
    // seat's devices).
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
        if (why)
            *why = "the Wayland compositor hung up while it was asked what it offers";
        return nullptr;
    }
    // Surfaces, shared memory buffers and windows cannot be made without these three. Of several
    // missing ones just the first is named; the other globals are optional.
    const char* missing = !c.fCompositor ? "wl_compositor"
        : !c.fShm                        ? "wl_shm"
        : !c.fWmBase                     ? "xdg_wm_base"
                                         : nullptr;
    if (missing) {
        if (why)
            *why = std::string("the Wayland compositor offers no ") + missing;
        return nullptr;
    }

    // Without title bars from the compositor, libdecor draws them; it asks
    // the compositor for what it needs before the display thread starts.
    if (!c.fDecorationManager) {
        c.fDecor = libdecor_new(display, &kDecorInterface);
        if (c.fDecor && wl_display_roundtrip(display) < 0) {
            if (why)
                *why = "the Wayland compositor hung up while title bars were set up";
            return nullptr;
        }
    }

    // The scale: the highest of the outputs', or what WHIRLIGRAM_SCALE
    // asks for. Without a viewporter only whole scales can be shown.
    int32 outputScale = 1;
    for (const Output& output : c.fOutputs) {
        outputScale = std::max(outputScale, output.scale);
        // 1024 by 768 is read as "not set yet", so an output with a known mode replaces it. These
        // are pixels; the loop further down overwrites them with units.
        if (output.width > 0 && c.fScreenWidth == 1024 && c.fScreenHeight == 768) {
            c.fScreenWidth = output.width;
            c.fScreenHeight = output.height;
        }
    }
    float scale = ScaleFromVariable(std::getenv("WHIRLIGRAM_SCALE"));
    // A 0 leaves the choice to the outputs: with outputs at 1 and 2 the scale becomes 2, held to
    // kMaximumScale.
    if (scale == 0)
        scale = float(std::clamp(outputScale, 1, int32(kMaximumScale)));
    // A buffer's scale is a whole number in the core protocol, so 1.5 becomes 2 here.
    if (!c.fViewporter)
        scale = std::ceil(scale);
    c.fScale = scale;
    // The screen in units: an output's pixels over its own scale.
    for (const Output& output : c.fOutputs) {
        // The first output with a known mode decides, divided by its own scale and not by fScale:
        // 3840 by 2160 at scale 2 gives 1920 by 1080 units. The lower bound of 1 keeps the screen
        // from being empty.
        if (output.width > 0) {
            c.fScreenWidth = std::max(1, output.width / std::max(output.scale, 1));
            c.fScreenHeight = std::max(1, output.height / std::max(output.scale, 1));
            break;
        }
    }

    // The cursor from the user's theme, as large as the scale needs.
    c.fCursorScale = int32(std::ceil(scale));
    int size = 24;
    if (const char* sizeText = std::getenv("XCURSOR_SIZE"); sizeText && std::atoi(sizeText) > 0)
        size = std::min(std::atoi(sizeText), 256);
    c.fCursorTheme
        = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), size * c.fCursorScale, c.fShm);
    if (c.fCursorTheme) {
        c.fCursor = wl_cursor_theme_get_cursor(c.fCursorTheme, "left_ptr");
        if (!c.fCursor)
            c.fCursor = wl_cursor_theme_get_cursor(c.fCursorTheme, "default");
    }
    // Without a cursor in the theme there is no surface either, and SetCursor then does nothing.
    if (c.fCursor)
        c.fCursorSurface = wl_compositor_create_surface(c.fCompositor);

    // Lets other threads interrupt the loop's poll. It is non-blocking, so neither Wake nor the
    // loop's read can hang on it.
    c.fWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (c.fWakeFd < 0) {
        if (why)
            *why = std::string("eventfd: ") + std::strerror(errno);
        return nullptr;
    }
    std::promise<void> started;
    c.fThread = std::thread([&c, &started] {
        c.fThreadId = std::this_thread::get_id();
        started.set_value();
        c.Loop();
    });
    // fThreadId has to be set before anyone calls InDisplayThread; otherwise a Call made by the
    // display thread would queue its work and wait for itself.
    started.get_future().wait();
    return connection;
}

// Must run on a thread other than the display thread, which it joins. The order matters: protocol
// objects are destroyed on the display thread, then the loop is ended, and the descriptor and the
// display, which the loop polls, go last.
Connection::~Connection()
{
    if (fThread.joinable()) {
        Call([this] {
            if (fClipboardSource)
                wl_data_source_destroy(fClipboardSource);
            fClipboardSource = nullptr;
            for (auto& [offer, types] : fOffers)
                wl_data_offer_destroy(offer);
            fOffers.clear();
            if (fDecor)
                libdecor_unref(fDecor);
            fDecor = nullptr;
            wl_display_flush(fDisplay);
        });
        {
            std::lock_guard<std::mutex> guard(fQueueLock);
            // Set under the lock that Loop holds when it tests the flag. The Wake that follows is
            // needed because poll may be waiting without a time limit.
            fQuitting = true;
        }
        Wake();
        fThread.join();
    }
    if (fWakeFd >= 0)
        close(fWakeFd);
    if (fDisplay)
        wl_display_disconnect(fDisplay);
}

// May be called from any thread. Jobs run on the display thread in the order they were queued, and
// the lock is released before the wake so that the loop does not run straight into it.
void Connection::Post(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> guard(fQueueLock);
        fQueue.push_back(std::move(work));
    }
    Wake();
}

// Returns once the work has run, which is why the queued job may refer to the caller's locals. On
// the display thread the work runs at once, as waiting there would deadlock. A caller must not
// hold a lock that the work takes.
void Connection::Call(const std::function<void()>& work)
{
    if (InDisplayThread()) {
        work();
        return;
    }
    std::promise<void> done;
    Post([&] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

bool Connection::InDisplayThread() const
{
    return std::this_thread::get_id() == fThreadId;
}

// For the display thread only, since fTimers has no lock. The timers are keyed by due time, so the
// first one is the next to run. The id is for CancelTimer; the key repeat code uses 0 to mean no
// timer.
int Connection::PostAfter(int delayMs, std::function<void()> work)
{
    const int id = fNextTimerId++;
    if (fNextTimerId <= 0)
        fNextTimerId = 1;
    fTimers.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs),
        Timer { id, std::move(work) });
    return id;
}

// Searches all timers because they are ordered by time and not by id. An id whose timer has
// already run is not found, and nothing happens.
void Connection::CancelTimer(int id)
{
    for (auto it = fTimers.begin(); it != fTimers.end(); ++it) {
        if (it->second.id == id) {
            fTimers.erase(it);
            return;
        }
    }
}

void Connection::Wake()
{
    // Adds one to the descriptor's counter. Several wakes before the loop gets round merge into
    // one, which is enough because RunQueuedWork empties the whole queue. A write refused because
    // the counter is full may be ignored, as the descriptor is readable then anyway.
    uint64_t one = 1;
    ssize_t written = write(fWakeFd, &one, sizeof one);
    (void)written;
}

// Does not return, and the callers rely on that by carrying on without a check. _Exit runs no
// destructors or exit handlers, so the display thread can end the process without being joined;
// stderr is flushed by hand first.
void Connection::Lost()
{
    std::fprintf(stderr, "whirligram: lost the connection to the Wayland compositor\n");
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

// One pass sends pending requests, waits for the compositor, a wake or the next timer, and then
// runs listeners, queued jobs and due timers, in that order. Each successful
// wl_display_prepare_read must be paired with one read or one cancel, and the branches below keep
// to that.
void Connection::Loop()
{
    for (;;) {
        // This fails while events are still queued, so they are dispatched until the thread may
        // read the socket.
        while (wl_display_prepare_read(fDisplay) != 0) {
            if (wl_display_dispatch_pending(fDisplay) < 0)
                Lost();
        }
        bool wantWrite = false;
        if (wl_display_flush(fDisplay) < 0) {
            // EAGAIN means the socket is full, not broken: poll then also waits for room to write,
            // and the next pass flushes the rest.
            if (errno != EAGAIN) {
                wl_display_cancel_read(fDisplay);
                Lost();
            }
            wantWrite = true;
        }
        pollfd fds[2] = {
            { wl_display_get_fd(fDisplay), short(POLLIN | (wantWrite ? POLLOUT : 0)), 0 },
            { fWakeFd, POLLIN, 0 },
        };
        int ready = poll(fds, 2, NextTimeoutMs());
        if (ready < 0 && errno != EINTR) {
            wl_display_cancel_read(fDisplay);
            Lost();
        }
        // Readable data is taken before a hang-up is considered, so the compositor's last events,
        // such as a protocol error, are still read. An interrupted poll takes the other branch and
        // the pass goes on.
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            if (wl_display_read_events(fDisplay) < 0)
                Lost();
        } else {
            wl_display_cancel_read(fDisplay);
            if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR)))
                Lost();
        }
        if (wl_display_dispatch_pending(fDisplay) < 0)
            Lost();
        // The counter is reset before the queue is emptied. The other way round, a Post arriving
        // in between would have its wake swallowed, and its job would sit until something else
        // woke the loop.
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            ssize_t got = read(fWakeFd, &count, sizeof count);
            (void)got;
        }
        RunQueuedWork();
        RunTimers();
        std::lock_guard<std::mutex> guard(fQueueLock);
        // Work that was queued before the end is still run: the loop leaves only when the queue is
        // empty too.
        if (fQuitting && fQueue.empty())
            return;
    }
}

void Connection::RunQueuedWork()
{
    for (;;) {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard<std::mutex> guard(fQueueLock);
            // The jobs are swapped out and run without the lock, so a job may itself call Post.
            // What it posts is picked up by the next round, before the method returns.
            work.swap(fQueue);
        }
        if (work.empty())
            return;
        for (auto& job : work)
            job();
    }
}

void Connection::RunTimers()
{
    // The time is read once, so a timer that sets itself again with a delay waits for a later pass
    // and cannot keep this loop going.
    const auto now = std::chrono::steady_clock::now();
    while (!fTimers.empty() && fTimers.begin()->first <= now) {
        // The work is moved out and its entry erased before it runs, because it may add or cancel
        // timers itself, as the key repeat does.
        std::function<void()> work = std::move(fTimers.begin()->second.work);
        fTimers.erase(fTimers.begin());
        work();
    }
}

int Connection::NextTimeoutMs()
{
    if (fTimers.empty())
        return -1;
    // The cast cuts off fractions, so one is added: with 10.7 ms left the wait is 11 ms, and poll
    // does not wake early and spin. A timer 5 ms late gives -4, which becomes 0. Waits above a
    // minute are cut short, and the loop just goes round again.
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
        fTimers.begin()->first - std::chrono::steady_clock::now());
    return int(std::clamp<int64_t>(wait.count() + 1, 0, 60000));
}

uint32 Connection::Modifiers() const
{
    return fModifiers.load(std::memory_order_relaxed);
}

// --- Globals

void Connection::HandleGlobal(
    wl_registry* registry, uint32 name, const char* interface, uint32 version)
{
    // Asking for more than the compositor announced is a protocol error, so the lower version is
    // bound: wl_compositor at 4 when 6 is offered, at 3 when 3 is.
    auto bind = [&](const wl_interface* type, uint32 highest) {
        return wl_registry_bind(registry, name, type, std::min(version, highest));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        // Kept because SetCursor may send its scale request only from version 3 on.
        fCompositorVersion = std::min(version, 4u);
        fCompositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        fShm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        fWmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
        xdg_wm_base_add_listener(fWmBase, &kWmBaseListener, this);
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        fViewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
    } else if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0) {
        fDecorationManager = static_cast<zxdg_decoration_manager_v1*>(
            bind(&zxdg_decoration_manager_v1_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !fSeat) {
        // Only the first seat is used; the test above passes over later ones.
        fSeatVersion = std::min(version, 5u);
        fSeat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
        wl_seat_add_listener(fSeat, &kSeatListener, this);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto* output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
        // The number is kept because a removal names the global by it and not by the object.
        fOutputs.push_back({ output, name });
        wl_output_add_listener(output, &kOutputListener, this);
    } else if (std::strcmp(interface, wl_data_device_manager_interface.name) == 0) {
        fDataDeviceManager
            = static_cast<wl_data_device_manager*>(bind(&wl_data_device_manager_interface, 3));
    }
    // The seat and the manager may be announced in either order, so this is tried after each
    // global and succeeds once, when both are there.
    if (fSeat && fDataDeviceManager && !fDataDevice) {
        fDataDevice = wl_data_device_manager_get_data_device(fDataDeviceManager, fSeat);
        wl_data_device_add_listener(fDataDevice, &kDataDeviceListener, this);
    }
}

// Only outputs are looked up; the removal of another global changes nothing. fScale is not worked
// out again.
void Connection::HandleGlobalRemove(uint32 name)
{
    for (auto it = fOutputs.begin(); it != fOutputs.end(); ++it) {
        if (it->name == name) {
            wl_output_destroy(it->output);
            fOutputs.erase(it);
            return;
        }
    }
}

// The clamp keeps the scale at 1 or more, since Open divides by it. After Open a new value only
// updates the record.
void Connection::HandleOutputScale(wl_output* output, int32 scale)
{
    for (Output& known : fOutputs)
        if (known.output == output)
            known.scale = std::clamp(scale, 1, 16);
}

void Connection::HandleOutputMode(wl_output* output, int32 width, int32 height)
{
    for (Output& known : fOutputs) {
        if (known.output == output) {
            known.width = std::clamp(width, 0, 65536);
            known.height = std::clamp(height, 0, 65536);
        }
    }
}

// The event gives the full set of devices each time, so it is compared with the ones held: new
// ones are fetched and missing ones let go.
void Connection::HandleSeatCapabilities(uint32 capabilities)
{
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (pointer && !fPointer) {
        fPointer = wl_seat_get_pointer(fSeat);
        wl_pointer_add_listener(fPointer, &kPointerListener, this);
    } else if (!pointer && fPointer) {
        wl_pointer_destroy(fPointer);
        fPointer = nullptr;
        fPointerWindow = nullptr;
    }
    if (keyboard && !fKeyboardDevice) {
        fKeyboardDevice = wl_seat_get_keyboard(fSeat);
        wl_keyboard_add_listener(fKeyboardDevice, &kKeyboardListener, this);
    } else if (!keyboard && fKeyboardDevice) {
        wl_keyboard_destroy(fKeyboardDevice);
        fKeyboardDevice = nullptr;
        // A keyboard that has been destroyed sends no leave event, so its held keys and the repeat
        // are ended here.
        HandleKeyboardLeave();
    }
}

// --- Windows and popups

void Connection::Register(WaylandWindow* window)
{
    fWindows.push_back(window);
}

// Has to run before the window is destroyed: it clears the plain pointers to the window kept here,
// which later events would otherwise follow.
void Connection::Unregister(WaylandWindow* window)
{
    RemovePopup(window);
    fWindows.erase(std::remove(fWindows.begin(), fWindows.end(), window), fWindows.end());
    if (fPointerWindow == window)
        fPointerWindow = nullptr;
    if (fKeyboardWindow == window) {
        fKeyboardWindow = nullptr;
        StopRepeat();
    }
    if (fLastFocusWindow == window)
        fLastFocusWindow = nullptr;
}

// Null for a surface that is not a registered window's, such as one of the title bars drawn by
// libdecor, or for one already destroyed. Callers must expect that.
WaylandWindow* Connection::WindowOf(wl_surface* surface) const
{
    if (!surface)
        return nullptr;
    for (WaylandWindow* window : fWindows)
        if (window->Surface() == surface)
            return window;
    return nullptr;
}

// The topmost shown popup comes first, since a nested menu has to hang on the one that is open.
// Then comes the window that last had the pointer or keyboard, then the first shown window with an
// xdg surface. Null when none fits.
WaylandWindow* Connection::PopupParentForNewPopup() const
{
    for (auto it = fPopups.rbegin(); it != fPopups.rend(); ++it)
        if ((*it)->IsShown())
            return *it;
    if (fLastFocusWindow && fLastFocusWindow->IsShown() && fLastFocusWindow->XdgSurface())
        return fLastFocusWindow;
    for (WaylandWindow* window : fWindows)
        if (!window->IsPopup() && window->IsShown() && window->XdgSurface())
            return window;
    return nullptr;
}

// fPopups runs from the bottom popup to the topmost. Removing first means that a popup pushed
// again moves to the top and is not listed twice.
void Connection::PushPopup(WaylandWindow* popup)
{
    RemovePopup(popup);
    fPopups.push_back(popup);
}

void Connection::RemovePopup(WaylandWindow* popup)
{
    fPopups.erase(std::remove(fPopups.begin(), fPopups.end(), popup), fPopups.end());
}

void Connection::DismissPopupsFrom(WaylandWindow* popup)
{
    auto found = std::find(fPopups.begin(), fPopups.end(), popup);
    if (found == fPopups.end())
        return;
    // Closes the popup and those above it, topmost first, as xdg-shell demands: with A, B and C
    // open, starting from B closes C and then B. The copy lets fPopups change while they close.
    std::vector<WaylandWindow*> closing(found, fPopups.end());
    for (auto it = closing.rbegin(); it != closing.rend(); ++it)
        (*it)->DismissPopup();
}

void Connection::DismissPopupsOn(WaylandWindow* window)
{
    for (WaylandWindow* popup : fPopups) {
        if (popup->PopupParent() == window) {
            // Popups stacked above this one close with it. The return must follow at once, as the
            // list being walked may have changed.
            DismissPopupsFrom(popup);
            return;
        }
    }
}

void Connection::DismissPopups()
{
    if (!fPopups.empty())
        DismissPopupsFrom(fPopups.front());
}

// --- The pointer

void Connection::SetCursor(uint32 serial)
{
    if (!fPointer || !fCursor || !fCursorSurface || fCursor->image_count == 0)
        return;
    // Just the first image is shown, so an animated cursor stands still.
    wl_cursor_image* image = fCursor->images[0];
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (!buffer)
        return;
    // The hotspot is in image pixels but the request wants surface units: 9 at a cursor scale of 2
    // becomes 4.
    wl_pointer_set_cursor(fPointer, serial, fCursorSurface, int32(image->hotspot_x) / fCursorScale,
        int32(image->hotspot_y) / fCursorScale);
    wl_surface_attach(fCursorSurface, buffer, 0, 0);
    if (fCompositorVersion >= 3)
        wl_surface_set_buffer_scale(fCursorSurface, fCursorScale);
    wl_surface_damage(fCursorSurface, 0, 0, INT32_MAX, INT32_MAX);
    // The buffer, scale and damage set above take effect together with this commit.
    wl_surface_commit(fCursorSurface);
}

// While a popup is open, input over an ordinary window goes to the topmost popup, in that popup's
// coordinates. With the window at X 100, the pointer at 30.5 in it and the popup at 120, the popup
// gets x 10 and screen x 130.
void Connection::DeliverPointer(PointerInput::Kind kind, WaylandWindow* window, double x, double y)
{
    if (!window)
        return;
    // The kit's screen: each window's content sits where the program put it.
    double screenX = window->X() + x, screenY = window->Y() + y;
    WaylandWindow* target = window;
    if (!fPopups.empty() && !window->IsPopup()) {
        target = fPopups.back();
        // The pointer entered or left the window beneath, not the popup that receives this, so the
        // popup is told of a move.
        if (kind == PointerInput::kEntered || kind == PointerInput::kExited)
            kind = PointerInput::kMoved;
    }
    PointerInput input;
    input.kind = kind;
    // Rounded down and not towards zero: -0.5 becomes -1, so a point just left of the target does
    // not land in its first column.
    input.x = int32(std::floor(screenX - target->X()));
    input.y = int32(std::floor(screenY - target->Y()));
    input.screenX = int32(std::floor(screenX));
    input.screenY = int32(std::floor(screenY));
    input.buttons = fButtons;
    input.modifiers = Modifiers();
    input.clicks = fClicks;
    if (WindowSink* sink = target->Sink())
        sink->Pointer(input);
}

void Connection::HandlePointerEnter(uint32 serial, wl_surface* surface, double x, double y)
{
    fEnterSerial = serial;
    SetCursor(serial);
    fPointerWindow = WindowOf(surface);
    fPointerX = x;
    fPointerY = y;
    // Popups are left out because PopupParentForNewPopup uses this as the ordinary window to fall
    // back on.
    if (fPointerWindow && !fPointerWindow->IsPopup())
        fLastFocusWindow = fPointerWindow;
    DeliverPointer(PointerInput::kEntered, fPointerWindow, x, y);
}

void Connection::HandlePointerLeave(wl_surface* surface)
{
    WaylandWindow* window = WindowOf(surface);
    // The event has no position, so the last known one is sent. For a window already unregistered
    // no exit is delivered, but the pointer's window is cleared all the same.
    if (window && window == fPointerWindow)
        DeliverPointer(PointerInput::kExited, window, fPointerX, fPointerY);
    fPointerWindow = nullptr;
}

void Connection::HandlePointerMotion(double x, double y)
{
    fPointerX = x;
    fPointerY = y;
    DeliverPointer(PointerInput::kMoved, fPointerWindow, x, y);
}

void Connection::HandlePointerButton(uint32 serial, uint32 code, bool pressed)
{
    const uint32 button = ButtonFromCode(code);
    if (!button)
        return;
    if (pressed) {
        // SetClipboard later hands this serial to the compositor as proof of recent input. It is
        // recorded even for a press that merely closes menus.
        fInputSerial = serial;
        fPointerPressSerial = serial;
    }
    if (pressed && fPointerWindow && !fPointerWindow->IsPopup() && !fPopups.empty()) {
        // A press outside every open menu closes them and goes no further.
        DismissPopups();
        return;
    }
    fButtons = pressed ? (fButtons | button) : (fButtons & ~button);
    if (pressed) {
        const auto now = std::chrono::steady_clock::now();
        // Each press is compared with the one before it, not with the first: presses at 0, 400 and
        // 800 ms in one spot count 1, 2 and 3. Another button starts again at 1. The release
        // carries the count of its press.
        const bool again = code == fLastPressButton && now - fLastPressTime <= kDoubleClickTime
            && std::abs(fPointerX - fLastPressX) <= kDoubleClickSlop
            && std::abs(fPointerY - fLastPressY) <= kDoubleClickSlop;
        fClicks = again ? fClicks + 1 : 1;
        fLastPressButton = code;
        fLastPressTime = now;
        fLastPressX = fPointerX;
        fLastPressY = fPointerY;
    }
    DeliverPointer(
        pressed ? PointerInput::kDown : PointerInput::kUp, fPointerWindow, fPointerX, fPointerY);
}

void Connection::HandlePointerAxis(uint32 axis, double value)
{
    if (!fPointerWindow || value == 0)
        return;
    // The same redirection to the topmost popup as in DeliverPointer.
    WaylandWindow* target
        = fPopups.empty() || fPointerWindow->IsPopup() ? fPointerWindow : fPopups.back();
    PointerInput input;
    input.kind = PointerInput::kWheel;
    input.x = int32(std::floor(fPointerWindow->X() + fPointerX - target->X()));
    input.y = int32(std::floor(fPointerWindow->Y() + fPointerY - target->Y()));
    input.screenX = int32(std::floor(fPointerWindow->X() + fPointerX));
    input.screenY = int32(std::floor(fPointerWindow->Y() + fPointerY));
    input.buttons = fButtons;
    input.modifiers = Modifiers();
    // A notch of the wheel is one step, as on X, whatever distance the
    // compositor makes of it.
    const float step = value > 0 ? 1.0f : -1.0f;
    if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL)
        input.wheelY = step;
    else
        input.wheelX = step;
    if (WindowSink* sink = target->Sink())
        sink->Pointer(input);
}

// --- The keyboard

void Connection::HandleKeymap(int fd, uint32 size)
{
    // The size comes from the compositor, so it is checked before that much is mapped.
    if (size == 0 || size > kMaxKeymapSize) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid without the descriptor, so one close here serves both the failed and
    // the successful mapping.
    close(fd);
    if (text == MAP_FAILED)
        return;
    // The text ends with a zero byte; a keymap without one is cut there.
    const char* chars = static_cast<const char*>(text);
    size_t length = strnlen(chars, size);
    if (!fKeyboard->SetKeymap(chars, length))
        std::fprintf(stderr, "whirligram: the compositor's keymap does not compile\n");
    munmap(text, size);
}

void Connection::HandleKeyboardEnter(uint32 serial, wl_surface* surface)
{
    fInputSerial = serial;
    fKeyboardWindow = WindowOf(surface);
    if (fKeyboardWindow && !fKeyboardWindow->IsPopup())
        fLastFocusWindow = fKeyboardWindow;
}

// Releases of keys still held go to whoever has the focus next, so the keys are let go here;
// otherwise they would count as down and the repeat would run on.
void Connection::HandleKeyboardLeave()
{
    StopRepeat();
    fKeyboard->ReleaseAll();
    fKeyboardWindow = nullptr;
}

void Connection::HandleKey(uint32 serial, uint32 key, bool pressed)
{
    if (pressed)
        fInputSerial = serial;
    if (!fKeyboard->HasKeymap()) {
        // Until the compositor sends its keymap, a plain US one.
        fKeyboard->SetKeymapFromNames("us", "");
    }
    KeyInput input;
    // Translated even when no window has the keyboard, so that the key state stays in step with
    // the presses.
    const bool types = fKeyboard->Translate(key, pressed, &input);
    // A new typing key takes the repeat over from the old one. Releasing some other key leaves the
    // repeat running.
    if (pressed && fKeyboard->Repeats(key) && types)
        StartRepeat(key);
    else if (!pressed && key == fRepeatKey)
        StopRepeat();
    if (!types || !fKeyboardWindow)
        return;
    if (WindowSink* sink = fKeyboardWindow->Sink())
        sink->Key(input);
}

void Connection::HandleModifiers(uint32 depressed, uint32 latched, uint32 locked, uint32 group)
{
    fKeyboard->UpdateModifiers(depressed, latched, locked, group);
    const uint32 modifiers = fKeyboard->Modifiers();
    // Stored before the window is told, so a sink that asks for Modifiers() gets the new value.
    fModifiers.store(modifiers, std::memory_order_relaxed);
    if (fKeyboardWindow && fKeyboardWindow->Sink())
        fKeyboardWindow->Sink()->ModifiersChanged(modifiers);
}

void Connection::HandleRepeatInfo(int32 rate, int32 delay)
{
    // A rate of 0 turns the repeat off. The upper bound keeps 1000 / rate at 1 ms or more.
    fRepeatRate = std::clamp(rate, 0, 1000);
    fRepeatDelay = std::clamp(delay, 0, 10000);
}

void Connection::StartRepeat(uint32 key)
{
    StopRepeat();
    if (fRepeatRate <= 0)
        return;
    fRepeatKey = key;
    std::function<void()> tick;
    auto repeat = std::make_shared<std::function<void()>>();
    *repeat = [this, key, repeat] {
        KeyInput input;
        // Ends the repeat when another key has taken over or the key no longer repeats.
        if (fRepeatKey != key || !fKeyboard->RepeatOf(key, &input)) {
            fRepeatTimer = 0;
            return;
        }
        // A rate of 25 a second gives 40 ms. The next tick is set before the key is delivered, so
        // that a StopRepeat caused by the delivery finds a timer to cancel.
        fRepeatTimer = PostAfter(std::max(1, 1000 / fRepeatRate), *repeat);
        if (fKeyboardWindow && fKeyboardWindow->Sink())
            fKeyboardWindow->Sink()->Key(input);
    };
    fRepeatTimer = PostAfter(fRepeatDelay, *repeat);
}

void Connection::StopRepeat()
{
    if (fRepeatTimer)
        CancelTimer(fRepeatTimer);
    fRepeatTimer = 0;
    fRepeatKey = 0;
}

// --- The clipboard

void Connection::HandleDataOffer(wl_data_offer* offer)
{
    // Starts an empty list of types. The listener is added at once because the offer's types are
    // announced right after it.
    fOffers[offer];
    wl_data_offer_add_listener(offer, &kOfferListener, this);
}

void Connection::HandleOfferMime(wl_data_offer* offer, const char* mime)
{
    auto found = fOffers.find(offer);
    // The limit keeps an offer with endless types from growing the list; types past the 64th are
    // ignored.
    if (found != fOffers.end() && found->second.size() < 64)
        found->second.push_back(mime);
}

void Connection::HandleDragEnter(wl_data_offer* offer)
{
    HandleDragLeave();
    fDragOffer = offer;
}

// Does nothing without an offer, so a drop, a leave and the next enter may each call it.
void Connection::HandleDragLeave()
{
    if (!fDragOffer)
        return;
    fOffers.erase(fDragOffer);
    wl_data_offer_destroy(fDragOffer);
    fDragOffer = nullptr;
}

// A null offer means that the clipboard is empty. The offer it replaces is no longer valid and is
// destroyed, unless the same one is announced again.
void Connection::HandleSelection(wl_data_offer* offer)
{
    if (fSelectionOffer && fSelectionOffer != offer) {
        fOffers.erase(fSelectionOffer);
        wl_data_offer_destroy(fSelectionOffer);
    }
    fSelectionOffer = offer;
}

void Connection::SetClipboard(const std::string& text)
{
    if (!fDataDeviceManager || !fDataDevice)
        return;
    if (fClipboardSource)
        wl_data_source_destroy(fClipboardSource);
    // The text is kept because only its types are announced now; readers ask for the bytes later,
    // through HandleSourceSend.
    fClipboardText = text;
    fClipboardSource = wl_data_device_manager_create_data_source(fDataDeviceManager);
    wl_data_source_add_listener(fClipboardSource, &kClipboardSourceListener, this);
    for (const char* type : kTextTypes)
        wl_data_source_offer(fClipboardSource, type);
    // The types have to be offered before this. A compositor may ignore the request if the serial
    // is not from recent input.
    wl_data_device_set_selection(fDataDevice, fClipboardSource, fInputSerial);
}

void Connection::HandleSourceSend(wl_data_source* source, const char*, int fd)
{
    // A request to a source that has been replaced gets an empty answer: the close alone ends the
    // reader's wait.
    if (source == fClipboardSource)
        WriteAndClose(fd, fClipboardText);
    else
        close(fd);
}

// Arrives when another program takes the clipboard. Forgetting the source makes ClipboardIsOurs
// false, so that readers turn to the new offer.
void Connection::HandleSourceCancelled(wl_data_source* source)
{
    if (source == fClipboardSource) {
        fClipboardSource = nullptr;
        fClipboardText.clear();
    }
    wl_data_source_destroy(source);
}

// Lets a caller take the program's own text from memory, without a pipe back to itself. It reads
// the text without a lock, so it belongs on the display thread.
bool Connection::ClipboardIsOurs(std::string* text) const
{
    if (!fClipboardSource)
        return false;
    *text = fClipboardText;
    return true;
}

// Returns the read end of a pipe that the other program fills, or -1 when there is no text to be
// had. The caller owns the descriptor and reads it to its end, away from the display thread if the
// writer may be slow.
int Connection::ReceiveClipboard()
{
    if (!fSelectionOffer)
        return -1;
    auto found = fOffers.find(fSelectionOffer);
    if (found == fOffers.end())
        return -1;
    const std::string* type = nullptr;
    // The order of kTextTypes decides, not that of the offer: from "text/plain" and then
    // "UTF8_STRING" the second is chosen.
    for (const char* wanted : kTextTypes) {
        for (const std::string& offered : found->second) {
            if (offered == wanted) {
                type = &offered;
                break;
            }
        }
        if (type)
            break;
    }
    if (!type)
        return -1;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    wl_data_offer_receive(fSelectionOffer, type->c_str(), fds[1]);
    // The library has made its own copy of the descriptor for sending. While this one stayed open,
    // the reader would not see the end of the text.
    close(fds[1]);
    // Sent now because the caller may start to read before the loop flushes again.
    wl_display_flush(fDisplay);
    return fds[0];
}

} // namespace platform::wayland
