/*
 * Owns a list of items, gives each a frame in a row or a column, and finds, highlights and chooses
 * among them. A change to the list or to an item ends in InvalidateLayout, which recomputes the
 * frames that drawing and hit testing read. Submenus hang from items: a menu's fSuperitem leads up
 * to its parent, while the label, command and shortcut searches and the targeting of items go down
 * through Submenu(). Choosing an item marks it first in radio mode and then invokes it.
 */
#include <Menu.h>

#include <MenuItem.h>
#include <Messenger.h>
#include <Window.h>

#include "interface/AccessibilityObserver.h"
#include "interface/controls/ControlLook.h"
#include "interface/controls/MenuLook.h"
#include "kernel/KillPoint.h"

#include <algorithm>
#include <cctype>
#include <cmath>

using namespace platform::look;
using namespace platform::menu;

BMenu::BMenu(const char* name, menu_layout layout)
    : BView(BRect(0, 0, 10, 10), name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW)
    , fLayout(layout)
{
    SetFont(be_plain_font);
    SetViewColor(kMenuBackground);
    SetLowColor(kMenuBackground);
}

BMenu::BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW)
    , fLayout(layout)
{
    SetFont(be_plain_font);
    SetViewColor(kMenuBackground);
    SetLowColor(kMenuBackground);
}

BMenu::~BMenu()
{
    for (BMenuItem* item : fItems) {
        // The menu owns its items. The back pointer is cleared first, so an item being destroyed
        // no longer refers to a menu that is itself going away.
        item->fMenu = nullptr;
        delete item;
    }
}

bool BMenu::AddItem(BMenuItem* item)
{
    return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
    platform::KillPoint();
    // An item belongs to one menu at a time, and an index equal to the count appends. On false
    // nothing has changed and the item is still the caller's.
    if (item == nullptr || item->fMenu != nullptr || index < 0 || index > CountItems())
        return false;
    fItems.insert(fItems.begin() + index, item);
    item->fMenu = this;
    fLayoutValid = false;
    // An item that arrives already marked is marked again now that it has its menu, since radio
    // mode concerns the menu as a whole.
    if (fRadioMode && item->fMarked)
        item->SetMarked(true);
    InvalidateLayout();
    return true;
}

bool BMenu::AddItem(BMenu* submenu)
{
    return AddItem(submenu, CountItems());
}

bool BMenu::AddItem(BMenu* submenu, int32 index)
{
    // A submenu hangs from one item at most; one that is already in use is refused.
    if (submenu == nullptr || submenu->fSuperitem != nullptr)
        return false;
    auto* item = new BMenuItem(submenu);
    if (!AddItem(item, index)) {
        // The links are cut in both directions before the wrapper item is deleted, so the submenu
        // stays with the caller, free to be added elsewhere.
        item->fSubmenu = nullptr;
        submenu->fSuperitem = nullptr;
        delete item;
        return false;
    }
    return true;
}

bool BMenu::AddSeparatorItem()
{
    return AddItem(new BSeparatorItem());
}

BMenuItem* BMenu::RemoveItem(int32 index)
{
    platform::KillPoint();
    if (index < 0 || index >= CountItems())
        return nullptr;
    BMenuItem* item = fItems[size_t(index)];
    fItems.erase(fItems.begin() + index);
    // The item leaves the menu's ownership: the destructor will not delete it, and with no menu
    // set it can be added to another one.
    item->fMenu = nullptr;
    item->fSelected = false;
    InvalidateLayout();
    return item;
}

bool BMenu::RemoveItem(BMenuItem* item)
{
    // An item that is not here gives index -1, which the other overload turns into null and so
    // into false. The item is not deleted.
    return RemoveItem(IndexOf(item)) != nullptr;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    return fItems[size_t(index)];
}

BMenu* BMenu::SubmenuAt(int32 index) const
{
    BMenuItem* item = ItemAt(index);
    return item != nullptr ? item->Submenu() : nullptr;
}

