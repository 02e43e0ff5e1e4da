// BWindow: routing the display's input to views.
//
//   B_MOUSE_DOWN   to the deepest view under the pointer (stacking as in
//                  View.h); that view then gets every move and the release
//                  until no button is held.
//   B_MOUSE_MOVED  to the view that holds the pointer, else to the view
//                  under it, with B_ENTERED_VIEW / B_EXITED_VIEW as the
//                  pointer crosses views.
//   B_KEY_DOWN     command-key presses first to InvokeShortcut of every view
//                  and then to the window's shortcuts; F10 and Alt with a
//                  letter to the key menu bar, which opens a menu;
//                  otherwise to the focus view's KeyDown, whose default passes Tab to the
//                  keyboard navigation, Enter to the default button and
//                  Escape to the window (which closes a settings window).
//                  Without a focus view the window does both itself.
#include <Window.h>

#include "interface/AccessibilityObserver.h"
#include "interface/ViewCanvas.h"
#include "interface/WindowActivation.h"
#include "kernel/KillPoint.h"

#include <AppDefs.h>
#include <Button.h>
#include <MenuBar.h>
#include <Message.h>
#include <View.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

// Walks down from the front: _ZOrder's list is read from its end, and the first visible child
// whose frame holds the point decides. Siblings behind it are not tried, even if it has no child
// at that point. The point is in view's own coordinates and is converted again at each level. With
// no matching child the answer is view itself, so the result is not null for a valid view.
BView* HitTest(BView* view, BPoint inView)
{
    std::vector<BView*> children;
    view->_ZOrder(&children);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        BView* child = *it;
        if (child->IsHidden(view) || !child->Frame().Contains(inView))
            continue;
        return HitTest(child, child->ConvertFromParent(inView));
    }
    return view;
}

// Window coordinates into view coordinates.
BPoint ToView(const BView* view, BPoint inWindow)
{
    // With a canvas origin of (20, 30), the window point (25, 50) becomes (5, 20) in the view.
    return inWindow - view->_CanvasOrigin();
}

// A view is asked before its children, and the first one to return true ends the walk, so one
// press is taken by one view at most. Hidden views are asked as well.
bool OffersShortcut(BView* view, uint32 key, uint32 modifiers)
{
    if (view->InvokeShortcut(key, modifiers))
        return true;
    for (int32 i = 0; i < view->CountChildren(); i++) {
        if (OffersShortcut(view->ChildAt(i), key, modifiers))
            return true;
    }
    return false;
}

// Appends the navigable views below view in child order, a parent before its children; this is the
// order Tab follows. A hidden child takes its whole subtree out. View itself is not added, so a
// caller that wants it as a stop adds it first.
void CollectNavigable(BView* view, std::vector<BView*>* out)
{
    for (int32 i = 0; i < view->CountChildren(); i++) {
        BView* child = view->ChildAt(i);
        if (child->IsHidden())
            continue;
        if (child->Flags() & B_NAVIGABLE)
            out->push_back(child);
        CollectNavigable(child, out);
    }
}

} // namespace

// Takes window coordinates, which serve unchanged as fTopView's own. A hit on fTopView itself
// means bare window background and is reported as nullptr, just like a point outside the window.
BView* BWindow::FindView(BPoint point) const
{
    if (fTopView == nullptr || !Bounds().Contains(point))
        return nullptr;
    BView* view = HitTest(fTopView, point);
    return view == fTopView ? nullptr : view;
}

