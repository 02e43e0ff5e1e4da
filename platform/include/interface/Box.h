// BBox: a frame that groups other views, with an optional label breaking
// its top line. B_FANCY_BORDER is an etched line (a dark line with a light
// one beside it), B_PLAIN_BORDER a one-pixel raised edge, B_NO_BORDER none.
// The label is drawn in the bold font. Thread: the window's, or under its
// lock.
#pragma once

#include <View.h>

#include <string>

class BBox : public BView {
public:
    BBox(BRect frame, const char* name = nullptr,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
        border_style border = B_FANCY_BORDER);
    ~BBox() override;

    virtual void SetBorder(border_style border);
    border_style Border() const { return fBorder; }
    void SetLabel(const char* label);
    const char* Label() const { return fHasLabel ? fLabel.c_str() : nullptr; }

    void Draw(BRect updateRect) override;
    void AttachedToWindow() override;
    void FrameResized(float width, float height) override;
    void GetPreferredSize(float* width, float* height) override;

private:
    rgb_color fInitialViewColor;
    std::string fLabel;
    bool fHasLabel = false;
    border_style fBorder;
};
