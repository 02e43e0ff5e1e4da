// BWindow: a looper with a native window on the display and a tree of views.
//
// The window's thread starts at the first Show(); until then the window is
// locked by the thread that made it, and messages posted to it wait in its
// queue. Each message is dispatched in the window's thread with the window
// locked; afterwards the window redraws what was invalidated and sends the
// changed pixels of its backing store to the display. Any other thread that
// holds the window's lock may draw into its views; what it drew reaches the
// screen when it unlocks through the view (UnlockLooper), syncs or flushes.
//
// Input arrives from the display as messages aimed at the window and is
// routed to views: a press to the view under the pointer (which then gets
// the moves and the release until every button is up), keys to the focus
// view, Tab and Shift+Tab through the B_NAVIGABLE views that show, Enter to
// the default button when the focus view passes it on (BView::KeyDown), and
// command-key (Ctrl) presses to the views' InvokeShortcut hook, which the
// key menu bar answers, and then to the window's own shortcuts.
//
// The window owns its views and deletes them when it quits.
#pragma once

#include <InterfaceDefs.h>
#include <Looper.h>
#include <Messenger.h>
#include <Rect.h>

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <vector>

class BButton;
class BMenuBar;
class BView;

namespace platform {
class NativeWindow;
struct ViewCanvas;
struct WindowShortcut;
} // namespace platform

enum window_type {
    B_UNTYPED_WINDOW = 0,
    B_TITLED_WINDOW = 1,
    B_MODAL_WINDOW = 3,
    B_DOCUMENT_WINDOW = 11,
    B_BORDERED_WINDOW = 20,
    B_FLOATING_WINDOW = 21,
};

enum window_look {
    B_BORDERED_WINDOW_LOOK = 20,
    B_NO_BORDER_WINDOW_LOOK = 19,
    B_TITLED_WINDOW_LOOK = 1,
    B_DOCUMENT_WINDOW_LOOK = 11,
    B_MODAL_WINDOW_LOOK = 3,
    B_FLOATING_WINDOW_LOOK = 7,
};

enum window_feel {
    B_NORMAL_WINDOW_FEEL = 0,
    B_MODAL_SUBSET_WINDOW_FEEL = 2,
    B_MODAL_APP_WINDOW_FEEL = 1,
    B_MODAL_ALL_WINDOW_FEEL = 3,
    B_FLOATING_SUBSET_WINDOW_FEEL = 5,
    B_FLOATING_APP_WINDOW_FEEL = 4,
    B_FLOATING_ALL_WINDOW_FEEL = 6,
    // This layer's feel for menus and pop-ups: no decoration, above every
    // other window, and the pointer grabbed while shown. A click outside
    // the program's pop-ups posts platform::kMsgPopupDismissed to it.
    B_POPUP_MENU_WINDOW_FEEL = 1024,
};

enum {
    B_NOT_MOVABLE = 0x00000001,
    B_NOT_RESIZABLE = 0x00000002,
    B_NOT_H_RESIZABLE = 0x00000004,
    B_NOT_V_RESIZABLE = 0x00000008,
    B_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
    B_NOT_CLOSABLE = 0x00000020,
    B_NOT_ZOOMABLE = 0x00000040,
    B_AVOID_FRONT = 0x00000080,
    B_NO_WORKSPACE_ACTIVATION = 0x00000100,
    B_OUTLINE_RESIZE = 0x00001000,
    B_AVOID_FOCUS = 0x00002000,
    B_NOT_MINIMIZABLE = 0x00004000,
    B_NOT_ANCHORED_ON_ACTIVATE = 0x00020000,
    B_ASYNCHRONOUS_CONTROLS = 0x00080000,
    B_QUIT_ON_WINDOW_CLOSE = 0x00100000,
};

