// BMessage fields: adding, finding, replacing and removing items.
#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

#include "app/MessageFields.h"
#include "app/ReplySlot.h"

#include <cstring>

namespace {

// Stores the value as its raw bytes in memory, which FindValue later copies back. T must therefore
// be a type that may be copied byte by byte; an int32 gives an item of 4 bytes.
template<typename T>
BMessage::Item BytesOf(const T& value)
{
    BMessage::Item item;
    item.bytes.resize(sizeof(T));
    std::memcpy(item.bytes.data(), &value, sizeof(T));
    return item;
}

// The length leaves out the terminator, which is added here so that readers can hand out a C
// string straight from the item: "abc" with length 3 is stored as 4 bytes.
BMessage::Item StringItem(const char* string, size_t length)
{
    BMessage::Item item;
    item.bytes.assign(
        reinterpret_cast<const uint8*>(string), reinterpret_cast<const uint8*>(string) + length);
    item.bytes.push_back(0);
    return item;
}

// Packs the two parts one after the other, each closed by a zero byte: directory "/tmp" and name
// "a" take 4 + 1 + 1 + 1 = 7 bytes. The order must match what RefInItem reads.
BMessage::Item RefItem(const entry_ref& ref)
{
    BMessage::Item item;
    item.bytes.assign(ref.directory.begin(), ref.directory.end());
    item.bytes.push_back(0);
    item.bytes.insert(item.bytes.end(), ref.name.begin(), ref.name.end());
    item.bytes.push_back(0);
    return item;
}

// A nested message is kept as an object and its item has no bytes. It is copied once here and is
// const from then on, so copies of the outer message can share it.
BMessage::Item MessageItem(const BMessage& message)
{
    BMessage::Item item;
    item.message = std::make_shared<const BMessage>(message);
    return item;
}

} // namespace

BMessage::BMessage() = default;

BMessage::BMessage(uint32 command)
    : what(command)
{
}

// A copy carries the fields and the delivery details, but not a waiting
// sender's reply slot: only the posted message answers it.
BMessage::BMessage(const BMessage& other)
    : what(other.what)
    , fFields(other.fFields)
    , fDelivery(other.fDelivery)
{
    // The member copy above took the slot along. Were it kept, the destructor of this copy would
    // answer the waiting sender with B_NO_REPLY while the posted message is still being handled.
    fDelivery.replySlot = nullptr;
}

BMessage& BMessage::operator=(const BMessage& other)
{
    if (this == &other)
        return *this;
    what = other.what;
    fFields = other.fFields;
    // This message may itself still owe a waiting sender an answer, so its own slot is set aside
    // before the delivery details are overwritten, then put back. The other message's slot is not
    // taken over.
    auto slot = std::move(fDelivery.replySlot);
    fDelivery = other.fDelivery;
    fDelivery.replySlot = std::move(slot);
    return *this;
}

BMessage::~BMessage()
{
    // A slot still here means that no reply was sent through it. The sender is answered with
    // B_NO_REPLY so that it doesn't wait for a message that is gone. SendReply moves the slot out,
    // which keeps this from answering a second time.
    if (fDelivery.replySlot)
        fDelivery.replySlot->Answer(std::make_unique<BMessage>(B_NO_REPLY));
}

// A linear search in the order the fields were added. Names are unique because AddItem extends a
// field that exists, so the first match is the only one. The pointer is good only until a field is
// added or removed.
const BMessage::Field* BMessage::FieldNamed(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const Field& field : fFields) {
        if (field.name == name)
            return &field;
    }
    return nullptr;
}

BMessage::Field* BMessage::FieldNamed(const char* name)
{
    // The cast is allowed because this overload runs only on a message that isn't const.
    return const_cast<Field*>(static_cast<const BMessage*>(this)->FieldNamed(name));
}

