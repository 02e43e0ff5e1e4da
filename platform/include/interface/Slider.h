// BSlider: a value between a minimum and a maximum chosen by moving a thumb
// along a bar. From top to bottom: the label, the bar with its thumb and
// hash marks, the limit labels under the bar's two ends.
//
// Dragging the thumb (or pressing on the bar) and the arrow keys (by the key
// increment; Home and End go to the ends) change the value; each change the
// user makes invokes the slider, so a slider with no message sends nothing.
// The bar left of the thumb is drawn in the fill colour when UseFillColor is
// on. When attached it takes the height its parts need, keeping its width.
// Thread: as BControl.
#pragma once

#include <Control.h>

#include <string>

enum thumb_style {
    B_BLOCK_THUMB,
    B_TRIANGLE_THUMB,
};

enum hash_mark_location {
    B_HASH_MARKS_NONE = 0,
    B_HASH_MARKS_TOP = 1,
    B_HASH_MARKS_LEFT = 1,
    B_HASH_MARKS_BOTTOM = 2,
    B_HASH_MARKS_RIGHT = 2,
    B_HASH_MARKS_BOTH = 3,
};

class BSlider : public BControl {
public:
    BSlider(BRect frame, const char* name, const char* label, BMessage* message, int32 minValue,
        int32 maxValue, thumb_style thumbType = B_BLOCK_THUMB,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_NAVIGABLE | B_WILL_DRAW | B_FRAME_EVENTS);
    ~BSlider() override;

    // Clamped to the range.
    void SetValue(int32 value) override;
    // 0 is the minimum, 1 the maximum; the value is rounded to the nearest.
    virtual void SetPosition(float position);
    float Position() const;

    void SetLimits(int32 minimum, int32 maximum);
    void GetLimits(int32* minimum, int32* maximum) const;

    virtual void SetLimitLabels(const char* minLabel, const char* maxLabel);
    const char* MinLimitLabel() const { return fMinLabel.c_str(); }
    const char* MaxLimitLabel() const { return fMaxLabel.c_str(); }

    virtual void SetHashMarks(hash_mark_location where);
    hash_mark_location HashMarks() const { return fHashMarks; }
    virtual void SetHashMarkCount(int32 count);
    int32 HashMarkCount() const { return fHashMarkCount; }

    virtual void SetKeyIncrementValue(int32 increment);
    int32 KeyIncrementValue() const { return fKeyIncrement; }

    virtual void SetBarColor(rgb_color color);
    rgb_color BarColor() const { return fBarColor; }
    virtual void UseFillColor(bool useFill, const rgb_color* color = nullptr);
    bool FillColor(rgb_color* color) const;

    thumb_style Style() const { return fStyle; }
    virtual void SetStyle(thumb_style style);

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void GetPreferredSize(float* width, float* height) override;
    // Takes the height its label, bar and limit labels need.
    void AttachedToWindow() override;

    // The bar, in the view's coordinates.
    BRect BarFrame() const;
    // Where the thumb's centre is for a value.
    float XForValue(int32 value) const;
    int32 ValueForX(float x) const;

private:
    void _SetValueByUser(int32 value);
    float _LabelHeight() const;

    int32 fMin;
    int32 fMax;
    thumb_style fStyle;
    std::string fMinLabel;
    std::string fMaxLabel;
    hash_mark_location fHashMarks = B_HASH_MARKS_NONE;
    int32 fHashMarkCount = 0;
    int32 fKeyIncrement = 1;
    rgb_color fBarColor;
    rgb_color fFillColor;
    bool fUseFill = false;
    bool fDragging = false;
};
