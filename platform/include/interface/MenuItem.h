// BMenuItem: one entry of a menu: a label, a message it owns, an optional
// shortcut (a character with the command key and further modifiers) shown
// at the right as "Ctrl+N", and a marked state shown as a tick. An item may
// instead open a sub-menu. A disabled item is drawn greyed and neither its
// click nor its shortcut does anything.
//
// Without a target of its own an item sends to the window of the menu bar
// or menu field its menu hangs from. Invoke() adds "when" and "source" like
// a control. BSeparatorItem is a line between groups of items.
//
// Thread: the thread of the window the root menu is in, or under its lock.
#pragma once

#include <Invoker.h>
#include <Rect.h>

#include <string>

class BMenu;
class BView;
class BWindow;

class BMenuItem : public BInvoker {
public:
    BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
    // An item that opens menu (which it owns); its label is the menu's name.
    explicit BMenuItem(BMenu* menu, BMessage* message = nullptr);
    ~BMenuItem() override;

    virtual void SetLabel(const char* label);
    const char* Label() const { return fLabel.c_str(); }
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;
    virtual void SetMarked(bool marked);
    bool IsMarked() const { return fMarked; }
    virtual void SetShortcut(char shortcut, uint32 modifiers);
    char Shortcut(uint32* modifiers = nullptr) const;
    // The shortcut as shown, "Ctrl+N" or "Ctrl+Shift+N"; empty when none.
    std::string ShortcutText() const;

    BMenu* Submenu() const { return fSubmenu; }
    BMenu* Menu() const { return fMenu; }
    // The item's place in its menu, in the menu's coordinates.
    BRect Frame() const { return fFrame; }

    status_t Invoke(BMessage* message = nullptr) override;

    // Drawing and size, for the menu that holds the item.
    virtual void GetContentSize(float* width, float* height);
    virtual void DrawContent();
    virtual void Draw();
    virtual bool IsSeparator() const { return false; }

private:
    friend class BMenu;
    std::string fLabel;
    BMenu* fSubmenu = nullptr;
    BMenu* fMenu = nullptr;
    BRect fFrame;
    char fShortcut = 0;
    uint32 fModifiers = 0;
    bool fEnabled = true;
    bool fMarked = false;
    bool fSelected = false; // highlighted under the pointer
};

class BSeparatorItem : public BMenuItem {
public:
    BSeparatorItem();
    ~BSeparatorItem() override;

    void SetEnabled(bool enabled) override;
    void GetContentSize(float* width, float* height) override;
    void Draw() override;
    bool IsSeparator() const override { return true; }
};