class BWindow : public BLooper {
public:
    // frame is the content area in screen coordinates, edges inclusive:
    // (100, 100, 700, 630) gives 601 x 531 pixels, Bounds() (0, 0, 600, 530).
    BWindow(BRect frame, const char* title, window_type type, uint32 flags,
        uint32 workspace = B_CURRENT_WORKSPACE);
    BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
        uint32 workspace = B_CURRENT_WORKSPACE);
    ~BWindow() override;

    // Creation may fail (memory, or a test's fault switch): new then gives
    // null, which callers test.
    static void* operator new(std::size_t size) noexcept;
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* pointer) noexcept;

    // Ends the window's thread and deletes the window with its views.
    void Quit() override;
    bool QuitRequested() override;
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    void MessageReceived(BMessage* message) override;

    virtual void WindowActivated(bool active);
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void Minimize(bool minimize);
    virtual void WorkspacesChanged(uint32 oldWorkspaces, uint32 newWorkspaces);

    // Show and Hide nest: a window hidden twice needs two Show()s. The
    // first Show() starts the window's thread.
    virtual void Show();
    virtual void Hide();
    bool IsHidden() const { return fShowLevel > 0; }
    bool IsMinimized() const { return fMinimized; }

    void Activate(bool active = true);
    bool IsActive() const { return fActive; }

    // Geometry, in screen coordinates for the frame.
    BRect Bounds() const;
    BRect Frame() const { return fFrame; }
    void MoveBy(float dx, float dy);
    void MoveTo(BPoint where);
    void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
    void ResizeBy(float dx, float dy);
    void ResizeTo(float width, float height);
    void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
    void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;
    BPoint ConvertToScreen(BPoint point) const;
    BRect ConvertToScreen(BRect rect) const;
    BPoint ConvertFromScreen(BPoint point) const;
    BRect ConvertFromScreen(BRect rect) const;

    void SetTitle(const char* title);
    const char* Title() const { return fTitle.c_str(); }
    window_type Type() const { return fType; }
    window_look Look() const { return fLook; }
    window_feel Feel() const { return fFeel; }
    status_t SetLook(window_look look);
    status_t SetFeel(window_feel feel);
    uint32 Flags() const { return fFlags; }
    status_t SetFlags(uint32 flags);
    uint32 Workspaces() const { return fWorkspaces; }
    void SetWorkspaces(uint32 workspaces);
    // The layer's own: makes this window a dialog of parent (kept above it,
    // typed as a dialog for the window manager, closed with it); null makes
    // it a window of its own again.
    void SetTransientFor(BWindow* parent);
    // Whether the window is now a dialog of another.
    bool IsDialog() const { return fTransientFor != nullptr; }
    // The same for the window that owner's handler belongs to, which is
    // locked briefly; ownerFrame (may be null) gets that window's frame.
    // False, and nothing changes, when owner is no window, is this window,
    // or does not answer within a tenth of a second.
    bool AttachToWindowOf(const BMessenger& owner, BRect* ownerFrame = nullptr);

    // Views
    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    // Finds a view by name anywhere in the window's tree.
    BView* FindView(const char* name) const;
    // The deepest view that shows at point (window coordinates), or null.
    BView* FindView(BPoint point) const;
    BView* CurrentFocus() const { return fFocus; }
    BView* LastMouseMovedView() const { return fLastMouseMovedView; }

    // The button that Enter presses when the focus view passes Enter on
    // (null for none). The old and the new button are told, and redraw.
    void SetDefaultButton(BButton* button);
    BButton* DefaultButton() const { return fDefaultButton; }
    void SetKeyMenuBar(BMenuBar* bar) { fKeyMenuBar = bar; }
    BMenuBar* KeyMenuBar() const { return fKeyMenuBar; }

    // Command-key shortcuts of the window's own: key with B_COMMAND_KEY and
    // the given modifiers sends a copy of message to target (the window).
    void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target = nullptr);
    void RemoveShortcut(uint32 key, uint32 modifiers);
    bool HasShortcut(uint32 key, uint32 modifiers);

    // Redraws what was invalidated, then sends changed pixels to the screen.
    void UpdateIfNeeded();
    // Sends changed pixels to the screen; Sync also waits until they are
    // there.
    void Flush() const;
    void Sync() const;
    bool NeedsUpdate() const;

    void SetPulseRate(bigtime_t rate);
    bigtime_t PulseRate() const { return fPulseRate; }

    // The layer's own: the native window, and the window's backing store
    // with its painter.
    platform::NativeWindow* NativeWindow() const { return fNative.get(); }
    platform::ViewCanvas* Canvas() const { return fCanvas.get(); }

