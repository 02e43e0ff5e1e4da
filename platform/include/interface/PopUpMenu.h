// BPopUpMenu: a menu in a column that pops up in place, for a menu field or
// by Go(). Radio mode and label-from-marked are on by default.
//
// Thread: as BMenu. Go() blocks the calling thread until the menu closes
// and must not be called from the thread of the window the menu's items
// send to when deliversMessage is true and async is false.
#pragma once

#include <Menu.h>

class BPopUpMenu : public BMenu {
public:
    explicit BPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
        menu_layout layout = B_ITEMS_IN_COLUMN);
    ~BPopUpMenu() override;

    // Opens the menu with its top-left corner at where (screen coordinates)
    // and returns the item chosen (null when none), invoking it when
    // deliversMessage is true. With async true it returns null at once and
    // the choice is only delivered.
    BMenuItem* Go(
        BPoint where, bool deliversMessage = false, bool openAnyway = false, bool async = false);
};
