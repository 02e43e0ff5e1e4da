// BRadioButton: one choice of a group. The radio buttons that share a
// parent view form the group: turning one on turns the others off. A click
// (released inside) or Space selects the button and invokes it; selecting
// the button that is already on invokes it again, as on the platform. The
// arrow keys move the focus to the group's next (Down, Right) or previous
// (Up, Left) enabled button, round the ends, and select and invoke it, as
// desktop toolkits do.
//
// KeyDown(" ", 1) may be called by the thread that builds a window before
// the window is shown: the button is selected at once and its message waits
// in the window's queue. Thread: as BControl.
#pragma once

#include <Control.h>

class BRadioButton : public BControl {
public:
    BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BRadioButton() override;

    // B_CONTROL_ON turns the other radio buttons of the parent off.
    void SetValue(int32 value) override;

    void Draw(BRect updateRect) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void GetPreferredSize(float* width, float* height) override;

protected:
    void ReleasedInside() override;

private:
    void _Choose();
    // The enabled button of the group step places on (+1 or -1), or null.
    BRadioButton* _Neighbour(int32 step) const;
};
