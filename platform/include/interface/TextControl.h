// BTextControl: a labelled text field. The label takes the part left of
// the divider; right of it is a sunken box holding a BTextView child (view
// name "_input_") that the user types into. The field's flags B_NAVIGABLE
// go to the text view, which is the part that takes the keyboard focus.
//
// The control sends its message (if it has one) when Enter is typed in the
// field; a field with no message sends nothing. A disabled field cannot be
// focused, selected or edited and is drawn greyed. Thread: as BControl.
#pragma once

#include <Control.h>

class BTextView;

class BTextControl : public BControl {
public:
    BTextControl(BRect frame, const char* name, const char* label, const char* text,
        BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BTextControl() override;

    virtual void SetText(const char* text);
    const char* Text() const;
    BTextView* TextView() const { return fText; }

    // x of the line between label and box, in the control's coordinates.
    virtual void SetDivider(float dividingLine);
    float Divider() const { return fDivider; }

    void SetLabel(const char* label) override;
    void SetEnabled(bool enabled) override;
    void MakeFocus(bool focus = true) override;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void AttachedToWindow() override;
    void FrameResized(float width, float height) override;
    void GetPreferredSize(float* width, float* height) override;

private:
    void _LayoutText();
    BRect _BoxFrame() const;

    BTextView* fText = nullptr;
    float fDivider = 0;
};
