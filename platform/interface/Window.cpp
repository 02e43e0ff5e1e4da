// BWindow: construction, the native window, geometry, updates and the tree.
// Input routing is in WindowInput.cpp.
#include <Window.h>

#include "app/WindowList.h"
#include "display/Display.h"
#include "interface/AccessibilityObserver.h"
#include "interface/FailureSwitch.h"
#include "interface/ViewCanvas.h"
#include "interface/WindowActivation.h"
#include "kernel/KillPoint.h"
#include "storage/ResourcesOwnIcon.h"

#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <MessageRunner.h>
#include <Messenger.h>
#include <View.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

using platform::IntRect;
using platform::PixelRegion;

namespace {

// The window of the program that was activated last, for dialogs to stay
// above and for the focus to go back to.
std::mutex sActiveLock;
BMessenger sActiveWindow;
// When the display saw the activation that named sActiveWindow: each
// window notes its own in its own thread, so a late one is older news.
bigtime_t sActiveSince = 0;

// The modifiers that tell shortcuts apart. Other bits are masked off when a shortcut is added,
// removed or looked up.
constexpr uint32 kShortcutModifiers = B_SHIFT_KEY | B_OPTION_KEY;

// The icons the executable carries, in every size it has, read once for
// all its windows; empty when it carries none.
const std::vector<platform::NativeIcon>& OwnIcons()
{
    // A static local is initialised once even if several windows are made at the same time in
    // different threads.
    static const std::vector<platform::NativeIcon> icons = [] {
        std::vector<platform::NativeIcon> found;
        for (int size : platform::kOwnIconSizes) {
            platform::NativeIcon icon;
            // A size that cannot be loaded is left out, and the others still count.
            if (platform::LoadOwnIcon(icon.argb, size) != B_OK)
                continue;
            icon.width = icon.height = size;
            found.push_back(std::move(icon));
        }
        return found;
    }();
    return icons;
}

void LookAndFeelOf(window_type type, window_look* look, window_feel* feel)
{
    *feel = B_NORMAL_WINDOW_FEEL;
    switch (type) {
    case B_DOCUMENT_WINDOW:
        *look = B_DOCUMENT_WINDOW_LOOK;
        break;
    case B_MODAL_WINDOW:
        *look = B_MODAL_WINDOW_LOOK;
        *feel = B_MODAL_APP_WINDOW_FEEL;
        break;
    case B_FLOATING_WINDOW:
        *look = B_FLOATING_WINDOW_LOOK;
        *feel = B_FLOATING_APP_WINDOW_FEEL;
        break;
    case B_BORDERED_WINDOW:
        *look = B_BORDERED_WINDOW_LOOK;
        break;
    // Every other type, B_UNTYPED_WINDOW among them, gets a title bar and the normal feel.
    default:
        *look = B_TITLED_WINDOW_LOOK;
        break;
    }
}

// The way back from look and feel to a type. Pairs that no type stands for give B_UNTYPED_WINDOW,
// for instance a modal look with the normal feel.
window_type TypeOf(window_look look, window_feel feel)
{
    if (feel == B_MODAL_APP_WINDOW_FEEL && look == B_MODAL_WINDOW_LOOK)
        return B_MODAL_WINDOW;
    if (feel == B_FLOATING_APP_WINDOW_FEEL && look == B_FLOATING_WINDOW_LOOK)
        return B_FLOATING_WINDOW;
    if (feel != B_NORMAL_WINDOW_FEEL)
        return B_UNTYPED_WINDOW;
    switch (look) {
    case B_TITLED_WINDOW_LOOK:
        return B_TITLED_WINDOW;
    case B_DOCUMENT_WINDOW_LOOK:
        return B_DOCUMENT_WINDOW;
    case B_BORDERED_WINDOW_LOOK:
        return B_BORDERED_WINDOW;
    default:
        return B_UNTYPED_WINDOW;
    }
}

// Frames have inclusive edges, so a width of 299 means 300 pixels.
int32 PixelCount(float extent)
{
    return int32(std::lround(extent)) + 1;
}

} // namespace

BMessenger platform::LastActiveWindow()
{
    std::lock_guard<std::mutex> guard(sActiveLock);
    return sActiveWindow;
}

// As this is noexcept, a null result makes the new expression yield null without running the
// constructor.
void* BWindow::operator new(std::size_t size) noexcept
{
    return platform::AllocateObject(platform::AllocationKind::kWindow, size);
}