// A message addressed to the window is routed here and ends here. Mouse and key messages addressed
// to a view call its hook directly, without capture, shortcuts or focus: a B_KEY_DOWN posted to a
// view reaches its KeyDown whoever has the focus. Whatever breaks out of the switch goes on to
// BLooper.
void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
    BView* view = handler == this ? nullptr : dynamic_cast<BView*>(handler);
    switch (message->what) {
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
    case B_MOUSE_MOVED:
        if (handler == this) {
            _RouteMouse(message);
            return;
        }
        if (view != nullptr) {
            // The point counts as window coordinates here too, so a sender must not convert it to
            // the view's coordinates first.
            BPoint where;
            message->FindPoint("where", &where);
            where = ToView(view, where);
            if (message->what == B_MOUSE_DOWN)
                view->MouseDown(where);
            else if (message->what == B_MOUSE_UP)
                view->MouseUp(where);
            else
                view->MouseMoved(where, B_INSIDE_VIEW, nullptr);
            return;
        }
        break;
    case B_KEY_DOWN:
    case B_KEY_UP:
        if (handler == this) {
            _RouteKey(message);
            return;
        }
        if (view != nullptr) {
            const char* bytes = "";
            message->FindString("bytes", &bytes);
            if (message->what == B_KEY_DOWN)
                view->KeyDown(bytes, int32(std::strlen(bytes)));
            else
                view->KeyUp(bytes, int32(std::strlen(bytes)));
            return;
        }
        break;
    case B_MOUSE_WHEEL_CHANGED:
        if (handler == this) {
            // The wheel follows the pointer and not the focus: first the view holding the mouse,
            // then the one that got the last move. With neither, the message is dropped.
            BView* target = fMouseView != nullptr ? fMouseView : fLastMouseMovedView;
            if (target != nullptr)
                target->MessageReceived(message);
            return;
        }
        break;
    case B_WINDOW_ACTIVATED:
        if (handler == this) {
            bool active = false;
            // A report of the state the window already has stops here, so the hooks and the
            // observer hear of changes only.
            if (message->FindBool("active", &active) != B_OK || active == fActive)
                return;
            fActive = active;
            // The current time stands in when the message carries no time of its own.
            int64 when = system_time();
            message->FindInt64("when", &when);
            _NoteActivation(active, bigtime_t(when));
            if (auto* observer = platform::CurrentAccessibilityObserver())
                observer->WindowChanged(this,
                    active ? platform::AccessibleChange::kActivated
                           : platform::AccessibleChange::kDeactivated);
            WindowActivated(active);
            // Every view hears of it, not only the navigable ones.
            std::vector<BView*> pending { fTopView };
            // An explicit stack in place of recursion. A view's children are read after its own
            // hook has run, so children the hook adds are visited too. The internal fTopView gets
            // no hook; it only starts the walk.
            while (!pending.empty()) {
                BView* next = pending.back();
                pending.pop_back();
                if (next != fTopView)
                    next->WindowActivated(active);
                for (int32 i = 0; i < next->CountChildren(); i++)
                    pending.push_back(next->ChildAt(i));
            }
            return;
        }
        break;
    case B_WINDOW_MOVED:
        if (handler == this) {
            BPoint where;
            // A report of the position already stored in fFrame causes no FrameMoved.
            if (message->FindPoint("where", &where) == B_OK && where != fFrame.LeftTop()) {
                fFrame.OffsetTo(where);
                FrameMoved(where);
            }
            return;
        }
        break;
    case B_WINDOW_RESIZED:
        if (handler == this) {
            int32 width, height;
            if (message->FindInt32("width", &width) == B_OK
                && message->FindInt32("height", &height) == B_OK)
                _ResizeContent(float(width), float(height), true);
            return;
        }
        break;
    case platform::kMsgAccessibilityTask:
        if (handler == this) {
            int64 task = 0;
            auto* observer = platform::CurrentAccessibilityObserver();
            if (observer != nullptr && message->FindInt64("task", &task) == B_OK)
                observer->RunTask(this, task);
            return;
        }
        break;
    case platform::kMsgActivateWindow:
        if (handler == this) {
            _ActivateFromMessage(message);
            return;
        }
        break;
    case _UPDATE_:
        if (handler == this) {
            // Without a true "all" nothing more is marked for redrawing; the message then only
            // brings the loop round to the redraw.
            bool all = false;
            if (message->FindBool("all", &all) == B_OK && all)
                _Invalidate(Bounds());
            return; // AfterDispatch redraws
        }
        break;
    case B_PULSE:
        if (handler == this) {
            std::vector<BView*> pending { fTopView };
            while (!pending.empty()) {
                BView* next = pending.back();
                pending.pop_back();
                // The conditions decide about this view's Pulse alone; its children are walked in
                // either case and tested by their own flags.
                if (next != fTopView && (next->Flags() & B_PULSE_NEEDED) && !next->IsHidden())
                    next->Pulse();
                for (int32 i = 0; i < next->CountChildren(); i++)
                    pending.push_back(next->ChildAt(i));
            }
            return;
        }
        break;
    default:
        break;
    }
    BLooper::DispatchMessage(message, handler);
}

