// What an assistive technology perceives of the kit's objects: for a
// window, a view, a menu item or a row of the file panel's list, its role,
// name, states, place on the screen, children and parent.
//
// A Node names the object; it holds plain pointers and is only valid while
// the caller holds the lock of the node's window (the functions here read
// the kit's objects and must be called so). The bridge keeps Nodes in its
// table of ids and drops them when their objects are deleted.
//
// Which views are shown: a text control is one text field (its inner text
// view is folded into it), a menu field a combo box holding its menu, a
// menu bar its items (an item with a sub-menu is a menu holding that
// sub-menu's items), the file panel's list its rows. Every other view is
// shown as it is: known controls by their role, a view that draws and has
// no children as an image (the picture a program shows), others as panels.
#pragma once

#include "accessibility/AtspiConstants.h"

#include <Rect.h>

#include <string>
#include <vector>

class BMenu;
class BMenuItem;
class BTextView;
class BView;
class BWindow;

namespace platform::accessibility {

struct Node {
    enum class Kind { kNone, kApplication, kWindow, kView, kMenuItem, kRow };
    Kind kind = Kind::kNone;
    BWindow* window = nullptr; // whose lock guards the object
    BView* view = nullptr; // kView; for kRow the list
    BMenuItem* item = nullptr; // kMenuItem
    int32 row = -1; // kRow

    static Node Window(BWindow* window);
    static Node View(BWindow* window, BView* view);
    static Node MenuItem(BWindow* window, BMenuItem* item);
    static Node Row(BView* list, int32 row);

    // The object the node is keyed by in the bridge's table (a row is
    // keyed by its list and index apart).
    const void* Object() const;
    bool operator==(const Node& other) const;
};

// A screen rectangle in pixels.
struct PixelRect {
    int32 x = 0, y = 0, width = 0, height = 0;
};

// Whether a window is one the bridge shows (not a menu's pop-up).
bool IsPerceivableWindow(BWindow* window);
// The view a client sees for view: the text control a text view is part
// of, or the view itself.
BView* PerceivedView(BView* view);

Role RoleOf(const Node& node);
std::string NameOf(const Node& node);
std::string DescriptionOf(const Node& node);
StateSet StatesOf(const Node& node);
uint32 InterfacesOf(const Node& node);
// Children in order; the parent (an application node for a window).
std::vector<Node> ChildrenOf(const Node& node);
Node ParentOf(const Node& node);
// Where the node shows, in screen pixels at the display's scale; empty
// for a node that does not show.
PixelRect ExtentsOf(const Node& node);

// A rectangle of a view (in its coordinates) on the screen, in pixels;
// and the display's pixels per unit.
PixelRect ScreenPixelsOf(BView* view, BRect rect);
float PixelsPerUnit();

// The text a text node edits (the field's text view), or null.
BTextView* TextViewOf(const Node& node);
// The menu whose items are a node's children (a menu bar, a field's menu,
// an item's sub-menu), or null.
BMenu* MenuOf(const Node& node);

} // namespace platform::accessibility
