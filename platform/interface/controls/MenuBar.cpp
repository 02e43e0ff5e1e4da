/*
 * Runs a bar of menu titles and keeps at most one of their menus open in a window of its own.
 * Clicks, keys and switch messages lead to _Open, which closes the previous menu, highlights the
 * title and stores the new window's messenger in fMenuWindow. That window reports back through
 * MessageReceived with a chosen item, its closing, or a move to another title. Shortcuts bypass
 * the windows: InvokeShortcut looks the item up and chooses it directly. fOpenIndex has a meaning
 * only while fMenuWindow is valid.
 */
#include <MenuBar.h>

#include <MenuItem.h>
#include <Message.h>
#include <Window.h>

#include "interface/controls/ControlLook.h"
#include "interface/controls/MenuLook.h"
#include "interface/controls/MenuWindow.h"

#include <cctype>
#include <vector>

using namespace platform::look;

BMenuBar::BMenuBar(
    BRect frame, const char* name, uint32 resizingMode, menu_layout layout, bool resizeToFit)
    : BMenu(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS, layout)
    , fResizeToFit(resizeToFit)
{
    SetViewColor(kPanel);
    SetLowColor(kPanel);
}

BMenuBar::~BMenuBar()
{
    // The open menu's window must be told to let go before the bar and its submenus are destroyed.
    if (fMenuWindow.IsValid())
        platform::AbandonMenu(fMenuWindow);
}

void BMenuBar::AttachedToWindow()
{
    BMenu::AttachedToWindow();
    if (fResizeToFit && Layout() == B_ITEMS_IN_ROW) {
        float height;
        GetPreferredSize(nullptr, &height);
        ResizeTo(Bounds().Width(), height - 1);
    }
    // The first bar attached to a window becomes its key menu bar; later ones leave it in place.
    if (Window()->KeyMenuBar() == nullptr)
        Window()->SetKeyMenuBar(this);
    // The item frames take their height from the bounds, which the resize above may just have
    // changed.
    InvalidateLayout();
}

void BMenuBar::DetachedFromWindow()
{
    if (fMenuWindow.IsValid())
        platform::AbandonMenu(fMenuWindow);
    // With the messenger emptied, a closing notice that still arrives from the abandoned window no
    // longer matches an open menu.
    fMenuWindow = BMessenger();
    fOpenIndex = -1;
    SelectItem(nullptr);
    // The window must not keep a pointer to a bar that has left it, but another bar that holds the
    // role keeps it.
    if (Window() != nullptr && Window()->KeyMenuBar() == this)
        Window()->SetKeyMenuBar(nullptr);
    BMenu::DetachedFromWindow();
}

void BMenuBar::Draw(BRect updateRect)
{
    if (Layout() != B_ITEMS_IN_ROW) {
        BMenu::Draw(updateRect);
        return;
    }
    const BRect bounds = Bounds();
    SetHighColor(ViewColor());
    FillRect(bounds);
    Line(this, bounds.left, bounds.top, bounds.right, bounds.top, kWhite);
    Line(this, bounds.left, bounds.top, bounds.left, bounds.bottom - 1, kWhite);
    Line(this, bounds.left, bounds.bottom, bounds.right, bounds.bottom, Tint(ViewColor(), 1.45f));
    Line(this, bounds.right, bounds.top + 1, bounds.right, bounds.bottom - 1,
        Tint(ViewColor(), 1.2f));
    for (int32 i = 0; BMenuItem* item = ItemAt(i); i++)
        item->Draw();
}

void BMenuBar::MouseDown(BPoint where)
{
    BMenuItem* item = ItemUnder(where);
    if (item == nullptr || !item->IsEnabled())
        return;
    if (fMenuWindow.IsValid() && IndexOf(item) == fOpenIndex) {
        // A second click on the open menu's title closes it.
        platform::AbandonMenu(fMenuWindow);
        fMenuWindow = BMessenger();
        fOpenIndex = -1;
        SelectItem(nullptr);
        return;
    }
    OpenItem(item, true);
}

void BMenuBar::OpenItem(BMenuItem* item, bool buttonHeld)
{
    _Open(item, buttonHeld, false);
}

bool BMenuBar::_OpenFromKey(BMessage* keyDown)
{
    const char* bytes = nullptr;
    int32 modifiers = 0, key = 0;
    if (keyDown->FindString("bytes", &bytes) != B_OK || bytes == nullptr || bytes[0] == 0)
        return false;
    keyDown->FindInt32("modifiers", &modifiers);
    keyDown->FindInt32("key", &key);
    // Other modifiers are masked out, so a lock key that is on does not spoil the comparisons
    // below.
    const uint32 held = uint32(modifiers) & (B_SHIFT_KEY | B_COMMAND_KEY | B_OPTION_KEY);
    BMenuItem* item = nullptr;
    // F10 with none of these modifiers held opens the first enabled title.
    if (bytes[0] == B_FUNCTION_KEY && key == B_F10_KEY && held == 0) {
        for (int32 i = 0; BMenuItem* candidate = ItemAt(i); i++) {
            if (candidate->IsEnabled()) {
                item = candidate;
                break;
            }
        }
    } else if (held == B_OPTION_KEY && bytes[1] == 0 && std::isalnum(uint8(bytes[0]))) {
        // The first enabled title starting with the letter wins, in either case: Option with f
        // opens File. Two titles with the same initial leave the second out of reach this way.
        const int letter = std::tolower(uint8(bytes[0]));
        for (int32 i = 0; BMenuItem* candidate = ItemAt(i); i++) {
            const char* label = candidate->Label();
            if (candidate->IsEnabled() && label != nullptr
                && std::tolower(uint8(label[0])) == letter) {
                item = candidate;
                break;
            }
        }
    }
    if (item == nullptr)
        return false;
    _Open(item, false, true);
    return true;
}

