/*
 * Presents windows, views, menu items and file rows as one tree of nodes for assistive technology,
 * reading every answer from the live objects at the time of the call. A Node is a kind with plain
 * pointers and a row number: it owns nothing and is usable only as long as the objects behind it
 * exist. RoleOf decides by class what a node is, and StatesOf and InterfacesOf switch on its
 * answer, so a new role usually means a change in all three. ChildrenOf and ParentOf walk the same
 * tree in opposite directions and have to agree. The code here takes no lock itself.
 */
#include "accessibility/AccessibleNode.h"

#include "display/Display.h"
#include "display/DisplayScale.h"
#include "filepanel/FilePanelPoseView.h"

#include <Alert.h>
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <Control.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <RadioButton.h>
#include <ScrollBar.h>
#include <Slider.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>
#include <View.h>
#include <Window.h>

namespace platform::accessibility {

namespace {

// Without a display, units and pixels are the same.
float DisplayScale()
{
    Display* display = GetDisplay();
    return display != nullptr ? display->Scale() : 1;
}

// A BRect includes its right and bottom edge, hence the + 1. Both edges are scaled and then
// subtracted, rather than scaling the width, so that rectangles side by side still meet at a
// fractional scale. At scale 2, units 10 to 19 have the edges 20 and 40: 20 pixels wide.
PixelRect ToPixels(BRect units)
{
    const float scale = DisplayScale();
    PixelRect pixels;
    pixels.x = ScaledEdge(units.left, scale);
    pixels.y = ScaledEdge(units.top, scale);
    pixels.width = ScaledEdge(units.right + 1, scale) - pixels.x;
    pixels.height = ScaledEdge(units.bottom + 1, scale) - pixels.y;
    return pixels;
}

// Takes a childless view in an alert that is no control to be the alert's message. A view without
// a window fails the first cast. NameOf relies on a true answer here when it casts the view's
// window to BAlert without a check.
bool IsAlertText(const BView* view)
{
    return dynamic_cast<BAlert*>(view->Window()) != nullptr && view->CountChildren() == 0
        && dynamic_cast<const BControl*>(view) == nullptr;
}

// Whether a view shows on its own: not hidden, and its window not hidden.
bool ViewShows(BWindow* window, BView* view)
{
    // The view must still be in the window its node was made with: one since removed or moved to
    // another window does not show, even if it is not hidden.
    return window != nullptr && !window->IsHidden() && view->Window() == window
        && !view->IsHidden();
}

// Separators are included, so a node's place among the children is also its index in the menu.
std::vector<Node> ItemsOf(BWindow* window, BMenu* menu)
{
    std::vector<Node> items;
    for (int32 i = 0; i < menu->CountItems(); i++)
        items.push_back(Node::MenuItem(window, menu->ItemAt(i)));
    return items;
}

} // namespace

Node Node::Window(BWindow* window)
{
    Node node;
    node.kind = Kind::kWindow;
    node.window = window;
    return node;
}

Node Node::View(BWindow* window, BView* view)
{
    Node node;
    node.kind = Kind::kView;
    node.window = window;
    node.view = view;
    return node;
}

// The window is the one through which the item was reached, handed down by ChildrenOf. It is not
// asked of the item's menu, which may have no window while it is closed.
Node Node::MenuItem(BWindow* window, BMenuItem* item)
{
    Node node;
    node.kind = Kind::kMenuItem;
    node.window = window;
    node.item = item;
    return node;
}

// The window is read at this moment, so it is null for a list that is not attached. The list has
// to be a FilePanelPoseView: the functions below cast it to that without a check.
Node Node::Row(BView* list, int32 row)
{
    Node node;
    node.kind = Kind::kRow;
    node.window = list->Window();
    node.view = list;
    node.row = row;
    return node;
}

// Rows have no object of their own and answer with their list, so this pointer alone does not tell
// two rows, or a row and its list, apart.
const void* Node::Object() const
{
    switch (kind) {
    case Kind::kWindow:
        return window;
    case Kind::kView:
    case Kind::kRow:
        return view;
    case Kind::kMenuItem:
        return item;
    default:
        return nullptr;
    }
}

// Comparing every field works for all kinds because the makers above leave those their kind does
// not use at their defaults. The same menu item reached through two windows gives two unequal
// nodes.
bool Node::operator==(const Node& other) const
{
    return kind == other.kind && window == other.window && view == other.view && item == other.item
        && row == other.row;
}

// Popup menus float in windows of their own, but the tree reaches their items through the field or
// the item that opens them, so such a window is not a node to perceive.
bool IsPerceivableWindow(BWindow* window)
{
    return window != nullptr && window->Feel() != B_POPUP_MENU_WINDOW_FEEL;
}

// The text view inside a text control is an inner part: the control stands for both. A text view
// anywhere else stands for itself, and null comes back as null.
BView* PerceivedView(BView* view)
{
    if (dynamic_cast<BTextView*>(view) != nullptr
        && dynamic_cast<BTextControl*>(view->Parent()) != nullptr)
        return view->Parent();
    return view;
}

// The first match wins, so the order of the tests is part of the result.
Role RoleOf(const Node& node)
{
    switch (node.kind) {
    case Node::Kind::kApplication:
        return Role::kApplication;
    case Node::Kind::kWindow:
        // Has to come before the dialog test, which an alert could pass as well by its feel or
        // look.
        if (dynamic_cast<BAlert*>(node.window) != nullptr)
            return Role::kAlert;
        // A window made a dialog of another (the file panel, a settings
        // window) answers as one.
        if (node.window->IsDialog() || node.window->Feel() != B_NORMAL_WINDOW_FEEL
            || node.window->Look() == B_MODAL_WINDOW_LOOK)
            return Role::kDialog;
        return Role::kFrame;
    case Node::Kind::kMenuItem:
        // An item with a submenu takes the same role as a BMenu view, so code that switches on the
        // role sees both under kMenu and must not assume a view.
        if (node.item->IsSeparator())
            return Role::kSeparator;
        return node.item->Submenu() != nullptr ? Role::kMenu : Role::kMenuItem;
    case Node::Kind::kRow:
        return Role::kListItem;
    default:
        break;
    }
    BView* view = node.view;
    if (view == nullptr)
        return Role::kPanel;
    if (dynamic_cast<BButton*>(view) != nullptr)
        return Role::kPushButton;
    if (dynamic_cast<BCheckBox*>(view) != nullptr)
        return Role::kCheckBox;
    if (dynamic_cast<BRadioButton*>(view) != nullptr)
        return Role::kRadioButton;
    if (dynamic_cast<BSlider*>(view) != nullptr)
        return Role::kSlider;
    if (dynamic_cast<BTextControl*>(view) != nullptr || dynamic_cast<BTextView*>(view) != nullptr)
        return Role::kEntry;
    // BMenuBar derives from BMenu, so it is tested first; the other way round every menu bar would
    // be a plain menu.
    if (dynamic_cast<BMenuBar*>(view) != nullptr)
        return Role::kMenuBar;
    if (dynamic_cast<BMenu*>(view) != nullptr)
        return Role::kMenu;
    if (dynamic_cast<BMenuField*>(view) != nullptr)
        return Role::kComboBox;
    if (dynamic_cast<BScrollBar*>(view) != nullptr)
        return Role::kScrollBar;
    if (dynamic_cast<BStringView*>(view) != nullptr)
        return Role::kLabel;
    if (dynamic_cast<FilePanelPoseView*>(view) != nullptr)
        return Role::kList;
    if (dynamic_cast<BBox*>(view) != nullptr)
        return Role::kPanel;
    if (IsAlertText(view))
        return Role::kLabel;
    // What is left and draws without having children is taken for a picture. Most classes above
    // draw too, so this test is only meaningful after theirs.
    if ((view->Flags() & B_WILL_DRAW) && view->CountChildren() == 0)
        return Role::kImage;
    return Role::kPanel;
}

std::string NameOf(const Node& node)
{
    // Labels and titles may be null, and a std::string must not be built from a null pointer.
    auto text = [](const char* label) { return std::string(label != nullptr ? label : ""); };
    switch (node.kind) {
    case Node::Kind::kApplication:
        return "";
    case Node::Kind::kWindow:
        // An alert with an empty title is named by its message instead, so that it does not open
        // nameless.
        if (auto* alert = dynamic_cast<BAlert*>(node.window); alert && *alert->Title() == '\0')
            return text(alert->Text());
        return text(node.window->Title());
    case Node::Kind::kMenuItem:
        return node.item->IsSeparator() ? "" : text(node.item->Label());
    case Node::Kind::kRow: {
        auto* list = static_cast<FilePanelPoseView*>(node.view);
        // A row number can outlive the entries it was made for, when the list has become shorter.
        // Such a node gets no name instead of reading past the end.
        if (node.row < 0 || node.row >= list->CountEntries())
            return "";
        return list->Entries()[size_t(node.row)].name;
    }
    default:
        break;
    }
    BView* view = node.view;
    // A field is named by its label, without the colon that leads to it.
    auto fieldName = [&text](const char* label) {
        // Strips from the end only: "File name: " becomes "File name", while a colon inside the
        // label stays. A label of nothing but colons and spaces ends up empty.
        std::string name = text(label);
        while (!name.empty() && (name.back() == ':' || name.back() == ' '))
            name.pop_back();
        return name;
    };
    // A text control is a BControl too, so it comes before the general case, which would leave the
    // colon in the name.
    if (auto* field = dynamic_cast<BTextControl*>(view))
        return fieldName(field->Label());
    if (auto* control = dynamic_cast<BControl*>(view))
        return text(control->Label());
    if (auto* field = dynamic_cast<BMenuField*>(view))
        return fieldName(field->Label());
    if (auto* box = dynamic_cast<BBox*>(view))
        return text(box->Label());
    if (auto* label = dynamic_cast<BStringView*>(view))
        return text(label->Text());
    if (dynamic_cast<BMenu*>(view) != nullptr) {
        // A field's menu is named after what it offers.
        if (auto* field = dynamic_cast<BMenuField*>(static_cast<BMenu*>(view)->OwnerView()))
            return fieldName(field->Label());
        return text(view->Name());
    }
    if (IsAlertText(view))
        return text(static_cast<BAlert*>(view->Window())->Text());
    if (dynamic_cast<FilePanelPoseView*>(view) != nullptr)
        return "Files";
    // These would otherwise answer with the view's internal name, which tells a user nothing. What
    // gets past this point, such as a picture or a text view outside a text control, does use that
    // name.
    if (dynamic_cast<BScrollBar*>(view) != nullptr || RoleOf(node) == Role::kPanel)
        return "";
    return text(view->Name());
}

std::string DescriptionOf(const Node& node)
{
    if (node.kind == Node::Kind::kMenuItem && !node.item->IsSeparator())
        return node.item->ShortcutText();
    return "";
}

// Windows, items and rows are finished inside the first switch. Views go on below: first the
// states common to all of them, then focus, then what their role adds.
StateSet StatesOf(const Node& node)
{
    StateSet states;
    switch (node.kind) {
    case Node::Kind::kApplication:
        return states;
    case Node::Kind::kWindow: {
        BWindow* window = node.window;
        const bool shown = !window->IsHidden();
        states.Add(State::kEnabled);
        states.Add(State::kSensitive);
        states.Set(State::kShowing, shown);
        states.Set(State::kVisible, shown);
        states.Set(State::kActive, window->IsActive());
        states.Set(State::kResizable, !(window->Flags() & B_NOT_RESIZABLE));
        // An alert counts as modal whatever its feel; other windows only by one of the three modal
        // feels.
        states.Set(State::kModal,
            dynamic_cast<BAlert*>(window) != nullptr || window->Feel() == B_MODAL_APP_WINDOW_FEEL
                || window->Feel() == B_MODAL_SUBSET_WINDOW_FEEL
                || window->Feel() == B_MODAL_ALL_WINDOW_FEEL);
        return states;
    }
    case Node::Kind::kMenuItem: {
        BMenuItem* item = node.item;
        BMenu* menu = item->Menu();
        // An item has no visibility of its own here: it shows when its menu sits in a window and
        // neither is hidden. The items of a closed menu are therefore visible but not showing.
        const bool showing = menu != nullptr && menu->Window() != nullptr && !menu->IsHidden()
            && !menu->Window()->IsHidden();
        states.Set(State::kEnabled, item->IsEnabled());
        states.Set(State::kSensitive, item->IsEnabled());
        states.Set(State::kSelectable, !item->IsSeparator());
        states.Add(State::kVisible);
        states.Set(State::kShowing, showing);
        states.Set(State::kFocusable, item->IsEnabled() && !item->IsSeparator());
        // Being checkable comes from the menu's mode, not from the mark, so in a radio menu the
        // unmarked items have it too.
        if (menu != nullptr && menu->IsRadioMode())
            states.Add(State::kCheckable);
        states.Set(State::kChecked, item->IsMarked());
        states.Set(State::kSelected, item->IsMarked());
        return states;
    }
    case Node::Kind::kRow: {
        auto* list = static_cast<FilePanelPoseView*>(node.view);
        states.Add(State::kEnabled);
        states.Add(State::kSensitive);
        states.Add(State::kSelectable);
        states.Add(State::kVisible);
        states.Set(State::kShowing, ViewShows(node.window, list));
        states.Set(State::kSelected, list->Selection() == node.row);
        return states;
    }
    default:
        break;
    }

    BView* view = node.view;
    const bool shows = ViewShows(node.window, view);
    // Menu fields and menus are not BControls, so each needs its own question. A view of any other
    // class has no such setting and counts as enabled.
    bool enabled = true;
    if (auto* control = dynamic_cast<BControl*>(view))
        enabled = control->IsEnabled();
    else if (auto* field = dynamic_cast<BMenuField*>(view))
        enabled = field->IsEnabled();
    else if (auto* menu = dynamic_cast<BMenu*>(view))
        enabled = menu->IsEnabled();
    states.Set(State::kEnabled, enabled);
    states.Set(State::kSensitive, enabled);
    states.Set(State::kVisible, !view->IsHidden());
    states.Set(State::kShowing, shows);

    // In a text control it is the inner text view that takes the focus. Asking the control itself
    // would report a field as unfocused while the user types in it.
    BView* focusTaker = view;
    if (auto* field = dynamic_cast<BTextControl*>(view))
        focusTaker = field->TextView();
    if (focusTaker != nullptr) {
        // The file list counts as focusable whatever its flags say. A disabled view never does,
        // though kFocused still reports where the focus really is.
        const bool focusable = (focusTaker->Flags() & B_NAVIGABLE) != 0
            || dynamic_cast<FilePanelPoseView*>(view) != nullptr;
        states.Set(State::kFocusable, focusable && enabled);
        states.Set(State::kFocused, focusTaker->IsFocus());
    }

    // The casts below are unchecked: they hold because RoleOf gives each of these roles only after
    // a dynamic_cast to the matching class. Giving one of them to another class would break them.
    switch (RoleOf(node)) {
    case Role::kCheckBox:
    case Role::kRadioButton:
        states.Add(State::kCheckable);
        states.Set(State::kChecked, static_cast<BControl*>(view)->Value() != B_CONTROL_OFF);
        break;
    case Role::kPushButton:
        states.Set(State::kIsDefault,
            view->Window() != nullptr
                && view->Window()->DefaultButton() == static_cast<BButton*>(view));
        break;
    case Role::kEntry:
        // Both a text control and a bare text view have this role; TextViewOf finds the text in
        // either, or null.
        if (BTextView* text = TextViewOf(node)) {
            states.Set(State::kEditable, text->IsEditable() && enabled);
            states.Add(State::kSingleLine);
            states.Set(State::kSelectableText, text->IsSelectable());
        }
        break;
    case Role::kSlider:
        states.Add(State::kHorizontal);
        break;
    case Role::kScrollBar:
        states.Add(static_cast<BScrollBar*>(view)->Orientation() == B_HORIZONTAL
                ? State::kHorizontal
                : State::kVertical);
        break;
    default:
        break;
    }
    return states;
}

// The answer is a set of bits. Everything but the application has kComponent, since it has a place
// on the screen, and the role adds the rest: a check box gets kComponent | kAction.
uint32 InterfacesOf(const Node& node)
{
    if (node.kind == Node::Kind::kApplication)
        return kApplicationInterface;
    uint32 interfaces = kComponent;
    if (node.kind == Node::Kind::kWindow)
        return interfaces;
    switch (RoleOf(node)) {
    case Role::kPushButton:
    case Role::kCheckBox:
    case Role::kRadioButton:
    case Role::kMenuItem:
        interfaces |= kAction;
        break;
    // Covers a BMenu view and an item with a submenu; MenuOf finds the menu to select in for both.
    case Role::kMenu:
        interfaces |= kAction | kSelection;
        break;
    case Role::kMenuBar:
        interfaces |= kSelection;
        break;
    case Role::kComboBox:
        interfaces |= kAction | kSelection;
        break;
    case Role::kSlider:
    case Role::kScrollBar:
        interfaces |= kValue;
        break;
    case Role::kEntry:
        interfaces |= kText | kEditableText;
        break;
    case Role::kList:
        interfaces |= kSelection;
        break;
    case Role::kListItem:
        interfaces |= kAction;
        break;
    default:
        break;
    }
    return interfaces;
}

// The application's node gets an empty list, although ParentOf names it as the parent of every
// window.
std::vector<Node> ChildrenOf(const Node& node)
{
    std::vector<Node> children;
    switch (node.kind) {
    case Node::Kind::kWindow:
        for (int32 i = 0; i < node.window->CountChildren(); i++)
            children.push_back(Node::View(node.window, node.window->ChildAt(i)));
        return children;
    case Node::Kind::kMenuItem:
        // The submenu's items hang directly from the item, with no node for the submenu in
        // between. ParentOf skips it in the same way.
        if (BMenu* submenu = node.item->Submenu())
            return ItemsOf(node.window, submenu);
        return children;
    case Node::Kind::kView:
        break;
    default:
        return children;
    }
    BView* view = node.view;
    // Items are not views, so a menu, or a menu bar, must be caught before the walk over child
    // views at the end.
    if (auto* menu = dynamic_cast<BMenu*>(view))
        return ItemsOf(node.window, menu);
    if (auto* field = dynamic_cast<BMenuField*>(view)) {
        // Only the menu is listed; other child views of the field stay out of the tree.
        if (field->Menu() != nullptr)
            children.push_back(Node::View(node.window, field->Menu()));
        return children;
    }
    if (auto* list = dynamic_cast<FilePanelPoseView*>(view)) {
        for (int32 row = 0; row < list->CountEntries(); row++)
            children.push_back(Node::Row(list, row));
        return children;
    }
    // Controls are leaves. This keeps a text control's inner text view out of the tree, matching
    // PerceivedView.
    if (dynamic_cast<BTextControl*>(view) != nullptr || dynamic_cast<BControl*>(view) != nullptr)
        return children;
    for (int32 i = 0; i < view->CountChildren(); i++)
        children.push_back(Node::View(node.window, view->ChildAt(i)));
    return children;
}

Node ParentOf(const Node& node)
{
    Node application;
    application.kind = Node::Kind::kApplication;
    switch (node.kind) {
    case Node::Kind::kWindow:
        return application;
    case Node::Kind::kRow:
        return Node::View(node.window, node.view);
    // For an Open item in a File menu, the menu's super item is File, which becomes the parent.
    // File itself sits in the menu bar, which has no super item, so its parent is the bar's view.
    case Node::Kind::kMenuItem: {
        BMenu* menu = node.item->Menu();
        if (menu == nullptr)
            return Node::Window(node.window);
        if (BMenuItem* super = menu->Superitem())
            return Node::MenuItem(node.window, super);
        return Node::View(node.window, menu);
    }
    case Node::Kind::kView: {
        BView* view = node.view;
        if (auto* menu = dynamic_cast<BMenu*>(view)) {
            if (menu->Superitem() != nullptr)
                return Node::MenuItem(node.window, menu->Superitem());
            // A field's menu hangs from the field, wherever it is shown.
            if (auto* field = dynamic_cast<BMenuField*>(menu->OwnerView()))
                return Node::View(node.window, field);
        }
        BView* parent = view->Parent();
        // A window's own root view is not shown: its children are the
        // window's.
        if (parent == nullptr || parent->Parent() == nullptr)
            return Node::Window(node.window);
        return Node::View(node.window, PerceivedView(parent));
    }
    default:
        return Node();
    }
}

// A window's frame is in screen coordinates already; the rest is converted from its view's. What
// is not attached to a window has no place on the screen and gets an empty PixelRect.
PixelRect ExtentsOf(const Node& node)
{
    switch (node.kind) {
    case Node::Kind::kWindow:
        return ToPixels(node.window->Frame());
    case Node::Kind::kMenuItem: {
        BMenu* menu = node.item->Menu();
        if (menu == nullptr || menu->Window() == nullptr)
            return PixelRect();
        return ToPixels(menu->ConvertToScreen(node.item->Frame()));
    }
    case Node::Kind::kRow: {
        auto* list = static_cast<FilePanelPoseView*>(node.view);
        if (list->Window() == nullptr)
            return PixelRect();
        return ToPixels(list->ConvertToScreen(list->RowFrame(node.row)));
    }
    case Node::Kind::kView:
        if (node.view->Window() == nullptr)
            return PixelRect();
        return ToPixels(node.view->ConvertToScreen(node.view->Bounds()));
    default:
        return PixelRect();
    }
}

// The rectangle is in the view's own coordinates. Unlike ExtentsOf this does not check for a
// window, so the view has to be attached.
PixelRect ScreenPixelsOf(BView* view, BRect rect)
{
    return ToPixels(view->ConvertToScreen(rect));
}

float PixelsPerUnit()
{
    return DisplayScale();
}

BTextView* TextViewOf(const Node& node)
{
    // The kind is tested first because a row carries a view as well: its list, which must not
    // answer for it.
    if (node.kind != Node::Kind::kView)
        return nullptr;
    if (auto* field = dynamic_cast<BTextControl*>(node.view))
        return field->TextView();
    return dynamic_cast<BTextView*>(node.view);
}

// Gives the menu whose items are the node's choices: an item's submenu, a field's menu or the menu
// itself. It is null for an item that opens nothing and for a field without a menu.
BMenu* MenuOf(const Node& node)
{
    if (node.kind == Node::Kind::kMenuItem)
        return node.item->Submenu();
    if (node.kind != Node::Kind::kView)
        return nullptr;
    if (auto* field = dynamic_cast<BMenuField*>(node.view))
        return field->Menu();
    return dynamic_cast<BMenu*>(node.view);
}

const char* RoleName(Role role)
{
    // Without a default case, a compiler that warns about unhandled enum values can point out a
    // role added without a name. Such a role would answer "unknown".
    switch (role) {
    case Role::kAlert:
        return "alert";
    case Role::kCheckBox:
        return "check box";
    case Role::kComboBox:
        return "combo box";
    case Role::kDialog:
        return "dialog";
    case Role::kFrame:
        return "frame";
    case Role::kImage:
        return "image";
    case Role::kLabel:
        return "label";
    case Role::kList:
        return "list";
    case Role::kListItem:
        return "list item";
    case Role::kMenu:
        return "menu";
    case Role::kMenuBar:
        return "menu bar";
    case Role::kMenuItem:
        return "menu item";
    case Role::kPanel:
        return "panel";
    case Role::kPushButton:
        return "push button";
    case Role::kRadioButton:
        return "radio button";
    case Role::kScrollBar:
        return "scroll bar";
    case Role::kSeparator:
        return "separator";
    case Role::kSlider:
        return "slider";
    case Role::kWindow:
        return "window";
    case Role::kApplication:
        return "application";
    case Role::kEntry:
        return "entry";
    }
    return "unknown";
}

} // namespace platform::accessibility
