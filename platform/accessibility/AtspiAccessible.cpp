// org.a11y.atspi.Accessible for every object, and
// org.a11y.atspi.Application for the application's root.
#include "accessibility/AtspiInterface.h"

#include <View.h>

#include <cstdlib>
#include <cstring>
#include <string>

// A glibc global holding the last part of argv[0], so "/usr/bin/draw" gives "draw". NameProperty
// sends it as the name of the application's root, which has no window or view to take one from.
extern char* program_invocation_short_name;

namespace platform::accessibility {

namespace {

// Fills paths with the object paths of the node's children, in order. The application is a case of
// its own: its children are the windows, which the bridge lists as paths, so the returned vector
// is empty there though paths may not be. Callers that must work for the root too should therefore
// read paths and not the returned nodes.
std::vector<Node> ChildrenFor(Bridge* bridge, const Node& node, std::vector<std::string>* paths)
{
    if (node.kind == Node::Kind::kApplication) {
        *paths = bridge->WindowPaths();
        return {};
    }
    std::vector<Node> children = ChildrenOf(node);
    // Paths are added in the order of children, so for a window, view, item or row children[i] and
    // paths[i] name the same object.
    for (const Node& child : children)
        paths->push_back(bridge->PathOf(child));
    return children;
}

// Writes an array of references, each a pair of this application's unique bus name and an object
// path. An empty list still opens and closes the container, so the client gets an empty array and
// not a malformed reply.
int AppendPaths(sd_bus_message* reply, Bridge* bridge, const std::vector<std::string>& paths)
{
    int status = sd_bus_message_open_container(reply, 'a', "(so)");
    for (const std::string& path : paths) {
        // Once a step has failed the remaining paths are passed over, and the first negative
        // status is what the caller gets.
        if (status >= 0)
            status
                = sd_bus_message_append(reply, "(so)", bridge->UniqueName().c_str(), path.c_str());
    }
    return status < 0 ? status : sd_bus_message_close_container(reply);
}

int GetChildren(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    Bridge* bridge = BridgeOf(userdata);
    return ReplyWithNode(call, bridge, error, [bridge](const Node& node, sd_bus_message* reply) {
        std::vector<std::string> paths;
        ChildrenFor(bridge, node, &paths);
        return AppendPaths(reply, bridge, paths);
    });
}

// The index counts from 0 in the order GetChildren answers, as both use ChildrenFor. With three
// children, 2 gives the last one, while 3 or -1 gives the null reference and no error.
int GetChildAtIndex(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    int32_t index = 0;
    int status = sd_bus_message_read(call, "i", &index);
    if (status < 0)
        return status;
    Bridge* bridge = BridgeOf(userdata);
    // Captures index and bridge by reference, so the lambda may only run before this function
    // returns.
    return ReplyWithNode(call, bridge, error, [&](const Node& node, sd_bus_message* reply) {
        std::vector<std::string> paths;
        ChildrenFor(bridge, node, &paths);
        // The sign is tested before the cast, as size_t(-1) would be a huge number. Past this line
        // index is a valid position in paths.
        if (index < 0 || size_t(index) >= paths.size())
            return AppendNullReference(reply);
        return sd_bus_message_append(
            reply, "(so)", bridge->UniqueName().c_str(), paths[size_t(index)].c_str());
    });
}

// Finds the node's place by comparing object paths, so it agrees with the order GetChildren and
// GetChildAtIndex use. The whole list of siblings is built for each call. The result is -1 for the
// application, which has no siblings here, and for a node whose path is not among its parent's
// children.
int IndexInParent(Bridge* bridge, const Node& node)
{
    std::vector<std::string> siblings;
    // A window's siblings come straight from the bridge's list, the same one ChildrenFor uses for
    // the application.
    if (node.kind == Node::Kind::kWindow) {
        siblings = bridge->WindowPaths();
    } else if (node.kind != Node::Kind::kApplication) {
        ChildrenFor(bridge, ParentOf(node), &siblings);
    }
    const std::string path = bridge->PathOf(node);
    for (size_t i = 0; i < siblings.size(); i++) {
        if (siblings[i] == path)
            return int32(i);
    }
    return -1;
}

int GetIndexInParent(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    Bridge* bridge = BridgeOf(userdata);
    return ReplyWithNode(call, bridge, error, [bridge](const Node& node, sd_bus_message* reply) {
        return sd_bus_message_append(reply, "i", IndexInParent(bridge, node));
    });
}

// For an array sd-bus expects the number of elements first; 0 makes it empty and no further
// arguments follow. The answer is the same for every object, so no node is looked up.
int GetRelationSet(sd_bus_message* call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(call, "a(ua(so))", 0);
}

int GetRole(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    return ReplyWithNode(
        call, BridgeOf(userdata), error, [](const Node& node, sd_bus_message* reply) {
            return sd_bus_message_append(reply, "u", uint32(RoleOf(node)));
        });
}

int GetRoleName(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    return ReplyWithNode(
        call, BridgeOf(userdata), error, [](const Node& node, sd_bus_message* reply) {
            return sd_bus_message_append(reply, "s", RoleName(RoleOf(node)));
        });
}

// Sends the 64 state bits as an array of two words; the 2 is the array's length. A state's number
// is its bit: kEnabled (8) is 0x100 in the low word, and kCheckable (41) is bit 41 - 32 = 9 of the
// high word, 0x200. The low word must come first, or clients would read every state as another
// one.
int GetState(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    return ReplyWithNode(
        call, BridgeOf(userdata), error, [](const Node& node, sd_bus_message* reply) {
            const StateSet states = StatesOf(node);
            return sd_bus_message_append(reply, "au", 2, states.Low(), states.High());
        });
}

// The 1 counts the dictionary's entries; a key and a value follow for each, so a new attribute
// needs a higher count as well as its two strings.
int GetAttributes(sd_bus_message* call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(call, "a{ss}", 1, "toolkit", "Whirligram");
}

// Every object belongs to the one application of this process, so the answer is its root whatever
// path was called.
int GetApplication(sd_bus_message* call, void* userdata, sd_bus_error*)
{
    Bridge* bridge = BridgeOf(userdata);
    return sd_bus_reply_method_return(call, "(so)", bridge->UniqueName().c_str(), kRootPath);
}

// Lists the names of the interfaces the object at the called path offers. It works from the
// bridge's flags for that path and builds the reply by hand, as the number of names varies. With
// kComponent | kAction (3) the client gets Accessible, Component and Action.
int GetInterfaces(sd_bus_message* call, void* userdata, sd_bus_error*)
{
    const uint32 interfaces = BridgeOf(userdata)->InterfacesOfPath(sd_bus_message_get_path(call));
    sd_bus_message* reply = nullptr;
    int status = sd_bus_message_new_method_return(call, &reply);
    if (status < 0)
        return status;
    // Pairs each flag with its bus name. Mind the constants: kComponentInterface is a name, but
    // kApplicationInterface is a flag, whose name is kApplicationInterfaceName. A flag added to
    // the enum has to be added here too, or clients are not told of the interface.
    const std::pair<uint32, const char*> names[] = {
        { kApplicationInterface, kApplicationInterfaceName },
        { kComponent, kComponentInterface },
        { kAction, kActionInterface },
        { kValue, kValueInterface },
        { kText, kTextInterface },
        { kEditableText, kEditableTextInterface },
        { kSelection, kSelectionInterface },
    };
    status = sd_bus_message_open_container(reply, 'a', "s");
    // Accessible has no flag of its own, so it is named without a test.
    if (status >= 0)
        status = sd_bus_message_append(reply, "s", kAccessibleInterface);
    for (const auto& [flag, name] : names) {
        if (status >= 0 && (interfaces & flag))
            status = sd_bus_message_append(reply, "s", name);
    }
    if (status >= 0)
        status = sd_bus_message_close_container(reply);
    // With no bus given, sd-bus sends on the one the reply was made for. The last null says that
    // no answer to this message is awaited.
    if (status >= 0)
        status = sd_bus_send(nullptr, reply, nullptr);
    // Drops this function's own reference, after a failure as after sending; a sent message is
    // kept alive by sd-bus as long as it needs it.
    sd_bus_message_unref(reply);
    // A positive result tells sd-bus that the call has been answered.
    return status < 0 ? status : 1;
}

int NameProperty(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
    void* userdata, sd_bus_error* error)
{
    return PropertyOfNode(
        path, BridgeOf(userdata), reply, error, [](const Node& node, sd_bus_message* out) {
            if (node.kind == Node::Kind::kApplication)
                return sd_bus_message_append(out, "s", program_invocation_short_name);
            return sd_bus_message_append(out, "s", NameOf(node).c_str());
        });
}

int DescriptionProperty(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
    void* userdata, sd_bus_error* error)
{
    return PropertyOfNode(
        path, BridgeOf(userdata), reply, error, [](const Node& node, sd_bus_message* out) {
            return sd_bus_message_append(out, "s", DescriptionOf(node).c_str());
        });
}

// The root's parent lies outside this process: it is the desktop object, whose bus name and path
// the bridge holds. Every other parent is an object of this application, and a window's is the
// root.
int ParentProperty(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
    void* userdata, sd_bus_error* error)
{
    Bridge* bridge = BridgeOf(userdata);
    return PropertyOfNode(
        path, bridge, reply, error, [bridge](const Node& node, sd_bus_message* out) {
            if (node.kind == Node::Kind::kApplication)
                return sd_bus_message_append(
                    out, "(so)", bridge->fDesktopName.c_str(), bridge->fDesktopPath.c_str());
            return AppendReference(out, bridge, ParentOf(node));
        });
}

// Must agree with the number of references GetChildren sends, so the root counts the bridge's
// window paths here as well. For other nodes the children are counted without asking for their
// paths.
int ChildCountProperty(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
    void* userdata, sd_bus_error* error)
{
    Bridge* bridge = BridgeOf(userdata);
    return PropertyOfNode(
        path, bridge, reply, error, [bridge](const Node& node, sd_bus_message* out) {
            if (node.kind == Node::Kind::kApplication)
                return sd_bus_message_append(out, "i", int32(bridge->WindowPaths().size()));
            return sd_bus_message_append(out, "i", int32(ChildrenOf(node).size()));
        });
}

int LocaleProperty(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    // getenv gives null when LANG is not set, and "C" stands in for it. A LANG that is set but
    // empty is sent as it is.
    const char* locale = std::getenv("LANG");
    return sd_bus_message_append(reply, "s", locale != nullptr ? locale : "C");
}

int AccessibleIdProperty(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
    void* userdata, sd_bus_error* error)
{
    // The view's name, which the program gives each control ("draw").
    return PropertyOfNode(
        path, BridgeOf(userdata), reply, error, [](const Node& node, sd_bus_message* out) {
            // The kind is tested, not the pointer: a row's view is the list it belongs to, so a
            // test for null would give each row the list's name. Windows, menu items, rows and
            // unnamed views get an empty string.
            const char* name = node.kind == Node::Kind::kView ? node.view->Name() : nullptr;
            return sd_bus_message_append(out, "s", name != nullptr ? name : "");
        });
}

// The application's root.

int ToolkitNameProperty(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "s", "Whirligram");
}

int VersionProperty(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "s", "1.2");
}

