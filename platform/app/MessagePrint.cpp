// BMessage::PrintToStream: the readable dump described in Message.h.
#include <Message.h>
#include <Messenger.h>

#include "app/MessageFields.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The code's characters without its leading zero bytes, or an empty string
// when the rest is not all printable.
std::string CodeCharacters(uint32 code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned char c = (code >> shift) & 0xff;
        // Only zeros before the first character are skipped. 0x00000041 gives "A", while
        // 0x41004200 gives an empty string, because its zero comes after a character.
        if (c == 0 && text.empty())
            continue;
        if (c < 0x20 || c > 0x7e)
            return {};
        text += char(c);
    }
    return text;
}

// The attribute lets the compiler check the arguments against the format string. It sits on a
// separate declaration because GCC does not accept it there on a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Cuts the result off at 255 characters. Names, strings, paths and byte dumps can be longer, so
// they are appended piece by piece and not passed through here whole.
std::string Format(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// Falls back to hex, as in 0x00000001, when the code has no printable form.
std::string TypeText(type_code type)
{
    std::string text = CodeCharacters(type);
    return text.empty() ? Format("0x%08" PRIx32, type) : text;
}

// Works by length rather than up to a zero, so an inner zero shows as \x00 instead of ending the
// text. Quotes and backslashes are escaped to keep the end of the text clear.
std::string Quoted(const char* text, size_t length)
{
    std::string out = "\"";
    for (size_t i = 0; i < length; i++) {
        // Unsigned matters: where char is signed, bytes from 0x80 up would be negative, pass the c
        // < 0x20 test and be escaped. As it is they go out unchanged, which keeps UTF-8 text
        // readable.
        const unsigned char c = text[i];
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f)
                out += Format("\\x%02x", c);
            else
                out += char(c);
        }
    }
    return out + "\"";
}

// The bytes 0x01 and 0xff give "2 bytes: 01 ff"; an empty item gives "0 bytes" without the colon.
std::string HexBytes(const std::vector<uint8>& bytes)
{
    std::string out = Format("%zu bytes", bytes.size());
    if (!bytes.empty())
        out += ":";
    for (uint8 byte : bytes)
        out += Format(" %02x", byte);
    return out;
}

// Leaves the value untouched when the size differs. Callers pass uninitialised variables, so they
// may use them only after a true result.
template<typename T>
bool Read(const std::vector<uint8>& bytes, T* value)
{
    if (bytes.size() != sizeof(T))
        return false;
    std::memcpy(static_cast<void*>(value), bytes.data(), sizeof(T));
    return true;
}

