// BStringView: a line of text that the user cannot change, such as a
// label beside other views. Thread: the window's, or under its lock.
#pragma once

#include <View.h>

#include <string>

class BStringView : public BView {
public:
    BStringView(BRect frame, const char* name, const char* text,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
    ~BStringView() override;

    void SetText(const char* text);
    const char* Text() const { return fText.c_str(); }
    void SetAlignment(alignment flag);
    alignment Alignment() const { return fAlignment; }

    void Draw(BRect updateRect) override;
    void AttachedToWindow() override;
    void GetPreferredSize(float* width, float* height) override;

private:
    rgb_color fInitialViewColor;
    std::string fText;
    alignment fAlignment = B_ALIGN_LEFT;
};
