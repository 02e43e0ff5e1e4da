/*
 * Turns arrow clicks, trough clicks and thumb drags into a value within a range, and scrolls a
 * target view to match. Every change of value goes through SetValue(), which limits it, redraws
 * and calls ValueChanged(), the hook that moves the target. The drawing and the mouse handling use
 * the same geometry helpers, so what is hit is what is seen. A press records its part, and for the
 * thumb the grab offset, until the release clears it.
 */
#include <ScrollBar.h>

#include <Window.h>

#include "interface/controls/ControlLook.h"
#include "kernel/KillPoint.h"

#include <algorithm>
#include <cmath>

using namespace platform::look;

namespace {

enum Part { kNone, kDecrement, kIncrement, kTrough, kThumb };

// In pixels along the bar; a shorter trough lowers this limit.
constexpr float kMinimumThumb = 12;

} // namespace

BScrollBar::BScrollBar(
    BRect frame, const char* name, BView* target, float min, float max, orientation direction)
    : BView(frame, name,
        direction == B_VERTICAL ? (B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM)
                                : (B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM),
        B_WILL_DRAW | B_FRAME_EVENTS)
    , fTarget(target)
    , fMin(std::min(min, max))
    , fMax(std::max(min, max))
    , fValue(std::min(min, max))
    , fOrientation(direction)
{
    SetViewColor(kPanel);
    SetLowColor(kPanel);
}

BScrollBar::~BScrollBar() = default;

void BScrollBar::SetValue(float value)
{
    platform::KillPoint();
    // Rounding comes before clamping, so a limit that is not whole can still be reached: with a
    // range of 0 to 2.5, 2.6 rounds to 3 and is then held at 2.5.
    value = std::clamp(std::round(value), fMin, fMax);
    if (value == fValue)
        return;
    // Stored before the hook runs, so a nested call with the same value returns above instead of
    // recursing.
    fValue = value;
    Invalidate();
    ValueChanged(value);
}

void BScrollBar::SetRange(float min, float max)
{
    // Kept in order whatever the caller passes, since std::clamp needs its lower bound not above
    // the upper.
    fMin = std::min(min, max);
    fMax = std::max(min, max);
    Invalidate();
    // Pulls the value into the new range, which scrolls the target if it changes: a value of 80
    // becomes 50 when the range shrinks to 0 to 50.
    SetValue(fValue);
}

void BScrollBar::GetRange(float* min, float* max) const
{
    if (min != nullptr)
        *min = fMin;
    if (max != nullptr)
        *max = fMax;
}

void BScrollBar::SetProportion(float proportion)
{
    fProportion = std::clamp(proportion, 0.0f, 1.0f);
    Invalidate();
}

void BScrollBar::SetSteps(float smallStep, float largeStep)
{
    // At least 1, because SetValue() rounds and would lose a step such as 0.3.
    fSmallStep = std::max(smallStep, 1.0f);
    fLargeStep = std::max(largeStep, 1.0f);
}

void BScrollBar::GetSteps(float* smallStep, float* largeStep) const
{
    if (smallStep != nullptr)
        *smallStep = fSmallStep;
    if (largeStep != nullptr)
        *largeStep = fLargeStep;
}

void BScrollBar::SetTarget(BView* target)
{
    fTarget = target;
}

void BScrollBar::SetTarget(const char* targetName)
{
    // The lookup needs a window, so before the bar is attached this leaves the target as it was. A
    // name that is not found clears it.
    if (targetName != nullptr && Window() != nullptr)
        fTarget = Window()->FindView(targetName);
}

void BScrollBar::ValueChanged(float newValue)
{
    if (fTarget == nullptr)
        return;
    // The other axis keeps its position, so a horizontal and a vertical bar can share one target.
    const BPoint current = fTarget->Bounds().LeftTop();
    if (fOrientation == B_HORIZONTAL)
        fTarget->ScrollTo(BPoint(newValue, current.y));
    else
        fTarget->ScrollTo(BPoint(current.x, newValue));
}

float BScrollBar::_Along(BPoint point) const
{
    return fOrientation == B_HORIZONTAL ? point.x : point.y;
}

BRect BScrollBar::_Arrow(bool decrement) const
{
    // A square as long as the bar is thick. Rectangle edges are inclusive: a vertical bar with
    // bounds 0 to 14 across and 0 to 99 down has arrows in rows 0 to 14 and 85 to 99.
    const BRect b = Bounds();
    if (fOrientation == B_HORIZONTAL) {
        const float size = b.Height();
        return decrement ? BRect(b.left, b.top, b.left + size, b.bottom)
                         : BRect(b.right - size, b.top, b.right, b.bottom);
    }
    const float size = b.Width();
    return decrement ? BRect(b.left, b.top, b.right, b.top + size)
                     : BRect(b.left, b.bottom - size, b.right, b.bottom);
}

float BScrollBar::_Length() const
{
    const BRect b = Bounds();
    // Width() and Height() are one less than the pixel count, hence the added 1. The bar above
    // gives 100 - 2 * 15 = 70 pixels of trough.
    const float total = fOrientation == B_HORIZONTAL ? b.Width() + 1 : b.Height() + 1;
    const float arrow = fOrientation == B_HORIZONTAL ? b.Height() + 1 : b.Width() + 1;
    return std::max(total - 2 * arrow, 0.0f);
}