void BMenuBar::_Open(BMenuItem* item, bool buttonHeld, bool fromKeyboard)
{
    // Also covers a null from ItemAt when a switch message carries a bad index; the menu that is
    // open then stays open.
    if (item == nullptr || item->Menu() != this || !item->IsEnabled())
        return;
    if (fMenuWindow.IsValid()) {
        // The old window goes before the new one opens. Its own closing notice may arrive later
        // and is told apart by its messenger.
        platform::AbandonMenu(fMenuWindow);
        fMenuWindow = BMessenger();
    }
    if (item->Submenu() == nullptr) {
        // An item of the bar itself with no menu is chosen at once.
        SelectItem(nullptr);
        ChooseItem(item);
        return;
    }
    SelectItem(item);
    platform::MenuOpening opening;
    opening.menu = item->Submenu();
    opening.owner = BMessenger(this);
    // The menu opens in its own window, so its position, just below the title, must be in screen
    // coordinates.
    opening.where = ConvertToScreen(BPoint(item->Frame().left, Bounds().bottom + 1));
    opening.buttonHeld = buttonHeld;
    opening.fromKeyboard = fromKeyboard;
    // The titles' frames go along in item order, so a position in this list is also an index
    // ItemAt understands, as used by kMsgMenuSwitch.
    for (int32 i = 0; BMenuItem* sibling = ItemAt(i); i++)
        opening.siblingFrames.push_back(ConvertToScreen(sibling->Frame()));
    opening.openedIndex = IndexOf(item);
    fMenuWindow = platform::OpenMenu(opening);
    // When no window could be opened, the index is reset and the highlight taken off again, so no
    // title looks open without a menu.
    fOpenIndex = fMenuWindow.IsValid() ? opening.openedIndex : -1;
    if (!fMenuWindow.IsValid())
        SelectItem(nullptr);
}

void BMenuBar::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case platform::kMsgMenuChosen: {
        void* pointer = nullptr;
        int32 index = -1;
        // The pointer is only compared with the submenus present now and not followed, so a menu
        // removed since the message was sent is left alone. A missing or outdated index makes
        // ItemAt return null, and nothing is chosen.
        message->FindPointer("menu", &pointer);
        message->FindInt32("index", &index);
        // Only a menu that still hangs from this bar is trusted.
        for (int32 i = 0; BMenuItem* item = ItemAt(i); i++) {
            BMenu* menu = item->Submenu();
            if (menu != nullptr && menu == pointer) {
                if (BMenuItem* chosen = menu->ItemAt(index))
                    menu->ChooseItem(chosen);
                break;
            }
        }
        return;
    }
    case platform::kMsgMenuClosed: {
        // A late notice from a window that was replaced meanwhile names a
        // menu that is open again (or another one): ignore it.
        BMessenger window;
        message->FindMessenger("window", &window);
        if (window != fMenuWindow)
            return;
        fMenuWindow = BMessenger();
        fOpenIndex = -1;
        SelectItem(nullptr);
        return;
    }
    case platform::kMsgMenuSwitch: {
        int32 index = -1;
        bool held = false, keyboard = false;
        message->FindInt32("index", &index);
        message->FindBool("held", &held);
        message->FindBool("keyboard", &keyboard);
        _Open(ItemAt(index), held, keyboard);
        return;
    }
    default:
        BMenu::MessageReceived(message);
        return;
    }
}

bool BMenuBar::InvokeShortcut(uint32 rawChar, uint32 modifiers)
{
    // Only the window's key menu bar answers shortcuts, so a second bar in the same window does
    // not act on them too.
    if (Window() == nullptr || Window()->KeyMenuBar() != this)
        return false;
    BMenuItem* item = FindShortcut(rawChar, modifiers);
    if (item == nullptr)
        return false;
    // A disabled item's shortcut does nothing, and nothing else gets it.
    // A command a press: a held key's repeats choose nothing (a held Ctrl+S
    // would open the panel again each time it closed).
    const BMessage* key = Window()->CurrentMessage();
    const bool repeat = key != nullptr && key->HasInt32("be:key_repeat");
    // The item may lie in a nested submenu, so its own menu does the choosing and that menu's
    // radio mode applies.
    if (item->IsEnabled() && item->Menu() != nullptr && !repeat)
        item->Menu()->ChooseItem(item);
    return true;
}

void BMenuBar::GetPreferredSize(float* width, float* height)
{
    BMenu::GetPreferredSize(width, height);
}