int AtspiVersionProperty(
    sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "s", "2.1");
}

int IdProperty(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
    void* userdata, sd_bus_error*)
{
    return sd_bus_message_append(reply, "i", BridgeOf(userdata)->fApplicationId);
}

// Takes the id a client writes, which IdProperty then reports. It is stored only after a
// successful read, so a failed one leaves the old id in place.
int SetIdProperty(sd_bus*, const char*, const char*, const char*, sd_bus_message* value,
    void* userdata, sd_bus_error*)
{
    int32_t id = 0;
    const int status = sd_bus_message_read(value, "i", &id);
    if (status >= 0)
        BridgeOf(userdata)->fApplicationId = id;
    return status;
}

int GetLocale(sd_bus_message* call, void*, sd_bus_error*)
{
    const char* locale = std::getenv("LANG");
    return sd_bus_reply_method_return(call, "s", locale != nullptr ? locale : "C");
}

int GetApplicationBusAddress(sd_bus_message* call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(call, "s", "");
}

} // namespace

// sd-bus compares a call's arguments with the signature given here before it runs the handler, so
// this text, the handler's reads and what it appends have to change together. The offsets of 0
// hand the handlers the registered userdata unchanged, which BridgeOf relies on. GetRoleName
// serves the localized name too, so role names are not translated.
const sd_bus_vtable kAccessibleVTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Name", "s", NameProperty, 0, 0),
    SD_BUS_PROPERTY("Description", "s", DescriptionProperty, 0, 0),
    SD_BUS_PROPERTY("Parent", "(so)", ParentProperty, 0, 0),
    SD_BUS_PROPERTY("ChildCount", "i", ChildCountProperty, 0, 0),
    SD_BUS_PROPERTY("Locale", "s", LocaleProperty, 0, 0),
    SD_BUS_PROPERTY("AccessibleId", "s", AccessibleIdProperty, 0, 0),
    SD_BUS_METHOD("GetChildAtIndex", "i", "(so)", GetChildAtIndex, 0),
    SD_BUS_METHOD("GetChildren", "", "a(so)", GetChildren, 0),
    SD_BUS_METHOD("GetIndexInParent", "", "i", GetIndexInParent, 0),
    SD_BUS_METHOD("GetRelationSet", "", "a(ua(so))", GetRelationSet, 0),
    SD_BUS_METHOD("GetRole", "", "u", GetRole, 0),
    SD_BUS_METHOD("GetRoleName", "", "s", GetRoleName, 0),
    SD_BUS_METHOD("GetLocalizedRoleName", "", "s", GetRoleName, 0),
    SD_BUS_METHOD("GetState", "", "au", GetState, 0),
    SD_BUS_METHOD("GetAttributes", "", "a{ss}", GetAttributes, 0),
    SD_BUS_METHOD("GetApplication", "", "(so)", GetApplication, 0),
    SD_BUS_METHOD("GetInterfaces", "", "as", GetInterfaces, 0),
    SD_BUS_VTABLE_END,
};

// Id is the one property of the two tables that clients can write, hence its second handler.
const sd_bus_vtable kApplicationVTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("ToolkitName", "s", ToolkitNameProperty, 0, 0),
    SD_BUS_PROPERTY("Version", "s", VersionProperty, 0, 0),
    SD_BUS_PROPERTY("AtspiVersion", "s", AtspiVersionProperty, 0, 0),
    SD_BUS_WRITABLE_PROPERTY("Id", "i", IdProperty, SetIdProperty, 0, 0),
    SD_BUS_METHOD("GetLocale", "u", "s", GetLocale, 0),
    SD_BUS_METHOD("GetApplicationBusAddress", "", "s", GetApplicationBusAddress, 0),
    SD_BUS_VTABLE_END,
};

} // namespace platform::accessibility
