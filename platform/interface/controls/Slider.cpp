/*
 * A horizontal slider holding an integer between fMin and fMax, both included. SetValue clamps to
 * that range, and SetPosition and SetLimits go through it. Drawing and mouse handling share
 * BarFrame: XForValue turns a value into the thumb's place and ValueForX turns a pointer place
 * back into a value. Mouse and keys go through _SetValueByUser, which invokes when the value
 * really changes. The vertical layout is added up in BarFrame, Draw and GetPreferredSize, so a
 * change to one must be carried to the others.
 */
#include <Slider.h>

#include "interface/controls/ControlLook.h"
#include "kernel/KillPoint.h"

#include <algorithm>
#include <cmath>

using namespace platform::look;

namespace {

// Also the margin at both ends of the bar, so the thumb stays inside the view at either limit.
constexpr float kThumbHalfWidth = 6;
constexpr float kBarHeight = 6;
constexpr float kRoomAboveBar = 6; // top hash marks, the block thumb's top
constexpr float kRoomBelowBar = 7; // the triangle, bottom hash marks

} // namespace

// Limits given in the wrong order are swapped, which keeps fMin <= fMax as std::clamp requires.
BSlider::BSlider(BRect frame, const char* name, const char* label, BMessage* message,
    int32 minValue, int32 maxValue, thumb_style thumbType, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
    , fMin(std::min(minValue, maxValue))
    , fMax(std::max(minValue, maxValue))
    , fStyle(thumbType)
    , fBarColor(Tint(kPanel, 1.2f))
    , fFillColor(kFocus)
{
    // Starts at the lower limit, as zero may lie outside the range, for example with 10 to 20.
    SetValueNoUpdate(fMin);
}

BSlider::~BSlider() = default;

void BSlider::SetValue(int32 value)
{
    BControl::SetValue(std::clamp(value, fMin, fMax));
}

// Takes a fraction of the range, clamped to 0 to 1, and rounds to the nearest value: 0.25 of 0 to
// 10 is 2.5, which lround takes to 3.
void BSlider::SetPosition(float position)
{
    platform::KillPoint();
    position = std::clamp(position, 0.0f, 1.0f);
    SetValue(fMin + int32(std::lround(position * float(fMax - fMin))));
}

float BSlider::Position() const
{
    // An empty range would divide by zero.
    if (fMax == fMin)
        return 0;
    return float(Value() - fMin) / float(fMax - fMin);
}

void BSlider::SetLimits(int32 minimum, int32 maximum)
{
    fMin = std::min(minimum, maximum);
    fMax = std::max(minimum, maximum);
    // Clamps the current value to the new range: 80 becomes 50 when the limits change to 0 and 50.
    SetValue(Value());
    Invalidate();
}

void BSlider::GetLimits(int32* minimum, int32* maximum) const
{
    if (minimum != nullptr)
        *minimum = fMin;
    if (maximum != nullptr)
        *maximum = fMax;
}

void BSlider::SetLimitLabels(const char* minLabel, const char* maxLabel)
{
    platform::KillPoint();
    // Null clears a label. An empty label is not drawn, and GetPreferredSize reserves the line
    // below the bar if at least one of the two has text.
    fMinLabel = minLabel != nullptr ? minLabel : "";
    fMaxLabel = maxLabel != nullptr ? maxLabel : "";
    Invalidate();
}

void BSlider::SetHashMarks(hash_mark_location where)
{
    fHashMarks = where;
    Invalidate();
}

void BSlider::SetHashMarkCount(int32 count)
{
    // A negative count becomes 0, which draws no marks.
    fHashMarkCount = std::max(count, int32(0));
    Invalidate();
}

void BSlider::SetKeyIncrementValue(int32 increment)
{
    // At least 1, so an arrow key cannot stand still or run backwards.
    fKeyIncrement = std::max(increment, int32(1));
}

void BSlider::SetBarColor(rgb_color color)
{
    fBarColor = color;
    Invalidate();
}

// A null colour keeps the one set before, so the fill can be switched off and on again without
// naming it.
void BSlider::UseFillColor(bool useFill, const rgb_color* color)
{
    fUseFill = useFill;
    if (color != nullptr)
        fFillColor = *color;
    Invalidate();
}

// Writes the colour only while the fill is in use; otherwise the caller's variable stays untouched
// and the result is false.
bool BSlider::FillColor(rgb_color* color) const
{
    if (color != nullptr && fUseFill)
        *color = fFillColor;
    return fUseFill;
}

void BSlider::SetStyle(thumb_style style)
{
    fStyle = style;
    Invalidate();
}

// Zero for a null or empty label, so the bar moves up to the top; otherwise the text height plus a
// gap of 2.
float BSlider::_LabelHeight() const
{
    if (Label() == nullptr || *Label() == '\0')
        return 0;
    BFont font;
    GetFont(&font);
    return Metrics(font).height + 2;
}

BRect BSlider::BarFrame() const
{
    const BRect bounds = Bounds();
    const float top = bounds.top + _LabelHeight() + kRoomAboveBar;
    // Edges are inclusive, hence the - 1: without a label and with bounds starting at 0, the bar
    // covers rows 6 to 11, six in all.
    return BRect(
        bounds.left + kThumbHalfWidth, top, bounds.right - kThumbHalfWidth, top + kBarHeight - 1);
}

float BSlider::XForValue(int32 value) const
{
    const BRect bar = BarFrame();
    if (fMax == fMin)
        return bar.left;
    // With a bar from 6 to 106 and a range of 0 to 100, value 25 lands at 6 + 0.25 * 100 = 31.
    return std::round(bar.left + float(value - fMin) / float(fMax - fMin) * bar.Width());
}

// The reverse of XForValue, but exact only as far as pixels allow. On a bar from 6 to 106 with a
// range of 0 to 1000, value 254 is drawn at 31, and 31 gives back 250. Places beyond the ends give
// the limits, and a view too narrow for a bar gives fMin.
int32 BSlider::ValueForX(float x) const
{
    const BRect bar = BarFrame();
    if (bar.Width() <= 0)
        return fMin;
    const float position = std::clamp((x - bar.left) / bar.Width(), 0.0f, 1.0f);
    return fMin + int32(std::lround(position * float(fMax - fMin)));
}

void BSlider::Draw(BRect)
{
    const rgb_color base = BackgroundColor();
    const bool enabled = IsEnabled();
    const BRect bounds = Bounds();
    SetHighColor(base);
    FillRect(bounds);

    BFont font;
    GetFont(&font);
    const TextMetrics metrics = Metrics(font);
    const rgb_color textColor = enabled ? kText : kDisabledText;
    if (Label() != nullptr)
        DrawText(this, Label(), bounds.left + 1, bounds.top + metrics.ascent, textColor);

    const BRect bar = BarFrame();
    const float thumbX = XForValue(Value());

    // Hash marks: evenly from one end of the bar to the other.
    if (fHashMarkCount > 0 && fHashMarks != B_HASH_MARKS_NONE) {
        const rgb_color dark = Tint(base, 1.4f);
        for (int32 i = 0; i < fHashMarkCount; i++) {
            // A single mark sits at the left end, which also avoids dividing by zero. Five marks
            // on a bar from 6 to 106 fall at 6, 31, 56, 81 and 106.
            const float x = fHashMarkCount == 1
                ? bar.left
                : std::round(bar.left + bar.Width() * float(i) / float(fHashMarkCount - 1));
            // The location is tested bit by bit, so marks can be drawn on both sides.
            if (fHashMarks & B_HASH_MARKS_TOP) {
                Line(this, x, bar.top - 5, x, bar.top - 2, dark);
                Line(this, x + 1, bar.top - 5, x + 1, bar.top - 2, kWhite);
            }
            if (fHashMarks & B_HASH_MARKS_BOTTOM) {
                Line(this, x, bar.bottom + 2, x, bar.bottom + 5, dark);
                Line(this, x + 1, bar.bottom + 2, x + 1, bar.bottom + 5, kWhite);
            }
        }
    }

    // The bar, sunken, in its colour; the part below the value in the fill
    // colour.
    Edge(this, bar, Tint(base, 1.4f), kWhite);
    BRect inside = bar.InsetByCopy(1, 1);
    SetHighColor(enabled ? fBarColor : Tint(base, 1.1f));
    FillRect(inside);
    // At the lower limit there is nothing to fill. At the upper one the thumb's centre lies on the
    // bar's edge, one pixel past the inside, so the fill is cut off there. A disabled slider shows
    // no fill.
    if (fUseFill && enabled && thumbX > inside.left) {
        SetHighColor(fFillColor);
        FillRect(BRect(inside.left, inside.top, std::fmin(thumbX, inside.right), inside.bottom));
    }

    const rgb_color face = enabled ? Tint(base, 0.72f) : Tint(base, 0.9f);
    const rgb_color outline = enabled ? kDarkShadow : Tint(base, 1.3f);
    // Drawn after bar and fill so that it lies on top of them. The triangle points up into the
    // bar, its base 6 below the bar's bottom, within the room kept there.
    if (fStyle == B_TRIANGLE_THUMB) {
        const BPoint apex(thumbX, bar.top + 1);
        const BPoint left(thumbX - kThumbHalfWidth, bar.bottom + kRoomBelowBar - 1);
        const BPoint right(thumbX + kThumbHalfWidth, bar.bottom + kRoomBelowBar - 1);
        SetHighColor(face);
        FillTriangle(apex, left, right);
        SetHighColor(outline);
        StrokeTriangle(apex, left, right);
        Line(this, apex.x, apex.y + 2, left.x + 2, left.y - 1, kWhite);
    } else {
        // The block reaches 5 to either side of the value and 4 above and below the bar.
        BRect thumb(thumbX - kThumbHalfWidth + 1, bar.top - 4, thumbX + kThumbHalfWidth - 1,
            bar.bottom + 4);
        SetHighColor(outline);
        StrokeRect(thumb);
        thumb.InsetBy(1, 1);
        Edge(this, thumb, kWhite, Tint(base, 1.25f));
        SetHighColor(face);
        FillRect(thumb.InsetByCopy(1, 1));
        Line(this, thumbX, thumb.top + 2, thumbX, thumb.bottom - 2, Tint(base, 1.3f));
    }
    // Focused, the whole slider is framed: a mark on the small thumb alone
    // is lost among the hash marks.
    if (IsFocus() && enabled)
        FocusFrame(this, bounds);

    // Starts one pixel below the room for the thumb, which GetPreferredSize counts as the 1 in
    // front of the text height.
    const float limitBaseline = bar.bottom + kRoomBelowBar + 1 + metrics.ascent;
    if (!fMinLabel.empty())
        DrawText(this, fMinLabel.c_str(), bounds.left + 1, limitBaseline, textColor);
    if (!fMaxLabel.empty()) {
        const float width = std::ceil(font.StringWidth(fMaxLabel.c_str()));
        DrawText(this, fMaxLabel.c_str(), bounds.right - width, limitBaseline, textColor);
    }
}

// Clamps before comparing, so pushing on at a limit, or dragging within the pixels of one value,
// sends no message. The value is stored before Invoke, so whoever receives the message can read
// the new one.
void BSlider::_SetValueByUser(int32 value)
{
    value = std::clamp(value, fMin, fMax);
    if (value == Value())
        return;
    SetValue(value);
    Invoke();
}

void BSlider::MouseDown(BPoint where)
{
    if (!IsEnabled())
        return;
    // Keeps pointer events coming while the button is down, even outside the view, so a drag can
    // leave the slider and still end properly.
    SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
    fDragging = true;
    // The thumb jumps to the pointer at once, wherever the press was.
    _SetValueByUser(ValueForX(where.x));
}

void BSlider::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (fDragging)
        _SetValueByUser(ValueForX(where.x));
}

