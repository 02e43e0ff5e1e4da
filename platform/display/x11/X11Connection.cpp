/*
 * Opens the X display and runs the one thread that then does its Xlib work. Open builds everything
 * on the caller's thread, then hands the connection to Loop; from there other threads reach it
 * through Post and Call, which share a locked queue and wake poll() with an eventfd. Each pass of
 * the loop runs queued work, due timers and pending events, in that order, before sleeping.
 * Dispatch notes the server time, lets popups take outside presses and passes the rest to the
 * target registered for the window. The destructor stops and joins the thread before it closes
 * anything.
 */
#include "display/x11/X11Connection.h"

#include "display/x11/X11Image.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <X11/Xlocale.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <new>
#include <system_error>

namespace platform::x11 {

namespace {

// Innermost live trap of this thread. Traps form a chain through fOuter, so they must end in the
// reverse order of their creation, as scoped objects do.
thread_local ErrorTrap* tCurrentTrap = nullptr;

int HandleXIOError(::Display*)
{
    // Xlib ends the process after this returns; say why in our own words.
    fprintf(stderr, "whirligram: lost the connection to the X display\n");
    return 0;
}

// Xlib's error handlers belong to the process, not to a display, so one installation serves every
// Connection.
std::once_flag sHandlersInstalled;

} // namespace

int HandleXError(::Display* display, XErrorEvent* error)
{
    ErrorTrap* trap = tCurrentTrap;
    // Only the innermost trap is consulted: an error from another display is logged below, even
    // when an outer trap watches that display.
    if (trap && trap->fDisplay == display) {
        // Keeps the first error; later ones are often just consequences of it.
        if (trap->fErrorCode == 0)
            trap->fErrorCode = error->error_code;
        return 0;
    }
    // An untrapped error is a bug of ours, but not a reason to end the
    // program the way Xlib's default handler does.
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    fprintf(stderr, "whirligram: X error: %s (request %d.%d, resource 0x%lx)\n", text,
        error->request_code, error->minor_code, error->resourceid);
    return 0;
}

ErrorTrap::ErrorTrap(::Display* display)
    : fDisplay(display)
    , fOuter(tCurrentTrap)
{
    // Errors of requests made before the trap belong to the outer handler.
    XSync(display, False);
    tCurrentTrap = this;
}

ErrorTrap::~ErrorTrap()
{
    // Requests are buffered and their errors arrive later. The round trip brings in the errors of
    // everything sent under this trap while it is still current; otherwise they would land in the
    // outer trap or the log.
    XSync(fDisplay, False);
    tCurrentTrap = fOuter;
}

bool ErrorTrap::Sync()
{
    XSync(fDisplay, False);
    // The code is not cleared by reading it, so after one failure every later Sync() on this trap
    // is false too.
    return fErrorCode == 0;
}

std::unique_ptr<Connection> Connection::Open(std::string* why)
{
    std::call_once(sHandlersInstalled, [] {
        XSetErrorHandler(HandleXError);
        XSetIOErrorHandler(HandleXIOError);
    });

    const char* name = getenv("DISPLAY");
    if (!name || !*name) {
        if (why)
            *why = "DISPLAY is not set";
        return nullptr;
    }
    ::Display* display = XOpenDisplay(name);
    if (!display) {
        if (why)
            *why = std::string("no X server accepted a connection to \"") + name + "\"";
        return nullptr;
    }

    // From here the object owns the display, so each early return below cleans up through
    // ~Connection, which copes with members that were not yet set.
    std::unique_ptr<Connection> connection(new Connection());
    Connection& c = *connection;
    c.fDisplay = display;
    c.fDisplayName = name;
    c.fScreen = DefaultScreen(display);
    c.fRoot = RootWindow(display, c.fScreen);
    c.fVisual = DefaultVisual(display, c.fScreen);
    c.fDepth = DefaultDepth(display, c.fScreen);
    c.fScreenWidth = DisplayWidth(display, c.fScreen);
    c.fScreenHeight = DisplayHeight(display, c.fScreen);

    // The order must match the members of Atoms exactly. The assertion below compares only the
    // counts: two swapped names would still compile and give each member the other's atom.
    static const char* const kAtomNames[] = { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS",
        "WM_STATE", "UTF8_STRING", "TARGETS", "TEXT", "CLIPBOARD", "MULTIPLE", "INCR", "TIMESTAMP",
        "_NET_WM_NAME", "_NET_WM_ICON_NAME", "_NET_WM_PID", "_NET_WM_ICON", "_NET_WM_WINDOW_TYPE",
        "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_UTILITY",
        "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_STATE",
        "_NET_WM_STATE_MODAL", "_MOTIF_WM_HINTS", "_WHIRLIGRAM_SELECTION", "_WHIRLIGRAM_WAKE",
        "_NET_ACTIVE_WINDOW", "_NET_SUPPORTING_WM_CHECK", "XdndAware", "XdndProxy", "XdndEnter",
        "XdndPosition", "XdndStatus", "XdndLeave", "XdndDrop", "XdndFinished", "XdndSelection",
        "XdndActionCopy", "XdndDirectSave0", "text/plain", "text/uri-list", "XdndActionList",
        "XdndActionDescription", "XdndTypeList", "_WHIRLIGRAM_NOTHING_KNOWN" };
    constexpr int kAtomCount = sizeof kAtomNames / sizeof kAtomNames[0];
    static_assert(sizeof(Atoms) == kAtomCount * sizeof(Atom), "one name for every atom");
    // Atoms holds nothing but Atom members, so it is filled as if it were an array. False makes
    // the server create names it does not know yet, so no entry comes back as None.
    XInternAtoms(display, const_cast<char**>(kAtomNames), kAtomCount, False,
        reinterpret_cast<Atom*>(&c.fAtoms));

    c.fHasShm = ProbeSharedMemory(display, c.fVisual, c.fDepth);

    XSetWindowAttributes attributes {};
    attributes.event_mask = PropertyChangeMask;
    // An InputOnly window must have border width 0 and take depth from its parent. It is not
    // mapped here, and property changes are the only events it selects.
    c.fHelperWindow = XCreateWindow(display, c.fRoot, -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
        CopyFromParent, CWEventMask, &attributes);

    // The input method composes text in the locale's encoding; without a
    // UTF-8 character type it would only know Latin-1, so borrow one while
    // it opens when the program runs in the plain C locale.
    XSetLocaleModifiers("");
    // Copied into a string because the next setlocale call may overwrite the storage the returned
    // pointer refers to.
    std::string oldLocale = setlocale(LC_CTYPE, nullptr);
    bool borrowed = false;
    if (oldLocale == "C" || oldLocale == "POSIX")
        borrowed = setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    if (XSupportsLocale())
        c.fInputMethod = XOpenIM(display, nullptr, nullptr, nullptr);
    // The locale is shared by the whole process, so it is put back as soon as the input method has
    // had its chance to open.
    if (borrowed)
        setlocale(LC_CTYPE, oldLocale.c_str());

    // Non-blocking, so that neither Wake() nor the loop's read can stall on the counter.
    c.fWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (c.fWakeFd < 0) {
        if (why)
            *why = std::string("eventfd: ") + strerror(errno);
        return nullptr;
    }
    XFlush(display);

    // Short of memory or of threads, the display fails to open like one
    // that cannot be reached, rather than with an exception nobody catches.
    try {
        std::promise<void> started;
        std::future<void> running = started.get_future();
        c.fThread = std::thread([&c, &started] {
            c.fThreadId = std::this_thread::get_id();
            started.set_value();
            c.Loop();
        });
        // Waits until fThreadId is stored. Without this, the caller could use InDisplayThread()
        // while the id is still being written.
        running.wait();
    } catch (const std::system_error& error) {
        if (why)
            *why = std::string("cannot start the display thread: ") + error.what();
        return nullptr;
    } catch (const std::bad_alloc&) {
        if (why)
            *why = "out of memory";
        return nullptr;
    }
    return connection;
}

Connection::~Connection()
{
    // The display thread cannot join itself, so the last owner must let go on another thread.
    assert(!InDisplayThread());
    if (fThread.joinable()) {
        {
            std::lock_guard<std::mutex> guard(fQueueLock);
            // Set under the queue's lock, so each Post or Call either queued its work before this
            // and gets it run, or sees the flag and adds nothing.
            fQuitting = true;
        }
        Wake();
        fThread.join();
    }
    // The display thread is gone; this thread owns the connection now.
    if (fDisplay) {
        // The input method and the helper window live on the display connection and have to go
        // before it is closed.
        if (fInputMethod)
            XCloseIM(fInputMethod);
        if (fHelperWindow)
            XDestroyWindow(fDisplay, fHelperWindow);
        XCloseDisplay(fDisplay);
    }
    if (fWakeFd >= 0)
        close(fWakeFd);
}

bool Connection::InDisplayThread() const
{
    return std::this_thread::get_id() == fThreadId;
}

void Connection::Wake()
{
    uint64_t one = 1;
    ssize_t written = write(fWakeFd, &one, sizeof one);
    (void)written; // a full counter already wakes the thread
}

void Connection::Post(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> guard(fQueueLock);
        if (fQuitting)
            return;
        fQueue.push_back(std::move(work));
    }
    Wake();
}

