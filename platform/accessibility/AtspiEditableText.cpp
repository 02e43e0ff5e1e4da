// org.a11y.atspi.EditableText: a field's text changed as typing would
// change it, in the field's window thread, so the program hears of the
// change as it does of a keystroke. Offsets are characters.
#include "accessibility/AtspiInterface.h"

#include <TextView.h>

#include <algorithm>
#include <string>

namespace platform::accessibility {

namespace {

// Bytes of a character range of the view's text, clamped to it.
std::pair<int32, int32> ByteRange(BTextView* view, int32 start, int32 end)
{
    const char* text = view->Text();
    const int32 length = CharacterCount(text, view->TextLength());
    if (end < 0 || end > length)
        end = length;
    start = std::clamp(start, int32(0), end);
    return { ByteOffset(text, start), ByteOffset(text, end) };
}

// Posts an edit of the field the call names; false when it is gone. The
// edit is dropped if the field is not editable by then. The view is told
// it was modified unless the edit does so itself.
int PostEdit(sd_bus_message* call, void* userdata, std::function<void(BTextView*)> edit,
    bool tellsItself = false)
{
    const bool posted = BridgeOf(userdata)->Post(
        sd_bus_message_get_path(call), [edit = std::move(edit), tellsItself](const Node& node) {
            BTextView* view = TextViewOf(node);
            if (view == nullptr || !view->IsEditable())
                return;
            edit(view);
            if (!tellsItself)
                view->Modified();
        });
    return ReplyBoolean(call, posted);
}

int SetTextContents(sd_bus_message* call, void* userdata, sd_bus_error*)
{
    const char* text = nullptr;
    const int status = sd_bus_message_read(call, "s", &text);
    if (status < 0)
        return status;
    return PostEdit(call, userdata, [contents = std::string(text)](BTextView* view) {
        view->SetText(contents.c_str(), int32(contents.size()));
    });
}

int InsertText(sd_bus_message* call, void* userdata, sd_bus_error*)
{
    int32_t position = 0, length = 0;
    const char* text = nullptr;
    const int status = sd_bus_message_read(call, "isi", &position, &text, &length);
    if (status < 0)
        return status;
    // length counts characters of text; a negative one takes all of it.
    std::string inserted(text);
    if (length >= 0)
        inserted.resize(size_t(ByteOffset(inserted.c_str(), length)));
    return PostEdit(call, userdata, [position, inserted](BTextView* view) {
        const int32 at = ByteRange(view, position, position).first;
        view->Insert(at, inserted.data(), int32(inserted.size()));
    });
}

int DeleteText(sd_bus_message* call, void* userdata, sd_bus_error*)
{
    int32_t start = 0, end = 0;
    const int status = sd_bus_message_read(call, "ii", &start, &end);
    if (status < 0)
        return status;
    return PostEdit(call, userdata, [start, end](BTextView* view) {
        const auto [from, to] = ByteRange(view, start, end);
        view->Delete(from, to);
    });
}

// Copy, cut and paste go through the clipboard, as the keys do.
void SelectRange(BTextView* view, int32 start, int32 end)
{
    const auto [from, to] = ByteRange(view, start, end);
    view->Select(from, to);
}

int CopyText(sd_bus_message* call, void* userdata, sd_bus_error*)
{
    int32_t start = 0, end = 0;
    const int status = sd_bus_message_read(call, "ii", &start, &end);
    if (status < 0)
        return status;
    BridgeOf(userdata)->Post(sd_bus_message_get_path(call), [start, end](const Node& node) {
        BTextView* view = TextViewOf(node);
        if (view == nullptr)
            return;
        int32 oldStart, oldEnd;
        view->GetSelection(&oldStart, &oldEnd);
        SelectRange(view, start, end);
        view->Copy();
        view->Select(oldStart, oldEnd);
    });
    return sd_bus_reply_method_return(call, "");
}

int CutText(sd_bus_message* call, void* userdata, sd_bus_error*)
{
    int32_t start = 0, end = 0;
    const int status = sd_bus_message_read(call, "ii", &start, &end);
    if (status < 0)
        return status;
    return PostEdit(
        call, userdata,
        [start, end](BTextView* view) {
            SelectRange(view, start, end);
            view->Cut();
        },
        true);
}

int PasteText(sd_bus_message* call, void* userdata, sd_bus_error*)
{
    int32_t position = 0;
    const int status = sd_bus_message_read(call, "i", &position);
    if (status < 0)
        return status;
    return PostEdit(
        call, userdata,
        [position](BTextView* view) {
            SelectRange(view, position, position);
            view->Paste();
        },
        true);
}

} // namespace

const sd_bus_vtable kEditableTextVTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("SetTextContents", "s", "b", SetTextContents, 0),
    SD_BUS_METHOD("InsertText", "isi", "b", InsertText, 0),
    SD_BUS_METHOD("CopyText", "ii", "", CopyText, 0),
    SD_BUS_METHOD("CutText", "ii", "b", CutText, 0),
    SD_BUS_METHOD("DeleteText", "ii", "b", DeleteText, 0),
    SD_BUS_METHOD("PasteText", "i", "b", PasteText, 0),
    SD_BUS_VTABLE_END,
};

} // namespace platform::accessibility
