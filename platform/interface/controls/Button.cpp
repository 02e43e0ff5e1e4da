/*
 * Measures, draws and invokes a push button on top of BControl. GetPreferredSize and Draw share
 * the same room constants, so the height set in the constructor fits the ring, outline, bevel and
 * label. A release inside and the Space or Enter key both end in Invoke. Being the default is
 * recorded twice, in fIsDefault and as the window's default button; MakeDefault and the attach and
 * detach hooks bring the two together, while _SetIsDefault changes the flag alone.
 */
#include <Button.h>

#include <Window.h>

#include "interface/controls/ControlLook.h"
#include "kernel/KillPoint.h"

#include <cmath>

using namespace platform::look;

namespace {

// Room around the face for the default ring, then outline, bevel and the
// space between the bevel and the label.
constexpr float kRingRoom = 2;
constexpr float kFacePadding = 3;

} // namespace

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
    uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
{
    // A button is as high as its label needs, whatever frame it is given.
    float height;
    // During construction this runs BButton's own version, even for a subclass that overrides it.
    GetPreferredSize(nullptr, &height);
    // GetPreferredSize counts pixels, while ResizeTo takes right minus left: a height of 24 is
    // passed as 23.
    ResizeTo(frame.Width(), height - 1);
}

BButton::~BButton() = default;

bool BButton::IsDefault() const
{
    return fIsDefault;
}

// Without a window only the flag is kept, and AttachedToWindow acts on it later. Turning it off
// clears the window's default only if that is this button, so another button's role is left alone.
void BButton::MakeDefault(bool isDefault)
{
    platform::KillPoint();
    fIsDefault = isDefault;
    if (BWindow* window = Window()) {
        if (isDefault && window->DefaultButton() != this)
            window->SetDefaultButton(this);
        else if (!isDefault && window->DefaultButton() == this)
            window->SetDefaultButton(nullptr);
    }
    Invalidate();
}

void BButton::SetLabel(const char* label)
{
    BControl::SetLabel(label);
}

void BButton::AttachedToWindow()
{
    BControl::AttachedToWindow();
    if (fIsDefault && Window()->DefaultButton() != this)
        Window()->SetDefaultButton(this);
}

void BButton::DetachedFromWindow()
{
    if (Window() != nullptr && Window()->DefaultButton() == this) {
        Window()->SetDefaultButton(nullptr);
        // Set after the window has let go of the button, so the flag is true whatever that call
        // did to it, and the button becomes the default again when it is next attached.
        fIsDefault = true;
    }
    BControl::DetachedFromWindow();
}

void BButton::Draw(BRect)
{
    const rgb_color base = BackgroundColor();
    const bool enabled = IsEnabled();
    const bool pressed = IsPressed();
    BRect bounds = Bounds();

    SetHighColor(base);
    FillRect(bounds);

    // The two nested rectangles fill the kRingRoom pixels around the outline. Other buttons leave
    // that room blank, so becoming the default changes neither size nor label position.
    if (IsDefault()) {
        const rgb_color ring = enabled ? kDarkShadow : Tint(base, 1.3f);
        SetHighColor(ring);
        StrokeRect(bounds);
        SetHighColor(Tint(base, enabled ? 1.45f : 1.2f));
        StrokeRect(BRect(bounds.left + 1, bounds.top + 1, bounds.right - 1, bounds.bottom - 1));
    }

    // The outline, with its corners left out so the button looks rounded.
    BRect outline = bounds.InsetByCopy(kRingRoom, kRingRoom);
    const rgb_color outlineColor = enabled ? kDarkShadow : Tint(base, 1.25f);
    Line(this, outline.left + 1, outline.top, outline.right - 1, outline.top, outlineColor);
    Line(this, outline.left + 1, outline.bottom, outline.right - 1, outline.bottom, outlineColor);
    Line(this, outline.left, outline.top + 1, outline.left, outline.bottom - 1, outlineColor);
    Line(this, outline.right, outline.top + 1, outline.right, outline.bottom - 1, outlineColor);

    BRect face = outline.InsetByCopy(1, 1);
    const rgb_color faceColor
        = pressed ? Tint(base, 1.18f) : (enabled ? Tint(base, 0.72f) : Tint(base, 0.85f));
    if (pressed)
        Edge(this, face, Tint(base, 1.4f), Tint(base, 1.05f));
    else
        Edge(this, face, kWhite, Tint(base, enabled ? 1.25f : 1.1f));
    SetHighColor(faceColor);
    FillRect(face.InsetByCopy(1, 1));

    BFont font;
    GetFont(&font);
    const char* label = Label() != nullptr ? Label() : "";
    const float width = font.StringWidth(label);
    // Width() is one less than the pixel count, hence the + 1: a face from 0 to 79 with a label 40
    // wide gives x = 20.
    float x = std::floor(face.left + (face.Width() + 1 - width) / 2);
    float y = CentredBaseline(font, face);
    if (pressed)
        x += 1, y += 1;
    DrawText(this, label, x, y, enabled ? kText : kDisabledText);

    if (IsFocus() && enabled)
        FocusAroundLabel(this, font, x, y, width);
}

void BButton::ReleasedInside()
{
    Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes)
{
    if (IsEnabled() && numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER)) {
        Invoke();
        return;
    }
    BControl::KeyDown(bytes, numBytes);
}

status_t BButton::Invoke(BMessage* message)
{
    return BControl::Invoke(message);
}

void BButton::GetPreferredSize(float* width, float* height)
{
    BFont font;
    GetFont(&font);
    const TextMetrics metrics = Metrics(font);
    const char* label = Label() != nullptr ? Label() : "";
    // 2 + 2 + 3 = 7 a side; the middle 2 are the outline and the bevel. A label 40.2 wide gives 41
    // + 2 * 15 = 71.
    const float border = kRingRoom + 2 + kFacePadding;
    if (width != nullptr)
        *width = std::ceil(font.StringWidth(label)) + 2 * (border + 8);
    if (height != nullptr)
        *height = metrics.height + 2 * border - 2;
}

void BButton::_SetIsDefault(bool isDefault)
{
    // Unlike MakeDefault this does not call the window back, and an unchanged state costs no
    // redraw.
    if (fIsDefault == isDefault)
        return;
    fIsDefault = isDefault;
    Invalidate();
}
