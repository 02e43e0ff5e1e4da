// org.a11y.atspi.Component: where an object shows, in screen pixels at the
// display's scale, and giving it the keyboard focus.
#include "accessibility/AtspiInterface.h"

#include <View.h>
#include <Window.h>

namespace platform::accessibility {

namespace {

// Layer numbers as AT-SPI defines them; GetLayer gives the higher one to windows and the other to
// everything else.
constexpr uint32 kWidgetLayer = 3;
constexpr uint32 kWindowLayer = 7;

// Moves a node's screen rectangle to the origin the client asked for; the size stays as it is. For
// a button at (130, 90) in a panel at (120, 80) in a window at (100, 50), kWindow gives (30, 40)
// and kParent (10, 10). With kScreen, or a number that is no known type, origin stays at 0, 0 and
// the screen position is returned. So it does for a window asked for kWindow.
PixelRect ExtentsIn(const Node& node, uint32 coordinateType)
{
    PixelRect extents = ExtentsOf(node);
    PixelRect origin;
    if (coordinateType == uint32(CoordinateType::kWindow) && node.kind != Node::Kind::kWindow)
        origin = ExtentsOf(Node::Window(node.window));
    else if (coordinateType == uint32(CoordinateType::kParent))
        origin = ExtentsOf(ParentOf(node));
    extents.x -= origin.x;
    extents.y -= origin.y;
    return extents;
}

int GetExtents(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    uint32_t type = 0;
    const int status = sd_bus_message_read(call, "u", &type);
    if (status < 0)
        return status;
    return ReplyWithNode(
        call, BridgeOf(userdata), error, [type](const Node& node, sd_bus_message* reply) {
            const PixelRect r = ExtentsIn(node, type);
            return sd_bus_message_append(reply, "(iiii)", r.x, r.y, r.width, r.height);
        });
}

int GetPosition(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    uint32_t type = 0;
    const int status = sd_bus_message_read(call, "u", &type);
    if (status < 0)
        return status;
    return ReplyWithNode(
        call, BridgeOf(userdata), error, [type](const Node& node, sd_bus_message* reply) {
            const PixelRect r = ExtentsIn(node, type);
            return sd_bus_message_append(reply, "ii", r.x, r.y);
        });
}

// Takes no coordinate type, as the origin shifts only x and y.
int GetSize(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    return ReplyWithNode(
        call, BridgeOf(userdata), error, [](const Node& node, sd_bus_message* reply) {
            const PixelRect r = ExtentsOf(node);
            return sd_bus_message_append(reply, "ii", r.width, r.height);
        });
}

// The left and top edges belong to the rectangle, the right and bottom ones do not, so neighbours
// that touch never both hold a point. With x = 10 and width = 30, the columns 10 to 39 are inside.
// An empty rectangle holds no point.
bool Inside(const PixelRect& r, int32 x, int32 y)
{
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

// The point and the rectangle must be measured from the same origin, so the client's type is
// applied to the node's extents before comparing.
int Contains(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    int32_t x = 0, y = 0;
    uint32_t type = 0;
    const int status = sd_bus_message_read(call, "iiu", &x, &y, &type);
    if (status < 0)
        return status;
    return ReplyWithNode(
        call, BridgeOf(userdata), error, [&](const Node& node, sd_bus_message* reply) {
            return sd_bus_message_append(reply, "b", int(Inside(ExtentsIn(node, type), x, y)));
        });
}

// Looks only among the node's direct children; a client gets to deeper objects by asking the child
// it was given.
int GetAccessibleAtPoint(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    int32_t x = 0, y = 0;
    uint32_t type = 0;
    const int status = sd_bus_message_read(call, "iiu", &x, &y, &type);
    if (status < 0)
        return status;
    Bridge* bridge = BridgeOf(userdata);
    return ReplyWithNode(call, bridge, error, [&](const Node& node, sd_bus_message* reply) {
        // The last child that holds the point lies on top.
        Node found;
        // The loop runs to the end on purpose: a later child replaces an earlier one that also
        // holds the point. If none does, found keeps the kind kNone.
        for (const Node& child : ChildrenOf(node)) {
            if (Inside(ExtentsIn(child, type), x, y))
                found = child;
        }
        return AppendReference(reply, bridge, found);
    });
}

int GetLayer(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    return ReplyWithNode(
        call, BridgeOf(userdata), error, [](const Node& node, sd_bus_message* reply) {
            return sd_bus_message_append(
                reply, "u", node.kind == Node::Kind::kWindow ? kWindowLayer : kWidgetLayer);
        });
}

int GetMDIZOrder(sd_bus_message* call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(call, "n", int16_t(0));
}

int GetAlpha(sd_bus_message* call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(call, "d", 1.0);
}

int GrabFocus(sd_bus_message* call, void* userdata, sd_bus_error*)
{
    // As a click would: the window comes to the front and the view takes
    // the keyboard, in the window's thread.
    const bool posted
        = BridgeOf(userdata)->Post(sd_bus_message_get_path(call), [](const Node& node) {
              // A window has no focus of its own to take, so bringing it to the front is all there
              // is to do.
              if (node.kind == Node::Kind::kWindow) {
                  node.window->Activate();
                  return;
              }
              // Menu items and rows end here: neither is a view that could take the keyboard.
              if (node.kind != Node::Kind::kView)
                  return;
              // The states are read when the posted function runs, so a view that can't take the
              // focus at that moment is left alone and its window is not raised.
              const StateSet states = StatesOf(node);
              if (!states.Has(State::kFocusable))
                  return;
              // Both steps are needed: MakeFocus picks the view within its window, and keys go to
              // the active window.
              node.window->Activate();
              node.view->MakeFocus(true);
          });
    // Tells whether the request was posted; a view that was not focusable still gives true.
    return ReplyBoolean(call, posted);
}

// Leaves the call's arguments unread, which lets one handler serve methods with different
// signatures.
int Refuse(sd_bus_message* call, void*, sd_bus_error*)
{
    // Where controls stand is the program's to decide.
    return ReplyBoolean(call, false);
}

} // namespace

// GetPosition and GetSize answer with two separate integers, but GetExtents with one struct of
// four; the parentheses in the signatures have to match those in the handlers' appends.
const sd_bus_vtable kComponentVTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Contains", "iiu", "b", Contains, 0),
    SD_BUS_METHOD("GetAccessibleAtPoint", "iiu", "(so)", GetAccessibleAtPoint, 0),
    SD_BUS_METHOD("GetExtents", "u", "(iiii)", GetExtents, 0),
    SD_BUS_METHOD("GetPosition", "u", "ii", GetPosition, 0),
    SD_BUS_METHOD("GetSize", "", "ii", GetSize, 0),
    SD_BUS_METHOD("GetLayer", "", "u", GetLayer, 0),
    SD_BUS_METHOD("GetMDIZOrder", "", "n", GetMDIZOrder, 0),
    SD_BUS_METHOD("GrabFocus", "", "b", GrabFocus, 0),
    SD_BUS_METHOD("GetAlpha", "", "d", GetAlpha, 0),
    SD_BUS_METHOD("SetExtents", "iiiiu", "b", Refuse, 0),
    SD_BUS_METHOD("SetPosition", "iiu", "b", Refuse, 0),
    SD_BUS_METHOD("SetSize", "ii", "b", Refuse, 0),
    SD_BUS_METHOD("ScrollTo", "u", "b", Refuse, 0),
    SD_BUS_METHOD("ScrollToPoint", "uii", "b", Refuse, 0),
    SD_BUS_VTABLE_END,
};

} // namespace platform::accessibility
