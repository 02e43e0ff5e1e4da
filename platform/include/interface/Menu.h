// BMenu: a list of menu items, laid out in a column (a pull-down or pop-up
// menu) or in a row (a menu bar). The menu owns its items.
//
// A menu in a column is shown in a pop-up window of its own while it is
// open: the menu bar or menu field that opens it puts it there, below the
// item or field, with the pointer grabbed. It tracks the pointer,
// highlights the enabled item under it and invokes an item when the button
// goes up over it; a press and a quick release leaves it open until the
// next click. Escape, a click outside or the owning window losing the focus
// close it. Choosing an item happens in the owning window's thread: the
// pop-up window only tells that window which item it was.
//
// In radio mode choosing an item marks it and unmarks the others; with
// label-from-marked on, the item that opens the menu (in a menu bar or a
// menu field) shows the marked item's label.
//
// Thread: the owning window's thread, or under its lock; while the menu is
// open its pop-up window's thread draws it and reads its items.
//
// FIXME: a sub-menu inside a pop-up menu is drawn with its arrow but does
// not open; menu bars and menu fields open one level.
#pragma once

#include <View.h>

#include <vector>

class BMenuItem;
class BMenuBar;
class BHandler;
class BLooper;
class BMessenger;

enum menu_layout {
    B_ITEMS_IN_ROW = 0,
    B_ITEMS_IN_COLUMN,
    B_ITEMS_IN_MATRIX,
};

namespace platform {
class MenuWindow;
class MenuTracker;
} // namespace platform

class BMenu : public BView {
public:
    explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
    ~BMenu() override;

    bool AddItem(BMenuItem* item);
    bool AddItem(BMenuItem* item, int32 index);
    bool AddItem(BMenu* submenu);
    bool AddItem(BMenu* submenu, int32 index);
    bool AddSeparatorItem();
    // Removes and returns the item (the caller owns it then).
    BMenuItem* RemoveItem(int32 index);
    bool RemoveItem(BMenuItem* item);

    BMenuItem* ItemAt(int32 index) const;
    BMenu* SubmenuAt(int32 index) const;
    int32 CountItems() const { return int32(fItems.size()); }
    int32 IndexOf(const BMenuItem* item) const;
    BMenuItem* FindItem(const char* label) const;
    BMenuItem* FindItem(uint32 command) const;
    BMenuItem* FindMarked() const;

    // Aims every item (sub-menus included) at target.
    status_t SetTargetForItems(BHandler* target);
    status_t SetTargetForItems(BMessenger messenger);

    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;
    void SetRadioMode(bool on);
    bool IsRadioMode() const { return fRadioMode; }
    void SetLabelFromMarked(bool on);
    bool IsLabelFromMarked() const { return fLabelFromMarked; }

    BMenuItem* Superitem() const { return fSuperitem; }
    BMenu* Supermenu() const;
    menu_layout Layout() const { return fLayout; }

    void Draw(BRect updateRect) override;
    void AttachedToWindow() override;
    void GetPreferredSize(float* width, float* height) override;

    // Lays the items out and, for a column, sizes the view to them.
    void InvalidateLayout();

    // The item under point (menu coordinates), or null.
    BMenuItem* ItemUnder(BPoint point) const;

    // The first enabled item of this menu or its sub-menus whose shortcut
    // is key with modifiers; null when none.
    BMenuItem* FindShortcut(uint32 key, uint32 modifiers) const;

    // The window whose views this menu belongs to: the window of the menu
    // bar or menu field at the root of the menu chain. Items without a
    // target send there.
    BWindow* RootWindow() const;
    // The layer's own: the menu bar or menu field that holds this menu, or
    // null.
    BView* OwnerView() const { return fOwnerView; }

protected:
    BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout);

    // The item that opens this menu in a bar or field was marked; radio
    // mode and label-from-marked act here.
    virtual void ItemMarked(BMenuItem* item);
    // Chooses item as the user would: marks it in radio mode, then invokes
    // it. Called in the owning window's thread.
    void ChooseItem(BMenuItem* item);
    // Sets the highlighted item (null for none) and redraws what changed.
    void SelectItem(BMenuItem* item);
    BMenuItem* SelectedItem() const;

    // Set by the menu bar or menu field that holds this menu.
    void SetOwnerView(BView* owner) { fOwnerView = owner; }

private:
    friend class BMenuItem;
    friend class BMenuBar;
    friend class BMenuField;
    friend class BPopUpMenu;
    friend class platform::MenuWindow;
    friend class platform::MenuTracker;
    void _Layout();
    void _ItemChanged(BMenuItem* item);

    std::vector<BMenuItem*> fItems;
    BMenuItem* fSuperitem = nullptr;
    BView* fOwnerView = nullptr;
    menu_layout fLayout;
    bool fEnabled = true;
    bool fRadioMode = false;
    bool fLabelFromMarked = false;
    bool fLayoutValid = false;
    float fMaxLabelWidth = 0;
    float fMaxShortcutWidth = 0;
};