BRect BScrollBar::_ThumbFrame() const
{
    const BRect b = Bounds();
    const float length = _Length();
    const float start
        = fOrientation == B_HORIZONTAL ? _Arrow(true).right + 1 : _Arrow(true).bottom + 1;
    // Without a proportion the thumb takes a quarter of the trough.
    float thumb = fProportion > 0 ? length * fProportion : length / 4;
    // The lower bound is cut to the trough's length so that it cannot exceed the upper one.
    thumb = std::clamp(thumb, std::min(kMinimumThumb, length), length);
    const float travel = length - thumb;
    // For the 70 pixel trough, proportion 0.5 and range 0 to 100, thumb and travel are both 35;
    // value 50 gives position 18, so the thumb covers rows 33 to 67.
    const float position = fMax > fMin ? std::round(travel * (fValue - fMin) / (fMax - fMin)) : 0;
    if (fOrientation == B_HORIZONTAL)
        return BRect(start + position, b.top, start + position + thumb - 1, b.bottom);
    return BRect(b.left, start + position, b.right, start + position + thumb - 1);
}

void BScrollBar::Draw(BRect)
{
    const BRect b = Bounds();
    const bool enabled = fMax > fMin;
    SetHighColor(Tint(kPanel, 1.1f));
    FillRect(b);
    SetHighColor(Tint(kPanel, 1.4f));
    StrokeRect(b);

    for (int i = 0; i < 2; i++) {
        const bool decrement = i == 0;
        BRect arrow = _Arrow(decrement);
        const bool pressed = fPressedPart == (decrement ? kDecrement : kIncrement);
        SetHighColor(Tint(kPanel, 1.4f));
        StrokeRect(arrow);
        BRect face = arrow.InsetByCopy(1, 1);
        // Swapping the light and dark edges makes the pressed arrow look sunken.
        if (pressed)
            Edge(this, face, Tint(kPanel, 1.3f), kWhite);
        else
            Edge(this, face, kWhite, Tint(kPanel, 1.25f));
        SetHighColor(pressed ? Tint(kPanel, 1.1f) : kPanel);
        FillRect(face.InsetByCopy(1, 1));
        const float cx = std::floor((arrow.left + arrow.right) / 2);
        const float cy = std::floor((arrow.top + arrow.bottom) / 2);
        SetHighColor(enabled ? kBlack : kDisabledText);
        if (fOrientation == B_HORIZONTAL) {
            if (decrement)
                FillTriangle(BPoint(cx - 2, cy), BPoint(cx + 1, cy - 3), BPoint(cx + 1, cy + 3));
            else
                FillTriangle(BPoint(cx + 2, cy), BPoint(cx - 1, cy - 3), BPoint(cx - 1, cy + 3));
        } else {
            if (decrement)
                FillTriangle(BPoint(cx, cy - 2), BPoint(cx - 3, cy + 1), BPoint(cx + 3, cy + 1));
            else
                FillTriangle(BPoint(cx, cy + 2), BPoint(cx - 3, cy - 1), BPoint(cx + 3, cy - 1));
        }
    }

    // With nothing to scroll, or no room between the arrows, there is no thumb.
    if (!enabled || _Length() <= 0)
        return;
    BRect thumb = _ThumbFrame();
    SetHighColor(kDarkShadow);
    StrokeRect(thumb);
    BRect face = thumb.InsetByCopy(1, 1);
    Edge(this, face, kWhite, Tint(kPanel, 1.25f));
    SetHighColor(Tint(kPanel, 0.8f));
    FillRect(face.InsetByCopy(1, 1));
}

void BScrollBar::MouseDown(BPoint where)
{
    if (fMax <= fMin)
        return;
    // Keeps moves and the release coming when the pointer leaves the bar during a drag.
    SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
    if (_Arrow(true).Contains(where)) {
        fPressedPart = kDecrement;
        SetValue(fValue - fSmallStep);
    } else if (_Arrow(false).Contains(where)) {
        fPressedPart = kIncrement;
        SetValue(fValue + fSmallStep);
    } else {
        const BRect thumb = _ThumbFrame();
        if (thumb.Contains(where)) {
            fPressedPart = kThumb;
            fDragging = true;
            // Remembers where the thumb was grabbed, so it does not jump to the pointer on the
            // first move.
            fDragOffset = _Along(where) - _Along(thumb.LeftTop());
        } else {
            fPressedPart = kTrough;
            SetValue(_Along(where) < _Along(thumb.LeftTop()) ? fValue - fLargeStep
                                                             : fValue + fLargeStep);
        }
    }
    // Needed even when the value stayed the same, to show the pressed arrow.
    Invalidate();
}

void BScrollBar::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (!fDragging)
        return;
    const BRect thumb = _ThumbFrame();
    const float thumbLength = _Along(thumb.RightBottom()) - _Along(thumb.LeftTop()) + 1;
    const float travel = _Length() - thumbLength;
    // A thumb that fills the trough cannot move, and the division below would be by zero.
    if (travel <= 0)
        return;
    const float start
        = fOrientation == B_HORIZONTAL ? _Arrow(true).right + 1 : _Arrow(true).bottom + 1;
    // Reverses the calculation in _ThumbFrame(). In the example there, grabbing row 40 gives
    // offset 7; moving to row 50 gives position 50 - 7 - 15 = 28, and so value 100 * 28 / 35 = 80.
    const float position = std::clamp(_Along(where) - fDragOffset - start, 0.0f, travel);
    SetValue(fMin + (fMax - fMin) * position / travel);
}

void BScrollBar::MouseUp(BPoint)
{
    fDragging = false;
    fPressedPart = kNone;
    Invalidate();
}

void BScrollBar::GetPreferredSize(float* width, float* height)
{
    // Only the thickness is fixed; the length reported is the present one, in pixels.
    if (fOrientation == B_VERTICAL) {
        if (width != nullptr)
            *width = B_V_SCROLL_BAR_WIDTH;
        if (height != nullptr)
            *height = Bounds().Height() + 1;
    } else {
        if (width != nullptr)
            *width = Bounds().Width() + 1;
        if (height != nullptr)
            *height = B_H_SCROLL_BAR_HEIGHT;
    }
}
