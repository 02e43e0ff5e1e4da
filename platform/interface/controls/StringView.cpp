/*
 * Shows one line of fixed text on a plain background, placed left, centred or right. The setters
 * only store a value and invalidate; Draw does the painting later and measures the text afresh
 * each time. The view colour noted at construction is compared when the view joins a window, which
 * tells whether a colour was set in between.
 */
#include <StringView.h>

#include "interface/controls/ControlLook.h"
#include "kernel/KillPoint.h"

#include <cmath>

using namespace platform::look;

BStringView::BStringView(
    BRect frame, const char* name, const char* text, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW)
    , fText(text != nullptr ? text : "")
{
    SetFont(be_plain_font);
    fInitialViewColor = ViewColor();
}

BStringView::~BStringView() = default;

void BStringView::SetText(const char* text)
{
    platform::KillPoint();
    const std::string newText = text != nullptr ? text : "";
    // Setting the same text again causes no redraw. Null counts as the empty text.
    if (newText != fText) {
        fText = newText;
        Invalidate();
    }
}

void BStringView::SetAlignment(alignment flag)
{
    fAlignment = flag;
    Invalidate();
}

void BStringView::AttachedToWindow()
{
    BView::AttachedToWindow();
    // Drawn on the parent's colour unless given a colour of its own.
    if (Parent() != nullptr && ViewColor() == fInitialViewColor) {
        SetViewColor(Parent()->ViewColor());
        SetLowColor(Parent()->ViewColor());
    }
}

void BStringView::Draw(BRect)
{
    const BRect bounds = Bounds();
    const rgb_color textColor = HighColor();
    SetLowColor(ViewColor());
    FillRect(bounds, B_SOLID_LOW);
    BFont font;
    GetFont(&font);
    const float width = std::ceil(font.StringWidth(fText.c_str()));
    float x = bounds.left;
    // In bounds from 0 to 99, a text 40 wide starts at 99 - 40 = 59 when right-aligned and at (99
    // + 1 - 40) / 2 = 30 when centred.
    if (fAlignment == B_ALIGN_RIGHT)
        x = bounds.right - width;
    else if (fAlignment == B_ALIGN_CENTER)
        x = std::floor(bounds.left + (bounds.Width() + 1 - width) / 2);
    DrawText(this, fText.c_str(), x, CentredBaseline(font, bounds), textColor);
}

void BStringView::GetPreferredSize(float* width, float* height)
{
    BFont font;
    GetFont(&font);
    if (width != nullptr)
        *width = std::ceil(font.StringWidth(fText.c_str())) + 2;
    if (height != nullptr)
        *height = Metrics(font).height + 2;
}
