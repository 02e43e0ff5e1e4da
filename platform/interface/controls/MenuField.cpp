/*
 * Shows a label beside a button that carries the marked item's label, and opens its owned menu as
 * a pop-up below that button. Mouse and keys both lead to OpenMenu, which stores the pop-up's
 * messenger in fMenuWindow. The chosen and closed messages come back to MessageReceived, which
 * applies the choice or forgets the window. ButtonFrame serves both drawing and hit testing, so
 * the two agree.
 */
#include <MenuField.h>

#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <Window.h>

#include "interface/controls/ControlLook.h"
#include "interface/controls/MenuWindow.h"
#include "kernel/KillPoint.h"

#include <algorithm>
#include <cmath>

using namespace platform::look;

namespace {

// Width kept free for the arrow at the button's right. Draw centres the arrow 10 in from the edge
// and makes it 4 wide each way, so it spans 14 to 6 from the edge, within these 16.
constexpr float kArrowRoom = 16;

} // namespace

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
    uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW)
    , fMenu(menu)
    , fLabel(label != nullptr ? label : "")
{
    SetFont(be_plain_font);
    // Kept so that AttachedToWindow can tell whether another colour was set in the meantime.
    fInitialViewColor = ViewColor();
    // The text width is rounded up before the gap is added: a label 40.2 wide puts the divider at
    // 41 + 7 = 48.
    if (!fLabel.empty())
        fDivider = std::ceil(be_plain_font->StringWidth(fLabel.c_str())) + 7;
    // As owner view, the field leads BMenu::RootWindow to its window and is redrawn when an item
    // changes.
    if (fMenu != nullptr)
        fMenu->SetOwnerView(this);
    // The field is as high as its font needs, whatever frame it is given.
    float height;
    GetPreferredSize(nullptr, &height);
    ResizeTo(frame.Width(), height - 1);
}

BMenuField::~BMenuField()
{
    // The pop-up was given fMenu, so it is abandoned before the menu is deleted.
    if (fMenuWindow.IsValid())
        platform::AbandonMenu(fMenuWindow);
    delete fMenu;
}

void BMenuField::SetLabel(const char* label)
{
    platform::KillPoint();
    fLabel = label != nullptr ? label : "";
    Invalidate();
}

void BMenuField::SetDivider(float dividingLine)
{
    fDivider = std::floor(dividingLine);
    Invalidate();
}

void BMenuField::SetEnabled(bool enabled)
{
    platform::KillPoint();
    if (enabled == fEnabled)
        return;
    fEnabled = enabled;
    // A disabled field gives up the focus, since it no longer reacts to keys.
    if (!enabled && IsFocus())
        BView::MakeFocus(false);
    Invalidate();
}

const char* BMenuField::ButtonLabel() const
{
    // The marked item comes first, then the menu's name. An empty string stands in for a missing
    // menu or name, since the result is measured and drawn.
    if (fMenu == nullptr)
        return "";
    if (BMenuItem* marked = fMenu->FindMarked())
        return marked->Label();
    return fMenu->Name() != nullptr ? fMenu->Name() : "";
}

BRect BMenuField::ButtonFrame() const
{
    const BRect bounds = Bounds();
    // All items are measured, not just the marked one, so the button keeps its width as the mark
    // moves.
    float widest = 0;
    if (fMenu != nullptr) {
        for (int32 i = 0; BMenuItem* item = fMenu->ItemAt(i); i++)
            widest = std::max(widest, std::ceil(be_plain_font->StringWidth(item->Label())));
    }
    // With nothing marked the button shows the menu's name, which may be wider than the items.
    widest = std::max(widest, std::ceil(be_plain_font->StringWidth(ButtonLabel())));
    // With the divider at 48 and a widest text of 60, right is 48 + 60 + 12 + 16 = 136, or the
    // field's edge if that is nearer. The minimum is 48 + 16 + 8 = 72, even where that passes the
    // edge.
    const float right = std::min(bounds.right, fDivider + widest + 12 + kArrowRoom);
    return BRect(bounds.left + fDivider, bounds.top, std::max(right, fDivider + kArrowRoom + 8),
        bounds.bottom);
}

