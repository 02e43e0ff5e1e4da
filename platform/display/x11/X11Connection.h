// The one connection to the X server, and the thread that owns it.
//
// Every Xlib call of the layer is made on the display thread, which this
// class starts when the connection opens. Other threads hand it work with
// Post (fire and forget) or Call (wait until it has run); both wake the
// thread through an eventfd it polls beside the X connection's socket. The
// work queue's mutex is held only to push or to swap the queue out, never
// while work runs, so work may post more work.
//
// Events are read on the display thread and handed to the EventTarget
// registered for their window. Targets are registered and removed on the
// display thread only. Timers (PostAfter) run there too, between events;
// they serve the drag's waits for a drop target. The display thread never takes a looper lock: it
// posts messages and returns, so a thread that holds a window's lock may
// Call() into it without deadlock.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform::x11 {

class EventTarget {
public:
    virtual ~EventTarget() = default;
    // Called on the display thread for each event of the target's window.
    virtual void HandleEvent(XEvent& event) = 0;

    // For open popups (menus), which the connection keeps in a stack: whether
    // a screen point falls inside, being told that a click outside every
    // popup or a change of focus closed them, and taking the grab back when
    // the popup above closes.
    virtual bool ContainsScreenPoint(int, int) const { return false; }
    virtual void Dismissed() { }
    virtual void TakeGrab() { }
};

// The atoms the layer speaks, interned once at connection time. Each is
// named as it is interned, but for the two types a drag offers, text/plain
// (TEXT_PLAIN) and text/uri-list (TEXT_URI_LIST), and the type no program
// knows that a drag offers to learn whether a target accepts anything
// (_WHIRLIGRAM_NOTHING_KNOWN).
struct Atoms {
    Atom WM_PROTOCOLS, WM_DELETE_WINDOW, WM_TAKE_FOCUS, WM_STATE, UTF8_STRING, TARGETS, TEXT,
        CLIPBOARD, MULTIPLE, INCR, TIMESTAMP, _NET_WM_NAME, _NET_WM_ICON_NAME, _NET_WM_PID,
        _NET_WM_ICON, _NET_WM_WINDOW_TYPE, _NET_WM_WINDOW_TYPE_NORMAL, _NET_WM_WINDOW_TYPE_DIALOG,
        _NET_WM_WINDOW_TYPE_UTILITY, _NET_WM_WINDOW_TYPE_POPUP_MENU,
        _NET_WM_WINDOW_TYPE_DROPDOWN_MENU, _NET_WM_STATE, _NET_WM_STATE_MODAL, _MOTIF_WM_HINTS,
        _WHIRLIGRAM_SELECTION, _WHIRLIGRAM_WAKE, _NET_ACTIVE_WINDOW, _NET_SUPPORTING_WM_CHECK;
    // The drag and drop protocol's (XDND, with its Direct Save extension).
    Atom XdndAware, XdndProxy, XdndEnter, XdndPosition, XdndStatus, XdndLeave, XdndDrop,
        XdndFinished, XdndSelection, XdndActionCopy, XdndDirectSave0, TEXT_PLAIN, TEXT_URI_LIST,
        XdndActionList, XdndActionDescription, XdndTypeList, _WHIRLIGRAM_NOTHING_KNOWN;
};

class Connection {
public:
    // Opens the display named by DISPLAY. On failure returns null and says why
    // in *why ("DISPLAY is not set", "cannot connect to :5").
    static std::unique_ptr<Connection> Open(std::string* why);
    ~Connection();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs work on the display thread later.
    void Post(std::function<void()> work);
    // Runs work on the display thread and returns when it has run. On the
    // display thread itself it runs at once.
    void Call(const std::function<void()>& work);
    bool InDisplayThread() const;
    // Runs work on the display thread once delayMs have passed, unless
    // cancelled first (display thread only). Ids are never 0.
    int PostAfter(int delayMs, std::function<void()> work);
    void CancelTimer(int id);

