// BMenuBar: the row of menus across the top of a window. A press on one of
// its items opens that item's menu below it; while a menu is open, moving
// over another item of the bar opens that one instead. The first menu bar
// attached to a window becomes its key menu bar, whose items' shortcuts the
// window honours. With resize-to-fit on, its height is fitted to its items
// when it is attached.
//
// Thread: the window's, or under its lock.
#pragma once

#include <Menu.h>
#include <Messenger.h>

class BMenuBar : public BMenu {
public:
    BMenuBar(BRect frame, const char* name,
        uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
        menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
    ~BMenuBar() override;

    void Draw(BRect updateRect) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void MouseDown(BPoint where) override;
    void MessageReceived(BMessage* message) override;
    void GetPreferredSize(float* width, float* height) override;
    bool InvokeShortcut(uint32 rawChar, uint32 modifiers) override;

    // Opens the menu of item (one of this bar's), below it.
    void OpenItem(BMenuItem* item, bool buttonHeld);

private:
    friend class BWindow;

    // F10 (the first menu) or Alt and the first letter of an item's label:
    // opens that menu with its first item selected. False when the key
    // names no enabled item of the bar.
    bool _OpenFromKey(BMessage* keyDown);
    void _Open(BMenuItem* item, bool buttonHeld, bool fromKeyboard);

    bool fResizeToFit;
    BMessenger fMenuWindow; // the pop-up window of the open menu
    int32 fOpenIndex = -1;
};
