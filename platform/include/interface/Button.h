// BButton: a push button. A click invokes it when the mouse goes up inside
// (it looks pressed while held); Space or Enter invoke it when it has the
// keyboard focus. The window's default button (MakeDefault) is drawn with a
// heavy ring and is invoked by Enter wherever the focus is.
//
// The frame always keeps room for the default ring, so making a button the
// default neither moves nor resizes it. Thread: as BControl.
#pragma once

#include <Control.h>

class BButton : public BControl {
public:
    BButton(BRect frame, const char* name, const char* label, BMessage* message,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BButton() override;

    // Makes this button the window's default button, or stops it being one.
    // Before the button is in a window the wish is kept until it is.
    virtual void MakeDefault(bool isDefault);
    bool IsDefault() const;

    void SetLabel(const char* label) override;

    void Draw(BRect updateRect) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void GetPreferredSize(float* width, float* height) override;
    status_t Invoke(BMessage* message = nullptr) override;

protected:
    void ReleasedInside() override;

private:
    // BWindow::SetDefaultButton tells the old button (false) and the new one
    // (true) through this: it changes only the button's own state and
    // redraws it, and never calls SetDefaultButton again, as MakeDefault
    // does.
    friend class BWindow;
    void _SetIsDefault(bool isDefault);

    bool fIsDefault = false;
};