// The order of the checks decides the error: no name, no such field, wrong type, then bad index.
// The item is set only on success and points into the field, so changing the message can leave it
// dangling.
status_t BMessage::FindItem(const char* name, type_code type, int32 index, const Item** item) const
{
    if (name == nullptr)
        return B_BAD_VALUE;
    const Field* field = FieldNamed(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    // B_ANY_TYPE matches a field of any type here, so lookups may use it, though AddItem refuses
    // it as the type of a field.
    if (type != B_ANY_TYPE && field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || index >= int32(field->items.size()))
        return B_BAD_INDEX;
    *item = &field->items[index];
    return B_OK;
}

// The first item creates the field and settles its type and whether its size is fixed; isFixedSize
// is ignored for later items. A field is created only when an item follows at once, so a refused
// call leaves no empty field behind.
status_t BMessage::AddItem(const char* name, type_code type, bool isFixedSize, Item item)
{
    if (name == nullptr || name[0] == '\0' || type == B_ANY_TYPE)
        return B_BAD_VALUE;
    Field* field = FieldNamed(name);
    if (field == nullptr) {
        fFields.push_back(Field { name, type, isFixedSize, {} });
        field = &fFields.back();
    } else if (field->type != type) {
        return B_BAD_TYPE;
    } else if (field->fixedSize && !field->items.empty()
        && field->items.front().bytes.size() != item.bytes.size()) {
        return B_BAD_VALUE;
    }
    // Items keep the order in which they were added, and that order is the index used by the Find
    // and Replace methods.
    field->items.push_back(std::move(item));
    return B_OK;
}

// Replaces an item that exists and never adds one. The type must match exactly: B_ANY_TYPE gives
// B_BAD_TYPE here, unlike in FindItem.
status_t BMessage::ReplaceItem(const char* name, type_code type, int32 index, Item item)
{
    if (name == nullptr)
        return B_BAD_VALUE;
    Field* field = FieldNamed(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || index >= int32(field->items.size()))
        return B_BAD_INDEX;
    // Measured against the item being replaced: in a fixed-size field a 4-byte item can only give
    // way to another 4-byte item.
    if (field->fixedSize && field->items[index].bytes.size() != item.bytes.size())
        return B_BAD_VALUE;
    field->items[index] = std::move(item);
    return B_OK;
}

// Counts fields, not items: a name that holds three values counts once.
int32 BMessage::CountNames(type_code type) const
{
    int32 count = 0;
    for (const Field& field : fFields) {
        if (type == B_ANY_TYPE || field.type == type)
            count++;
    }
    return count;
}

status_t BMessage::GetInfo(
    type_code type, int32 index, char** nameFound, type_code* typeFound, int32* countFound) const
{
    if (index < 0)
        return B_BAD_INDEX;
    // The index counts only fields of the wanted type. With an int32 "a", a string "b" and an
    // int32 "c", asking for B_INT32_TYPE at index 1 passes "a" with seen at 0, skips "b" and stops
    // at "c" with seen at 1.
    int32 seen = 0;
    for (const Field& field : fFields) {
        if (type != B_ANY_TYPE && field.type != type)
            continue;
        if (seen++ != index)
            continue;
        // This is the field's own storage despite the non-const pointer: the caller must neither
        // write to it nor free it, and it lasts only as long as the field.
        if (nameFound != nullptr)
            *nameFound = const_cast<char*>(field.name.c_str());
        if (typeFound != nullptr)
            *typeFound = field.type;
        if (countFound != nullptr)
            *countFound = int32(field.items.size());
        return B_OK;
    }
    // B_BAD_TYPE means that no field matched, which also holds for an empty message asked with
    // B_ANY_TYPE. B_BAD_INDEX means that some matched, but too few.
    return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
    const Field* field = FieldNamed(name);
    // FieldNamed returns null for a null name as well as for an unknown one, so the two errors are
    // told apart only here.
    if (field == nullptr)
        return name == nullptr ? B_BAD_VALUE : B_NAME_NOT_FOUND;
    if (typeFound != nullptr)
        *typeFound = field->type;
    if (countFound != nullptr)
        *countFound = int32(field->items.size());
    return B_OK;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const
{
    const Field* field = FieldNamed(name);
    if (field == nullptr)
        return name == nullptr ? B_BAD_VALUE : B_NAME_NOT_FOUND;
    if (typeFound != nullptr)
        *typeFound = field->type;
    if (fixedSize != nullptr)
        *fixedSize = field->fixedSize;
    return B_OK;
}

bool BMessage::IsEmpty() const
{
    return fFields.empty();
}

status_t BMessage::MakeEmpty()
{
    // Only the fields go; the command in what and the delivery details stay, so the message can
    // still be replied to.
    fFields.clear();
    return B_OK;
}

status_t BMessage::RemoveName(const char* name)
{
    if (name == nullptr)
        return B_BAD_VALUE;
    for (auto it = fFields.begin(); it != fFields.end(); ++it) {
        if (it->name == name) {
            fFields.erase(it);
            return B_OK;
        }
    }
    return B_NAME_NOT_FOUND;
}

status_t BMessage::RemoveData(const char* name, int32 index)
{
    if (name == nullptr)
        return B_BAD_VALUE;
    for (auto it = fFields.begin(); it != fFields.end(); ++it) {
        if (it->name != name)
            continue;
        if (index < 0 || index >= int32(it->items.size()))
            return B_BAD_INDEX;
        // Later items move down by one: after index 0 of three is removed, the old index 1 is
        // found at 0. A loop that removes several should run from the highest index down.
        it->items.erase(it->items.begin() + index);
        // A field without items goes too, so the name is no longer found and may be added again
        // with another type.
        if (it->items.empty())
            fFields.erase(it);
        return B_OK;
    }
    return B_NAME_NOT_FOUND;
}

bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
    const Item* item = nullptr;
    return FindItem(name, type, index, &item) == B_OK;
}

// Replies and drag and drop

bool BMessage::WasDropped() const
{
    return fDelivery.wasDropped;
}

BPoint BMessage::DropPoint(BPoint* offset) const
{
    if (offset != nullptr)
        *offset = fDelivery.dropOffset;
    return fDelivery.dropPoint;
}

BMessenger BMessage::ReturnAddress() const
{
    // Without a reply looper the result is a default messenger, which SendReply turns into
    // B_BAD_REPLY by way of IsValid.
    if (fDelivery.replyLooper < 0)
        return BMessenger();
    return BMessenger::FromTokens(fDelivery.replyLooper, fDelivery.replyHandler);
}

bool BMessage::IsSourceWaiting() const
{
    // False once SendReply has run on a waiting message, as it moves the slot out.
    return fDelivery.replySlot && !fDelivery.replySlot->done;
}

bool BMessage::IsReply() const
{
    return fDelivery.isReply;
}

// Takes one of two ways. If the sender is waiting, the reply goes straight into its slot;
// otherwise it is sent as an ordinary message to the return address. Both mark a copy as the
// reply, so the caller's message stays unchanged and remains the caller's.
status_t BMessage::SendReply(BMessage* reply, BHandler* replyTo, bigtime_t timeout)
{
    (void)timeout;
    if (reply == nullptr)
        return B_BAD_VALUE;
    if (fDelivery.replySlot) {
        auto copy = std::make_unique<BMessage>(*reply);
        copy->fDelivery.isReply = true;
        if (replyTo != nullptr) {
            BMessenger address(replyTo);
            copy->fDelivery.replyLooper = address.LooperToken();
            copy->fDelivery.replyHandler = address.HandlerToken();
        }
        // Moved out before answering, so the destructor finds no slot and adds no B_NO_REPLY. A
        // further SendReply on this message takes the return address instead.
        auto slot = std::move(fDelivery.replySlot);
        return slot->Answer(std::move(copy)) ? B_OK : B_DUPLICATE_REPLY;
    }
    BMessenger target = ReturnAddress();
    if (!target.IsValid())
        return B_BAD_REPLY;
    BMessage copy(*reply);
    copy.fDelivery.isReply = true;
    return target.SendMessage(&copy, replyTo);
}

status_t BMessage::SendReply(uint32 command, BHandler* replyTo)
{
    // May live on the stack, since the other overload sends a copy.
    BMessage reply(command);
    return SendReply(&reply, replyTo);
}

// Adding

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
    bool isFixedSize, int32 count)
{
    (void)count;
    if (data == nullptr || numBytes < 0)
        return B_BAD_VALUE;
    Item item;
    item.bytes.assign(static_cast<const uint8*>(data), static_cast<const uint8*>(data) + numBytes);
    // A nested message lives in the item's message pointer, not in its bytes, so raw bytes under
    // this type would be something FindMessage can't read.
    if (type == B_MESSAGE_TYPE)
        return B_BAD_TYPE; // messages are added with AddMessage
    return AddItem(name, type, isFixedSize, std::move(item));
}

