#include "interface/controls/MenuWindow.h"

#include <AppDefs.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <OS.h>
#include <Screen.h>
#include <Window.h>

#include "display/Display.h"

#include <algorithm>

namespace platform {

// The pop-up window of one open menu. Its thread handles every pointer and
// key event itself (the pointer is grabbed, so events arrive also from
// outside the window) instead of routing them to views.
class MenuWindow : public BWindow {
public:
    explicit MenuWindow(const MenuOpening& opening)
        : BWindow(BRect(0, 0, 10, 10), "menu", B_NO_BORDER_WINDOW_LOOK, B_POPUP_MENU_WINDOW_FEEL,
            B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_CLOSABLE | B_NOT_MINIMIZABLE
                | B_AVOID_FOCUS)
        , fMenu(opening.menu)
        , fOwner(opening.owner)
        , fButtonHeld(opening.buttonHeld)
        , fSiblings(opening.siblingFrames)
        , fOpenedIndex(opening.openedIndex)
    {
        fMenu->InvalidateLayout();
        const BRect bounds = fMenu->Bounds();
        // Keep the menu on the screen.
        BPoint where = opening.where;
        const BRect screen = BScreen().Frame();
        if (where.x + bounds.Width() > screen.right)
            where.x = std::max(screen.left, screen.right - bounds.Width());
        if (where.y + bounds.Height() > screen.bottom)
            where.y = std::max(screen.top, screen.bottom - bounds.Height());
        MoveTo(where);
        ResizeTo(bounds.Width(), bounds.Height());
        fMenu->MoveTo(0, 0);
        AddChild(fMenu);
        if (opening.fromKeyboard)
            _Step(1);
    }

    // Called with the window locked by the owner's thread.
    void Abandon()
    {
        if (fMenu == nullptr)
            return;
        fMenu->SelectItem(nullptr);
        if (fMenu->Window() == this)
            RemoveChild(fMenu);
        fMenu = nullptr;
        fOwner = BMessenger();
        PostMessage(kMsgCloseMenu);
    }

    void DispatchMessage(BMessage* message, BHandler* handler) override
    {
        if (fMenu == nullptr) {
            // Abandoned: nothing left to track.
            if (message->what == kMsgCloseMenu && !fClosed) {
                fClosed = true;
                Quit();
                return;
            }
            if (message->what == B_MOUSE_MOVED || message->what == B_MOUSE_DOWN
                || message->what == B_MOUSE_UP || message->what == B_KEY_DOWN)
                return;
            BWindow::DispatchMessage(message, handler);
            return;
        }
        switch (message->what) {
        case B_MOUSE_MOVED:
            _MouseMoved(message);
            return;
        case B_MOUSE_DOWN:
            _MouseDown(message);
            return;
        case B_MOUSE_UP:
            _MouseUp(message);
            return;
        case B_KEY_DOWN:
            _KeyDown(message);
            return;
        case kMsgPopupDismissed:
        case kMsgCloseMenu:
        case B_QUIT_REQUESTED:
            _Close(nullptr);
            return;
        default:
            BWindow::DispatchMessage(message, handler);
            return;
        }
    }

private:
    static BPoint _Where(BMessage* message)
    {
        BPoint where;
        message->FindPoint("where", &where);
        return where;
    }

    static BPoint _ScreenWhere(BMessage* message, BWindow* window)
    {
        BPoint where;
        if (message->FindPoint("screen_where", &where) != B_OK)
            where = window->ConvertToScreen(_Where(message));
        return where;
    }

    BMenuItem* _ChoosableItemAt(BPoint where) const
    {
        BMenuItem* item = fMenu->ItemUnder(where);
        if (item == nullptr || item->IsSeparator() || !item->IsEnabled())
            return nullptr;
        return item;
    }

    void _MouseMoved(BMessage* message)
    {
        const BPoint where = _Where(message);
        if (fMenu->Bounds().Contains(where)) {
            fEntered = true;
            fMenu->SelectItem(_ChoosableItemAt(where));
            return;
        }
        fMenu->SelectItem(nullptr);
        // While the menu is open, moving onto another menu of the bar opens it.
        const BPoint screenWhere = _ScreenWhere(message, this);
        for (size_t i = 0; i < fSiblings.size(); i++) {
            if (int32(i) != fOpenedIndex && fSiblings[i].Contains(screenWhere)) {
                BMessage open(kMsgMenuSwitch);
                open.AddInt32("index", int32(i));
                open.AddBool("held", fButtonHeld);
                _Close(nullptr, &open);
                return;
            }
        }
    }

