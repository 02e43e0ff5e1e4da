/*
 * Keeps the label, shortcut, mark and enabled state of one menu entry, and draws the entry into
 * the view of the menu that holds it. Setters store the new state and then call the menu's
 * _ItemChanged, so an item without a menu can be changed freely and simply notifies nobody. Draw
 * paints highlight and tick, then leaves label, shortcut and submenu arrow to DrawContent; both
 * take their place from fFrame and their colour from IsEnabled. Invoke sends a stamped copy of the
 * message and refuses while IsEnabled is false. The separator is an item that stays disabled and
 * replaces measuring and drawing.
 */
#include <MenuItem.h>

#include <Menu.h>
#include <Message.h>
#include <OS.h>
#include <Window.h>

#include "interface/AccessibilityObserver.h"
#include "interface/controls/ControlLook.h"
#include "interface/controls/MenuLook.h"
#include "kernel/KillPoint.h"

#include <cctype>
#include <cmath>

using namespace platform::look;

// A shortcut implies the command key, whatever modifiers were passed; without a shortcut the
// modifiers are dropped, so fModifiers is nonzero only beside a real shortcut. SetShortcut keeps
// the same rule.
BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : BInvoker(message, nullptr)
    , fLabel(label != nullptr ? label : "")
    , fShortcut(shortcut)
    , fModifiers(shortcut != 0 ? (modifiers | B_COMMAND_KEY) : 0)
{
}

// The label is copied from the menu's name here, so a later change of that name does not reach it.
// The menu gets a link back to this item and from now on belongs to it: the destructor deletes it.
BMenuItem::BMenuItem(BMenu* menu, BMessage* message)
    : BInvoker(message, nullptr)
    , fLabel(menu != nullptr && menu->Name() != nullptr ? menu->Name() : "")
    , fSubmenu(menu)
{
    if (menu != nullptr)
        menu->fSuperitem = this;
}

BMenuItem::~BMenuItem()
{
    // The observer hears of the end before the submenu is deleted.
    if (auto* observer = platform::CurrentAccessibilityObserver())
        observer->ObjectGone(this);
    delete fSubmenu;
}

void BMenuItem::SetLabel(const char* label)
{
    platform::KillPoint();
    const std::string text = label != nullptr ? label : "";
    if (text == fLabel)
        return;
    fLabel = text;
    if (fMenu != nullptr)
        fMenu->_ItemChanged(this);
}

void BMenuItem::SetEnabled(bool enabled)
{
    platform::KillPoint();
    if (enabled == fEnabled)
        return;
    fEnabled = enabled;
    if (fMenu != nullptr)
        fMenu->_ItemChanged(this);
}

// An item counts as enabled when its own flag, its submenu's flag and the holding menu all agree.
// SetEnabled(true) may therefore leave this false, for instance inside a disabled menu.
bool BMenuItem::IsEnabled() const
{
    if (!fEnabled)
        return false;
    if (fSubmenu != nullptr && !fSubmenu->fEnabled)
        return false;
    return fMenu == nullptr || fMenu->IsEnabled();
}

void BMenuItem::SetMarked(bool marked)
{
    platform::KillPoint();
    // In radio mode the other marks go first, and this happens even if this item is already
    // marked. Unmarking skips the pass, so a radio menu can end up with no mark at all.
    if (marked && fMenu != nullptr && fMenu->IsRadioMode()) {
        for (BMenuItem* other : fMenu->fItems) {
            if (other != this && other->fMarked) {
                other->fMarked = false;
                fMenu->_ItemChanged(other);
            }
        }
    }
    if (marked == fMarked)
        return;
    fMarked = marked;
    if (fMenu != nullptr) {
        fMenu->_ItemChanged(this);
        // Told after fMarked is set, and for marking only; clearing a mark gives just the change
        // notice.
        if (marked)
            fMenu->ItemMarked(this);
    }
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
    fShortcut = shortcut;
    fModifiers = shortcut != 0 ? (modifiers | B_COMMAND_KEY) : 0;
    if (fMenu != nullptr)
        fMenu->_ItemChanged(this);
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
    if (modifiers != nullptr)
        *modifiers = fModifiers;
    return fShortcut;
}

// Builds the text in a fixed order: 's' with command and shift gives "Ctrl+Shift+S". Command and
// control both read as "Ctrl+", which appears once even if both are set.
std::string BMenuItem::ShortcutText() const
{
    if (fShortcut == 0)
        return std::string();
    std::string text;
    if (fModifiers & (B_COMMAND_KEY | B_CONTROL_KEY))
        text += "Ctrl+";
    if (fModifiers & B_OPTION_KEY)
        text += "Alt+";
    if (fModifiers & B_SHIFT_KEY)
        text += "Shift+";
    // The cast matters: toupper is undefined for negative values, which a plain char above 127 can
    // be.
    text += char(toupper(uint8(fShortcut)));
    return text;
}