// The adders for plain values below all store raw bytes in a fixed-size field. Type code and size
// must agree with the Find method of the same name, which checks both.
status_t BMessage::AddBool(const char* name, bool value)
{
    return AddItem(name, B_BOOL_TYPE, true, BytesOf(value));
}
status_t BMessage::AddInt8(const char* name, int8 value)
{
    return AddItem(name, B_INT8_TYPE, true, BytesOf(value));
}
status_t BMessage::AddInt16(const char* name, int16 value)
{
    return AddItem(name, B_INT16_TYPE, true, BytesOf(value));
}
status_t BMessage::AddInt32(const char* name, int32 value)
{
    return AddItem(name, B_INT32_TYPE, true, BytesOf(value));
}
status_t BMessage::AddInt64(const char* name, int64 value)
{
    return AddItem(name, B_INT64_TYPE, true, BytesOf(value));
}
status_t BMessage::AddFloat(const char* name, float value)
{
    return AddItem(name, B_FLOAT_TYPE, true, BytesOf(value));
}
status_t BMessage::AddDouble(const char* name, double value)
{
    return AddItem(name, B_DOUBLE_TYPE, true, BytesOf(value));
}
status_t BMessage::AddString(const char* name, const char* string)
{
    if (string == nullptr)
        return B_BAD_VALUE;
    // Not fixed in size, so strings of different lengths can share one name.
    return AddItem(name, B_STRING_TYPE, false, StringItem(string, std::strlen(string)));
}
status_t BMessage::AddString(const char* name, const std::string& string)
{
    // Uses size() instead of searching for the terminator, so the length is that of the
    // std::string itself.
    return AddItem(name, B_STRING_TYPE, false, StringItem(string.c_str(), string.size()));
}
status_t BMessage::AddPoint(const char* name, BPoint point)
{
    return AddItem(name, B_POINT_TYPE, true, BytesOf(point));
}
status_t BMessage::AddRect(const char* name, BRect rect)
{
    return AddItem(name, B_RECT_TYPE, true, BytesOf(rect));
}
status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    return AddItem(name, B_REF_TYPE, false, RefItem(*ref));
}
status_t BMessage::AddMessenger(const char* name, const BMessenger& messenger)
{
    // Stored as raw bytes and copied back by FindMessenger, so BMessenger has to remain a type
    // that can be copied this way.
    return AddItem(name, B_MESSENGER_TYPE, true, BytesOf(messenger));
}
status_t BMessage::AddPointer(const char* name, const void* pointer)
{
    // Stores the address alone. What it points to isn't copied or kept alive, so it must still
    // exist when the receiver uses it.
    return AddItem(name, B_POINTER_TYPE, true, BytesOf(pointer));
}
status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    // The item holds a copy made now; later changes to the caller's message don't reach it.
    return AddItem(name, B_MESSAGE_TYPE, false, MessageItem(*message));
}

