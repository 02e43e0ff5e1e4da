/*
 * Draws a radio button and keeps at most one button on among those sharing a parent view. The
 * group is not stored: SetValue and _Neighbour find it afresh by walking the parent's direct
 * children, so buttons in different parents are independent. Clicks, Space, Enter and the arrow
 * keys end in _Choose, which sets the value and then invokes.
 */
#include <RadioButton.h>

#include "interface/controls/ControlLook.h"
#include "kernel/KillPoint.h"

#include <vector>

using namespace platform::look;

BRadioButton::BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
    uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
{
}

BRadioButton::~BRadioButton() = default;

void BRadioButton::SetValue(int32 value)
{
    platform::KillPoint();
    // Any nonzero value counts as on.
    value = value != B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF;
    if (value == B_CONTROL_ON && Parent() != nullptr) {
        for (int32 i = 0; BView* sibling = Parent()->ChildAt(i); i++) {
            auto* radio = dynamic_cast<BRadioButton*>(sibling);
            // The base version is enough here, since switching off needs no pass over the
            // siblings.
            if (radio != nullptr && radio != this && radio->Value() != B_CONTROL_OFF)
                radio->BControl::SetValue(B_CONTROL_OFF);
        }
    }
    BControl::SetValue(value);
}

void BRadioButton::Draw(BRect)
{
    const rgb_color base = BackgroundColor();
    const bool enabled = IsEnabled();
    SetHighColor(base);
    FillRect(Bounds());

    // A sunken round well: an outline all round, a darker inner edge above
    // left, the white (or, disabled, grey) field inside.
    BRect dot = MarkFrame(Bounds());
    // Each ellipse covers most of the one before, so the order matters. The third starts one pixel
    // further in at the left and top but shares the right and bottom edges, which leaves the
    // darker rim showing at the upper left.
    const bool pressed = IsPressed();
    SetHighColor(Tint(base, enabled ? 1.4f : 1.25f));
    FillEllipse(dot);
    SetHighColor(Tint(base, enabled ? 1.75f : 1.4f));
    FillEllipse(BRect(dot.left + 1, dot.top + 1, dot.right - 1, dot.bottom - 1));
    SetHighColor(!enabled ? Tint(base, 0.8f) : (pressed ? Tint(base, 0.9f) : kFieldBackground));
    FillEllipse(BRect(dot.left + 2, dot.top + 2, dot.right - 1, dot.bottom - 1));
    if (Value() == B_CONTROL_ON) {
        SetHighColor(enabled ? kBlack : kDisabledText);
        FillEllipse(BRect(dot.left + 4, dot.top + 4, dot.right - 3, dot.bottom - 3));
    }

    LabelAfterMark(this, dot, Label(), enabled, IsFocus());
}

// Invokes even if the button was already on. The value is set first, so it is current when the
// message goes out.
void BRadioButton::_Choose()
{
    SetValue(B_CONTROL_ON);
    Invoke();
}

void BRadioButton::ReleasedInside()
{
    _Choose();
}

void BRadioButton::KeyDown(const char* bytes, int32 numBytes)
{
    platform::KillPoint();
    if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER)) {
        // A disabled button still swallows the key instead of passing it on.
        if (IsEnabled())
            _Choose();
        return;
    }
    if (numBytes == 1
        && (bytes[0] == B_UP_ARROW || bytes[0] == B_DOWN_ARROW || bytes[0] == B_LEFT_ARROW
            || bytes[0] == B_RIGHT_ARROW)) {
        // Down and Right go forward in child order, Up and Left backward. The neighbour takes the
        // focus and is chosen in one go; with no neighbour the key is used up without effect.
        const int32 step = bytes[0] == B_DOWN_ARROW || bytes[0] == B_RIGHT_ARROW ? 1 : -1;
        if (BRadioButton* next = _Neighbour(step)) {
            next->MakeFocus(true);
            next->_Choose();
        }
        return;
    }
    BControl::KeyDown(bytes, numBytes);
}

// Finds the nearest enabled, visible button in the given direction, wrapping round the ends, or
// null if there is no other.
BRadioButton* BRadioButton::_Neighbour(int32 step) const
{
    if (Parent() == nullptr)
        return nullptr;
    std::vector<BRadioButton*> group;
    for (int32 i = 0; BView* sibling = Parent()->ChildAt(i); i++) {
        if (auto* radio = dynamic_cast<BRadioButton*>(sibling))
            group.push_back(radio);
    }
    const int32 count = int32(group.size());
    int32 at = 0;
    while (at < count && group[size_t(at)] != this)
        at++;
    for (int32 tries = 1; tries < count; tries++) {
        // The second "+ count" is needed because % keeps the sign in C++. From 0 of 3 with step
        // -1: -1 % 3 is -1, plus 3 is 2, the last button. Tries stop before count, so the search
        // never returns to this button.
        BRadioButton* radio = group[size_t(((at + step * tries) % count + count) % count)];
        if (radio->IsEnabled() && !radio->IsHidden())
            return radio;
    }
    return nullptr;
}

void BRadioButton::GetPreferredSize(float* width, float* height)
{
    BFont font;
    GetFont(&font);
    MarkedLabelSize(font, Label(), width, height);
}