int32 BMenu::IndexOf(const BMenuItem* item) const
{
    auto it = std::find(fItems.begin(), fItems.end(), item);
    return it == fItems.end() ? -1 : int32(it - fItems.begin());
}

BMenuItem* BMenu::FindItem(const char* label) const
{
    if (label == nullptr)
        return nullptr;
    // Searches depth first in item order. An item's own label is tested before its submenu, so
    // with duplicate labels the first one met on that walk wins.
    for (BMenuItem* item : fItems) {
        if (item->fLabel == label)
            return item;
        if (item->Submenu() != nullptr) {
            if (BMenuItem* found = item->Submenu()->FindItem(label))
                return found;
        }
    }
    return nullptr;
}

BMenuItem* BMenu::FindItem(uint32 command) const
{
    for (BMenuItem* item : fItems) {
        // Items without a message, such as ones that only open a submenu, have no command to
        // compare but are still descended into.
        if (item->Message() != nullptr && item->Message()->what == command)
            return item;
        if (item->Submenu() != nullptr) {
            if (BMenuItem* found = item->Submenu()->FindItem(command))
                return found;
        }
    }
    return nullptr;
}

BMenuItem* BMenu::FindMarked() const
{
    for (BMenuItem* item : fItems) {
        if (item->IsMarked())
            return item;
    }
    return nullptr;
}

status_t BMenu::SetTargetForItems(BHandler* target)
{
    // The walk goes on after a failure, so one item that can't be targeted doesn't keep the later
    // ones from getting their target.
    status_t result = B_OK;
    for (BMenuItem* item : fItems) {
        if (item->Submenu() != nullptr)
            item->Submenu()->SetTargetForItems(target);
        const status_t status = item->SetTarget(target, nullptr);
        if (status != B_OK)
            result = status;
    }
    return result;
}

status_t BMenu::SetTargetForItems(BMessenger messenger)
{
    for (BMenuItem* item : fItems) {
        if (item->Submenu() != nullptr)
            item->Submenu()->SetTargetForItems(messenger);
        item->SetTarget(messenger);
    }
    return B_OK;
}

void BMenu::SetEnabled(bool enabled)
{
    platform::KillPoint();
    if (enabled == fEnabled)
        return;
    fEnabled = enabled;
    Invalidate();
    // The parent menu shows the item this menu hangs from, so it has to lay out and redraw that
    // item too.
    if (fSuperitem != nullptr && fSuperitem->fMenu != nullptr)
        fSuperitem->fMenu->_ItemChanged(fSuperitem);
}

bool BMenu::IsEnabled() const
{
    if (!fEnabled)
        return false;
    // Asks each menu up the chain, so disabling an outer menu disables the nested ones without
    // touching their own flags.
    if (fSuperitem != nullptr && fSuperitem->fMenu != nullptr)
        return fSuperitem->fMenu->IsEnabled();
    return true;
}

void BMenu::SetRadioMode(bool on)
{
    fRadioMode = on;
    if (!on)
        fLabelFromMarked = false;
}

void BMenu::SetLabelFromMarked(bool on)
{
    // Taking the label from the marked item implies radio mode. Turning this on sets radio mode,
    // and turning radio mode off clears this, so the pair stays consistent.
    fLabelFromMarked = on;
    if (on)
        fRadioMode = true;
    // An item marked earlier passes on its label now; otherwise the old label would stay until the
    // next marking.
    if (on && FindMarked() != nullptr)
        ItemMarked(FindMarked());
}

BMenu* BMenu::Supermenu() const
{
    return fSuperitem != nullptr ? fSuperitem->Menu() : nullptr;
}