// Finding

status_t BMessage::FindData(
    const char* name, type_code type, const void** data, ssize_t* numBytes) const
{
    return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::FindData(
    const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const
{
    const Item* item = nullptr;
    status_t status = FindItem(name, type, index, &item);
    if (status != B_OK) {
        // On failure the data pointer is cleared but numBytes is left as it was, so callers must
        // go by the status before they read the size.
        if (data != nullptr)
            *data = nullptr;
        return status;
    }
    // Points into the message without copying. It holds until the field is changed or the message
    // goes. For a nested message the size is 0, as its item has no bytes.
    if (data != nullptr)
        *data = item->bytes.data();
    if (numBytes != nullptr)
        *numBytes = ssize_t(item->bytes.size());
    return B_OK;
}

namespace {

template<typename T>
status_t FindValue(const BMessage& message, const char* name, type_code type, int32 index, T* value)
{
    const void* data = nullptr;
    ssize_t size = 0;
    status_t status = message.FindData(name, type, index, &data, &size);
    if (status != B_OK)
        return status;
    // AddData can store any number of bytes under any type but B_MESSAGE_TYPE. Two bytes added as
    // B_INT32_TYPE pass the type check but fail here, as 2 is not 4, so the copy below can't read
    // past the item.
    if (size != ssize_t(sizeof(T)))
        return B_BAD_DATA;
    // A null value is allowed and makes the call a mere check. Copying bytes also means that the
    // item needs no particular alignment.
    if (value != nullptr)
        std::memcpy(static_cast<void*>(value), data, sizeof(T));
    return B_OK;
}

// Bools are checked byte by byte: see BoolInItem.
template<>
status_t FindValue<bool>(
    const BMessage& message, const char* name, type_code type, int32 index, bool* value)
{
    const void* data = nullptr;
    ssize_t size = 0;
    status_t status = message.FindData(name, type, index, &data, &size);
    if (status != B_OK)
        return status;
    const uint8* bytes = static_cast<const uint8*>(data);
    bool found = false;
    // BoolInItem judges the bytes before a bool is made of them, as reading a bool that holds some
    // other bit pattern than true or false is undefined.
    if (!platform::BoolInItem(std::vector<uint8>(bytes, bytes + size), &found))
        return B_BAD_DATA;
    if (value != nullptr)
        *value = found;
    return B_OK;
}

// Turns every failure (no such name, wrong type, bad index, wrong size) into the fallback. A
// caller can't tell that from a stored value that equals the fallback; the overloads that return a
// status can.
template<typename T>
T ValueOr(const BMessage& message, const char* name, type_code type, int32 index, T fallback)
{
    T value = fallback;
    if (FindValue(message, name, type, index, &value) != B_OK)
        return fallback;
    return value;
}

} // namespace

// Defines five methods per type: Find for the first item or an index, Replace likewise, and Has.
// Has checks only name, type and index, so it can be true where Find returns B_BAD_DATA over the
// size.
#define WHIRLIGRAM_FIXED_ACCESSORS(Name, Type, TypeCode, Fallback)                                 \
    status_t BMessage::Find##Name(const char* name, Type* value) const                             \
    {                                                                                              \
        return FindValue(*this, name, TypeCode, 0, value);                                         \
    }                                                                                              \
    status_t BMessage::Find##Name(const char* name, int32 index, Type* value) const                \
    {                                                                                              \
        return FindValue(*this, name, TypeCode, index, value);                                     \
    }                                                                                              \
    status_t BMessage::Replace##Name(const char* name, Type value)                                 \
    {                                                                                              \
        return ReplaceItem(name, TypeCode, 0, BytesOf(value));                                     \
    }                                                                                              \
    status_t BMessage::Replace##Name(const char* name, int32 index, Type value)                    \
    {                                                                                              \
        return ReplaceItem(name, TypeCode, index, BytesOf(value));                                 \
    }                                                                                              \
    bool BMessage::Has##Name(const char* name, int32 index) const                                  \
    {                                                                                              \
        return HasData(name, TypeCode, index);                                                     \
    }

// The Find overload that returns the value itself. With two items in an int32 field,
// FindInt32(name, 5) gives 0, the same as a stored zero.
#define WHIRLIGRAM_VALUE_FIND(Name, Type, TypeCode, Fallback)                                      \
    Type BMessage::Find##Name(const char* name, int32 index) const                                 \
    {                                                                                              \
        return ValueOr<Type>(*this, name, TypeCode, index, Fallback);                              \
    }

// Each row must pair the C++ type with the type code its Add method stores. A wrong code would
// make lookups fail with B_BAD_TYPE, and a type of another size with B_BAD_DATA.
WHIRLIGRAM_FIXED_ACCESSORS(Bool, bool, B_BOOL_TYPE, false)
WHIRLIGRAM_FIXED_ACCESSORS(Int8, int8, B_INT8_TYPE, 0)
WHIRLIGRAM_FIXED_ACCESSORS(Int16, int16, B_INT16_TYPE, 0)
WHIRLIGRAM_FIXED_ACCESSORS(Int32, int32, B_INT32_TYPE, 0)
WHIRLIGRAM_FIXED_ACCESSORS(Int64, int64, B_INT64_TYPE, 0)
WHIRLIGRAM_FIXED_ACCESSORS(Float, float, B_FLOAT_TYPE, 0)
WHIRLIGRAM_FIXED_ACCESSORS(Double, double, B_DOUBLE_TYPE, 0)
WHIRLIGRAM_FIXED_ACCESSORS(Point, BPoint, B_POINT_TYPE, BPoint())
WHIRLIGRAM_FIXED_ACCESSORS(Rect, BRect, B_RECT_TYPE, BRect())

WHIRLIGRAM_VALUE_FIND(Bool, bool, B_BOOL_TYPE, false)
WHIRLIGRAM_VALUE_FIND(Int8, int8, B_INT8_TYPE, 0)
WHIRLIGRAM_VALUE_FIND(Int16, int16, B_INT16_TYPE, 0)
WHIRLIGRAM_VALUE_FIND(Int32, int32, B_INT32_TYPE, 0)
WHIRLIGRAM_VALUE_FIND(Int64, int64, B_INT64_TYPE, 0)
WHIRLIGRAM_VALUE_FIND(Float, float, B_FLOAT_TYPE, 0)
WHIRLIGRAM_VALUE_FIND(Double, double, B_DOUBLE_TYPE, 0)
WHIRLIGRAM_VALUE_FIND(Point, BPoint, B_POINT_TYPE, BPoint())
WHIRLIGRAM_VALUE_FIND(Rect, BRect, B_RECT_TYPE, BRect())

#undef WHIRLIGRAM_FIXED_ACCESSORS
#undef WHIRLIGRAM_VALUE_FIND

status_t BMessage::FindPointer(const char* name, void** pointer) const
{
    // T is void* here, so the address itself is copied out, not the data it points to.
    return FindValue(*this, name, B_POINTER_TYPE, 0, pointer);
}
status_t BMessage::FindPointer(const char* name, int32 index, void** pointer) const
{
    return FindValue(*this, name, B_POINTER_TYPE, index, pointer);
}
bool BMessage::HasPointer(const char* name, int32 index) const
{
    return HasData(name, B_POINTER_TYPE, index);
}
status_t BMessage::ReplacePointer(const char* name, const void* pointer)
{
    return ReplaceItem(name, B_POINTER_TYPE, 0, BytesOf(pointer));
}
status_t BMessage::ReplacePointer(const char* name, int32 index, const void* pointer)
{
    return ReplaceItem(name, B_POINTER_TYPE, index, BytesOf(pointer));
}

// The Get methods read the first item and let the caller choose the fallback, where the Find
// methods that return a value have a set one.
bool BMessage::GetBool(const char* name, bool defaultValue) const
{
    return ValueOr<bool>(*this, name, B_BOOL_TYPE, 0, defaultValue);
}
int32 BMessage::GetInt32(const char* name, int32 defaultValue) const
{
    return ValueOr<int32>(*this, name, B_INT32_TYPE, 0, defaultValue);
}
float BMessage::GetFloat(const char* name, float defaultValue) const
{
    return ValueOr<float>(*this, name, B_FLOAT_TYPE, 0, defaultValue);
}
const char* BMessage::GetString(const char* name, const char* defaultValue) const
{
    const char* string = nullptr;
    // The result belongs either to the message or to the caller who passed the default, so it must
    // not be freed.
    return FindString(name, 0, &string) == B_OK ? string : defaultValue;
}

status_t BMessage::FindString(const char* name, const char** string) const
{
    return FindString(name, 0, string);
}
status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
    const Item* item = nullptr;
    status_t status = FindItem(name, B_STRING_TYPE, index, &item);
    if (status != B_OK)
        return status;
    // The type alone doesn't prove a proper string, since AddData can store any bytes as
    // B_STRING_TYPE; null from StringInItem becomes B_BAD_DATA.
    const char* text = platform::StringInItem(item->bytes);
    if (text == nullptr)
        return B_BAD_DATA;
    if (string != nullptr)
        *string = text;
    return B_OK;
}
status_t BMessage::FindString(const char* name, std::string* string) const
{
    return FindString(name, 0, string);
}
status_t BMessage::FindString(const char* name, int32 index, std::string* string) const
{
    const char* text = nullptr;
    status_t status = FindString(name, index, &text);
    if (status == B_OK && string != nullptr)
        *string = text;
    return status;
}
const char* BMessage::FindString(const char* name, int32 index) const
{
    // Null stands for every failure, so the result needs a test before use.
    const char* text = nullptr;
    return FindString(name, index, &text) == B_OK ? text : nullptr;
}
bool BMessage::HasString(const char* name, int32 index) const
{
    return HasData(name, B_STRING_TYPE, index);
}
status_t BMessage::ReplaceString(const char* name, const char* string)
{
    return ReplaceString(name, 0, string);
}
status_t BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
    if (string == nullptr)
        return B_BAD_VALUE;
    // AddString makes fields of variable size, so the new string may be longer or shorter. In a
    // field that AddData created as fixed, it must have the same length.
    return ReplaceItem(name, B_STRING_TYPE, index, StringItem(string, std::strlen(string)));
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const
{
    return FindRef(name, 0, ref);
}
status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
    const Item* item = nullptr;
    status_t status = FindItem(name, B_REF_TYPE, index, &item);
    if (status != B_OK)
        return status;
    // Decoded into a local first, so the caller's ref keeps its old value when the bytes are bad.
    entry_ref found;
    if (!platform::RefInItem(item->bytes, &found))
        return B_BAD_DATA;
    if (ref != nullptr)
        *ref = found;
    return B_OK;
}
bool BMessage::HasRef(const char* name, int32 index) const
{
    return HasData(name, B_REF_TYPE, index);
}
status_t BMessage::ReplaceRef(const char* name, const entry_ref* ref)
{
    return ReplaceRef(name, 0, ref);
}
status_t BMessage::ReplaceRef(const char* name, int32 index, const entry_ref* ref)
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    return ReplaceItem(name, B_REF_TYPE, index, RefItem(*ref));
}

