// BMessage: a code (`what`) plus named, typed fields, each holding one or
// more items of its type. Messages travel between threads by copy: posting
// copies the message, and a looper owns the copy it dispatches.
//
// Find... returns B_OK when the item is there, B_NAME_NOT_FOUND when no field
// has the name, B_BAD_TYPE when the field has another type and B_BAD_INDEX
// when it has fewer items. An item whose bytes (set by AddData or
// ReplaceData) are not a value of its type gives B_BAD_DATA: a string
// without its closing zero, a ref without the zeros after its folder and
// its name, a bool other than one byte 0 or 1, a fixed-size value of another
// size; PrintToStream shows such an item as its raw bytes. Pointers returned by FindString and
// FindData stay valid until the field is changed or the message is deleted.
//
// A message is not locked: one thread uses it at a time (the looper that
// dispatches it, or the thread that builds it).
//
// PrintToStream() writes this dump to standard output and flushes it:
//
//   BMessage: 'red' 0x00726564 7497060
//     "name": CSTR, 2 items
//       [0] "first"
//       [1] "second \"quoted\""
//     "where": BPNT, 1 item
//       [0] BPoint(10, 20.5)
//
// The code shows as its characters between quotes (leading zero bytes
// dropped), then in hex and in decimal; a code that is not all printable
// shows only in hex and decimal. Fields follow in the order they were added,
// each with its name, its type code (as characters, or in hex when not
// printable), its item count, and one line per item:
//   int8/int16/int32/int64 and uint32/uint64 (ULNG, ULLG) in decimal;
//   rgb_color (RGBC) as rgb_color(r, g, b, a); bool as true/false; float and double
//   with %g; strings quoted, with \" \\ \n \t and \xNN escapes;
//   BPoint(x, y); BRect(left, top, right, bottom) with %g;
//   entry_ref as entry_ref("<path>"); BMessenger(looper <l>, handler <h>)
//   or BMessenger(looper <l>, preferred handler);
//   pointers as %p; raw data and other types as "<n> bytes: 0a 1b ...";
//   a message as its own dump, indented under the item.
#pragma once

#include <Entry.h>
#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

class BHandler;
class BLooper;
class BMessenger;
namespace platform {
struct ReplySlot;
}

enum { B_FIELD_NAME_LENGTH = 255 };

class BMessage {
public:
    uint32 what = 0;

    BMessage();
    BMessage(uint32 what);
    BMessage(const BMessage& other);
    BMessage& operator=(const BMessage& other);
    virtual ~BMessage();

