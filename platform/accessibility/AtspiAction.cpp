// org.a11y.atspi.Action: one action an object offers ("click" for buttons,
// check boxes, radio buttons, menu items and list rows, "press" to open a
// combo box), done in the object's window thread as a click would.
#include "accessibility/AtspiInterface.h"

#include "filepanel/FilePanelPoseView.h"

#include <Control.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>

#include <string>

namespace platform::accessibility {

namespace {

// The combo box is told by its role and not by its class, so the name follows whatever RoleOf
// decides. It only labels the action: Perform chooses what to do by the node's kind and class.
const char* ActionName(const Node& node)
{
    return RoleOf(node) == Role::kComboBox ? "press" : "click";
}

// Only menu items have a shortcut to report. The string is returned by value; callers use its
// c_str() within the same expression as the append, while the temporary still lives.
std::string KeyBinding(const Node& node)
{
    if (node.kind == Node::Kind::kMenuItem)
        return node.item->ShortcutText();
    return "";
}

// Runs in the window's thread, with its lock.
void Perform(const Node& node)
{
    // The cast is unchecked and rests on the rule that a kRow node's view is the file panel's
    // list.
    if (node.kind == Node::Kind::kRow) {
        static_cast<FilePanelPoseView*>(node.view)->Select(node.row);
        return;
    }
    if (node.kind == Node::Kind::kMenuItem) {
        BMenuItem* item = node.item;
        BMenu* menu = item->Menu();
        // A disabled item or a separator is left alone, as it would be under the mouse.
        if (!item->IsEnabled() || item->IsSeparator())
            return;
        // An item with a sub-menu is never invoked. It opens only when it stands in a menu bar;
        // deeper down, or with no menu at all (the cast of null gives null), nothing happens.
        if (item->Submenu() != nullptr) {
            if (auto* bar = dynamic_cast<BMenuBar*>(menu))
                bar->OpenItem(item, false);
            return;
        }
        // The mark is set before Invoke, so whatever the item sets off already finds the new
        // choice marked.
        if (menu != nullptr && menu->IsRadioMode())
            item->SetMarked(true);
        item->Invoke();
        return;
    }
    if (node.kind != Node::Kind::kView)
        return;
    if (auto* field = dynamic_cast<BMenuField*>(node.view)) {
        if (field->IsEnabled())
            field->OpenMenu(false);
        return;
    }
    if (auto* control = dynamic_cast<BControl*>(node.view)) {
        // The space bar is the keyboard's click for every control that has
        // an action.
        const char space[] = { char(B_SPACE), '\0' };
        // The length of 1 counts the space alone, not the terminating zero.
        control->KeyDown(space, 1);
    }
}

// Each object is said to have one action, so 0 is the only valid index. The methods below answer
// other indices with an empty string, or false from DoAction, and not with an error.
int NActionsProperty(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "i", 1);
}

int GetName(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    int32_t index = 0;
    const int status = sd_bus_message_read(call, "i", &index);
    if (status < 0)
        return status;
    return ReplyWithNode(
        call, BridgeOf(userdata), error, [index](const Node& node, sd_bus_message* reply) {
            return sd_bus_message_append(reply, "s", index == 0 ? ActionName(node) : "");
        });
}

int GetDescription(sd_bus_message* call, void*, sd_bus_error*)
{
    int32_t index = 0;
    const int status = sd_bus_message_read(call, "i", &index);
    if (status < 0)
        return status;
    return sd_bus_reply_method_return(call, "s", "");
}

int GetKeyBinding(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    int32_t index = 0;
    const int status = sd_bus_message_read(call, "i", &index);
    if (status < 0)
        return status;
    return ReplyWithNode(
        call, BridgeOf(userdata), error, [index](const Node& node, sd_bus_message* reply) {
            return sd_bus_message_append(reply, "s", index == 0 ? KeyBinding(node).c_str() : "");
        });
}

// The 1 is the number of actions in the array; name, description and key binding follow as one
// struct.
int GetActions(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    return ReplyWithNode(
        call, BridgeOf(userdata), error, [](const Node& node, sd_bus_message* reply) {
            return sd_bus_message_append(
                reply, "a(sss)", 1, ActionName(node), "", KeyBinding(node).c_str());
        });
}

// Hands Perform to the bridge to run for the object at the called path. Perform returns nothing,
// so the answer is Post's alone: true does not say that the action had an effect, for example on a
// disabled menu item.
int DoAction(sd_bus_message* call, void* userdata, sd_bus_error*)
{
    int32_t index = 0;
    const int status = sd_bus_message_read(call, "i", &index);
    if (status < 0)
        return status;
    if (index != 0)
        return ReplyBoolean(call, false);
    return ReplyBoolean(call, BridgeOf(userdata)->Post(sd_bus_message_get_path(call), Perform));
}

} // namespace

// GetName also serves GetLocalizedName, so action names are the same in every language.
const sd_bus_vtable kActionVTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("NActions", "i", NActionsProperty, 0, 0),
    SD_BUS_METHOD("GetDescription", "i", "s", GetDescription, 0),
    SD_BUS_METHOD("GetName", "i", "s", GetName, 0),
    SD_BUS_METHOD("GetLocalizedName", "i", "s", GetName, 0),
    SD_BUS_METHOD("GetKeyBinding", "i", "s", GetKeyBinding, 0),
    SD_BUS_METHOD("GetActions", "", "a(sss)", GetActions, 0),
    SD_BUS_METHOD("DoAction", "i", "b", DoAction, 0),
    SD_BUS_VTABLE_END,
};

} // namespace platform::accessibility
