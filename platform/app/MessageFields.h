// The storage behind BMessage's fields: one Field per name, in the order the
// names were added, each with the items of its one type. Items keep their
// bytes; a message item also keeps the message itself (shared, never
// changed after it was added, so copying a message stays cheap).
#pragma once

#include <Message.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct BMessage::Item {
    std::vector<uint8> bytes;
    std::shared_ptr<const BMessage> message;
};

struct BMessage::Field {
    std::string name;
    type_code type;
    bool fixedSize;
    std::vector<Item> items;
};

// Readers of the items whose bytes AddData or ReplaceData may have set to
// anything. Each checks the bytes first and fails (the caller returns
// B_BAD_DATA, or the dump shows the raw bytes) rather than read past them.
namespace platform {

// A string item ends with its zero; anything before it is the text (which
// an inner zero may cut short).
inline const char* StringInItem(const std::vector<uint8>& bytes)
{
    if (bytes.empty() || bytes.back() != 0)
        return nullptr;
    return reinterpret_cast<const char*>(bytes.data());
}

// A ref item is the folder's path and the leaf name, each ending with its
// zero.
inline bool RefInItem(const std::vector<uint8>& bytes, entry_ref* ref)
{
    const void* firstZero = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
    if (firstZero == nullptr || bytes.back() != 0)
        return false;
    const char* text = reinterpret_cast<const char*>(bytes.data());
    const size_t nameStart = size_t(static_cast<const char*>(firstZero) - text) + 1;
    if (nameStart >= bytes.size())
        return false; // only one zero: no name
    ref->directory.assign(text, nameStart - 1);
    ref->name = text + nameStart; // ends at the last byte or at an inner zero
    return true;
}

// A bool item is one byte, 0 or 1; any other byte is not a bool, and
// loading it as one would be undefined.
inline bool BoolInItem(const std::vector<uint8>& bytes, bool* value)
{
    if (bytes.size() != 1 || bytes[0] > 1)
        return false;
    *value = bytes[0] == 1;
    return true;
}

} // namespace platform