// A message passed in takes precedence over the item's own; with neither, the result is
// B_BAD_VALUE.
status_t BMenuItem::Invoke(BMessage* message)
{
    platform::KillPoint();
    if (!IsEnabled())
        return B_NOT_ALLOWED;
    if (message == nullptr)
        message = Message();
    if (message == nullptr)
        return B_BAD_VALUE;
    // Fields are added to a copy, as adding them to the stored message would pile up another
    // "when" and "source" with each call.
    BMessage copy(*message);
    copy.AddInt64("when", system_time());
    copy.AddPointer("source", this);
    BMessenger fallback;
    if (fMenu != nullptr) {
        if (BWindow* window = fMenu->RootWindow())
            fallback = BMessenger(window);
    }
    return SendTo(&copy, fallback);
}

// Measures the label alone, rounded up to whole pixels; shortcut, tick and padding are not
// included. Either pointer may be null.
void BMenuItem::GetContentSize(float* width, float* height)
{
    const BFont& font = *be_plain_font;
    if (width != nullptr)
        *width = std::ceil(font.StringWidth(fLabel.c_str()));
    if (height != nullptr)
        *height = Metrics(font).height;
}

void BMenuItem::DrawContent()
{
    if (fMenu == nullptr)
        return;
    BView* view = fMenu;
    const BFont& font = *be_plain_font;
    const bool row = fMenu->Layout() == B_ITEMS_IN_ROW;
    const rgb_color color = IsEnabled() ? kText : kDisabledText;
    const float baseline = CentredBaseline(font, fFrame);
    // In a row the label starts 8 after the frame's left edge; in a column it starts 20 after it,
    // past the tick.
    const float left
        = fFrame.left + (row ? platform::menu::kRowItemPadding : platform::menu::kColumnLeft);
    DrawText(view, fLabel.c_str(), left, baseline, color);
    if (row)
        return;
    const std::string shortcut = ShortcutText();
    if (!shortcut.empty()) {
        // Right-aligned: with the frame's right edge at 200 and a text 40 wide, it starts at 200 -
        // 10 - 40 = 150.
        const float width = std::ceil(font.StringWidth(shortcut.c_str()));
        DrawText(view, shortcut.c_str(), fFrame.right - platform::menu::kColumnRight - width,
            baseline, color);
    }
    if (fSubmenu != nullptr) {
        const float x = fFrame.right - 10;
        const float y = std::floor((fFrame.top + fFrame.bottom) / 2);
        view->SetHighColor(color);
        view->FillTriangle(BPoint(x, y - 3), BPoint(x, y + 3), BPoint(x + 3, y));
    }
}

// The order is back to front: the highlight fill would cover a tick or label drawn before it. An
// item without highlight paints no background of its own.
void BMenuItem::Draw()
{
    if (fMenu == nullptr)
        return;
    BView* view = fMenu;
    const bool row = fMenu->Layout() == B_ITEMS_IN_ROW;
    const bool highlight = fSelected && IsEnabled();
    if (highlight) {
        view->SetHighColor(kMenuSelected);
        view->FillRect(fFrame);
        if (row)
            Edge(view, fFrame, Tint(kMenuSelected, 1.3f), Tint(kMenuSelected, 0.6f));
    }
    if (fMarked && !row) {
        // A tick left of the label.
        const rgb_color color = IsEnabled() ? kText : kDisabledText;
        const float x = fFrame.left + 5;
        const float y = std::floor((fFrame.top + fFrame.bottom) / 2);
        // Two passes, the second one pixel lower, make the tick two pixels thick. It ends 14 from
        // the frame's left, short of the label at 20.
        for (float d = 0; d <= 1; d++) {
            Line(view, x, y - 1 + d, x + 3, y + 2 + d, color);
            Line(view, x + 3, y + 2 + d, x + 9, y - 4 + d, color);
        }
    }
    DrawContent();
}

BSeparatorItem::BSeparatorItem()
    : BMenuItem("", nullptr)
{
    // Names the base version because this class's own SetEnabled does nothing, which is also what
    // keeps a separator disabled afterwards.
    BMenuItem::SetEnabled(false);
}

BSeparatorItem::~BSeparatorItem() = default;

void BSeparatorItem::SetEnabled(bool) { }

void BSeparatorItem::GetContentSize(float* width, float* height)
{
    if (width != nullptr)
        *width = 0;
    if (height != nullptr)
        *height = platform::menu::kSeparatorHeight;
}

void BSeparatorItem::Draw()
{
    if (Menu() == nullptr)
        return;
    BView* view = Menu();
    const BRect frame = Frame();
    // A dark line with a white one just below looks engraved. A frame from 10 to 17 gives
    // floor(13.5) = 13, so the lines lie at 13 and 14.
    const float y = std::floor((frame.top + frame.bottom) / 2);
    Line(view, frame.left + 1, y, frame.right - 1, y, Tint(kMenuBackground, 1.3f));
    Line(view, frame.left + 1, y + 1, frame.right - 1, y + 1, kWhite);
}
