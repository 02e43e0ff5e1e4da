/*
 * Draws a two-state box with a label and flips it on a mouse release inside or on space or enter.
 * Both inputs go through _Toggle, which stores the new value and then invokes. The mark's frame
 * from MarkFrame also positions the label, so the two line up.
 */
#include <CheckBox.h>

#include "interface/controls/ControlLook.h"
#include "kernel/KillPoint.h"

using namespace platform::look;

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
    uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
{
}

BCheckBox::~BCheckBox() = default;

void BCheckBox::SetValue(int32 value)
{
    // Any non-zero value is stored as B_CONTROL_ON, because Draw and _Toggle compare with exactly
    // that constant.
    BControl::SetValue(value != B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
}

void BCheckBox::Draw(BRect)
{
    const rgb_color base = BackgroundColor();
    const bool enabled = IsEnabled();
    SetHighColor(base);
    FillRect(Bounds());

    BRect box = MarkFrame(Bounds());
    BRect inside = SunkenBevel(this, box, base);
    const bool pressed = IsPressed();
    SetHighColor(!enabled ? Tint(base, 0.8f) : (pressed ? Tint(base, 0.9f) : kFieldBackground));
    FillRect(inside);
    if (Value() == B_CONTROL_ON) {
        // A cross of two-pixel strokes, crisp at any size.
        const rgb_color mark = enabled ? kBlack : kDisabledText;
        BRect r = inside.InsetByCopy(1, 1);
        // The first pass draws the two diagonals and the second a line one pixel to each side of
        // them. The ends are shortened by d so that the strokes stay within r.
        for (float d = 0; d <= 1; d++) {
            Line(this, r.left + d, r.top, r.right, r.bottom - d, mark);
            Line(this, r.left, r.top + d, r.right - d, r.bottom, mark);
            Line(this, r.left + d, r.bottom, r.right, r.top + d, mark);
            Line(this, r.left, r.bottom - d, r.right - d, r.top, mark);
        }
    }

    LabelAfterMark(this, box, Label(), enabled, IsFocus());
}

void BCheckBox::_Toggle()
{
    // The value changes before the message goes out, so a receiver that asks the control for its
    // value gets the new state.
    SetValue(Value() == B_CONTROL_ON ? B_CONTROL_OFF : B_CONTROL_ON);
    Invoke();
}

void BCheckBox::ReleasedInside()
{
    _Toggle();
}

void BCheckBox::KeyDown(const char* bytes, int32 numBytes)
{
    platform::KillPoint();
    if (IsEnabled() && numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER)) {
        _Toggle();
        return;
    }
    BControl::KeyDown(bytes, numBytes);
}

void BCheckBox::GetPreferredSize(float* width, float* height)
{
    BFont font;
    GetFont(&font);
    MarkedLabelSize(font, Label(), width, height);
}
