// The storage behind BMessage's fields: one Field per name, in the order the
// names were added, each with the items of its one type. Items keep their
// bytes; a message item also keeps the message itself (shared, never
// changed after it was added, so copying a message stays cheap).
#pragma once

#include <Message.h>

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