void* BWindow::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return platform::AllocateObject(platform::AllocationKind::kWindow, size);
}

void BWindow::operator delete(void* pointer) noexcept
{
    ::operator delete(pointer);
}

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
    : BLooper(title)
{
    window_look look;
    window_feel feel;
    LookAndFeelOf(type, &look, &feel);
    _Init(frame, title, look, feel, flags, workspace);
    // Replaces what _Init() derived, which can differ from the caller's type: B_UNTYPED_WINDOW
    // becomes a titled look with normal feel, and TypeOf() reads that as B_TITLED_WINDOW.
    fType = type;
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
    uint32 workspace)
    : BLooper(title)
{
    _Init(frame, title, look, feel, flags, workspace);
}

void BWindow::_Init(BRect frame, const char* title, window_look look, window_feel feel,
    uint32 flags, uint32 workspace)
{
    std::string why;
    platform::Display* display = platform::GetDisplay(&why);
    if (display == nullptr) {
        // Nothing can be shown: say so once and end the program.
        std::fprintf(stderr, "%s\n", why.c_str());
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }

    fTitle = title != nullptr ? title : "";
    fFrame = BRect(std::round(frame.left), std::round(frame.top), std::round(frame.right),
        std::round(frame.bottom));
    if (fFrame.Width() < 0)
        fFrame.right = fFrame.left;
    if (fFrame.Height() < 0)
        fFrame.bottom = fFrame.top;
    fLook = look;
    fFeel = feel;
    fType = TypeOf(look, feel);
    fFlags = flags;
    fWorkspaces = workspace;
    fOpenedByWindow
        = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(nullptr))) != nullptr;

    fCanvas = std::make_unique<platform::ViewCanvas>();
    const int32 width = PixelCount(fFrame.Width()), height = PixelCount(fFrame.Height());
    display->SettleScale(width, height);
    fCanvas->SetBackingStore(width, height, display->Scale());

    // The layer's own root of the tree; not a view the program sees.
    fTopView = ::new BView(Bounds(), nullptr, B_FOLLOW_ALL_SIDES, 0);
    fTopView->_Attach(this, nullptr, this, fCanvas.get());

    platform::NativeWindowSettings settings;
    settings.x = int32(fFrame.left);
    settings.y = int32(fFrame.top);
    settings.width = width;
    settings.height = height;
    settings.title = fTitle;
    fNative = display->CreateWindow(settings, BMessenger(this));
    _ApplyFlagsToNative();
    if (fNative != nullptr && !OwnIcons().empty())
        fNative->SetIcons(OwnIcons());

    platform::RegisterWindow(this, this);
}

BWindow::~BWindow()
{
    if (auto* observer = platform::CurrentAccessibilityObserver())
        observer->ObjectGone(this);
    if (fTopView != nullptr) {
        fTopView->_CallDetached();
        delete fTopView;
        fTopView = nullptr;
    }
    fPulseRunner.reset();
    fFocusCheck.reset();
    fNative.reset();
    if (fGiveFocusWhenGone)
        _GiveFocusBack();
    platform::UnregisterWindow(this);
}

void BWindow::LoopEnding()
{
    // The window leaves the screen at once; its views stay until ~BWindow,
    // after the destructors of derived windows, which may first end the
    // threads that borrow them.
    fPulseRunner.reset();
    if (fNative != nullptr)
        fNative->Hide();
    // be_app is null in a program without an application object, or once that object is gone.
    if ((fFlags & B_QUIT_ON_WINDOW_CLOSE) && be_app != nullptr)
        be_app->PostMessage(B_QUIT_REQUESTED);
}

void BWindow::Quit()
{
    // Off the screen at once; the keyboard goes back to the window that had
    // it only once the native window is destroyed (in ~BWindow): a window
    // manager may pick a window of its own choice when a window goes, and
    // xfwm4 does so even after a request for another one that came between
    // the unmapping and the destruction.
    if (fActive && !IsHidden() && fNative != nullptr) {
        fNative->Hide();
        fGiveFocusWhenGone = true;
    }
    BLooper::Quit();
}

bool BWindow::QuitRequested()
{
    return true;
}

void BWindow::MessageReceived(BMessage* message)
{
    BLooper::MessageReceived(message);
}