void BSlider::MouseUp(BPoint where)
{
    // A release that follows no press on this slider is ignored.
    if (!fDragging)
        return;
    _SetValueByUser(ValueForX(where.x));
    fDragging = false;
}

void BSlider::KeyDown(const char* bytes, int32 numBytes)
{
    platform::KillPoint();
    // A disabled slider passes keys on instead of swallowing them, as it does with input of
    // several bytes.
    if (!IsEnabled() || numBytes != 1) {
        BControl::KeyDown(bytes, numBytes);
        return;
    }
    switch (bytes[0]) {
    case B_LEFT_ARROW:
    case B_DOWN_ARROW:
        _SetValueByUser(Value() - fKeyIncrement);
        break;
    case B_RIGHT_ARROW:
    case B_UP_ARROW:
        // A step past the end is clamped: 8 plus 5 in a range of 0 to 10 gives 10.
        _SetValueByUser(Value() + fKeyIncrement);
        break;
    case B_HOME:
        _SetValueByUser(fMin);
        break;
    case B_END:
        _SetValueByUser(fMax);
        break;
    default:
        BControl::KeyDown(bytes, numBytes);
        break;
    }
}

void BSlider::AttachedToWindow()
{
    BControl::AttachedToWindow();
    float height;
    GetPreferredSize(nullptr, &height);
    // Fits the height to font and labels and leaves the width alone. The preferred height counts
    // pixels while ResizeTo takes the distance between the edges, one less: with no labels, 20
    // becomes 19.
    ResizeTo(Bounds().Width(), height - 1);
}

void BSlider::GetPreferredSize(float* width, float* height)
{
    BFont font;
    GetFont(&font);
    const TextMetrics metrics = Metrics(font);
    if (width != nullptr) {
        const float label = Label() != nullptr ? std::ceil(font.StringWidth(Label())) : 0;
        // Both limit labels share a line, and the 10 keeps them apart.
        const float limits = std::ceil(font.StringWidth(fMinLabel.c_str()))
            + std::ceil(font.StringWidth(fMaxLabel.c_str())) + 10;
        // Never narrower than it is: the bar takes the width it is given.
        *width = std::fmax(std::fmax(std::fmax(label, limits), 60) + 2, Bounds().Width() + 1);
    }
    if (height != nullptr) {
        // The same sum that places the parts in BarFrame and Draw: 6 + 6 + 7 = 19 without any
        // label, and the final + 1 makes it 20.
        float h = _LabelHeight() + kRoomAboveBar + kBarHeight + kRoomBelowBar;
        if (!fMinLabel.empty() || !fMaxLabel.empty())
            h += 1 + metrics.height;
        *height = h + 1;
    }
}
