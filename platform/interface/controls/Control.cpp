/*
 * Keeps the state that controls share and turns mouse presses and setter calls into redraws,
 * accessibility notices and messages. SetLabel, SetValue and SetEnabled return early when nothing
 * changes; otherwise they store the new state, invalidate the view and tell the current observer,
 * if there is one. A press runs from MouseDown through MouseMoved to MouseUp under fTracking, and
 * a release inside the bounds ends in ReleasedInside. Invoke is a separate step that sends a
 * stamped copy of the message.
 */
#include <Control.h>

#include <Message.h>
#include <OS.h>
#include <Window.h>

#include "interface/AccessibilityObserver.h"
#include "interface/controls/ControlLook.h"
#include "kernel/KillPoint.h"

#include <cmath>

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
    uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , BInvoker(message, nullptr)
    , fWantsNavigation((flags & B_NAVIGABLE) != 0)
{
    if (label != nullptr) {
        // fHasLabel keeps a null label apart from an empty one, which fLabel alone could not do.
        fLabel = label;
        fHasLabel = true;
    }
    SetFont(be_plain_font);
    // AttachedToWindow compares against this to tell whether a colour was chosen before attaching.
    fInitialViewColor = ViewColor();
}

BControl::~BControl() = default;

void BControl::SetLabel(const char* label)
{
    platform::KillPoint();
    const bool hasLabel = label != nullptr;
    const std::string text = hasLabel ? label : "";
    if (hasLabel == fHasLabel && text == fLabel)
        return;
    fLabel = text;
    fHasLabel = hasLabel;
    Invalidate();
    if (auto* observer = platform::CurrentAccessibilityObserver())
        observer->ViewChanged(this, platform::AccessibleChange::kLabel);
}

void BControl::SetValue(int32 value)
{
    platform::KillPoint();
    if (value == fValue)
        return;
    fValue = value;
    Invalidate();
    if (auto* observer = platform::CurrentAccessibilityObserver())
        observer->ViewChanged(this, platform::AccessibleChange::kValue);
}

void BControl::SetEnabled(bool enabled)
{
    platform::KillPoint();
    if (enabled == fEnabled)
        return;
    fEnabled = enabled;
    if (auto* observer = platform::CurrentAccessibilityObserver())
        observer->ViewChanged(this, platform::AccessibleChange::kEnabled);
    if (!enabled && IsFocus())
        BView::MakeFocus(false);
    // A disabled control is skipped by keyboard navigation.
    if (fWantsNavigation)
        SetFlags(enabled ? Flags() | B_NAVIGABLE : Flags() & ~uint32(B_NAVIGABLE));
    // Ends a press in progress, so the coming MouseUp returns early and ReleasedInside is not
    // called.
    fTracking = false;
    Invalidate();
}

status_t BControl::Invoke(BMessage* message)
{
    platform::KillPoint();
    if (message == nullptr)
        message = Message();
    if (message == nullptr)
        return B_BAD_VALUE;
    // The extra fields go into a copy; added to the stored message, they would pile up with each
    // Invoke.
    BMessage copy(*message);
    copy.AddInt64("when", system_time());
    copy.AddPointer("source", this);
    BMessenger fallback;
    if (Window() != nullptr)
        fallback = BMessenger(Window());
    return SendTo(&copy, fallback);
}

void BControl::AttachedToWindow()
{
    BView::AttachedToWindow();
    // The parent's colour is taken over only while the view colour is still the one from
    // construction.
    if (ViewColor() == fInitialViewColor) {
        const rgb_color color
            = Parent() != nullptr ? Parent()->ViewColor() : ui_color(B_PANEL_BACKGROUND_COLOR);
        SetViewColor(color);
        SetLowColor(color);
    }
}

void BControl::MakeFocus(bool focus)
{
    // The window calls this for the view losing the focus after it has
    // moved the focus on, so always redraw.
    if (focus && !fEnabled)
        return;
    BView::MakeFocus(focus);
    Invalidate();
}

void BControl::MouseDown(BPoint)
{
    if (!fEnabled)
        return;
    // Pointer events keep coming while the button is down even outside the view, so MouseUp can
    // end the press anywhere.
    SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
    fTracking = true;
    fPressed = true;
    Invalidate();
}

void BControl::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (!fTracking)
        return;
    const bool inside = Bounds().Contains(where);
    if (inside != fPressed) {
        fPressed = inside;
        Invalidate();
    }
}

void BControl::MouseUp(BPoint where)
{
    if (!fTracking)
        return;
    // The press state is cleared before ReleasedInside, so that call already finds the control
    // released.
    fTracking = false;
    fPressed = false;
    Invalidate();
    if (fEnabled && Bounds().Contains(where))
        ReleasedInside();
}

void BControl::GetPreferredSize(float* width, float* height)
{
    BFont font;
    GetFont(&font);
    const platform::look::TextMetrics metrics = platform::look::Metrics(font);
    if (width != nullptr)
        *width = std::ceil(font.StringWidth(Label() != nullptr ? Label() : "")) + 4;
    if (height != nullptr)
        *height = metrics.height + 2;
}