BWindow* BMenu::RootWindow() const
{
    const BMenu* menu = this;
    // Only the outermost menu's owner view or layout decides the window, so a nested menu gets the
    // same answer as its root.
    while (menu->Supermenu() != nullptr)
        menu = menu->Supermenu();
    if (menu->fOwnerView != nullptr)
        return menu->fOwnerView->Window();
    // A menu bar is its own root; a menu that is open in its pop-up window
    // without an owner sends nowhere else.
    if (menu->fLayout == B_ITEMS_IN_ROW)
        return menu->Window();
    return nullptr;
}

void BMenu::ItemMarked(BMenuItem* item)
{
    if (!fLabelFromMarked || item == nullptr)
        return;
    if (fSuperitem != nullptr)
        fSuperitem->SetLabel(item->Label());
    if (fOwnerView != nullptr)
        fOwnerView->Invalidate();
}

void BMenu::ChooseItem(BMenuItem* item)
{
    if (item == nullptr || !item->IsEnabled() || item->IsSeparator())
        return;
    // The mark is set before the message is sent, so the menu already shows the new choice when
    // the item is invoked.
    if (fRadioMode)
        item->SetMarked(true);
    item->Invoke();
}

void BMenu::SelectItem(BMenuItem* item)
{
    // A null item clears the highlight. Just the frames whose state changed are redrawn, and the
    // observer hears only of an item that gains the highlight, not of clearing or of selecting the
    // same item again.
    bool highlighted = false;
    for (BMenuItem* other : fItems) {
        const bool selected = other == item;
        if (other->fSelected != selected) {
            other->fSelected = selected;
            highlighted = highlighted || selected;
            Invalidate(other->fFrame);
        }
    }
    if (auto* observer = platform::CurrentAccessibilityObserver(); observer && highlighted)
        observer->MenuItemChanged(item, platform::AccessibleChange::kFocused);
}

BMenuItem* BMenu::SelectedItem() const
{
    for (BMenuItem* item : fItems) {
        if (item->fSelected)
            return item;
    }
    return nullptr;
}

void BMenu::_ItemChanged(BMenuItem* item)
{
    // A changed label or shortcut can alter the item's width, and with it the frames of the
    // others, so a redraw alone is not enough.
    InvalidateLayout();
    if (fOwnerView != nullptr)
        fOwnerView->Invalidate();
    if (auto* observer = platform::CurrentAccessibilityObserver())
        observer->MenuItemChanged(item, platform::AccessibleChange::kValue);
}

void BMenu::InvalidateLayout()
{
    fLayoutValid = false;
    // The layout is computed at once and not left to Draw, so ItemUnder and Frame() are right as
    // soon as this returns. In a column it also resizes the view.
    _Layout();
    Invalidate();
}

void BMenu::_Layout()
{
    const BFont& font = *be_plain_font;
    const TextMetrics metrics = Metrics(font);
    if (fLayout == B_ITEMS_IN_ROW) {
        // A row places items side by side from the left and takes their height from the bounds,
        // leaving a line free at the top and bottom. The view's own size is not changed here.
        float x = kRowMargin;
        const BRect bounds = Bounds();
        for (BMenuItem* item : fItems) {
            float width;
            item->GetContentSize(&width, nullptr);
            item->fFrame
                = BRect(x, bounds.top + 1, x + width + 2 * kRowItemPadding - 1, bounds.bottom - 1);
            x = item->fFrame.right + 1;
        }
        fLayoutValid = true;
        return;
    }

    // A column needs two passes: the first finds the widest label and shortcut, the second gives
    // every item a frame of that common width.
    fMaxLabelWidth = 0;
    fMaxShortcutWidth = 0;
    bool anySubmenu = false;
    for (BMenuItem* item : fItems) {
        float width;
        item->GetContentSize(&width, nullptr);
        fMaxLabelWidth = std::max(fMaxLabelWidth, width);
        const std::string shortcut = item->ShortcutText();
        if (!shortcut.empty())
            fMaxShortcutWidth
                = std::max(fMaxShortcutWidth, std::ceil(font.StringWidth(shortcut.c_str())));
        anySubmenu = anySubmenu || item->Submenu() != nullptr;
    }
    float width = kColumnLeft + fMaxLabelWidth + kColumnRight;
    if (fMaxShortcutWidth > 0)
        width += kShortcutGap + fMaxShortcutWidth;
    if (anySubmenu)
        width += 10;
    // The floor keeps a menu with few or very short items from becoming a sliver.
    width = std::max(width, 60.0f);
    float y = kBorder;
    for (BMenuItem* item : fItems) {
        float height;
        item->GetContentSize(nullptr, &height);
        // Separators keep the height they ask for; the other items share one height derived from
        // the font.
        if (!item->IsSeparator())
            height = metrics.height + kColumnItemExtra;
        item->fFrame = BRect(kBorder, y, kBorder + width - 1, y + height - 1);
        y += height;
    }
    // ResizeTo takes the distance between the edges, one less than the pixel count. Here y is
    // already past the last item, so just the lower border is added.
    ResizeTo(width + 2 * kBorder - 1, y + kBorder - 1);
    fLayoutValid = true;
}

