/*
 * Exports accessible objects on the bus and holds the helpers the interface handlers share.
 * InstallInterfaces registers a fixed cache object and, below the object prefix, one fallback
 * table per interface; a table's find callback decides for each path whether its handlers apply.
 * Those handlers come back through ReplyWithNode or PropertyOfNode, which run a piece of work on
 * the node inside Bridge::WithNode and turn a failed lookup into a bus error. References and text
 * offsets are converted here too, so that clients see paths and characters where the kit has nodes
 * and bytes.
 */
#include "accessibility/AtspiInterface.h"

namespace platform::accessibility {

int ReplyWithNode(sd_bus_message* call, Bridge* bridge, sd_bus_error* error,
    const std::function<int(const Node&, sd_bus_message* reply)>& work)
{
    // The reply is made before the node is looked up, so work can append to it directly. From here
    // each way out has to unref it.
    sd_bus_message* reply = nullptr;
    int status = sd_bus_message_new_method_return(call, &reply);
    if (status < 0)
        return status;
    const status_t found = bridge->WithNode(
        sd_bus_message_get_path(call), [&](const Node& node) { status = work(node, reply); });
    if (found != B_OK) {
        sd_bus_message_unref(reply);
        return sd_bus_error_set(error, "org.freedesktop.DBus.Error.UnknownObject",
            found == B_TIMED_OUT ? "The window does not answer" : "The object is gone");
    }
    if (status < 0) {
        sd_bus_message_unref(reply);
        return status;
    }
    // With no bus given, sd-bus sends on the one the message belongs to. Returning 1 tells it the
    // call has been answered.
    status = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return status < 0 ? status : 1;
}

int PropertyOfNode(const char* path, Bridge* bridge, sd_bus_message* reply, sd_bus_error* error,
    const std::function<int(const Node&, sd_bus_message* reply)>& work)
{
    // Unlike in ReplyWithNode, reply belongs to sd-bus, which also sends it; nothing here may send
    // or unref it.
    int status = 0;
    const status_t found
        = bridge->WithNode(path, [&](const Node& node) { status = work(node, reply); });
    if (found != B_OK)
        return sd_bus_error_set(
            error, "org.freedesktop.DBus.Error.UnknownObject", "The object is gone");
    return status;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a character counts once
// its first byte is within range: "aé" is 3 bytes and 2 characters.
int32 CharacterCount(const char* text, int32 bytes)
{
    int32 count = 0;
    for (int32 i = 0; i < bytes && text[i] != '\0'; i++)
        count += (uint8(text[i]) & 0xC0) != 0x80;
    return count;
}

// Stops at the byte that starts the character numbered characters: in "aéb", 2 gives byte 3. A
// negative number matches no character and runs to the end, so callers clamp it first. The text
// must end in a NUL.
int32 ByteOffset(const char* text, int32 characters)
{
    int32 i = 0;
    for (int32 seen = 0; text[i] != '\0'; i++) {
        if ((uint8(text[i]) & 0xC0) != 0x80 && seen++ == characters)
            return i;
    }
    return i;
}

int ReplyBoolean(sd_bus_message* call, bool value)
{
    return sd_bus_reply_method_return(call, "b", int(value));
}

int AppendNullReference(sd_bus_message* message)
{
    return sd_bus_message_append(message, "(so)", "", kNullPath);
}

int AppendReference(sd_bus_message* message, Bridge* bridge, const Node& node)
{
    if (node.kind == Node::Kind::kNone)
        return AppendNullReference(message);
    const std::string path = bridge->PathOf(node);
    return sd_bus_message_append(message, "(so)", bridge->UniqueName().c_str(), path.c_str());
}

namespace {

// Clients ask every application for its cache of objects first; ours is
// empty, and they read the objects themselves.
int GetItems(sd_bus_message* call, void*, sd_bus_error*)
{
    // The 0 is the array's element count, so no elements follow it.
    return sd_bus_reply_method_return(call, "a((so)(so)(so)iiassusau)", 0);
}

const sd_bus_vtable kCacheVTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetItems", "", "a((so)(so)(so)iiassusau)", GetItems, 0),
    SD_BUS_VTABLE_END,
};

} // namespace

int InstallInterfaces(Bridge* bridge)
{
    const int cached = sd_bus_add_object_vtable(
        bridge->Bus(), nullptr, kCachePath, kCacheInterface, kCacheVTable, bridge);
    if (cached < 0)
        return cached;
    struct Table {
        const char* name;
        const sd_bus_vtable* vtable;
        sd_bus_object_find_t find;
    };
    const Table tables[] = {
        { kAccessibleInterface, kAccessibleVTable, FindWithInterface<0> },
        { kApplicationInterfaceName, kApplicationVTable, FindWithInterface<kApplicationInterface> },
        { kComponentInterface, kComponentVTable, FindWithInterface<kComponent> },
        { kActionInterface, kActionVTable, FindWithInterface<kAction> },
        { kValueInterface, kValueVTable, FindWithInterface<kValue> },
        { kTextInterface, kTextVTable, FindWithInterface<kText> },
        { kEditableTextInterface, kEditableTextVTable, FindWithInterface<kEditableText> },
        { kSelectionInterface, kSelectionVTable, FindWithInterface<kSelection> },
    };
    // sd-bus keeps pointers to the vtables, which are static; the array listing them may go when
    // this returns.
    for (const Table& table : tables) {
        const int status = sd_bus_add_fallback_vtable(bridge->Bus(), nullptr, kObjectPathPrefix,
            table.name, table.vtable, table.find, bridge);
        if (status < 0)
            return status;
    }
    return 0;
}

} // namespace platform::accessibility