void BMenuField::Draw(BRect)
{
    const rgb_color base = ViewColor();
    const BRect bounds = Bounds();
    SetHighColor(base);
    FillRect(bounds);
    BFont font;
    GetFont(&font);
    const rgb_color textColor = fEnabled ? kText : kDisabledText;
    const BRect button = ButtonFrame();
    const float baseline = CentredBaseline(font, button);
    if (!fLabel.empty())
        DrawText(this, fLabel.c_str(), bounds.left + 1, baseline, textColor);

    // A raised button with the chosen item and a small arrow.
    SetHighColor(fEnabled ? kDarkShadow : Tint(base, 1.25f));
    StrokeRect(button);
    BRect face = RaisedBevel(this, button.InsetByCopy(1, 1), base);
    SetHighColor(fEnabled ? Tint(base, 0.8f) : base);
    FillRect(face);
    DrawText(this, ButtonLabel(), face.left + 4, baseline, textColor);
    const float arrowX = button.right - 10;
    const float arrowY = std::floor((button.top + button.bottom) / 2) - 1;
    SetHighColor(textColor);
    FillTriangle(
        BPoint(arrowX - 4, arrowY - 1), BPoint(arrowX + 4, arrowY - 1), BPoint(arrowX, arrowY + 3));
    if (IsFocus() && fEnabled)
        FocusFrame(this, button);
}

void BMenuField::AttachedToWindow()
{
    BView::AttachedToWindow();
    // Drawn on the parent's colour unless given a colour of its own.
    if (Parent() != nullptr && ViewColor() == fInitialViewColor) {
        SetViewColor(Parent()->ViewColor());
        SetLowColor(Parent()->ViewColor());
    }
}

void BMenuField::OpenMenu(bool buttonHeld)
{
    if (!fEnabled || fMenu == nullptr || Window() == nullptr)
        return;
    // A second click or key press closes the open menu instead of opening another.
    if (fMenuWindow.IsValid()) {
        platform::AbandonMenu(fMenuWindow);
        fMenuWindow = BMessenger();
        return;
    }
    platform::MenuOpening opening;
    opening.menu = fMenu;
    opening.owner = BMessenger(this);
    const BRect button = ButtonFrame();
    opening.where = ConvertToScreen(BPoint(button.left, button.bottom + 1));
    opening.buttonHeld = buttonHeld;
    fMenuWindow = platform::OpenMenu(opening);
}

void BMenuField::MouseDown(BPoint where)
{
    if (fEnabled && ButtonFrame().Contains(where))
        OpenMenu(true);
}

void BMenuField::KeyDown(const char* bytes, int32 numBytes)
{
    platform::KillPoint();
    // Opened from the keyboard, the menu is told that no mouse button is held. Other keys go on to
    // BView.
    if (fEnabled && numBytes == 1
        && (bytes[0] == B_SPACE || bytes[0] == B_DOWN_ARROW || bytes[0] == B_UP_ARROW)) {
        OpenMenu(false);
        return;
    }
    BView::KeyDown(bytes, numBytes);
}

void BMenuField::MakeFocus(bool focus)
{
    // Only gaining the focus is refused; a disabled field can still lose it.
    if (focus && !fEnabled)
        return;
    BView::MakeFocus(focus);
    Invalidate();
}

void BMenuField::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case platform::kMsgMenuChosen: {
        void* pointer = nullptr;
        int32 index = -1;
        message->FindPointer("menu", &pointer);
        message->FindInt32("index", &index);
        // A message that names another menu is ignored. The null test is needed because pointer
        // starts as nullptr and would equal a missing fMenu.
        if (pointer == fMenu && fMenu != nullptr) {
            if (BMenuItem* chosen = fMenu->ItemAt(index))
                fMenu->ChooseItem(chosen);
        }
        Invalidate();
        return;
    }
    case platform::kMsgMenuClosed: {
        BMessenger window;
        message->FindMessenger("window", &window);
        // A late notice from an earlier pop-up must not clear the messenger of the one now open.
        if (window == fMenuWindow)
            fMenuWindow = BMessenger();
        Invalidate();
        return;
    }
    default:
        BView::MessageReceived(message);
        return;
    }
}

void BMenuField::GetPreferredSize(float* width, float* height)
{
    BFont font;
    GetFont(&font);
    const TextMetrics metrics = Metrics(font);
    // The button's right edge is an inclusive coordinate that already contains the divider, so
    // adding one gives the width.
    if (width != nullptr)
        *width = ButtonFrame().right + 1;
    if (height != nullptr)
        *height = metrics.height + 8;
}