protected:
    void AfterDispatch() override;
    void LoopEnding() override;

private:
    friend class BView;

    void _Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
        uint32 workspace);
    void _RouteMouse(BMessage* message);
    void _RouteKey(BMessage* message);
    // Tab: the next navigable view; with the command key (Ctrl+Tab) the
    // first navigable view of the next B_NAVIGABLE_JUMP group.
    bool _Navigate(bool backwards, bool jump = false);
    bool _HandleShortcut(BMessage* message);
    // Escape that no view used: closes a window another window opened.
    void _Escape();
    void _ResizeContent(float width, float height, bool fromDisplay);
    void _ViewRemoved(BView* view);
    void _FlushAndUpload() const;
    void _GetPointer(BPoint* where, uint32* buttons) const;
    void _Invalidate(BRect canvasRect);
    void _Update();
    void _UpdatePulse();
    void _ApplyFlagsToNative();
    void _NoteActivation(bool active, bigtime_t when);
    void _AttachToOwner();
    void _HandDialogsOn();
    void _GiveFocusBack();
    void _ActivateFromMessage(BMessage* message);

    std::string fTitle;
    BRect fFrame;
    window_type fType = B_UNTYPED_WINDOW;
    window_look fLook = B_TITLED_WINDOW_LOOK;
    window_feel fFeel = B_NORMAL_WINDOW_FEEL;
    uint32 fFlags = 0;
    uint32 fWorkspaces = B_CURRENT_WORKSPACE;
    float fMinWidth = 0, fMaxWidth = 32768, fMinHeight = 0, fMaxHeight = 32768;

    BView* fTopView = nullptr;
    BView* fFocus = nullptr;
    BView* fMouseView = nullptr; // gets pointer events until release
    bool fMouseViewUntilUp = false;
    BView* fLastMouseMovedView = nullptr;
    BButton* fDefaultButton = nullptr;
    BMenuBar* fKeyMenuBar = nullptr;
    std::vector<std::unique_ptr<platform::WindowShortcut>> fShortcuts;

    std::unique_ptr<platform::ViewCanvas> fCanvas;
    std::unique_ptr<platform::NativeWindow> fNative;
    // Only ever compared with null: the parent may go first.
    BWindow* fTransientFor = nullptr;
    // The windows that became this one's dialogs; handed on to this
    // window's own parent when it hides.
    std::vector<BMessenger> fDialogs;
    // The program's window that had the keyboard before this one took it,
    // which gets it back when this one hides or quits while it has it.
    BMessenger fFocusReturn;
    // Made by the code of another window (a settings window behind a
    // button), which Escape closes as it closes a dialog.
    bool fOpenedByWindow = false;
    // Quit while it had the keyboard: ~BWindow gives it back.
    bool fGiveFocusWhenGone = false;

    // Read by IsHidden() from any thread (a panel's owner asks whether it is
    // showing without holding the panel's lock), so it is atomic.
    std::atomic<int32> fShowLevel { 1 };
    bool fThreadStarted = false;
    std::atomic<bool> fActive { false };
    bool fMinimized = false;
    bool fInUpdate = false;
    bigtime_t fPulseRate = 500000;
    std::unique_ptr<class BMessageRunner> fPulseRunner;
    // Asks once whether the keyboard given back stayed here.
    std::unique_ptr<class BMessageRunner> fFocusCheck;
};