void BMenu::Draw(BRect)
{
    if (!fLayoutValid)
        _Layout();
    const BRect bounds = Bounds();
    SetHighColor(kMenuBackground);
    FillRect(bounds);
    if (fLayout != B_ITEMS_IN_ROW) {
        Edge(this, bounds, Tint(kMenuBackground, 1.2f), kDarkShadow);
        Edge(this, bounds.InsetByCopy(1, 1), kWhite, Tint(kMenuBackground, 1.2f));
    }
    for (BMenuItem* item : fItems)
        item->Draw();
}

void BMenu::AttachedToWindow()
{
    BView::AttachedToWindow();
    _Layout();
}

void BMenu::GetPreferredSize(float* width, float* height)
{
    if (!fLayoutValid)
        _Layout();
    // A row may be stretched wider than its items, so its width comes from the last frame. A
    // column has been resized by _Layout to fit, so its bounds are the answer.
    if (fLayout == B_ITEMS_IN_ROW) {
        const TextMetrics metrics = Metrics(*be_plain_font);
        float right = kRowMargin;
        if (!fItems.empty())
            right = fItems.back()->fFrame.right + 1;
        if (width != nullptr)
            *width = right + kRowMargin;
        if (height != nullptr)
            *height = metrics.height + 6;
        return;
    }
    if (width != nullptr)
        *width = Bounds().Width() + 1;
    if (height != nullptr)
        *height = Bounds().Height() + 1;
}

BMenuItem* BMenu::ItemUnder(BPoint point) const
{
    for (BMenuItem* item : fItems) {
        if (item->fFrame.Contains(point))
            return item;
    }
    return nullptr;
}

BMenuItem* BMenu::FindShortcut(uint32 key, uint32 modifiers) const
{
    // Just these three modifiers count, so lock keys and the rest don't stop a shortcut from
    // matching.
    const uint32 wanted = modifiers & (B_COMMAND_KEY | B_SHIFT_KEY | B_OPTION_KEY);
    for (BMenuItem* item : fItems) {
        if (item->Submenu() != nullptr) {
            if (BMenuItem* found = item->Submenu()->FindShortcut(key, modifiers))
                return found;
            // An item with a submenu is searched through but is not matched itself.
            continue;
        }
        if (item->fShortcut == 0)
            continue;
        const uint32 itemModifiers
            = item->fModifiers & (B_COMMAND_KEY | B_SHIFT_KEY | B_OPTION_KEY);
        // Letter case is ignored because Shift is compared as a modifier: with Command held, s and
        // S both match an item for S, but holding Shift as well needs an item that asks for it.
        // Disabled items are returned too, so the caller must check.
        if (tolower(uint8(item->fShortcut)) == tolower(int(key & 0xff)) && itemModifiers == wanted)
            return item;
    }
    return nullptr;
}