// Two fields carry state between messages: fMouseView holds the pointer from a press to the last
// release, and fLastMouseMovedView is the view last told that the pointer is in it. Positions are
// in window coordinates until a hook is called. A message without a position is dropped.
void BWindow::_RouteMouse(BMessage* message)
{
    BPoint where;
    if (message->FindPoint("where", &where) != B_OK)
        return;
    // Stays 0 if the field is absent, so a release that names no buttons ends the hold.
    int32 buttons = 0;
    message->FindInt32("buttons", &buttons);

    switch (message->what) {
    case B_MOUSE_DOWN: {
        BView* target = FindView(where);
        // Set before the hook runs, so that the hold is already in place during MouseDown and a
        // change the hook makes to it is not overwritten.
        fMouseView = target;
        fMouseViewUntilUp = true;
        if (target != nullptr)
            target->MouseDown(ToView(target, where));
        break;
    }
    case B_MOUSE_UP: {
        // The target is picked before the hold is cleared, so the last release still reaches the
        // view that got the press, even if the pointer is now elsewhere.
        BView* target = fMouseView != nullptr ? fMouseView : FindView(where);
        if (buttons == 0) {
            fMouseView = nullptr;
            fMouseViewUntilUp = false;
        }
        if (target != nullptr)
            target->MouseUp(ToView(target, where));
        break;
    }
    case B_MOUSE_MOVED: {
        int32 windowTransit = B_INSIDE_VIEW;
        message->FindInt32("be:transit", &windowTransit);
        // During a hold the view hears only inside or outside, and fLastMouseMovedView stays as it
        // was. Press in A, drag to B and release: the next move then gives A its B_EXITED_VIEW and
        // B its B_ENTERED_VIEW.
        if (fMouseView != nullptr) {
            BView* target = fMouseView;
            const BPoint local = ToView(target, where);
            const bool inside = target->Bounds().Contains(local) && windowTransit != B_EXITED_VIEW;
            target->MouseMoved(local, inside ? B_INSIDE_VIEW : B_OUTSIDE_VIEW, nullptr);
            break;
        }
        BView* target = windowTransit == B_EXITED_VIEW ? nullptr : FindView(where);
        BView* previous = fLastMouseMovedView;
        if (previous != target && previous != nullptr) {
            // Cleared before the hook, so the field does not go on naming the old view if the hook
            // removes it or if no view follows.
            fLastMouseMovedView = nullptr;
            previous->MouseMoved(ToView(previous, where), B_EXITED_VIEW, nullptr);
        }
        // The hook above may have removed target from the window.
        if (target != nullptr && FindView(where) == target) {
            fLastMouseMovedView = target;
            target->MouseMoved(ToView(target, where),
                previous == target ? B_INSIDE_VIEW : B_ENTERED_VIEW, nullptr);
        }
        break;
    }
    }
}

// Offers a key in a fixed order: shortcuts, key menu bar, focus view, then the window's own Tab,
// Escape and Enter. The first that takes it ends the routing. Releases skip the first two steps.
void BWindow::_RouteKey(BMessage* message)
{
    const char* bytes = nullptr;
    // From here on bytes is never null; a key without characters has length 0.
    if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr)
        bytes = "";
    const int32 length = int32(std::strlen(bytes));
    int32 modifiers = 0;
    message->FindInt32("modifiers", &modifiers);

    if (message->what == B_KEY_DOWN && (modifiers & B_COMMAND_KEY) && _HandleShortcut(message))
        return;
    if (message->what == B_KEY_DOWN && fKeyMenuBar != nullptr && !fKeyMenuBar->IsHidden()
        && fKeyMenuBar->_OpenFromKey(message))
        return;

    // A focus view ends the routing whether or not it uses the key; the steps below run only
    // without one.
    if (fFocus != nullptr) {
        if (message->what == B_KEY_DOWN)
            fFocus->KeyDown(bytes, length);
        else
            fFocus->KeyUp(bytes, length);
        return;
    }
    if (message->what != B_KEY_DOWN || length == 0)
        return;
    if (bytes[0] == B_TAB)
        _Navigate((modifiers & B_SHIFT_KEY) != 0, (modifiers & B_COMMAND_KEY) != 0);
    else if (bytes[0] == B_ESCAPE)
        _Escape();
    else if (bytes[0] == B_ENTER && fDefaultButton != nullptr) {
        // The button gets the key and not a direct Invoke, so the enabled check in
        // BButton::KeyDown still applies.
        BView* button = fDefaultButton;
        if (button != nullptr && !button->IsHidden())
            button->KeyDown(bytes, length);
    }
}

void BWindow::_Escape()
{
    // A window of its own that another window's button opened closes on
    // Escape, as the dialogs around it do; the program's first windows
    // (a main window) do not. Asked as the close box asks.
    const bool closable = !(fFlags & B_NOT_CLOSABLE)
        && (fLook == B_TITLED_WINDOW_LOOK || fLook == B_DOCUMENT_WINDOW_LOOK
            || fLook == B_FLOATING_WINDOW_LOOK);
    if (fOpenedByWindow && closable)
        PostMessage(B_QUIT_REQUESTED);
}

