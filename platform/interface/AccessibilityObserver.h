// Offered to the kits above (OFFERS in this kit's CMakeLists.txt).
// What the interface kit tells an assistive-technology bridge, and the
// seam by which such a bridge is started.
//
// The kit knows nothing of any accessibility protocol. It calls the one
// observer (when a bridge has installed one) as windows show, hide and
// activate, as the focus moves, as controls change value, label or
// enabled state, as text is edited and the caret moves, and as objects are
// deleted. Every call comes from the thread that made the change, which
// holds the window's lock (the window's own thread, or one that locked
// it); an observer only notes what happened and returns: it must not lock
// another window, wait, or call back into the kit beyond reading the
// object it is handed. With no observer a hook costs one atomic load.
//
// A bridge that needs to act on a window (press a button, type into a
// field) posts kMsgAccessibilityTask with an int64 "task" to the window;
// the window hands it to the observer's RunTask in its own thread, with
// its lock held, as it would a click.
#pragma once

#include <SupportDefs.h>

#include <atomic>

class BMenuItem;
class BView;
class BWindow;

namespace platform {

enum class AccessibleChange {
    kShown,
    kHidden,
    kActivated,
    kDeactivated,
    kFocused, // also a menu item the user moved to
    kUnfocused,
    kValue, // a control's value, a menu item's mark, a menu field's choice
    kEnabled,
    kLabel, // a control's label or a window's title
    kTextInserted, // offset, the bytes inserted
    kTextDeleted, // offset, the bytes deleted
    kCaretMoved, // offset: the caret's new place
    kSelection, // a list's selected row
    kChildren, // a list's rows were replaced
};

class AccessibilityObserver {
public:
    virtual ~AccessibilityObserver() = default;

    virtual void WindowChanged(BWindow* window, AccessibleChange change) = 0;
    // text and length carry the bytes of a text change; offset also the
    // caret's place.
    virtual void ViewChanged(BView* view, AccessibleChange change, int32 offset = 0,
        const char* text = nullptr, int32 length = 0)
        = 0;
    virtual void MenuItemChanged(BMenuItem* item, AccessibleChange change) = 0;
    // A window, view or menu item is being deleted (its destructor runs).
    virtual void ObjectGone(const void* object) = 0;
    virtual void RunTask(BWindow* window, int64 task) = 0;
};

namespace internal {
extern std::atomic<AccessibilityObserver*> gAccessibilityObserver;
}

// The installed observer, or null. Any thread.
inline AccessibilityObserver* CurrentAccessibilityObserver()
{
    return internal::gAccessibilityObserver.load(std::memory_order_acquire);
}
void SetAccessibilityObserver(AccessibilityObserver* observer);

// A bridge kit registers how it starts (from a static initialiser); the
// first window that shows calls it, once, in the showing thread. It must
// return at once (doing its work on a thread of its own).
using AccessibilityStarter = void (*)();
void SetAccessibilityStarter(AccessibilityStarter starter);
void StartAccessibilityOnce();

constexpr uint32 kMsgAccessibilityTask = '_AXT';

} // namespace platform
