// org.a11y.atspi.Text: a field's text, its caret and selection, and where
// its characters show. Offsets are characters; a field is one line.
#include "accessibility/AtspiInterface.h"

#include <TextView.h>
#include <View.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace platform::accessibility {

namespace {

// What a handler reads of a field, in characters.
struct Field {
    // A copy of the view's UTF-8 bytes. The offsets below count characters, so they must pass
    // through ByteOffset before they index it.
    std::string text;
    int32 length = 0; // characters
    int32 caret = 0;
    int32 selectionStart = 0, selectionEnd = 0;
};

// Takes a snapshot of the field, to be called while the node is held. The view gives its selection
// in bytes, and each end becomes the number of characters before it: in "aéb", a finish at byte 3
// becomes 2.
Field Read(BTextView* view)
{
    Field field;
    field.text = view->Text();
    const char* text = field.text.c_str();
    field.length = CharacterCount(text, int32(field.text.size()));
    int32 start, finish;
    view->GetSelection(&start, &finish);
    field.selectionStart = CharacterCount(text, start);
    field.selectionEnd = CharacterCount(text, finish);
    // The caret stands at the end the user moved last: the finish unless
    // the selection was made leftwards, which the view does not say; the
    // finish is what a client expects after typing.
    field.caret = field.selectionEnd;
    return field;
}

// The characters from start to end (clamped, end -1 for the text's end).
std::string Slice(const Field& field, int32 start, int32 end)
{
    // Any negative end means the text's end, not just -1.
    if (end < 0 || end > field.length)
        end = field.length;
    // The end is settled first, because clamp needs its upper bound to be no less than 0. A start
    // beyond the end is pulled back to it and gives an empty string: 4 to 2 becomes 2 to 2.
    start = std::clamp(start, int32(0), end);
    const char* text = field.text.c_str();
    const int32 from = ByteOffset(text, start);
    const int32 to = ByteOffset(text, end);
    return field.text.substr(size_t(from), size_t(to - from));
}

// Judges a character by its first byte, so everything outside ASCII counts as part of a word. The
// byte is unsigned because isalnum is undefined for negative values other than EOF. An offset at
// the text's end reads the terminating NUL, which is no word character.
bool IsWordCharacter(const Field& field, int32 offset)
{
    const int32 byte = ByteOffset(field.text.c_str(), offset);
    const unsigned char c = static_cast<unsigned char>(field.text[size_t(byte)]);
    return c >= 0x80 || std::isalnum(c) || c == '_' || c == '.' || c == '-';
}

// The [start, end) in characters of the unit that holds offset: a
// character, a word (with the spaces after it), or the whole line.
std::pair<int32, int32> UnitAt(const Field& field, int32 offset, uint32 granularity)
{
    constexpr uint32 kCharacter = 0, kWord = 1;
    offset = std::clamp(offset, int32(0), field.length);
    // At the text's end there is no character left, and the unit is empty.
    if (granularity == kCharacter)
        return { offset, std::min(offset + 1, field.length) };
    // Any granularity other than character and word takes the whole text, as a field is one line.
    if (granularity != kWord)
        return { 0, field.length };
    // A word starts the unit; spaces at offset belong to the word before.
    int32 start = offset;
    // From a space, or from the text's end, first go back over spaces to the word they follow. In
    // "one two", offset 3 is the space: start goes back to 0 and the unit is 0 to 4. The end,
    // offset 7, gives 4 to 7.
    if (offset == field.length || !IsWordCharacter(field, offset)) {
        while (start > 0 && !IsWordCharacter(field, start - 1))
            start--;
    }
    while (start > 0 && IsWordCharacter(field, start - 1))
        start--;
    // The end is searched from start, not from offset, and takes in the spaces after the word.
    // Units therefore join without gaps, which GetTextNearOffset relies on to step to a neighbour.
    // Spaces that begin the text form a unit of their own.
    int32 end = start;
    while (end < field.length && IsWordCharacter(field, end))
        end++;
    while (end < field.length && !IsWordCharacter(field, end))
        end++;
    return { start, end };
}

// The older boundary types map onto granularities: character, word
// start/end, sentence start/end, line start/end.
uint32 GranularityOf(uint32 boundary)
{
    // Word start and word end (1 and 2) give the same unit. Whatever is above them becomes 3,
    // which UnitAt answers with the whole line.
    if (boundary == 0)
        return 0;
    return boundary <= 2 ? 1 : 3;
}

// Runs read on the field the call's path names and replies with what it
// appends.
int WithField(sd_bus_message* call, void* userdata, sd_bus_error* error,
    const std::function<int(BTextView*, const Node&, sd_bus_message*)>& read)
{
    return ReplyWithNode(
        call, BridgeOf(userdata), error, [&](const Node& node, sd_bus_message* reply) {
            BTextView* view = TextViewOf(node);
            // The object was found but has no text view. The negative result makes ReplyWithNode
            // drop the reply and return the error.
            if (view == nullptr)
                return -EINVAL;
            return read(view, node, reply);
        });
}

// The member is a template argument because a vtable entry takes a plain function pointer, with no
// room to say which number is wanted. An object without a text view reads as 0.
template<int32 Field::*kMember>
int FieldProperty(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
    void* userdata, sd_bus_error* error)
{
    return PropertyOfNode(
        path, BridgeOf(userdata), reply, error, [](const Node& node, sd_bus_message* out) {
            BTextView* view = TextViewOf(node);
            return sd_bus_message_append(out, "i", view != nullptr ? Read(view).*kMember : 0);
        });
}

// Slice clamps the range, so offsets out of bounds shorten the answer and do not fail the call.
int GetText(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    int32_t start = 0, end = 0;
    const int status = sd_bus_message_read(call, "ii", &start, &end);
    if (status < 0)
        return status;
    return WithField(
        call, userdata, error, [&](BTextView* view, const Node&, sd_bus_message* reply) {
            return sd_bus_message_append(reply, "s", Slice(Read(view), start, end).c_str());
        });
}

// Sends the unit's text with its bounds, both taken from the same Field so that they agree. The
// temporary string lives until the append has returned.
int AppendUnit(sd_bus_message* reply, const Field& field, std::pair<int32, int32> unit)
{
    return sd_bus_message_append(
        reply, "sii", Slice(field, unit.first, unit.second).c_str(), unit.first, unit.second);
}

int GetStringAtOffset(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    int32_t offset = 0;
    uint32_t granularity = 0;
    const int status = sd_bus_message_read(call, "iu", &offset, &granularity);
    if (status < 0)
        return status;
    return WithField(
        call, userdata, error, [&](BTextView* view, const Node&, sd_bus_message* reply) {
            // Read once: the unit's bounds hold only for the text they were found in.
            const Field field = Read(view);
            return AppendUnit(reply, field, UnitAt(field, offset, granularity));
        });
}

// Before, at or after offset: the unit before the one that holds offset,
// that one, or the one after.
template<int kWhere>
int GetTextNearOffset(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    int32_t offset = 0;
    uint32_t boundary = 0;
    const int status = sd_bus_message_read(call, "iu", &offset, &boundary);
    if (status < 0)
        return status;
    return WithField(
        call, userdata, error, [&](BTextView* view, const Node&, sd_bus_message* reply) {
            const Field field = Read(view);
            const uint32 granularity = GranularityOf(boundary);
            // The neighbours are found from the unit that holds offset. In "one two", offset 5
            // lies in 4 to 7; the unit before holds offset 3 and is 0 to 4. After offset 1, whose
            // unit ends at 4, comes 4 to 7. With no neighbour the answer is an empty range at that
            // end of the text.
            std::pair<int32, int32> unit = UnitAt(field, offset, granularity);
            if (kWhere < 0)
                unit = unit.first > 0 ? UnitAt(field, unit.first - 1, granularity)
                                      : std::pair<int32, int32>(0, 0);
            else if (kWhere > 0)
                unit = unit.second < field.length
                    ? UnitAt(field, unit.second, granularity)
                    : std::pair<int32, int32>(field.length, field.length);
            return AppendUnit(reply, field, unit);
        });
}

int GetCharacterAtOffset(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    int32_t offset = 0;
    const int status = sd_bus_message_read(call, "i", &offset);
    if (status < 0)
        return status;
    return WithField(
        call, userdata, error, [&](BTextView* view, const Node&, sd_bus_message* reply) {
            const Field field = Read(view);
            // Stays 0 for an offset outside the text, the end included.
            int32 code = 0;
            if (offset >= 0 && offset < field.length) {
                // Decodes the UTF-8 sequence the kit keeps well formed.
                const std::string character = Slice(field, offset, offset + 1);
                const auto lead = static_cast<unsigned char>(character[0]);
                const int extra = character.size() - 1;
                // The mask drops the lead byte's length bits: 0x1F for one byte more, 0x0F for
                // two, 0x07 for three. Each further byte then adds six bits. For "é", C3 A9, the
                // lead gives 3, and 3 << 6 | 0x29 is 0xE9.
                code = extra == 0 ? lead : lead & (0x3F >> extra);
                for (size_t i = 1; i < character.size(); i++)
                    code = (code << 6) | (static_cast<unsigned char>(character[i]) & 0x3F);
            }
            return sd_bus_message_append(reply, "i", code);
        });
}

// Where characters start..end show, in the coordinates asked for.
PixelRect RangeExtents(BTextView* view, const Node& node, int32 start, int32 end, uint32 type)
{
    // Without a window the view has no place on the screen, so the rectangle is left at its
    // defaults.
    if (view->Window() == nullptr)
        return PixelRect();
    const Field field = Read(view);
    start = std::clamp(start, int32(0), field.length);
    // An end before start, a negative one included, is raised to start; here -1 does not mean the
    // text's end as it does in Slice.
    end = std::clamp(end, start, field.length);
    const char* text = field.text.c_str();
    BRect frame = view->TextRect();
    frame.left = view->XAtOffset(ByteOffset(text, start));
    // A BRect's right edge belongs to it, hence the 1 taken off: characters from x 10 to 18 span
    // 10 to 17. The max keeps an empty range from ending left of its start.
    frame.right = std::max(frame.left, view->XAtOffset(ByteOffset(text, end)) - 1);
    PixelRect r = ScreenPixelsOf(view, frame);
    // The rectangle is in screen pixels by now, so the origins are subtracted in pixels as well. A
    // type matching neither branch keeps screen coordinates.
    if (type == uint32(CoordinateType::kWindow)) {
        const PixelRect window = ExtentsOf(Node::Window(node.window));
        r.x -= window.x;
        r.y -= window.y;
    } else if (type == uint32(CoordinateType::kParent)) {
        const PixelRect parent = ExtentsOf(node);
        r.x -= parent.x;
        r.y -= parent.y;
    }
    return r;
}

// A range of one character; at the text's end it is clamped to an empty range there.
int GetCharacterExtents(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    int32_t offset = 0;
    uint32_t type = 0;
    const int status = sd_bus_message_read(call, "iu", &offset, &type);
    if (status < 0)
        return status;
    return WithField(
        call, userdata, error, [&](BTextView* view, const Node& node, sd_bus_message* reply) {
            const PixelRect r = RangeExtents(view, node, offset, offset + 1, type);
            return sd_bus_message_append(reply, "iiii", r.x, r.y, r.width, r.height);
        });
}

int GetRangeExtents(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    int32_t start = 0, end = 0;
    uint32_t type = 0;
    const int status = sd_bus_message_read(call, "iiu", &start, &end, &type);
    if (status < 0)
        return status;
    return WithField(
        call, userdata, error, [&](BTextView* view, const Node& node, sd_bus_message* reply) {
            const PixelRect r = RangeExtents(view, node, start, end, type);
            return sd_bus_message_append(reply, "iiii", r.x, r.y, r.width, r.height);
        });
}

int GetOffsetAtPoint(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    int32_t x = 0, y = 0;
    uint32_t type = 0;
    const int status = sd_bus_message_read(call, "iiu", &x, &y, &type);
    if (status < 0)
        return status;
    return WithField(
        call, userdata, error, [&](BTextView* view, const Node& node, sd_bus_message* reply) {
            // The empty range at 0 gives the text's left edge and height in the coordinates the
            // point came in, so the differences below hold for each type. At 2 pixels a unit, a
            // point 20 pixels right of that edge lies 10 units past it.
            const PixelRect field = RangeExtents(view, node, 0, 0, type);
            // The top row belongs to the text, the row at y plus height does not. Only the height
            // is tested; x is left to OffsetAtX.
            if (y < field.y || y >= field.y + field.height)
                return sd_bus_message_append(reply, "i", -1);
            // Back from pixels to the view's units, then to a character.
            const float units = view->XAtOffset(0) + float(x - field.x) / PixelsPerUnit();
            // OffsetAtX answers in bytes, so the characters before that byte are counted for the
            // client.
            const Field text = Read(view);
            return sd_bus_message_append(
                reply, "i", CharacterCount(text.text.c_str(), view->OffsetAtX(units)));
        });
}

int GetNSelections(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    return WithField(
        call, userdata, error, [](BTextView* view, const Node&, sd_bus_message* reply) {
            // The view has one selection; an empty one is just the caret and counts as none.
            const Field field = Read(view);
            return sd_bus_message_append(
                reply, "i", field.selectionStart != field.selectionEnd ? 1 : 0);
        });
}

int GetSelection(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    int32_t index = 0;
    const int status = sd_bus_message_read(call, "i", &index);
    if (status < 0)
        return status;
    return WithField(
        call, userdata, error, [&](BTextView* view, const Node&, sd_bus_message* reply) {
            const Field field = Read(view);
            // An index other than 0, or an empty selection, is answered with 0, 0 and not with an
            // error.
            if (index != 0 || field.selectionStart == field.selectionEnd)
                return sd_bus_message_append(reply, "ii", 0, 0);
            return sd_bus_message_append(reply, "ii", field.selectionStart, field.selectionEnd);
        });
}

// Selects characters start..end (the caret at end) in the window's thread.
bool PostSelect(sd_bus_message* call, void* userdata, int32 start, int32 end)
{
    // The offsets are converted inside the posted work, against the text as it is when that runs,
    // since it may change in between. True therefore means that the request was posted, not that
    // the selection was made.
    return BridgeOf(userdata)->Post(sd_bus_message_get_path(call), [start, end](const Node& node) {
        BTextView* view = TextViewOf(node);
        if (view == nullptr || !view->IsSelectable())
            return;
        const char* text = view->Text();
        const int32 length = CharacterCount(text, view->TextLength());
        const int32 from = ByteOffset(text, std::clamp(start, int32(0), length));
        const int32 to = ByteOffset(text, std::clamp(end, int32(0), length));
        // The two ends may come in either order: 5 and 2 select 2 to 5. Negative offsets have
        // become 0 by now.
        view->Select(std::min(from, to), std::max(from, to));
    });
}

// The caret is an empty selection, so both ends get the same offset.
int SetCaretOffset(sd_bus_message* call, void* userdata, sd_bus_error*)
{
    int32_t offset = 0;
    const int status = sd_bus_message_read(call, "i", &offset);
    if (status < 0)
        return status;
    return ReplyBoolean(call, PostSelect(call, userdata, offset, offset));
}

int SetSelection(sd_bus_message* call, void* userdata, sd_bus_error*)
{
    int32_t index = 0, start = 0, end = 0;
    const int status = sd_bus_message_read(call, "iii", &index, &start, &end);
    if (status < 0)
        return status;
    // Any index but 0 is refused before anything is posted.
    return ReplyBoolean(call, index == 0 && PostSelect(call, userdata, start, end));
}

int AddSelection(sd_bus_message* call, void* userdata, sd_bus_error*)
{
    int32_t start = 0, end = 0;
    const int status = sd_bus_message_read(call, "ii", &start, &end);
    if (status < 0)
        return status;
    // The view has one selection, so adding one replaces what was selected.
    return ReplyBoolean(call, PostSelect(call, userdata, start, end));
}

int RemoveSelection(sd_bus_message* call, void* userdata, sd_bus_error*)
{
    int32_t index = 0;
    const int status = sd_bus_message_read(call, "i", &index);
    if (status < 0)
        return status;
    if (index != 0)
        return ReplyBoolean(call, false);
    // The selection collapses to the caret.
    int32 caret = -1;
    // The caret is read first, with the node held, and the collapse is posted after that. The
    // result of WithNode is not needed: caret stays -1 when the object is gone or has no text
    // view, and the reply is then false. As Read puts the caret at the selection's end, 2 to 5
    // collapses to 5.
    Bridge* bridge = BridgeOf(userdata);
    bridge->WithNode(sd_bus_message_get_path(call), [&](const Node& node) {
        if (BTextView* view = TextViewOf(node))
            caret = Read(view).caret;
    });
    return ReplyBoolean(call, caret >= 0 && PostSelect(call, userdata, caret, caret));
}

int GetAttributes(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    int32_t offset = 0;
    const int status = sd_bus_message_read(call, "i", &offset);
    if (status < 0)
        return status;
    // One run of plain text.
    return WithField(
        call, userdata, error, [](BTextView* view, const Node&, sd_bus_message* reply) {
            // An empty dictionary (the first 0 is its count), then the run's start and end. The
            // run covers the whole text, so the offset does not change the answer.
            return sd_bus_message_append(reply, "a{ss}ii", 0, 0, Read(view).length);
        });
}

int GetAttributeRun(sd_bus_message* call, void* userdata, sd_bus_error* error)
{
    int32_t offset = 0;
    // An int and not a bool, because sd-bus writes a whole int for "b".
    int includeDefaults = 0;
    const int status = sd_bus_message_read(call, "ib", &offset, &includeDefaults);
    if (status < 0)
        return status;
    return WithField(
        call, userdata, error, [](BTextView* view, const Node&, sd_bus_message* reply) {
            return sd_bus_message_append(reply, "a{ss}ii", 0, 0, Read(view).length);
        });
}

// The answer is the same for each attribute, so neither the arguments nor the object are read.
int GetAttributeValue(sd_bus_message* call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(call, "s", "");
}

// Serves two entries of the vtable, GetDefaultAttributes and GetDefaultAttributeSet.
int GetDefaultAttributes(sd_bus_message* call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(call, "a{ss}", 0);
}

// Answers with an empty array whatever the bounds, without looking at the field.
int GetBoundedRanges(sd_bus_message* call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(call, "a(iisv)", 0);
}

} // namespace