// After quitting has begun, a call from another thread returns without running the work, so
// results the work would fill in must have sensible initial values.
void Connection::Call(const std::function<void()>& work)
{
    // Queued from here, the work would wait for the very thread that is blocked waiting for it.
    if (InDisplayThread()) {
        work();
        return;
    }
    std::mutex doneLock;
    std::condition_variable doneSignal;
    bool done = false;
    {
        std::lock_guard<std::mutex> guard(fQueueLock);
        if (fQuitting)
            return;
        // Capturing by reference is sound because this frame stays blocked until done is set.
        fQueue.push_back([&] {
            work();
            std::lock_guard<std::mutex> doneGuard(doneLock);
            done = true;
            // Notified with the lock held: the waiter cannot return and destroy the signal and the
            // lock before this block lets go of them.
            doneSignal.notify_one();
        });
    }
    Wake();
    std::unique_lock<std::mutex> wait(doneLock);
    // The flag covers work that finished before the wait began, as well as spurious wakeups.
    doneSignal.wait(wait, [&] { return done; });
}

void Connection::Register(::Window window, EventTarget* target)
{
    // Before the thread starts, the opening thread may register too. The map does not own its
    // targets, so a target must be unregistered before it is destroyed.
    assert(InDisplayThread() || !fThread.joinable());
    fTargets[window] = target;
}

