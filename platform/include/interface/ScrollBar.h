// BScrollBar: scrolls a target view along one axis. Its value is the
// target's scroll offset, between the range's minimum and maximum; the
// proportion (0 to 1) is how much of the content is visible and sets the
// thumb's length. The arrows move by the small step, a press in the trough
// by the large step towards the pointer, and the thumb can be dragged.
// Each change calls ValueChanged(), which scrolls the target (ScrollTo).
//
// Thread: the window's, or under its lock.
#pragma once

#include <InterfaceDefs.h>
#include <View.h>

constexpr float B_V_SCROLL_BAR_WIDTH = 14.0f;
constexpr float B_H_SCROLL_BAR_HEIGHT = 14.0f;

class BScrollBar : public BView {
public:
    BScrollBar(
        BRect frame, const char* name, BView* target, float min, float max, orientation direction);
    ~BScrollBar() override;

    void SetValue(float value);
    float Value() const { return fValue; }
    void SetRange(float min, float max);
    void GetRange(float* min, float* max) const;
    void SetProportion(float proportion);
    float Proportion() const { return fProportion; }
    void SetSteps(float smallStep, float largeStep);
    void GetSteps(float* smallStep, float* largeStep) const;
    void SetTarget(BView* target);
    void SetTarget(const char* targetName);
    BView* Target() const { return fTarget; }
    orientation Orientation() const { return fOrientation; }

    // Scrolls the target to the new value along the bar's axis.
    virtual void ValueChanged(float newValue);

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void GetPreferredSize(float* width, float* height) override;

private:
    float _Length() const; // along the axis, arrows excluded
    BRect _ThumbFrame() const;
    BRect _Arrow(bool decrement) const;
    float _Along(BPoint point) const;

    BView* fTarget = nullptr;
    float fMin;
    float fMax;
    float fValue = 0;
    float fProportion = 0;
    float fSmallStep = 1;
    float fLargeStep = 10;
    orientation fOrientation;
    bool fDragging = false;
    float fDragOffset = 0;
    int32 fPressedPart = 0;
};
