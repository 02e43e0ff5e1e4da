// BMenuField: a label and a pop-up button that shows the marked item of
// its menu (or the menu's name when nothing is marked). A click on the
// button opens the menu below it; choosing an item marks it (in radio mode)
// and the button shows it. The field owns its menu. Its height is fitted to
// the font, whatever frame it is given.
//
// Thread: the window's, or under its lock.
#pragma once

#include <Messenger.h>
#include <View.h>

#include <string>

class BMenu;
class BMenuItem;

class BMenuField : public BView {
public:
    BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BMenuField() override;

    BMenu* Menu() const { return fMenu; }
    void SetLabel(const char* label);
    const char* Label() const { return fLabel.c_str(); }
    void SetDivider(float dividingLine);
    float Divider() const { return fDivider; }
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return fEnabled; }
    // What the button shows: the marked item's label, or the menu's name.
    const char* ButtonLabel() const;

    void Draw(BRect updateRect) override;
    void AttachedToWindow() override;
    void MouseDown(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;
    void MessageReceived(BMessage* message) override;
    void GetPreferredSize(float* width, float* height) override;

    // The pop-up button, in the field's coordinates.
    BRect ButtonFrame() const;
    void OpenMenu(bool buttonHeld);

private:
    rgb_color fInitialViewColor;
    BMenu* fMenu;
    BMessenger fMenuWindow;
    std::string fLabel;
    float fDivider = 0;
    bool fEnabled = true;
};