    // Fields
    int32 CountNames(type_code type) const;
    status_t GetInfo(type_code type, int32 index, char** nameFound, type_code* typeFound,
        int32* countFound = nullptr) const;
    status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = nullptr) const;
    status_t GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const;
    bool IsEmpty() const;
    status_t MakeEmpty();
    status_t RemoveName(const char* name);
    status_t RemoveData(const char* name, int32 index = 0);
    bool HasData(const char* name, type_code type, int32 index = 0) const;

    void PrintToStream() const;

    // Replies and drag and drop
    bool WasDropped() const;
    BPoint DropPoint(BPoint* offset = nullptr) const;
    BMessenger ReturnAddress() const;
    bool IsSourceWaiting() const;
    bool IsReply() const;
    status_t SendReply(BMessage* reply, BHandler* replyTo = nullptr, bigtime_t timeout = -1);
    status_t SendReply(uint32 command, BHandler* replyTo = nullptr);

    // Adding
    status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
        bool isFixedSize = true, int32 count = 1);
    status_t AddBool(const char* name, bool value);
    status_t AddInt8(const char* name, int8 value);
    status_t AddInt16(const char* name, int16 value);
    status_t AddInt32(const char* name, int32 value);
    status_t AddInt64(const char* name, int64 value);
    status_t AddFloat(const char* name, float value);
    status_t AddDouble(const char* name, double value);
    status_t AddString(const char* name, const char* string);
    status_t AddString(const char* name, const std::string& string);
    status_t AddPoint(const char* name, BPoint point);
    status_t AddRect(const char* name, BRect rect);
    status_t AddRef(const char* name, const entry_ref* ref);
    status_t AddMessenger(const char* name, const BMessenger& messenger);
    status_t AddPointer(const char* name, const void* pointer);
    status_t AddMessage(const char* name, const BMessage* message);

    // Finding
    status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
    status_t FindData(
        const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const;
    status_t FindBool(const char* name, bool* value) const;
    status_t FindBool(const char* name, int32 index, bool* value) const;
    status_t FindInt8(const char* name, int8* value) const;
    status_t FindInt8(const char* name, int32 index, int8* value) const;
    status_t FindInt16(const char* name, int16* value) const;
    status_t FindInt16(const char* name, int32 index, int16* value) const;
    status_t FindInt32(const char* name, int32* value) const;
    status_t FindInt32(const char* name, int32 index, int32* value) const;
    status_t FindInt64(const char* name, int64* value) const;
    status_t FindInt64(const char* name, int32 index, int64* value) const;
    status_t FindFloat(const char* name, float* value) const;
    status_t FindFloat(const char* name, int32 index, float* value) const;
    status_t FindDouble(const char* name, double* value) const;
    status_t FindDouble(const char* name, int32 index, double* value) const;
    status_t FindString(const char* name, const char** string) const;
    status_t FindString(const char* name, int32 index, const char** string) const;
    status_t FindString(const char* name, std::string* string) const;
    status_t FindString(const char* name, int32 index, std::string* string) const;
    status_t FindPoint(const char* name, BPoint* point) const;
    status_t FindPoint(const char* name, int32 index, BPoint* point) const;
    status_t FindRect(const char* name, BRect* rect) const;
    status_t FindRect(const char* name, int32 index, BRect* rect) const;
    status_t FindRef(const char* name, entry_ref* ref) const;
    status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
    status_t FindMessenger(const char* name, BMessenger* messenger) const;
    status_t FindMessenger(const char* name, int32 index, BMessenger* messenger) const;
    status_t FindPointer(const char* name, void** pointer) const;
    status_t FindPointer(const char* name, int32 index, void** pointer) const;
    status_t FindMessage(const char* name, BMessage* message) const;
    status_t FindMessage(const char* name, int32 index, BMessage* message) const;

    // Value-returning finds: the item, or the default when it is missing.
    bool FindBool(const char* name, int32 index = 0) const;
    int8 FindInt8(const char* name, int32 index = 0) const;
    int16 FindInt16(const char* name, int32 index = 0) const;
    int32 FindInt32(const char* name, int32 index = 0) const;
    int64 FindInt64(const char* name, int32 index = 0) const;
    float FindFloat(const char* name, int32 index = 0) const;
    double FindDouble(const char* name, int32 index = 0) const;
    const char* FindString(const char* name, int32 index = 0) const; // null when missing
    BPoint FindPoint(const char* name, int32 index = 0) const;
    BRect FindRect(const char* name, int32 index = 0) const;
    bool GetBool(const char* name, bool defaultValue) const;
    int32 GetInt32(const char* name, int32 defaultValue) const;
    float GetFloat(const char* name, float defaultValue) const;
    const char* GetString(const char* name, const char* defaultValue) const;

    // Replacing: the item at index must exist with the same type.
    status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);
    status_t ReplaceData(
        const char* name, type_code type, int32 index, const void* data, ssize_t numBytes);
    status_t ReplaceBool(const char* name, bool value);
    status_t ReplaceBool(const char* name, int32 index, bool value);
    status_t ReplaceInt8(const char* name, int8 value);
    status_t ReplaceInt8(const char* name, int32 index, int8 value);
    status_t ReplaceInt16(const char* name, int16 value);
    status_t ReplaceInt16(const char* name, int32 index, int16 value);
    status_t ReplaceInt32(const char* name, int32 value);
    status_t ReplaceInt32(const char* name, int32 index, int32 value);
    status_t ReplaceInt64(const char* name, int64 value);
    status_t ReplaceInt64(const char* name, int32 index, int64 value);
    status_t ReplaceFloat(const char* name, float value);
    status_t ReplaceFloat(const char* name, int32 index, float value);
    status_t ReplaceDouble(const char* name, double value);
    status_t ReplaceDouble(const char* name, int32 index, double value);
    status_t ReplaceString(const char* name, const char* string);
    status_t ReplaceString(const char* name, int32 index, const char* string);
    status_t ReplacePoint(const char* name, BPoint point);
    status_t ReplacePoint(const char* name, int32 index, BPoint point);
    status_t ReplaceRect(const char* name, BRect rect);
    status_t ReplaceRect(const char* name, int32 index, BRect rect);
    status_t ReplaceRef(const char* name, const entry_ref* ref);
    status_t ReplaceRef(const char* name, int32 index, const entry_ref* ref);
    status_t ReplaceMessenger(const char* name, const BMessenger& messenger);
    status_t ReplaceMessenger(const char* name, int32 index, const BMessenger& messenger);
    status_t ReplacePointer(const char* name, const void* pointer);
    status_t ReplacePointer(const char* name, int32 index, const void* pointer);
    status_t ReplaceMessage(const char* name, const BMessage* message);
    status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);

    // Presence
    bool HasBool(const char* name, int32 index = 0) const;
    bool HasInt8(const char* name, int32 index = 0) const;
    bool HasInt16(const char* name, int32 index = 0) const;
    bool HasInt32(const char* name, int32 index = 0) const;
    bool HasInt64(const char* name, int32 index = 0) const;
    bool HasFloat(const char* name, int32 index = 0) const;
    bool HasDouble(const char* name, int32 index = 0) const;
    bool HasString(const char* name, int32 index = 0) const;
    bool HasPoint(const char* name, int32 index = 0) const;
    bool HasRect(const char* name, int32 index = 0) const;
    bool HasRef(const char* name, int32 index = 0) const;
    bool HasMessenger(const char* name, int32 index = 0) const;
    bool HasPointer(const char* name, int32 index = 0) const;
    bool HasMessage(const char* name, int32 index = 0) const;

    // Delivery details kept by the layer (which handler a posted copy is for,
    // where replies go, drop data). Not part of the fields.
    struct Delivery {
        int32 targetToken = -1; // handler token, or a looper's preferred handler
        bool toPreferred = false; // deliver to the looper's preferred handler
        int32 replyLooper = -1; // looper token of the reply address, -1: none
        int32 replyHandler = -1; // handler token of the reply address
        int32 runnerToken = -1; // the message runner that sent this copy
        bool wasDropped = false;
        bool isReply = false;
        BPoint dropPoint;
        BPoint dropOffset;
        std::shared_ptr<platform::ReplySlot> replySlot; // a synchronous sender waiting
    };
    Delivery& DeliveryInfo() { return fDelivery; }
    const Delivery& DeliveryInfo() const { return fDelivery; }

    // The storage of the fields (defined inside the layer).
    struct Item;
    struct Field;

private:
    const Field* FieldNamed(const char* name) const;
    Field* FieldNamed(const char* name);
    status_t FindItem(const char* name, type_code type, int32 index, const Item** item) const;
    status_t AddItem(const char* name, type_code type, bool isFixedSize, Item item);
    status_t ReplaceItem(const char* name, type_code type, int32 index, Item item);
    void Print(int indent) const;

    std::vector<Field> fFields;
    Delivery fDelivery;
};