status_t BMessage::FindMessenger(const char* name, BMessenger* messenger) const
{
    return FindValue(*this, name, B_MESSENGER_TYPE, 0, messenger);
}
status_t BMessage::FindMessenger(const char* name, int32 index, BMessenger* messenger) const
{
    return FindValue(*this, name, B_MESSENGER_TYPE, index, messenger);
}
bool BMessage::HasMessenger(const char* name, int32 index) const
{
    return HasData(name, B_MESSENGER_TYPE, index);
}
status_t BMessage::ReplaceMessenger(const char* name, const BMessenger& messenger)
{
    return ReplaceItem(name, B_MESSENGER_TYPE, 0, BytesOf(messenger));
}
status_t BMessage::ReplaceMessenger(const char* name, int32 index, const BMessenger& messenger)
{
    return ReplaceItem(name, B_MESSENGER_TYPE, index, BytesOf(messenger));
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
    return FindMessage(name, 0, message);
}
status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
    const Item* item = nullptr;
    status_t status = FindItem(name, B_MESSAGE_TYPE, index, &item);
    if (status != B_OK)
        return status;
    // Guards the dereference below against an item of this type that carries no message.
    if (!item->message)
        return B_BAD_DATA;
    // Assignment replaces the command, fields and delivery details of the caller's message but
    // leaves its own reply slot in place.
    if (message != nullptr)
        *message = *item->message;
    return B_OK;
}
bool BMessage::HasMessage(const char* name, int32 index) const
{
    return HasData(name, B_MESSAGE_TYPE, index);
}
status_t BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
    return ReplaceMessage(name, 0, message);
}
status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    // Puts a new copy in the item. Copies of this message made earlier share the old nested
    // message and keep it.
    return ReplaceItem(name, B_MESSAGE_TYPE, index, MessageItem(*message));
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
    return ReplaceData(name, type, 0, data, numBytes);
}
status_t BMessage::ReplaceData(
    const char* name, type_code type, int32 index, const void* data, ssize_t numBytes)
{
    // B_MESSAGE_TYPE is refused as in AddData, though with B_BAD_VALUE. Null data is refused even
    // for zero bytes; an empty item needs a pointer that isn't null.
    if (data == nullptr || numBytes < 0 || type == B_MESSAGE_TYPE)
        return B_BAD_VALUE;
    Item item;
    item.bytes.assign(static_cast<const uint8*>(data), static_cast<const uint8*>(data) + numBytes);
    return ReplaceItem(name, type, index, std::move(item));
}
