// BCheckBox: an on/off box with a label at its right. A click (released
// inside) or Space toggles it and then invokes it. Thread: as BControl.
#pragma once

#include <Control.h>

class BCheckBox : public BControl {
public:
    BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BCheckBox() override;

    void SetValue(int32 value) override;

    void Draw(BRect updateRect) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void GetPreferredSize(float* width, float* height) override;

protected:
    void ReleasedInside() override;

private:
    void _Toggle();
};