void Connection::Unregister(::Window window)
{
    assert(InDisplayThread() || !fThread.joinable());
    fTargets.erase(window);
}

void Connection::PushPopup(EventTarget* popup)
{
    // Taken out first so that a popup is in the stack at most once; pushing it again moves it to
    // the top.
    RemovePopup(popup);
    fPopups.push_back(popup);
}

void Connection::RemovePopup(EventTarget* popup)
{
    auto found = std::find(fPopups.begin(), fPopups.end(), popup);
    if (found == fPopups.end())
        return;
    // Only losing the top passes the grab on. With A, B, C open, removing B leaves C in charge,
    // while removing C makes B take the grab.
    bool wasTop = found + 1 == fPopups.end();
    fPopups.erase(found);
    if (wasTop && !fPopups.empty())
        fPopups.back()->TakeGrab();
}

void Connection::DismissPopups()
{
    // Walks a copy, topmost first, so that a Dismissed() which calls RemovePopup does not disturb
    // the iteration.
    std::vector<EventTarget*> popups = fPopups;
    for (auto it = popups.rbegin(); it != popups.rend(); ++it)
        (*it)->Dismissed();
}

int Connection::PostAfter(int delayMs, std::function<void()> work)
{
    assert(InDisplayThread());
    int id = fNextTimerId++;
    // Keyed by due time, so the first entry is the next to run; a multimap keeps timers that fall
    // due at the same instant.
    fTimers.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs),
        Timer { id, std::move(work) });
    return id;
}