void BWindow::WindowActivated(bool) { }
void BWindow::FrameMoved(BPoint) { }
void BWindow::FrameResized(float, float) { }
void BWindow::WorkspacesChanged(uint32, uint32) { }

void BWindow::Minimize(bool minimize)
{
    fMinimized = minimize;
    if (fNative != nullptr)
        fNative->Minimize(minimize);
}

// Showing

void BWindow::Show()
{
    platform::KillPoint();
    if (!fThreadStarted) {
        // The thread that made the window holds its lock until Run().
        if (!IsLocked())
            Lock();
        if (fTransientFor == nullptr)
            _AttachToOwner();
        if (--fShowLevel == 0) {
            if (fNative != nullptr)
                fNative->Show();
            _Invalidate(Bounds());
        }
        fThreadStarted = true;
        _UpdatePulse();
        if (Run() < B_OK) {
            fThreadStarted = false;
            return;
        }
        platform::StartAccessibilityOnce();
        if (auto* observer = platform::CurrentAccessibilityObserver(); observer && !IsHidden())
            observer->WindowChanged(this, platform::AccessibleChange::kShown);
        return;
    }
    if (!Lock())
        return;
    if (--fShowLevel == 0) {
        if (fNative != nullptr)
            fNative->Show();
        _Invalidate(Bounds());
        if (auto* observer = platform::CurrentAccessibilityObserver())
            observer->WindowChanged(this, platform::AccessibleChange::kShown);
    }
    Unlock();
}

void BWindow::Hide()
{
    platform::KillPoint();
    if (!Lock())
        return;
    if (++fShowLevel == 1) {
        if (fNative != nullptr)
            fNative->Hide();
        _HandDialogsOn();
        if (fActive)
            _GiveFocusBack();
        if (auto* observer = platform::CurrentAccessibilityObserver())
            observer->WindowChanged(this, platform::AccessibleChange::kHidden);
    }
    Unlock();
}

void BWindow::_GiveFocusBack()
{
    // Posted, not done here: the window that gets it may be the one whose
    // thread waits for this one (an alert's Go()) with its lock held.
    // Asked after this window's unmapping, in the display's order, so the
    // window manager has moved the focus away by itself before it hears
    // where it should go.
    const BMessenger self(this);
    if (fFocusReturn.IsValid() && fFocusReturn != self) {
        {
            std::lock_guard<std::mutex> guard(sActiveLock);
            if (sActiveWindow == self) {
                sActiveWindow = fFocusReturn;
                sActiveSince = system_time();
            }
        }
        BMessage giveBack(platform::kMsgActivateWindow);
        giveBack.AddBool("be:given_back", true);
        fFocusReturn.SendMessage(&giveBack);
    }
    fFocusReturn = BMessenger();
}

void BWindow::_ActivateFromMessage(BMessage* message)
{
    // A window given the keyboard back as another closed looks once more a
    // moment later: xfwm4 may settle the focus on a window of its own
    // choice some milliseconds after it honoured the request, when it has
    // dealt with the closed window. Asked again then, and only then.
    if (message->GetBool("be:check", false)) {
        if (!fActive)
            Activate();
        return;
    }
    Activate();
    if (message->GetBool("be:given_back", false)) {
        BMessage check(platform::kMsgActivateWindow);
        check.AddBool("be:check", true);
        fFocusCheck = std::make_unique<BMessageRunner>(BMessenger(this), &check, 200000, 1);
    }
}

void BWindow::_HandDialogsOn()
{
    // A window manager keeps the dialog of a hidden window below every
    // other window: a settings window left open after its panel closed
    // would vanish behind the main window. It becomes a dialog of this
    // window's own parent instead (or a window of its own).
    std::vector<BMessenger> dialogs;
    // The list is emptied up front, so a dialog that cannot be locked in time is dropped from it
    // as well.
    dialogs.swap(fDialogs);
    for (const BMessenger& dialog : dialogs) {
        // A tenth of a second in microseconds. Waiting without limit could block both windows if
        // the dialog is waiting for this one.
        if (dialog.LockTargetWithTimeout(100000) != B_OK)
            continue;
        BLooper* looper = nullptr;
        dialog.Target(&looper);
        // The dialog may have been given another parent since it was listed, and then it stays
        // with that one.
        if (auto* window = dynamic_cast<BWindow*>(looper);
            window != nullptr && window->fTransientFor == this)
            window->SetTransientFor(fTransientFor);
        looper->Unlock();
    }
}

