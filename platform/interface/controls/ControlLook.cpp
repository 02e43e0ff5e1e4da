/*
 * Computes the shades, bevels and text positions of the controls' look and draws them with plain
 * one-pixel lines. Tint goes through Mix, the bevels are two nested calls of Edge with tinted
 * colours, and text placement rests on the rounded font heights from Metrics. Coordinates are
 * inclusive pixel positions, so a rect's pixel count is Height() + 1, which explains the ones
 * added and taken off throughout.
 */
#include "interface/controls/ControlLook.h"

#include <View.h>

#include <cmath>

namespace platform::look {

// Moves each channel from a towards b and keeps a's alpha. The amount is not clamped and must stay
// within 0 to 1: 216 towards 255 by 0.4 is 231.6, rounded to 232.
rgb_color Mix(rgb_color a, rgb_color b, float amount)
{
    auto channel = [amount](uint8 from, uint8 to) {
        return uint8(std::lround(from + (float(to) - float(from)) * amount));
    };
    return { channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue), a.alpha };
}

rgb_color Tint(rgb_color base, float tint)
{
    // For a grey of 216, tint 1.45 mixes 0.45 of black and gives 119, while 0.6 mixes 0.4 of white
    // and gives 232.
    if (tint >= 1)
        return Mix(base, kBlack, tint - 1);
    return Mix(base, kWhite, 1 - tint);
}

void Line(BView* view, float x0, float y0, float x1, float y1, rgb_color color)
{
    view->SetHighColor(color);
    view->StrokeLine(BPoint(x0, y0), BPoint(x1, y1));
}

void Edge(BView* view, BRect r, rgb_color topLeft, rgb_color bottomRight)
{
    // The four lines share no pixel. The top right and bottom left corners take the topLeft
    // colour, and the bottom right corner takes the other.
    Line(view, r.left, r.bottom, r.left, r.top, topLeft);
    Line(view, r.left + 1, r.top, r.right, r.top, topLeft);
    Line(view, r.right, r.top + 1, r.right, r.bottom, bottomRight);
    Line(view, r.left + 1, r.bottom, r.right - 1, r.bottom, bottomRight);
}

BRect RaisedBevel(BView* view, BRect rect, rgb_color base)
{
    Edge(view, rect, kWhite, Tint(base, 1.45f));
    rect.InsetBy(1, 1);
    Edge(view, rect, Tint(base, 0.6f), Tint(base, 1.2f));
    rect.InsetBy(1, 1);
    return rect;
}

BRect SunkenBevel(BView* view, BRect rect, rgb_color base)
{
    Edge(view, rect, Tint(base, 1.3f), kWhite);
    rect.InsetBy(1, 1);
    Edge(view, rect, Tint(base, 1.6f), Tint(base, 0.8f));
    rect.InsetBy(1, 1);
    return rect;
}

void EtchedFrame(BView* view, BRect r, rgb_color base)
{
    const rgb_color dark = Tint(base, 1.3f);
    view->SetHighColor(dark);
    // The dark rect stops one pixel short on the right and bottom, leaving room for the white
    // lines, which repeat it one pixel further down and right.
    view->StrokeRect(BRect(r.left, r.top, r.right - 1, r.bottom - 1));
    view->SetHighColor(kWhite);
    view->StrokeLine(BPoint(r.left + 1, r.top + 1), BPoint(r.right - 2, r.top + 1));
    view->StrokeLine(BPoint(r.left + 1, r.top + 2), BPoint(r.left + 1, r.bottom - 2));
    view->StrokeLine(BPoint(r.left, r.bottom), BPoint(r.right, r.bottom));
    view->StrokeLine(BPoint(r.right, r.top), BPoint(r.right, r.bottom - 1));
}

void FocusFrame(BView* view, BRect rect)
{
    view->SetHighColor(kFocus);
    view->StrokeRect(rect);
}

void FocusAroundLabel(BView* view, const BFont& font, float x, float y, float width)
{
    const TextMetrics metrics = Metrics(font);
    FocusFrame(
        view, BRect(x - 2, y - metrics.ascent - 1, x + std::ceil(width) + 1, y + metrics.descent));
}

TextMetrics Metrics(const BFont& font)
{
    font_height height;
    font.GetHeight(&height);
    TextMetrics metrics;
    // Each part is rounded up on its own: 9.3 and 2.4 become 10 and 3, so the height is 13, not
    // 12.
    metrics.ascent = std::ceil(height.ascent);
    metrics.descent = std::ceil(height.descent);
    metrics.height = metrics.ascent + metrics.descent;
    return metrics;
}

void DrawText(BView* view, const char* text, float x, float y, rgb_color color)
{
    if (text == nullptr || *text == '\0')
        return;
    view->SetHighColor(color);
    view->DrawString(text, BPoint(x, y));
}

float CentredBaseline(const BFont& font, BRect rect)
{
    const TextMetrics metrics = Metrics(font);
    // In a rect from 0 to 19 with ascent 10 and descent 3, 7 of the 20 rows are free, and the
    // baseline is floor(3.5 + 10) = 13.
    const float free = rect.Height() + 1 - metrics.height;
    return std::floor(rect.top + free / 2 + metrics.ascent);
}

namespace {

constexpr float kMarkSize = 12;
constexpr float kMarkLabelGap = 5;

} // namespace

BRect MarkFrame(BRect bounds)
{
    // With bounds from 0 to 17, 6 rows are free, so the mark covers rows 3 to 14 and columns 1 to
    // 12.
    const float top = std::floor(bounds.top + (bounds.Height() + 1 - kMarkSize) / 2);
    return BRect(bounds.left + 1, top, bounds.left + kMarkSize, top + kMarkSize - 1);
}

void LabelAfterMark(BView* view, BRect mark, const char* label, bool enabled, bool focused)
{
    BFont font;
    view->GetFont(&font);
    if (label == nullptr)
        label = "";
    const float x = mark.right + kMarkLabelGap + 1;
    const float y = CentredBaseline(font, view->Bounds());
    DrawText(view, label, x, y, enabled ? kText : kDisabledText);
    if (focused && enabled)
        FocusAroundLabel(view, font, x, y, font.StringWidth(label));
}

void MarkedLabelSize(const BFont& font, const char* label, float* width, float* height)
{
    if (label == nullptr)
        label = "";
    // Must agree with the placement in LabelAfterMark: a 40-pixel label starts at column 18 and
    // its focus frame ends at column 59, inside the 61 columns asked for here.
    if (width != nullptr)
        *width = 1 + kMarkSize + kMarkLabelGap + 1 + std::ceil(font.StringWidth(label)) + 2;
    if (height != nullptr)
        *height = std::fmax(Metrics(font).height + 2, kMarkSize + 2);
}

} // namespace platform::look
