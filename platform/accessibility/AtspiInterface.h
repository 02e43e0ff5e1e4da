// What the files of the bus interfaces share: each file holds one AT-SPI
// interface's vtable (AtspiAccessible.cpp, AtspiAction.cpp, ...), whose
// handlers run in the bridge's thread and read the kit through
// Bridge::WithNode, with the object's window locked.
#pragma once

#include "accessibility/Bridge.h"

#include "accessibility/SdBus.h"

namespace platform::accessibility {

// The bridge a handler was registered with.
inline Bridge* BridgeOf(void* userdata)
{
    return static_cast<Bridge*>(userdata);
}

// Answers a call: runs work on the object the call's path names and sends
// the reply it fills in (work appends to reply); an error reply when the
// object is gone or its window does not answer.
int ReplyWithNode(sd_bus_message* call, Bridge* bridge, sd_bus_error* error,
    const std::function<int(const Node&, sd_bus_message* reply)>& work);

// Reads a property of the object at path into reply.
int PropertyOfNode(const char* path, Bridge* bridge, sd_bus_message* reply, sd_bus_error* error,
    const std::function<int(const Node&, sd_bus_message* reply)>& work);

// Answers a call with one boolean.
int ReplyBoolean(sd_bus_message* call, bool value);

// Clients count text in characters, the kit in UTF-8 bytes: the number of
// characters in a text's first bytes, and the byte where a character
// starts (the text's end for one past it).
int32 CharacterCount(const char* text, int32 bytes);
int32 ByteOffset(const char* text, int32 characters);

// Finds an object for a fallback vtable when it offers the interface.
template<uint32 kInterface>
int FindWithInterface(
    sd_bus*, const char* path, const char*, void* userdata, void** found, sd_bus_error*)
{
    const uint32 interfaces = BridgeOf(userdata)->InterfacesOfPath(path);
    if (interfaces == 0 || (kInterface != 0 && !(interfaces & kInterface)))
        return 0;
    *found = userdata;
    return 1;
}

extern const sd_bus_vtable kAccessibleVTable[];
extern const sd_bus_vtable kApplicationVTable[];
extern const sd_bus_vtable kComponentVTable[];
extern const sd_bus_vtable kActionVTable[];
extern const sd_bus_vtable kValueVTable[];
extern const sd_bus_vtable kTextVTable[];
extern const sd_bus_vtable kEditableTextVTable[];
extern const sd_bus_vtable kSelectionVTable[];

} // namespace platform::accessibility
