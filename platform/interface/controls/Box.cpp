/*
 * Paints a titled group frame that blends into its parent. The view colour seen at construction is
 * kept, and attaching compares against it to decide whether to take over the parent's colour.
 * Setters and resizing only store state and invalidate; Draw then fills the background, strokes
 * the border and lays the label over it, so that order matters.
 */
#include <Box.h>

#include "interface/controls/ControlLook.h"
#include "kernel/KillPoint.h"

#include <cmath>

using namespace platform::look;

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW)
    , fBorder(border)
{
    SetFont(be_bold_font);
    fInitialViewColor = ViewColor();
}

BBox::~BBox() = default;

void BBox::SetBorder(border_style border)
{
    fBorder = border;
    Invalidate();
}

void BBox::SetLabel(const char* label)
{
    platform::KillPoint();
    // Null and empty labels differ in this flag, though Draw shows neither.
    fHasLabel = label != nullptr;
    fLabel = fHasLabel ? label : "";
    Invalidate();
}

void BBox::AttachedToWindow()
{
    BView::AttachedToWindow();
    // Drawn on the parent's colour unless given a colour of its own.
    if (Parent() != nullptr && ViewColor() == fInitialViewColor) {
        SetViewColor(Parent()->ViewColor());
        SetLowColor(Parent()->ViewColor());
    }
}

void BBox::FrameResized(float width, float height)
{
    BView::FrameResized(width, height);
    // The right and bottom edges move with the size, so the whole box is redrawn.
    Invalidate();
}

void BBox::Draw(BRect)
{
    const rgb_color base = ViewColor();
    const BRect bounds = Bounds();
    SetHighColor(base);
    FillRect(bounds);

    BFont font;
    GetFont(&font);
    const TextMetrics metrics = Metrics(font);
    // With a label, the frame's top line runs through the label's middle.
    BRect frame = bounds;
    if (fHasLabel && !fLabel.empty())
        frame.top = std::floor(metrics.height / 2);

    switch (fBorder) {
    case B_FANCY_BORDER:
        EtchedFrame(this, frame, base);
        break;
    case B_PLAIN_BORDER:
        Edge(this, frame, kWhite, Tint(base, 1.4f));
        break;
    case B_NO_BORDER:
        break;
    }

    if (fHasLabel && !fLabel.empty()) {
        const float width = std::ceil(font.StringWidth(fLabel.c_str()));
        SetHighColor(base);
        // Clears the border behind the text. A label 40 wide blanks x 6 to 51 and is drawn from 9,
        // leaving three clear pixels on either side.
        FillRect(BRect(
            bounds.left + 6, bounds.top, bounds.left + 6 + width + 5, bounds.top + metrics.height));
        DrawText(this, fLabel.c_str(), bounds.left + 9, bounds.top + metrics.ascent, kText);
    }
}

void BBox::GetPreferredSize(float* width, float* height)
{
    BFont font;
    GetFont(&font);
    // Only the flag is tested, so an empty, non-null label still asks for the 20 pixels of margin.
    const float labelWidth = fHasLabel ? std::ceil(font.StringWidth(fLabel.c_str())) + 20 : 0;
    if (width != nullptr)
        *width = std::fmax(labelWidth, Bounds().Width() + 1);
    if (height != nullptr)
        *height = Bounds().Height() + 1;
}