// A case returns when the bytes fit the type and breaks when they do not. The break leads to the
// hex dump at the end, as does an unlisted type, so a 3-byte B_INT32_TYPE item is still shown.
std::string ItemText(type_code type, const std::vector<uint8>& bytes)
{
    switch (type) {
    case B_BOOL_TYPE: {
        bool value;
        if (platform::BoolInItem(bytes, &value))
            return value ? "true" : "false";
        break;
    }
    case B_INT8_TYPE: {
        int8 value;
        if (Read(bytes, &value))
            return Format("%d", value);
        break;
    }
    case B_INT16_TYPE: {
        int16 value;
        if (Read(bytes, &value))
            return Format("%d", value);
        break;
    }
    case B_INT32_TYPE: {
        int32 value;
        if (Read(bytes, &value))
            return Format("%" PRId32, value);
        break;
    }
    case B_INT64_TYPE: {
        int64 value;
        if (Read(bytes, &value))
            return Format("%" PRId64, value);
        break;
    }
    case B_FLOAT_TYPE: {
        float value;
        if (Read(bytes, &value))
            return Format("%g", value);
        break;
    }
    case B_DOUBLE_TYPE: {
        double value;
        if (Read(bytes, &value))
            return Format("%g", value);
        break;
    }
    case B_STRING_TYPE:
        // Only the closing zero is left out. Unlike FindString, the dump shows the text after an
        // inner zero too.
        if (!bytes.empty() && bytes.back() == 0)
            return Quoted(reinterpret_cast<const char*>(bytes.data()), bytes.size() - 1);
        break;
    case B_POINT_TYPE: {
        BPoint value;
        if (Read(bytes, &value))
            return Format("BPoint(%g, %g)", value.x, value.y);
        break;
    }
    case B_RECT_TYPE: {
        BRect value;
        if (Read(bytes, &value))
            return Format(
                "BRect(%g, %g, %g, %g)", value.left, value.top, value.right, value.bottom);
        break;
    }
    case B_REF_TYPE:
        if (entry_ref ref; platform::RefInItem(bytes, &ref)) {
            const std::string path = ref.Path();
            return "entry_ref(" + Quoted(path.c_str(), path.size()) + ")";
        }
        break;
    case B_MESSENGER_TYPE: {
        BMessenger value;
        if (Read(bytes, &value)) {
            // This token is a marker and not a handler's number, so it is put into words.
            if (value.HandlerToken() == BMessenger::kPreferredHandler)
                return Format(
                    "BMessenger(looper %" PRId32 ", preferred handler)", value.LooperToken());
            return Format("BMessenger(looper %" PRId32 ", handler %" PRId32 ")",
                value.LooperToken(), value.HandlerToken());
        }
        break;
    }
    case B_UINT32_TYPE: {
        uint32 value;
        if (Read(bytes, &value))
            return Format("%" PRIu32, value);
        break;
    }
    case B_UINT64_TYPE: {
        uint64 value;
        if (Read(bytes, &value))
            return Format("%" PRIu64, value);
        break;
    }
    case B_RGB_COLOR_TYPE:
        if (bytes.size() == 4)
            return Format("rgb_color(%u, %u, %u, %u)", bytes[0], bytes[1], bytes[2], bytes[3]);
        break;
    case B_POINTER_TYPE: {
        void* value;
        if (Read(bytes, &value))
            return Format("%p", value);
        break;
    }
    default:
        break;
    }
    return HexBytes(bytes);
}

} // namespace

void BMessage::PrintToStream() const
{
    // Nested messages go through Print as well, so the flush happens once, after the whole tree.
    Print(0);
    std::fflush(stdout);
}

// Prints the header line (the caller has already written any prefix), then
// the fields indented under it.
void BMessage::Print(int indent) const
{
    // A command of 0x41424344 prints as 'ABCD' 0x41424344 1094861636; one without a printable form
    // shows just the two numbers.
    const std::string characters = CodeCharacters(what);
    if (characters.empty())
        std::printf("BMessage: 0x%08" PRIx32 " %" PRIu32 "\n", what, what);
    else
        std::printf("BMessage: '%s' 0x%08" PRIx32 " %" PRIu32 "\n", characters.c_str(), what, what);
    // At indent 0 the fields start at column 2 and their items at column 4. A nested message is
    // printed with indent 4, which puts its fields at 6 and its items at 8.
    const std::string fieldIndent(indent + 2, ' ');
    const std::string itemIndent(indent + 4, ' ');
    for (const Field& field : fFields) {
        const size_t count = field.items.size();
        std::printf("%s%s: %s, %zu %s\n", fieldIndent.c_str(),
            Quoted(field.name.c_str(), field.name.size()).c_str(), TypeText(field.type).c_str(),
            count, count == 1 ? "item" : "items");
        for (size_t i = 0; i < count; i++) {
            const Item& item = field.items[i];
            std::printf("%s[%zu] ", itemIndent.c_str(), i);
            // The nested header continues the line begun by the item's index. The message is
            // tested before the bytes because a message item's bytes are empty and would show as
            // "0 bytes".
            if (item.message)
                item.message->Print(indent + 4);
            else
                std::printf("%s\n", ItemText(field.type, item.bytes).c_str());
        }
    }
}