void Connection::CancelTimer(int id)
{
    // A linear search, since the map is ordered by time and not by id. An id that has already run
    // or was cancelled is simply not found.
    for (auto it = fTimers.begin(); it != fTimers.end(); ++it) {
        if (it->second.id == id) {
            fTimers.erase(it);
            return;
        }
    }
}

void Connection::RunTimers()
{
    while (!fTimers.empty() && fTimers.begin()->first <= std::chrono::steady_clock::now()) {
        // Moved out and erased before it runs, so the work may add or cancel timers freely, and
        // cancelling its own id does nothing.
        std::function<void()> work = std::move(fTimers.begin()->second.work);
        fTimers.erase(fTimers.begin());
        work();
    }
}

void Connection::RunQueuedWork()
{
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> guard(fQueueLock);
        // Swapping keeps the lock short and the order of posting intact. Work posted by these
        // items lands in the emptied queue and runs on the next pass.
        work.swap(fQueue);
    }
    for (auto& item : work)
        item();
}

void Connection::Loop()
{
    int xFd = ConnectionNumber(fDisplay);
    while (true) {
        RunQueuedWork();
        RunTimers();
        // XPending flushes what the work wrote and then reads what came. It
        // must be the last thing before poll(): writing may read events off
        // the socket into Xlib's buffer, where poll() would not see them.
        while (XPending(fDisplay)) {
            XEvent event;
            XNextEvent(fDisplay, &event);
            // The input method takes the events it needs for composing; those reach neither
            // Dispatch nor the last event time.
            if (XFilterEvent(&event, None))
                continue;
            Dispatch(event);
        }
        // Event handlers may have set timers of their own.
        int timeout = -1;
        if (!fTimers.empty()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                fTimers.begin()->first - std::chrono::steady_clock::now());
            // Rounds up, because the cast drops fractions: 2.7 ms left becomes 2, then 3. Waking
            // at 2 would find the timer not due yet. One overdue by 5 ms gives -4, raised to 0,
            // since a negative timeout would wait forever.
            timeout = std::max(0, int(left.count()) + 1);
        }
        {
            std::lock_guard<std::mutex> guard(fQueueLock);
            // Leaves only once the queue is empty, so a thread blocked in Call() during shutdown
            // still gets its answer. Timers still pending are dropped.
            if (fQuitting && fQueue.empty())
                break;
            if (!fQueue.empty())
                continue;
        }
        pollfd fds[2] = { { xFd, POLLIN, 0 }, { fWakeFd, POLLIN, 0 } };
        int ready = poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            // Reading resets the counter to zero, so many wakes cost one read; left unread, it
            // would make every later poll() return at once.
            ssize_t got = read(fWakeFd, &count, sizeof count);
            (void)got;
        }
        if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Let Xlib notice and report the lost connection.
            XNoOp(fDisplay);
            XSync(fDisplay, False);
        }
    }
}

void Connection::Dispatch(XEvent& event)
{
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        fLastEventTime = event.xkey.time;
        break;
    case ButtonPress:
        fLastEventTime = event.xbutton.time;
        if (!fPopups.empty()) {
            // A press outside every open popup closes them and goes no further.
            bool inside = false;
            // Screen coordinates let one press be tested against every popup, whichever window the
            // event was reported to.
            for (EventTarget* popup : fPopups)
                inside = inside
                    || popup->ContainsScreenPoint(event.xbutton.x_root, event.xbutton.y_root);
            if (!inside) {
                DismissPopups();
                return;
            }
        }
        break;
    case ButtonRelease:
        fLastEventTime = event.xbutton.time;
        break;
    case MotionNotify:
        fLastEventTime = event.xmotion.time;
        break;
    case EnterNotify:
    case LeaveNotify:
        fLastEventTime = event.xcrossing.time;
        break;
    case PropertyNotify:
        fLastEventTime = event.xproperty.time;
        break;
    case MappingNotify:
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    default:
        break;
    }
    // Events for windows without a target are dropped here, after their time has been noted.
    auto found = fTargets.find(event.xany.window);
    if (found != fTargets.end())
        found->second->HandleEvent(event);
}

} // namespace platform::x11
