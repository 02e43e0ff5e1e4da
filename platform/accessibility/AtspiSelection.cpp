// org.a11y.atspi.Selection: which rows of the file panel's list are chosen
// (one at most), and which item of a menu or a menu field carries the mark.
// Choosing a child does what a click on it would.
#include "accessibility/AtspiInterface.h"

#include "filepanel/FilePanelPoseView.h"

#include <Menu.h>
#include <MenuItem.h>

#include <vector>

namespace platform::accessibility {

namespace {

// The children the selection is among: a menu's or a field's items, or a
// list's rows.
std::vector<Node> Choices(const Node& node)
{
    std::vector<Node> choices;
    if (BMenu* menu = MenuOf(node)) {
        for (int32 i = 0; i < menu->CountItems(); i++)
            choices.push_back(Node::MenuItem(node.window, menu->ItemAt(i)));
        return choices;
    }
    return ChildrenOf(node);
}

std::vector<Node> Chosen(const Node& node)
{
    std::vector<Node> chosen;
    for (const Node& choice : Choices(node)) {
        if (StatesOf(choice).Has(State::kSelected))
            chosen.push_back(choice);
    }
    return chosen;
}

int NSelectedChildrenProperty(sd_bus*, const char* path, const char*, const char*,
    sd_bus_message* reply, void* userdata, sd_bus_error* error)
{
    return PropertyOfNode(
        path, BridgeOf(userdata), reply, error, [](const Node& node, sd_bus_message* out) {
            return sd_bus_message_append(out, "i", int32(Chosen(node).size()));
        });
}

int GetSelectedChild(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    int32_t index = 0;
    const int status = sd_bus_message_read(call, "i", &index);
    if (status < 0)
        return status;
    Bridge* bridge = BridgeOf(userdata);
    return ReplyWithNode(call, bridge, error, [&](const Node& node, sd_bus_message* reply) {
        const std::vector<Node> chosen = Chosen(node);
        if (index < 0 || size_t(index) >= chosen.size())
            return AppendNullReference(reply);
        return AppendReference(reply, bridge, chosen[size_t(index)]);
    });
}

int IsChildSelected(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    int32_t index = 0;
    const int status = sd_bus_message_read(call, "i", &index);
    if (status < 0)
        return status;
    return ReplyWithNode(
        call, BridgeOf(userdata), error, [&](const Node& node, sd_bus_message* reply) {
            const std::vector<Node> choices = Choices(node);
            const bool selected = index >= 0 && size_t(index) < choices.size()
                && StatesOf(choices[size_t(index)]).Has(State::kSelected);
            return sd_bus_message_append(reply, "b", int(selected));
        });
}

// Chooses child index (or none, for -1) in the window's thread: a list row
// is selected, a menu's item is chosen as a click would choose it. Only a
// list can be left with nothing chosen.
bool PostChoose(sd_bus_message* call, void* userdata, int32 index)
{
    return BridgeOf(userdata)->Post(sd_bus_message_get_path(call), [index](const Node& node) {
        if (auto* list = dynamic_cast<FilePanelPoseView*>(node.view)) {
            if (index < list->CountEntries())
                list->Select(index);
            return;
        }
        BMenu* menu = MenuOf(node);
        if (menu == nullptr || index < 0 || index >= menu->CountItems())
            return;
        BMenuItem* item = menu->ItemAt(index);
        if (!item->IsEnabled() || item->IsSeparator() || item->Submenu() != nullptr)
            return;
        if (menu->IsRadioMode())
            item->SetMarked(true);
        item->Invoke();
    });
}

bool IsList(Bridge* bridge, sd_bus_message* call)
{
    bool list = false;
    bridge->WithNode(sd_bus_message_get_path(call),
        [&](const Node& node) { list = RoleOf(node) == Role::kList; });
    return list;
}

int SelectChild(sd_bus_message* call, void* userdata, sd_bus_error*)
{
    int32_t index = 0;
    const int status = sd_bus_message_read(call, "i", &index);
    if (status < 0)
        return status;
    return ReplyBoolean(call, index >= 0 && PostChoose(call, userdata, index));
}

int ClearSelection(sd_bus_message* call, void* userdata, sd_bus_error*)
{
    return ReplyBoolean(call, IsList(BridgeOf(userdata), call) && PostChoose(call, userdata, -1));
}

// Deselecting child index (of all, or of the chosen ones): only a list
// lets go of its one row.
int DeselectChild(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    int32_t index = 0;
    const int status = sd_bus_message_read(call, "i", &index);
    if (status < 0)
        return status;
    return ClearSelection(call, userdata, error);
}

int SelectAll(sd_bus_message* call, void*, sd_bus_error*)
{
    // One child at most is ever chosen.
    return ReplyBoolean(call, false);
}

} // namespace

const sd_bus_vtable kSelectionVTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("NSelectedChildren", "i", NSelectedChildrenProperty, 0, 0),
    SD_BUS_METHOD("GetSelectedChild", "i", "(so)", GetSelectedChild, 0),
    SD_BUS_METHOD("SelectChild", "i", "b", SelectChild, 0),
    SD_BUS_METHOD("DeselectSelectedChild", "i", "b", DeselectChild, 0),
    SD_BUS_METHOD("IsChildSelected", "i", "b", IsChildSelected, 0),
    SD_BUS_METHOD("SelectAll", "", "b", SelectAll, 0),
    SD_BUS_METHOD("ClearSelection", "", "b", ClearSelection, 0),
    SD_BUS_METHOD("DeselectChild", "i", "b", DeselectChild, 0),
    SD_BUS_VTABLE_END,
};

} // namespace platform::accessibility
