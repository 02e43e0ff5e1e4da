// The pop-up window a menu is shown in while it is open.
//
// A menu bar or a menu field (the owner) opens its menu with OpenMenu():
// the menu view moves into a new pop-up window (override-redirect, with the
// pointer grabbed) at a place on screen, and the window's thread tracks the
// pointer and the keys. The window changes nothing in the menu's items: it
// posts what the user chose to the owner, whose thread marks and invokes the
// item. When it closes it hands the menu view back (detached) and tells the
// owner.
//
// Messages between the two:
//   kMsgMenuChosen to the owner: "menu" (pointer), "index" (int32).
//   kMsgMenuClosed to the owner: "menu" (pointer), "window" (messenger of
//       the pop-up window, to tell a late notice from the current one).
//   kMsgMenuSwitch to the owner: "index" (int32), the bar item the pointer
//       moved onto while the button was held, or the one next to the open
//       menu's for Left and Right ("keyboard", bool, set); the owner opens
//       its menu.
//   kMsgCloseMenu to the pop-up window: close without choosing.
#pragma once

#include <Messenger.h>
#include <Rect.h>

#include <vector>

class BMenu;

namespace platform {

constexpr uint32 kMsgMenuChosen = '_MCH';
constexpr uint32 kMsgMenuClosed = '_MCL';
constexpr uint32 kMsgMenuSwitch = '_MSW';
constexpr uint32 kMsgCloseMenu = '_MCX';

struct MenuOpening {
    BMenu* menu = nullptr;
    BMessenger owner;
    // The menu's top-left corner on screen.
    BPoint where;
    // The mouse button that opened the menu is still down: releasing it
    // over an item chooses the item.
    bool buttonHeld = false;
    // For a menu bar: its items' frames on screen, so that moving onto
    // another item switches menus. The index of the item that opened this
    // menu is skipped.
    std::vector<BRect> siblingFrames;
    int32 openedIndex = -1;
    // Opened from the keyboard (F10, Alt and a letter, Left or Right in an
    // open menu): its first enabled item is selected, for Enter to choose.
    bool fromKeyboard = false;
};

// Opens the menu, which must not be open elsewhere (abandon it first);
// returns the messenger of its pop-up window (invalid when
// no window could be made).
BMessenger OpenMenu(const MenuOpening& opening);

// Takes the menu back from its pop-up window at once (locking it) and lets
// the window close without telling the owner anything more. For an owner
// that goes away while its menu is open.
void AbandonMenu(const BMessenger& menuWindow);

} // namespace platform
