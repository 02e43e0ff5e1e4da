// Fuzzes BMessage access: items of any type and bytes added under a few
// names (through AddData as well as the typed adders), then every find,
// replace, removal, copy and the dump, by any name, type and index.
#include <Message.h>
#include <Messenger.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// With so few names, separate operations often meet on the same field, so replacing, removing or
// adding a second type under a used name is reached quickly.
constexpr const char* kNames[] = { "a", "b", "refs", "", "name with spaces" };
// The same table serves adding and finding, so B_ANY_TYPE and 0 also arrive as the declared type
// of a new item, not only as a search.
constexpr type_code kTypes[] = { B_BOOL_TYPE, B_INT8_TYPE, B_INT16_TYPE, B_INT32_TYPE, B_INT64_TYPE,
    B_FLOAT_TYPE, B_DOUBLE_TYPE, B_STRING_TYPE, B_POINT_TYPE, B_RECT_TYPE, B_REF_TYPE,
    B_MESSENGER_TYPE, B_POINTER_TYPE, B_MESSAGE_TYPE, B_RAW_TYPE, B_RGB_COLOR_TYPE, B_UINT32_TYPE,
    B_UINT64_TYPE, B_ANY_TYPE, 0 };

// Loads each byte of the range, so a size larger than the memory behind it shows up under the
// sanitizer; a size of 0 loads nothing.
void Touch(const void* bytes, size_t size)
{
    uint8 sum = 0;
    for (size_t i = 0; i < size; i++)
        sum = uint8(sum + static_cast<const uint8*>(bytes)[i]);
    asm volatile("" : : "r"(sum)); // keeps the loads
}

// Every typed find of one name and index: each either fails or gives a
// value the sanitizers can read whole.
void FindEverything(const BMessage& message, const char* name, int32 index)
{
    // Left uninitialised because nothing here reads them: these finds run for what they do inside
    // the message, not for their values.
    bool boolean;
    int8 i8;
    int16 i16;
    int32 i32;
    int64 i64;
    float f;
    double d;
    BPoint point;
    BRect rect;
    message.FindBool(name, index, &boolean);
    message.FindInt8(name, index, &i8);
    message.FindInt16(name, index, &i16);
    message.FindInt32(name, index, &i32);
    message.FindInt64(name, index, &i64);
    message.FindFloat(name, index, &f);
    message.FindDouble(name, index, &d);
    message.FindPoint(name, index, &point);
    message.FindRect(name, index, &rect);
    (void)message.FindBool(name, index);
    (void)message.GetBool(name, true);
    (void)message.GetInt32(name, 7);
    const char* text = nullptr;
    // AddData can store arbitrary bytes as B_STRING_TYPE, so strlen checks that a string handed
    // out is terminated inside its own memory; the + 1 loads the terminator too.
    if (message.FindString(name, index, &text) == B_OK)
        Touch(text, strlen(text) + 1);
    std::string copy;
    message.FindString(name, index, &copy);
    if (const char* other = message.GetString(name, "fallback"))
        Touch(other, strlen(other) + 1);
    entry_ref ref;
    if (message.FindRef(name, index, &ref) == B_OK)
        Touch(ref.Path().data(), ref.Path().size());
    BMessenger messenger;
    message.FindMessenger(name, index, &messenger);
    void* pointer = nullptr;
    message.FindPointer(name, index, &pointer);
    BMessage inner;
    message.FindMessage(name, index, &inner);
    const void* data = nullptr;
    ssize_t size = 0;
    // Asks for the item under each type in turn, whatever it was added as. The pointer and size
    // are used only after B_OK.
    for (type_code type : kTypes) {
        if (message.FindData(name, type, index, &data, &size) == B_OK)
            Touch(data, size_t(size));
        message.HasData(name, type, index);
    }
}

} // namespace

// libFuzzer calls this once before the first input, so each dump is discarded from the start.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The dump goes to standard output; libFuzzer reports on standard error.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    BMessage message(input.ConsumeIntegral<uint32>());
    BMessage nested('nest');
    // Choosing a name takes input on each pass, so the loop ends. When the data runs out in
    // mid-pass the provider gives the lowest choice: with one byte left, the index is -1 and the
    // operation is 0, adding an empty item.
    while (input.remaining_bytes() > 0) {
        const char* name = input.PickValueInArray(kNames);
        // Reaches below the first item and often past the last, so bad indexes are as common as
        // good ones.
        const int32 index = input.ConsumeIntegralInRange<int32>(-1, 4);
        switch (input.ConsumeIntegralInRange<int>(0, 11)) {
        case 0: {
            // The length is at most 255, and ConsumeBytes returns fewer bytes when the input runs
            // short, so the vector's own size is what gets passed on.
            std::vector<uint8> bytes = input.ConsumeBytes<uint8>(input.ConsumeIntegral<uint8>());
            message.AddData(name, input.PickValueInArray(kTypes), bytes.data(),
                ssize_t(bytes.size()), input.ConsumeBool());
            break;
        }
        case 1: {
            std::vector<uint8> bytes = input.ConsumeBytes<uint8>(input.ConsumeIntegral<uint8>());
            // Type and length are drawn without regard to the item in place, so replacements that
            // don't match it are tried too.
            message.ReplaceData(
                name, input.PickValueInArray(kTypes), index, bytes.data(), ssize_t(bytes.size()));
            break;
        }
        case 2:
            message.AddString(name, input.ConsumeRandomLengthString(64));
            break;
        case 3:
            message.AddInt32(name, input.ConsumeIntegral<int32>());
            break;
        case 4: {
            entry_ref ref(input.ConsumeRandomLengthString(32), input.ConsumeRandomLengthString(16));
            message.AddRef(name, &ref);
            break;
        }
        case 5:
            message.AddBool(name, input.ConsumeBool());
            break;
        case 6: {
            // A chain one deeper each time: nesting the message itself
            // would double its real size at each step, and the dump's.
            BMessage link('link');
            // The old chain goes into link before link becomes the new chain. After two passes
            // nested is link, holding link, holding 'nest'.
            link.AddMessage("inner", &nested);
            nested = link;
            message.AddMessage(name, &nested);
            break;
        }
        case 7:
            FindEverything(message, name, index);
            break;
        case 8:
            message.RemoveData(name, index);
            break;
        case 9:
            message.RemoveName(name);
            break;
        case 10: {
            char* found = nullptr;
            type_code type = 0;
            int32 count = 0;
            message.GetInfo(input.PickValueInArray(kTypes), index, &found, &type, &count);
            bool fixedSize = false;
            message.GetInfo(name, &type, &fixedSize);
            message.GetInfo(name, &type, &count);
            message.CountNames(input.PickValueInArray(kTypes));
            break;
        }
        default: {
            // The copy is destroyed at the end of this case while message lives on, so later finds
            // would expose anything still pointing into it.
            BMessage copy(message);
            copy.PrintToStream();
            message = copy;
            break;
        }
        }
    }
    // Reads what is left even if the input never chose operation 7.
    for (const char* name : kNames) {
        for (int32 index = -1; index < 3; index++)
            FindEverything(message, name, index);
    }
    message.PrintToStream();
    return 0;
}