// sd-bus checks a call against the input signature here before it runs the handler, so the two
// must change together: "iu" here needs "iu" in the handler's read. The output signature has to
// match what the handler appends. The first 0 of a property is an offset added to userdata; it
// must stay 0, as BridgeOf casts that pointer back to the bridge.
const sd_bus_vtable kTextVTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("CharacterCount", "i", FieldProperty<&Field::length>, 0, 0),
    SD_BUS_PROPERTY("CaretOffset", "i", FieldProperty<&Field::caret>, 0, 0),
    SD_BUS_METHOD("GetStringAtOffset", "iu", "sii", GetStringAtOffset, 0),
    SD_BUS_METHOD("GetText", "ii", "s", GetText, 0),
    SD_BUS_METHOD("SetCaretOffset", "i", "b", SetCaretOffset, 0),
    SD_BUS_METHOD("GetTextBeforeOffset", "iu", "sii", GetTextNearOffset<-1>, 0),
    SD_BUS_METHOD("GetTextAtOffset", "iu", "sii", GetTextNearOffset<0>, 0),
    SD_BUS_METHOD("GetTextAfterOffset", "iu", "sii", GetTextNearOffset<1>, 0),
    SD_BUS_METHOD("GetCharacterAtOffset", "i", "i", GetCharacterAtOffset, 0),
    SD_BUS_METHOD("GetAttributeValue", "is", "s", GetAttributeValue, 0),
    SD_BUS_METHOD("GetAttributes", "i", "a{ss}ii", GetAttributes, 0),
    SD_BUS_METHOD("GetDefaultAttributes", "", "a{ss}", GetDefaultAttributes, 0),
    SD_BUS_METHOD("GetCharacterExtents", "iu", "iiii", GetCharacterExtents, 0),
    SD_BUS_METHOD("GetOffsetAtPoint", "iiu", "i", GetOffsetAtPoint, 0),
    SD_BUS_METHOD("GetNSelections", "", "i", GetNSelections, 0),
    SD_BUS_METHOD("GetSelection", "i", "ii", GetSelection, 0),
    SD_BUS_METHOD("AddSelection", "ii", "b", AddSelection, 0),
    SD_BUS_METHOD("RemoveSelection", "i", "b", RemoveSelection, 0),
    SD_BUS_METHOD("SetSelection", "iii", "b", SetSelection, 0),
    SD_BUS_METHOD("GetRangeExtents", "iiu", "iiii", GetRangeExtents, 0),
    SD_BUS_METHOD("GetBoundedRanges", "iiiiuuu", "a(iisv)", GetBoundedRanges, 0),
    SD_BUS_METHOD("GetAttributeRun", "ib", "a{ss}ii", GetAttributeRun, 0),
    SD_BUS_METHOD("GetDefaultAttributeSet", "", "a{ss}", GetDefaultAttributes, 0),
    SD_BUS_VTABLE_END,
};

} // namespace platform::accessibility
