#include <RadioButton.h>

#include "interface/controls/ControlLook.h"
#include "kernel/KillPoint.h"

#include <cmath>

using namespace platform::look;

namespace {

constexpr float kDotSize = 12;
constexpr float kLabelGap = 5;

BRect DotFrame(BRect bounds)
{
    const float top = std::floor(bounds.top + (bounds.Height() + 1 - kDotSize) / 2);
    return BRect(bounds.left + 1, top, bounds.left + kDotSize, top + kDotSize - 1);
}

} // namespace

BRadioButton::BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
    uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
{
}

BRadioButton::~BRadioButton() = default;

void BRadioButton::SetValue(int32 value)
{
    platform::KillPoint();
    value = value != B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF;
    if (value == B_CONTROL_ON && Parent() != nullptr) {
        for (int32 i = 0; BView* sibling = Parent()->ChildAt(i); i++) {
            auto* radio = dynamic_cast<BRadioButton*>(sibling);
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
    BRect dot = DotFrame(Bounds());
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

    BFont font;
    GetFont(&font);
    const float x = dot.right + kLabelGap + 1;
    const float y = CentredBaseline(font, Bounds());
    const char* label = Label() != nullptr ? Label() : "";
    DrawText(this, label, x, y, enabled ? kText : kDisabledText);
    if (IsFocus() && enabled)
        FocusUnderline(this, x, x + std::ceil(font.StringWidth(label)) - 1, y + 2);
}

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
        if (IsEnabled())
            _Choose();
        return;
    }
    BControl::KeyDown(bytes, numBytes);
}

void BRadioButton::GetPreferredSize(float* width, float* height)
{
    BFont font;
    GetFont(&font);
    const TextMetrics metrics = Metrics(font);
    const char* label = Label() != nullptr ? Label() : "";
    if (width != nullptr)
        *width = 1 + kDotSize + kLabelGap + 1 + std::ceil(font.StringWidth(label)) + 2;
    if (height != nullptr)
        *height = std::fmax(metrics.height + 2, kDotSize + 2);
}