    void _MouseDown(BMessage* message)
    {
        const BPoint where = _Where(message);
        if (!fMenu->Bounds().Contains(where)) {
            // A click on the item that opened the menu closes it; elsewhere too.
            _Close(nullptr);
            return;
        }
        fButtonHeld = true;
        fEntered = true;
        fMenu->SelectItem(_ChoosableItemAt(where));
    }

    void _MouseUp(BMessage* message)
    {
        const BPoint where = _Where(message);
        const bool wasHeld = fButtonHeld;
        fButtonHeld = false;
        if (fMenu->Bounds().Contains(where)) {
            BMenuItem* item = fMenu->ItemUnder(where);
            if (item == nullptr || item->IsSeparator())
                return;
            if (!item->IsEnabled() || item->Submenu() != nullptr) {
                // A disabled item does nothing; the menu stays open.
                return;
            }
            _Close(item);
            return;
        }
        // The release that ends the opening click, before the pointer went
        // into the menu, leaves it open: a click opens, a second chooses.
        // A drag through the menu released outside it closes it.
        if (wasHeld && fEntered)
            _Close(nullptr);
    }

    void _KeyDown(BMessage* message)
    {
        const char* bytes = nullptr;
        if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr)
            return;
        switch (bytes[0]) {
        case B_ESCAPE:
            _Close(nullptr);
            return;
        case B_UP_ARROW:
        case B_DOWN_ARROW:
            _Step(bytes[0] == B_DOWN_ARROW ? 1 : -1);
            return;
        case B_LEFT_ARROW:
        case B_RIGHT_ARROW: {
            // The bar's neighbouring menu, round the ends.
            const int32 count = int32(fSiblings.size());
            if (count < 2 || fOpenedIndex < 0)
                return;
            const int32 step = bytes[0] == B_RIGHT_ARROW ? 1 : -1;
            BMessage open(kMsgMenuSwitch);
            open.AddInt32("index", (fOpenedIndex + step + count) % count);
            open.AddBool("held", false);
            open.AddBool("keyboard", true);
            _Close(nullptr, &open);
            return;
        }
        case B_ENTER:
        case B_SPACE:
            if (BMenuItem* item = fMenu->SelectedItem())
                _Close(item);
            return;
        default:
            return;
        }
    }

    void _Step(int32 direction)
    {
        const int32 count = fMenu->CountItems();
        if (count == 0)
            return;
        int32 index = fMenu->IndexOf(fMenu->SelectedItem());
        for (int32 tries = 0; tries < count; tries++) {
            if (index < 0)
                index = direction > 0 ? 0 : count - 1;
            else
                index = (index + direction + count) % count;
            BMenuItem* item = fMenu->ItemAt(index);
            if (!item->IsSeparator() && item->IsEnabled()) {
                fMenu->SelectItem(item);
                return;
            }
        }
    }

    // Hands the menu back, tells the owner what happened, and quits. The
    // menu is detached first so that the owner's thread may change it at
    // once.
    void _Close(BMenuItem* chosen, BMessage* extra = nullptr)
    {
        if (fClosed)
            return;
        fClosed = true;
        const int32 index = chosen != nullptr ? fMenu->IndexOf(chosen) : -1;
        fMenu->SelectItem(nullptr);
        RemoveChild(fMenu);
        if (index >= 0) {
            BMessage choice(kMsgMenuChosen);
            choice.AddPointer("menu", fMenu);
            choice.AddInt32("index", index);
            fOwner.SendMessage(&choice);
        }
        BMessage closed(kMsgMenuClosed);
        closed.AddPointer("menu", fMenu);
        closed.AddMessenger("window", BMessenger(this));
        fOwner.SendMessage(&closed);
        if (extra != nullptr)
            fOwner.SendMessage(extra);
        Quit();
    }

    BMenu* fMenu;
    BMessenger fOwner;
    bool fButtonHeld;
    std::vector<BRect> fSiblings;
    int32 fOpenedIndex;
    bool fEntered = false;
    bool fClosed = false;
};

void AbandonMenu(const BMessenger& menuWindow)
{
    // Locked first, so the window cannot go while it is looked at.
    if (!menuWindow.LockTarget())
        return;
    BLooper* looper = nullptr;
    menuWindow.Target(&looper);
    if (auto* window = dynamic_cast<MenuWindow*>(looper))
        window->Abandon();
    if (looper != nullptr)
        looper->Unlock();
}

BMessenger OpenMenu(const MenuOpening& opening)
{
    if (opening.menu == nullptr)
        return BMessenger();
    auto* window = new MenuWindow(opening);
    BMessenger messenger(window);
    window->Show();
    return messenger;
}

} // namespace platform