// Returns true when the press is used up. False sends it on to the menu bar and the focus view.
bool BWindow::_HandleShortcut(BMessage* message)
{
    int32 rawChar = 0;
    if (message->FindInt32("raw_char", &rawChar) != B_OK || rawChar == 0) {
        const char* bytes = nullptr;
        if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr || bytes[0] == 0)
            return false;
        // The cast keeps bytes above 127 positive: 0xE9 gives 233, where a signed char would give
        // -23 and pass the test below into tolower.
        rawChar = uint8(bytes[0]);
    }
    // 'S' (83) becomes 's' (115), so letter shortcuts match by their lower-case key, and Shift
    // counts through the modifiers alone.
    if (rawChar < 128)
        rawChar = std::tolower(rawChar);
    int32 modifiers = 0;
    message->FindInt32("modifiers", &modifiers);
    if (OffersShortcut(fTopView, uint32(rawChar), uint32(modifiers)))
        return true;
    // Only Shift and Option are compared, and exactly: Command+Shift+S does not match an entry for
    // S without Shift, while other modifier bits make no difference. The views above were given
    // the full set.
    const uint32 wanted = uint32(modifiers) & (B_SHIFT_KEY | B_OPTION_KEY);
    for (const auto& shortcut : fShortcuts) {
        if (shortcut->key == uint32(rawChar) && shortcut->modifiers == wanted) {
            // A menu command a press: a held key's repeats give none (a held
            // Ctrl+S would open the panel again each time it closed).
            if (!message->HasInt32("be:key_repeat"))
                PostMessage(shortcut->message.get(), shortcut->target);
            // A repeat counts as used although it posts nothing; otherwise a held shortcut would
            // reach the focus view as typing.
            return true;
        }
    }
    return false;
}

namespace {

// Nested groups are both listed, the outer one first; _Navigate relies on that order.
void CollectJumpGroups(BView* view, std::vector<BView*>* out)
{
    for (int32 i = 0; i < view->CountChildren(); i++) {
        BView* child = view->ChildAt(i);
        if (child->IsHidden())
            continue;
        if (child->Flags() & B_NAVIGABLE_JUMP)
            out->push_back(child);
        CollectJumpGroups(child, out);
    }
}

// A view counts as inside itself. A null view is inside nothing.
bool Inside(const BView* view, const BView* ancestor)
{
    for (; view != nullptr; view = view->Parent()) {
        if (view == ancestor)
            return true;
    }
    return false;
}

} // namespace

// Returns true only if the focus was moved to another view.
bool BWindow::_Navigate(bool backwards, bool jump)
{
    // Stops in order; for a jump, each group's first navigable view (or
    // the group itself), with the group it stands for.
    std::vector<BView*> navigable, groups;
    if (jump) {
        std::vector<BView*> candidates;
        CollectJumpGroups(fTopView, &candidates);
        for (BView* group : candidates) {
            std::vector<BView*> inside;
            if (group->Flags() & B_NAVIGABLE)
                inside.push_back(group);
            CollectNavigable(group, &inside);
            // A group with nothing to focus is left out of both lists, which keeps navigable[i]
            // and groups[i] a pair.
            if (!inside.empty()) {
                navigable.push_back(inside.front());
                groups.push_back(group);
            }
        }
    } else
        CollectNavigable(fTopView, &navigable);
    if (navigable.empty())
        return false;
    const int32 count = int32(navigable.size());
    int32 index = -1;
    // The loop runs on after a match, so the last one counts: with the focus in a nested group,
    // the inner group, listed after the outer, is the current stop.
    for (int32 i = 0; i < count && fFocus != nullptr; i++) {
        if (jump ? Inside(fFocus, groups[i]) : navigable[i] == fFocus)
            index = i;
    }
    // Without a current stop, going forwards starts at the first and backwards at the last.
    // Otherwise the index wraps; adding count - 1 steps back without going negative. With 4 stops,
    // back from 0 gives (0 + 3) % 4 = 3, and forward from 3 gives 0.
    int32 next;
    if (index < 0)
        next = backwards ? count - 1 : 0;
    else
        next = (index + (backwards ? count - 1 : 1)) % count;
    if (navigable[next] == fFocus)
        return false;
    navigable[next]->MakeFocus(true);
    return true;
}