    // Display thread only.
    ::Display* X() const { return fDisplay; }
    const Atoms& atoms() const { return fAtoms; }
    int ScreenNumber() const { return fScreen; }
    ::Window Root() const { return fRoot; }
    Visual* GetVisual() const { return fVisual; }
    int Depth() const { return fDepth; }
    bool HasShm() const { return fHasShm; }
    // The server time of the latest event that carried one; CurrentTime
    // before the first.
    Time LastEventTime() const { return fLastEventTime; }
    // The server repeats a held key as a release and a press with the same
    // time, each to the window that has the keyboard then: when the focus
    // moves between the two, the press reaches another window than the
    // release. Every window notes its releases here (display thread), and
    // a press is a repeat when the last release on the connection was of
    // its key at its time. Events sent by other clients carry no time of
    // the server's and are never taken for repeats.
    void NoteKeyRelease(const XKeyEvent& release)
    {
        fLastRelease
            = release.send_event ? KeyStamp {} : KeyStamp { release.keycode, release.time };
    }
    bool RepeatsLastRelease(const XKeyEvent& press) const
    {
        return !press.send_event && press.time != CurrentTime && fLastRelease.time == press.time
            && fLastRelease.keycode == press.keycode;
    }
    // The input method, or null when none could be opened.
    XIM InputMethod() const { return fInputMethod; }
    // A hidden window for selections and other bookkeeping.
    ::Window HelperWindow() const { return fHelperWindow; }

    void Register(::Window window, EventTarget* target);
    void Unregister(::Window window);

    // The stack of open popups (display thread). Removing the top one gives
    // the grab back to the one below.
    void PushPopup(EventTarget* popup);
    void RemovePopup(EventTarget* popup);
    bool HasPopups() const { return !fPopups.empty(); }
    // Closes every open popup: a click outside them or a change of focus.
    void DismissPopups();

    // The server's geometry of the screen, cached at open (any thread).
    int ScreenWidth() const { return fScreenWidth; }
    int ScreenHeight() const { return fScreenHeight; }
    std::string DisplayName() const { return fDisplayName; }

private:
    Connection() = default;
    void Loop();
    void RunQueuedWork();
    // Runs the timers that are due.
    void RunTimers();
    void Dispatch(XEvent& event);
    void Wake();

    ::Display* fDisplay = nullptr;
    Atoms fAtoms {};
    int fScreen = 0;
    ::Window fRoot = 0;
    Visual* fVisual = nullptr;
    int fDepth = 0;
    bool fHasShm = false;
    Time fLastEventTime = CurrentTime;
    struct KeyStamp {
        unsigned keycode = 0;
        Time time = CurrentTime;
    };
    KeyStamp fLastRelease;
    XIM fInputMethod = nullptr;
    ::Window fHelperWindow = 0;
    int fScreenWidth = 0;
    int fScreenHeight = 0;
    std::string fDisplayName;

    int fWakeFd = -1;
    std::thread fThread;
    std::thread::id fThreadId;

    std::mutex fQueueLock;
    std::vector<std::function<void()>> fQueue;
    bool fQuitting = false;

    struct Timer {
        int id;
        std::function<void()> work;
    };
    std::multimap<std::chrono::steady_clock::time_point, Timer> fTimers; // display thread
    int fNextTimerId = 1;

    std::unordered_map<::Window, EventTarget*> fTargets;
    std::vector<EventTarget*> fPopups;
};

// Traps X protocol errors on the display thread while it lives, so that a
// request that may fail (attaching shared memory, a window that is already
// gone) does not end the process. Sync() waits for the server's answer.
class ErrorTrap {
public:
    explicit ErrorTrap(::Display* display);
    ~ErrorTrap();
    // Waits for the server to answer every request so far; true when none
    // of them failed since the trap was set.
    bool Sync();
    int ErrorCode() const { return fErrorCode; }

private:
    friend int HandleXError(::Display*, XErrorEvent*);
    ::Display* fDisplay;
    ErrorTrap* fOuter;
    int fErrorCode = 0;
};

} // namespace platform::x11
