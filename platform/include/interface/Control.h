// BControl: a view the user acts on to change a value or to send a command;
// the base of buttons, check boxes, radio buttons, text fields and sliders.
//
// A control has a label, a value (B_CONTROL_OFF / B_CONTROL_ON for the two
// state controls, any int32 for sliders), an enabled state and, as an
// invoker, a message it owns and a target. Without a target of its own it
// sends to its window. Invoke() sends a copy of the message with "when"
// (int64, system_time() of the invocation) and "source" (pointer to the
// control) added.
//
// Thread: the window's thread, or any thread holding the window's lock. A
// control that is not yet shown may be set up by the thread that builds the
// window. A disabled control is drawn greyed, takes no keyboard focus and
// ignores the mouse and the keys.
//
// The mouse methods give the click-on-release behaviour of buttons, check
// boxes and radio buttons: a press captures the pointer, the control looks
// pressed (IsPressed) while the pointer is inside it, and a release inside
// calls ReleasedInside(). Controls that handle the mouse otherwise override
// them.
#pragma once

#include <Invoker.h>
#include <View.h>

#include <string>

enum {
    B_CONTROL_OFF = 0,
    B_CONTROL_ON = 1,
};

class BControl : public BView, public BInvoker {
public:
    BControl(BRect frame, const char* name, const char* label, BMessage* message,
        uint32 resizingMode, uint32 flags);
    ~BControl() override;

    virtual void SetLabel(const char* label);
    const char* Label() const { return fHasLabel ? fLabel.c_str() : nullptr; }

    virtual void SetValue(int32 value);
    int32 Value() const { return fValue; }

    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const { return fEnabled; }

    status_t Invoke(BMessage* message = nullptr) override;

    void AttachedToWindow() override;
    void MakeFocus(bool focus = true) override;
    void GetPreferredSize(float* width, float* height) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;

protected:
    // Sets the value without redrawing or any side effect.
    void SetValueNoUpdate(int32 value) { fValue = value; }
    // The colour the control is drawn on: its view colour, which it takes
    // from its parent when it is attached unless it was given one.
    rgb_color BackgroundColor() const { return ViewColor(); }
    // Whether a press is being tracked with the pointer inside the control.
    bool IsPressed() const { return fTracking && fPressed; }
    // Called when a tracked press ends with the pointer inside the enabled
    // control; does nothing by default.
    virtual void ReleasedInside() { }

private:
    std::string fLabel;
    bool fHasLabel = false;
    int32 fValue = B_CONTROL_OFF;
    bool fEnabled = true;
    bool fTracking = false;
    bool fPressed = false;
    // B_NAVIGABLE as given, put back when the control is enabled again.
    bool fWantsNavigation = false;
    rgb_color fInitialViewColor;
};
