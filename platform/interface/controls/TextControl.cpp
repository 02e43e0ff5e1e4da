/*
 * Draws a label and hands everything about the text itself to a child text view, which sits right
 * of the divider inside a bevel. Text, focus and the enabled state are passed on to that child.
 * Where it could not be created, the text reads as empty and changes to it are dropped. A new
 * divider or size lays the child out again, and Enter in the child comes back to invoke the
 * control.
 */
#include <TextControl.h>

#include <TextView.h>
#include <Window.h>

#include "interface/controls/ControlLook.h"
#include "kernel/KillPoint.h"

#include <cmath>

using namespace platform::look;

namespace {

constexpr float kBevel = 2;

// The field's text view: Enter invokes the field, if it has a message.
class FieldTextView : public BTextView {
public:
    FieldTextView(BTextControl* field, BRect frame, uint32 flags)
        : BTextView(
            frame, "_input_", BRect(0, 0, -1, -1), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, flags)
        , fField(field)
    {
    }

    // A field uses Enter even without a message, so that typing in it
    // never presses the window's default button.
    bool EnterPressed() override
    {
        if (fField->IsEnabled() && fField->Message() != nullptr)
            fField->Invoke();
        return true;
    }

private:
    BTextControl* fField;
};

} // namespace

// B_NAVIGABLE is taken from the control and given to the child, so that keyboard navigation stops
// at the text and not at both views.
BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text,
    BMessage* message, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags & ~uint32(B_NAVIGABLE))
{
    BFont font;
    GetFont(&font);
    // A frame 201 wide gives floor(100.5) = 100 for the label. Without a label the box starts at
    // the left edge.
    fDivider = label != nullptr ? std::floor(frame.Width() / 2) : 0;
    // The font decides the height, whatever the frame says. This has to come before the child is
    // made, because _BoxFrame reads the bounds.
    float height;
    GetPreferredSize(nullptr, &height);
    ResizeTo(frame.Width(), height - 1);

    fText = new FieldTextView(
        this, _BoxFrame().InsetByCopy(kBevel, kBevel), B_WILL_DRAW | (flags & B_NAVIGABLE));
    // View creation can fail (a test's fault switch); the field then has
    // no box to type in and shows only its label.
    if (fText == nullptr)
        return;
    fText->SetText(text);
    AddChild(fText);
    _LayoutText();
}

BTextControl::~BTextControl() = default;

void BTextControl::SetText(const char* text)
{
    platform::KillPoint();
    if (fText != nullptr)
        fText->SetText(text);
}

const char* BTextControl::Text() const
{
    return fText != nullptr ? fText->Text() : "";
}

void BTextControl::SetDivider(float dividingLine)
{
    fDivider = std::floor(dividingLine);
    if (fText != nullptr)
        _LayoutText();
    Invalidate();
}

void BTextControl::SetLabel(const char* label)
{
    BControl::SetLabel(label);
}

void BTextControl::SetEnabled(bool enabled)
{
    platform::KillPoint();
    if (enabled == IsEnabled())
        return;
    BControl::SetEnabled(enabled);
    if (fText == nullptr)
        return;
    // A disabled field must not keep the focus, or key presses would still go to it.
    if (!enabled && fText->IsFocus())
        fText->MakeFocus(false);
    // With both switched off, the text view refuses the focus, passes keys on and collapses its
    // selection to the caret.
    fText->MakeEditable(enabled);
    fText->MakeSelectable(enabled);
    fText->SetFlags(enabled ? fText->Flags() | B_NAVIGABLE : fText->Flags() & ~uint32(B_NAVIGABLE));
    const rgb_color background = enabled ? kFieldBackground : Tint(BackgroundColor(), 0.6f);
    fText->SetViewColor(background);
    fText->SetLowColor(background);
    fText->SetTextColor(enabled ? kText : kDisabledText);
    fText->Invalidate();
}

void BTextControl::MakeFocus(bool focus)
{
    // A disabled field refuses to take the focus but can still give it up.
    if ((focus && !IsEnabled()) || fText == nullptr)
        return;
    fText->MakeFocus(focus);
}

BRect BTextControl::_BoxFrame() const
{
    BRect bounds = Bounds();
    return BRect(bounds.left + fDivider, bounds.top, bounds.right, bounds.bottom);
}

void BTextControl::_LayoutText()
{
    BRect frame = _BoxFrame().InsetByCopy(kBevel, kBevel);
    // A box from 0 to 3, inset by 2 on each side, would run from 2 to 1. It becomes a rectangle of
    // size zero, so the child is not given a negative size.
    if (!frame.IsValid())
        frame = BRect(frame.left, frame.top, frame.left, frame.top);
    fText->MoveTo(frame.left, frame.top);
    fText->ResizeTo(frame.Width(), frame.Height());
    // In the child's own coordinates, with 2 left free at each side.
    fText->SetTextRect(BRect(2, 0, frame.Width() - 2, frame.Height()));
}

void BTextControl::Draw(BRect)
{
    const rgb_color base = BackgroundColor();
    SetHighColor(base);
    // Fills the label's side only, up to the column before the box.
    FillRect(BRect(Bounds().left, Bounds().top, fDivider - 1, Bounds().bottom));

    BFont font;
    GetFont(&font);
    const char* label = Label();
    if (label != nullptr)
        DrawText(this, label, Bounds().left + 1, CentredBaseline(font, _BoxFrame()),
            IsEnabled() ? kText : kDisabledText);

    BRect box = _BoxFrame();
    SunkenBevel(this, box, base);
    // The child holds the focus, never the control itself, so the child is asked.
    if (fText != nullptr && fText->IsFocus() && IsEnabled())
        FocusFrame(this, box);
}

// A press on the label or the bevel goes to the text as well.
void BTextControl::MouseDown(BPoint)
{
    if (IsEnabled() && fText != nullptr)
        fText->MakeFocus(true);
}

void BTextControl::AttachedToWindow()
{
    BControl::AttachedToWindow();
    // Repeats the shading from SetEnabled, which derives from BackgroundColor(), now that the view
    // is in a window.
    if (!IsEnabled() && fText != nullptr) {
        const rgb_color background = Tint(BackgroundColor(), 0.6f);
        fText->SetViewColor(background);
        fText->SetLowColor(background);
    }
}

void BTextControl::FrameResized(float width, float height)
{
    BControl::FrameResized(width, height);
    if (fText != nullptr)
        _LayoutText();
    Invalidate();
}

void BTextControl::GetPreferredSize(float* width, float* height)
{
    BFont font;
    GetFont(&font);
    const TextMetrics metrics = Metrics(font);
    if (width != nullptr) {
        // A label 50 wide needs 56. With the divider at 80 and a text 40 wide, the width is 80 +
        // 40 + 4 + 8 = 132.
        const float labelWidth = Label() != nullptr ? std::ceil(font.StringWidth(Label())) + 6 : 0;
        *width = std::fmax(labelWidth, fDivider) + std::ceil(font.StringWidth(Text() ? Text() : ""))
            + 2 * kBevel + 8;
    }
    if (height != nullptr)
        *height = metrics.height + 2 * kBevel + 1;
}