// Activate(false) does nothing, and a hidden window is not brought up either.
void BWindow::Activate(bool active)
{
    if (active && fNative != nullptr && !IsHidden())
        fNative->Activate();
}

// Geometry

BRect BWindow::Bounds() const
{
    return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

void BWindow::MoveBy(float dx, float dy)
{
    MoveTo(BPoint(fFrame.left + dx, fFrame.top + dy));
}

void BWindow::MoveTo(BPoint where)
{
    platform::KillPoint();
    where.x = std::round(where.x);
    where.y = std::round(where.y);
    // Compared after rounding, so a move of 0.3 from a whole position changes nothing and does not
    // call FrameMoved().
    if (where == fFrame.LeftTop())
        return;
    fFrame.OffsetTo(where);
    if (fNative != nullptr)
        fNative->MoveTo(int32(where.x), int32(where.y));
    FrameMoved(where);
}

void BWindow::ResizeBy(float dx, float dy)
{
    ResizeTo(fFrame.Width() + dx, fFrame.Height() + dy);
}

// Resizing from the program: the limits apply, but not the B_NOT_RESIZABLE flags, which only hold
// back sizes that come from the display.
void BWindow::ResizeTo(float width, float height)
{
    platform::KillPoint();
    width = std::round(std::clamp(width, fMinWidth, fMaxWidth));
    height = std::round(std::clamp(height, fMinHeight, fMaxHeight));
    if (width == fFrame.Width() && height == fFrame.Height())
        return;
    _ResizeContent(width, height, false);
}

// Both ways of resizing end here, from ResizeTo() and from the display. The backing store is
// replaced first, since that can fail; the frame, the native window and the views follow only when
// it has succeeded.
void BWindow::_ResizeContent(float width, float height, bool fromDisplay)
{
    if (fromDisplay) {
        // The display's sizes come from outside the program (any X client
        // may configure its windows): a window keeps the size the user may
        // not change and stays within its limits.
        if (fFlags & (B_NOT_RESIZABLE | B_NOT_H_RESIZABLE))
            width = fFrame.Width();
        if (fFlags & (B_NOT_RESIZABLE | B_NOT_V_RESIZABLE))
            height = fFrame.Height();
        width = std::round(std::clamp(width, fMinWidth, fMaxWidth));
        height = std::round(std::clamp(height, fMinHeight, fMaxHeight));
    }
    // At least one pixel, so that the window still takes clicks, and no more
    // than a display keeps.
    const float largest = float(platform::kLargestWindowExtent) / fCanvas->painter.Scale() - 1;
    // The limit is in buffer pixels, hence the division by the scale, and the 1 comes off because
    // an extent of 0 is one pixel. A limit of 1000 at scale 2 would allow an extent of 499, which
    // is 500 units.
    width = std::clamp(width, 0.0f, largest);
    height = std::clamp(height, 0.0f, largest);
    // Taken before fFrame changes, as the top view is resized by the difference further down.
    const float dx = width - fFrame.Width(), dy = height - fFrame.Height();
    if (dx == 0 && dy == 0)
        return;

    // A new backing store keeps what the old one showed where both overlap.
    // Without memory for it the window keeps its old size and store.
    platform::ViewCanvas& canvas = *fCanvas;
    const int32 newWidth = PixelCount(width), newHeight = PixelCount(height);
    if (!canvas.SetBackingStore(newWidth, newHeight, canvas.painter.Scale()))
        return;
    fFrame.right = fFrame.left + width;
    fFrame.bottom = fFrame.top + height;
    // Areas waiting outside the new size no longer exist and must not reach the next update.
    canvas.invalid.Intersect(IntRect { 0, 0, newWidth - 1, newHeight - 1 });
    // The painter did not draw the copied and white pixels of the new store, so they are reported
    // here for the next upload.
    canvas.extraDirty.Include(IntRect { 0, 0, newWidth - 1, newHeight - 1 });

    // A size that came from the display is not sent back to it.
    if (!fromDisplay && fNative != nullptr)
        fNative->ResizeTo(newWidth, newHeight);
    fTopView->ResizeBy(dx, dy);
    _Invalidate(Bounds());
    // Called last, so that the hook finds frame, canvas and views at the new size.
    FrameResized(width, height);
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
    // std::clamp() in the resize methods requires the lower limit not to exceed the upper one, so
    // a maximum below the minimum is raised to it. The present size stays as it is until the next
    // resize.
    if (maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight < minHeight)
        maxHeight = minHeight;
    fMinWidth = minWidth;
    fMaxWidth = maxWidth;
    fMinHeight = minHeight;
    fMaxHeight = maxHeight;
    if (fNative != nullptr) {
        // The cap keeps a huge maximum within what PixelCount() can turn into an int32. The
        // window's own limit in fMaxWidth stays uncapped.
        fNative->SetSizeLimits(PixelCount(minWidth), PixelCount(std::min(maxWidth, 32767.f)),
            PixelCount(minHeight), PixelCount(std::min(maxHeight, 32767.f)));
    }
}

void BWindow::GetSizeLimits(
    float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const
{
    // Each pointer may be null if the caller does not want that value.
    if (minWidth != nullptr)
        *minWidth = fMinWidth;
    if (maxWidth != nullptr)
        *maxWidth = fMaxWidth;
    if (minHeight != nullptr)
        *minHeight = fMinHeight;
    if (maxHeight != nullptr)
        *maxHeight = fMaxHeight;
}

BPoint BWindow::ConvertToScreen(BPoint point) const
{
    // The window's coordinates start at the frame's left top corner: with the frame at (100, 50)
    // the point (30, 10) is (130, 60) on the screen, and ConvertFromScreen() goes the other way.
    return point + fFrame.LeftTop();
}

BRect BWindow::ConvertToScreen(BRect rect) const
{
    return rect.OffsetByCopy(fFrame.LeftTop());
}

BPoint BWindow::ConvertFromScreen(BPoint point) const
{
    return point - fFrame.LeftTop();
}

BRect BWindow::ConvertFromScreen(BRect rect) const
{
    return rect.OffsetByCopy(-fFrame.left, -fFrame.top);
}

// Appearance

void BWindow::SetTitle(const char* title)
{
    fTitle = title != nullptr ? title : "";
    if (fNative != nullptr)
        fNative->SetTitle(fTitle);
    if (auto* observer = platform::CurrentAccessibilityObserver())
        observer->WindowChanged(this, platform::AccessibleChange::kLabel);
}

status_t BWindow::SetLook(window_look look)
{
    fLook = look;
    // Kept in step with look and feel, so the type given to the constructor does not outlive a
    // change of either.
    fType = TypeOf(fLook, fFeel);
    _ApplyFlagsToNative();
    return B_OK;
}

status_t BWindow::SetFeel(window_feel feel)
{
    fFeel = feel;
    fType = TypeOf(fLook, fFeel);
    _ApplyFlagsToNative();
    return B_OK;
}

status_t BWindow::SetFlags(uint32 flags)
{
    fFlags = flags;
    _ApplyFlagsToNative();
    return B_OK;
}

// Builds the complete settings from the present state each time, so every change of look, feel,
// flags or parent can simply call it again.
void BWindow::_ApplyFlagsToNative()
{
    if (fNative == nullptr)
        return;
    platform::NativeWindowSettings settings;
    // The order decides where several cases fit: a bordered window with a modal feel becomes
    // borderless, not a dialog. If no case fits, the kind stays at its default.
    if (fFeel == B_POPUP_MENU_WINDOW_FEEL)
        settings.kind = platform::NativeWindowKind::kPopup;
    else if (fLook == B_BORDERED_WINDOW_LOOK || fLook == B_NO_BORDER_WINDOW_LOOK)
        settings.kind = platform::NativeWindowKind::kBorderless;
    else if (fFeel != B_NORMAL_WINDOW_FEEL || fLook == B_MODAL_WINDOW_LOOK
        || fLook == B_FLOATING_WINDOW_LOOK || fTransientFor != nullptr)
        settings.kind = platform::NativeWindowKind::kDialog;
    settings.x = int32(fFrame.left);
    settings.y = int32(fFrame.top);
    settings.width = PixelCount(fFrame.Width());
    settings.height = PixelCount(fFrame.Height());
    settings.title = fTitle;
    settings.movable = !(fFlags & B_NOT_MOVABLE);
    settings.resizable = !(fFlags & B_NOT_RESIZABLE);
    // A window that cannot be resized cannot be zoomed either, whatever its zoom flag says.
    settings.zoomable = !(fFlags & B_NOT_ZOOMABLE) && settings.resizable;
    settings.minimizable = !(fFlags & B_NOT_MINIMIZABLE);
    settings.closable = !(fFlags & B_NOT_CLOSABLE);
    settings.modal = fFeel == B_MODAL_APP_WINDOW_FEEL || fFeel == B_MODAL_SUBSET_WINDOW_FEEL
        || fFeel == B_MODAL_ALL_WINDOW_FEEL;
    settings.floating = fFeel == B_FLOATING_APP_WINDOW_FEEL
        || fFeel == B_FLOATING_SUBSET_WINDOW_FEEL || fFeel == B_FLOATING_ALL_WINDOW_FEEL;
    fNative->SetFlags(settings);
}

void BWindow::_NoteActivation(bool active, bigtime_t when)
{
    // Kept when the window loses the focus to another program: a dialog
    // shown then still belongs to it.
    std::lock_guard<std::mutex> guard(sActiveLock);
    if (!active)
        return;
    // The window manager may pass the focus through a window on its way
    // to another (the main window, as a closing window goes, then the
    // panel asked for), and that window's thread may note it after the
    // other's: it no longer has the keyboard.
    if (when < sActiveSince)
        return;
    sActiveSince = when;
    // The window the keyboard came from, to give it back to. A window that
    // gets it back from a closing one finds itself named here already
    // (below), and keeps what it had.
    const BMessenger self(this);
    if (sActiveWindow.IsValid() && sActiveWindow != self)
        fFocusReturn = sActiveWindow;
    sActiveWindow = self;
}

void BWindow::_AttachToOwner()
{
    if (fFeel == B_POPUP_MENU_WINDOW_FEEL || fLook == B_BORDERED_WINDOW_LOOK
        || fLook == B_NO_BORDER_WINDOW_LOOK)
        return;
    // A window of normal feel is a window of its own, wherever its code
    // ran: in the task bar, with every button of its frame, independent of
    // the window that opened it. A dialog that nobody placed belongs to the
    // window the user was in (asked before this window takes the focus
    // from it).
    if (fFeel != B_NORMAL_WINDOW_FEEL || fLook == B_MODAL_WINDOW_LOOK)
        AttachToWindowOf(platform::LastActiveWindow());
}

bool BWindow::AttachToWindowOf(const BMessenger& owner, BRect* ownerFrame)
{
    // A window cannot own itself; this also settles the case where the last active window is this
    // one.
    if (!owner.IsValid() || owner == BMessenger(this))
        return false;
    // Briefly, so that two windows showing dialogs for each other cannot
    // hold each other up.
    if (owner.LockTargetWithTimeout(100000) != B_OK)
        return false;
    BLooper* looper = nullptr;
    owner.Target(&looper);
    BWindow* parent = dynamic_cast<BWindow*>(looper);
    if (parent != nullptr && parent != this) {
        // Read while the parent is locked, so the frame cannot change halfway through.
        if (ownerFrame != nullptr)
            *ownerFrame = parent->Frame();
        // The list entry below is made only once, so attaching twice to the same parent leaves a
        // single one.
        SetTransientFor(parent);
        // Under the parent's lock, which guards its list.
        if (std::find(parent->fDialogs.begin(), parent->fDialogs.end(), BMessenger(this))
            == parent->fDialogs.end())
            parent->fDialogs.push_back(BMessenger(this));
    }
    // Releases the lock taken through the messenger, also when the target turned out not to be a
    // window.
    if (looper != nullptr)
        looper->Unlock();
    // The parent is unlocked by now; its pointer is only compared here, not followed.
    return parent != nullptr && parent != this;
}
void BWindow::SetWorkspaces(uint32 workspaces)
{
    // The workspaces are only recorded and passed to the hook, and only when they differ.
    const uint32 old = fWorkspaces;
    fWorkspaces = workspaces;
    if (old != workspaces)
        WorkspacesChanged(old, workspaces);
}

void BWindow::SetTransientFor(BWindow* parent)
{
    // Null makes this a window of its own again. The parent's fDialogs is not touched here;
    // AttachToWindowOf() enters the window there under the parent's lock.
    fTransientFor = parent;
    if (fNative != nullptr)
        fNative->SetTransientFor(parent != nullptr ? parent->NativeWindow() : nullptr);
    // A titled window becomes a dialog with it.
    _ApplyFlagsToNative();
}

// Views

void BWindow::AddChild(BView* child, BView* before)
{
    fTopView->AddChild(child, before);
    // The new child or one of its descendants may be the first view that needs pulses.
    _UpdatePulse();
}

bool BWindow::RemoveChild(BView* child)
{
    return fTopView->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
    // The top view is null once the destructor has deleted it.
    return fTopView != nullptr ? fTopView->CountChildren() : 0;
}

BView* BWindow::ChildAt(int32 index) const
{
    return fTopView != nullptr ? fTopView->ChildAt(index) : nullptr;
}

BView* BWindow::FindView(const char* name) const
{
    return fTopView != nullptr ? fTopView->FindView(name) : nullptr;
}

void BWindow::_ViewRemoved(BView* view)
{
    if (fFocus == view)
        fFocus = nullptr;
    if (fMouseView == view)
        fMouseView = nullptr;
    if (fLastMouseMovedView == view)
        fLastMouseMovedView = nullptr;
    if (fDefaultButton != nullptr && fDefaultButton == view)
        fDefaultButton = nullptr;
}

void BWindow::SetDefaultButton(BButton* button)
{
    if (button == fDefaultButton)
        return;
    BButton* old = fDefaultButton;
    fDefaultButton = button;
    if (old != nullptr)
        old->_SetIsDefault(false);
    if (button != nullptr)
        button->_SetIsDefault(true);
}

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target)
{
    // Owned from the first line on, so the message is freed whatever happens below.
    std::unique_ptr<BMessage> owned(message);
    if (message == nullptr)
        return;
    key = uint32(std::tolower(int(key)));
    // At most one shortcut exists for a key and its modifiers; a new one replaces the old. 'S'
    // with shift and command is stored as 's' with B_SHIFT_KEY alone.
    RemoveShortcut(key, modifiers);
    fShortcuts.push_back(std::make_unique<platform::WindowShortcut>(platform::WindowShortcut { key,
        modifiers & kShortcutModifiers, std::move(owned), target != nullptr ? target : this }));
}

void BWindow::RemoveShortcut(uint32 key, uint32 modifiers)
{
    // The key and modifiers must be reduced just as in AddShortcut(), or the comparison would miss
    // the stored entry.
    key = uint32(std::tolower(int(key)));
    modifiers &= kShortcutModifiers;
    std::erase_if(fShortcuts, [&](const auto& shortcut) {
        return shortcut->key == key && shortcut->modifiers == modifiers;
    });
}

bool BWindow::HasShortcut(uint32 key, uint32 modifiers)
{
    key = uint32(std::tolower(int(key)));
    modifiers &= kShortcutModifiers;
    for (const auto& shortcut : fShortcuts) {
        if (shortcut->key == key && shortcut->modifiers == modifiers)
            return true;
    }
    return false;
}

// Updates

void BWindow::_Invalidate(BRect rect)
{
    platform::ViewCanvas& canvas = *fCanvas;
    IntRect pixels = platform::PixelsOf(rect);
    // Clipped to the canvas, so that invalid holds only pixels that exist.
    pixels.left = std::max<int32>(pixels.left, 0);
    pixels.top = std::max<int32>(pixels.top, 0);
    pixels.right = std::min(pixels.right, canvas.width - 1);
    pixels.bottom = std::min(pixels.bottom, canvas.height - 1);
    if (!pixels.IsValid())
        return;
    // Include() adds only what is not waiting yet, so an area invalidated twice is redrawn once.
    canvas.invalid.Include(pixels);
    // Redrawing happens after a message: when nothing is being dispatched
    // in the window's thread right now, send it one.
    if (!canvas.updatePosted && (find_thread(nullptr) != Thread() || CurrentMessage() == nullptr)) {
        // One message serves all invalidations until _Update() clears the flag. During a dispatch
        // in the window's own thread none is needed, because AfterDispatch() calls _Update().
        canvas.updatePosted = true;
        PostMessage(_UPDATE_);
    }
}

void BWindow::_Update()
{
    platform::ViewCanvas& canvas = *fCanvas;
    // Cleared before the early returns; if it stayed set, _Invalidate() would not post again.
    canvas.updatePosted = false;
    // A hidden window keeps its invalid areas, and Show() adds the whole bounds when it reappears.
    if (canvas.invalid.IsEmpty() || fTopView == nullptr || IsHidden())
        return;
    // A Draw() that calls UpdateIfNeeded() comes back here and must not start a second update
    // within the first.
    if (fInUpdate)
        return;
    fInUpdate = true;
    // Drops the current view, whose clipping does not know the update region yet.
    canvas.Release();
    // Taken out before drawing starts, so that what a Draw() invalidates collects in a list of its
    // own. A vector that was moved from has no promised content, hence the MakeEmpty().
    canvas.updateRegion = std::move(canvas.invalid);
    canvas.invalid.MakeEmpty();
    canvas.updating = true;
    fTopView->_DrawForUpdate();
    // The last view's clipping is cut to the update region; without this it would stay current and
    // later drawing outside an update would be cut off as well.
    canvas.Release();
    canvas.updating = false;
    canvas.updateRegion.MakeEmpty();
    fInUpdate = false;
    // What a Draw() invalidated waits for the next round.
    if (!canvas.invalid.IsEmpty() && !canvas.updatePosted) {
        canvas.updatePosted = true;
        PostMessage(_UPDATE_);
    }
}

void BWindow::UpdateIfNeeded()
{
    platform::KillPoint();
    // Once the window's thread runs, only that thread may redraw. Before that, the thread that
    // made the window can.
    if (find_thread(nullptr) != Thread() && fThreadStarted)
        return;
    _Update();
    _FlushAndUpload();
}

bool BWindow::NeedsUpdate() const
{
    return !fCanvas->invalid.IsEmpty();
}

void BWindow::Flush() const
{
    platform::KillPoint();
    _FlushAndUpload();
}

void BWindow::Sync() const
{
    Flush();
}

void BWindow::_FlushAndUpload() const
{
    platform::ViewCanvas& canvas = *fCanvas;
    PixelRegion dirty;
    // TakeDirty() comes first in the test, so the changes are taken and forgotten even if there is
    // no native window to send them to.
    if (!canvas.TakeDirty(&dirty) || fNative == nullptr)
        return;
    platform::DirtyPixels pixels;
    // From here on everything is in buffer pixels, not canvas units, as the display needs them.
    pixels.bits = canvas.buffer.bits;
    pixels.width = canvas.buffer.width;
    pixels.height = canvas.buffer.height;
    pixels.bytesPerRow = canvas.buffer.bytesPerRow;
    // From inclusive edges to position and size.
    for (const IntRect& r : dirty.Rects())
        pixels.areas.push_back({ r.left, r.top, r.Width(), r.Height() });
    fNative->Upload(pixels);
}

void BWindow::AfterDispatch()
{
    // Redraws first and uploads after, so that all a message has changed reaches the screen
    // together.
    _Update();
    _FlushAndUpload();
}

void BWindow::_GetPointer(BPoint* where, uint32* buttons) const
{
    *where = BPoint();
    *buttons = 0;
    if (fNative != nullptr)
        fNative->GetPointer(where, buttons);
}

// Pulse

void BWindow::SetPulseRate(bigtime_t rate)
{
    fPulseRate = rate;
    // The old runner must go first, because _UpdatePulse() does nothing while there is one. A rate
    // of 0 or less thus turns the pulse off.
    fPulseRunner.reset();
    _UpdatePulse();
}

// Searches the tree depth first and stops at the first view that asks for pulses.
static bool WantsPulse(const BView* view)
{
    if (view->Flags() & B_PULSE_NEEDED)
        return true;
    for (int32 i = 0; i < view->CountChildren(); i++) {
        if (WantsPulse(view->ChildAt(i)))
            return true;
    }
    return false;
}

void BWindow::_UpdatePulse()
{
    // Safe to call at any time: it starts at most one runner, and none before the thread runs. A
    // running one stays until SetPulseRate(), LoopEnding() or the destructor resets it.
    if (!fThreadStarted || fPulseRunner != nullptr || fPulseRate <= 0 || fTopView == nullptr)
        return;
    if (!WantsPulse(fTopView))
        return;
    BMessage pulse(B_PULSE);
    fPulseRunner = std::make_unique<BMessageRunner>(BMessenger(this), &pulse, fPulseRate);
}
