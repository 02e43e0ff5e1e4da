#include "interface/controls/Clipboard.h"

#include "display/Display.h"

namespace platform {

namespace {

// The selection's text, bounded, without the bytes of a character the bound
// cut (a UTF-8 character's continuation bytes are 10xxxxxx).
std::string ReadBounded(Selection which)
{
    std::string text;
    Display* display = GetDisplay();
    if (display == nullptr || display->GetClipboardText(which, &text, kLargestPaste) != B_OK)
        return std::string();
    if (text.size() < kLargestPaste)
        return text;
    size_t end = kLargestPaste;
    while (end > 0 && (uint8(text[end - 1]) & 0xc0) == 0x80)
        end--;
    // end - 1 is now a character's lead byte (or plain ASCII): keep it only
    // when all of its bytes are there.
    if (end > 0) {
        const uint8 lead = uint8(text[end - 1]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
        if (end - 1 + length > kLargestPaste)
            end--;
        else
            end = end - 1 + length;
    }
    text.resize(end);
    return text;
}

} // namespace

std::string ReadClipboardText()
{
    return ReadBounded(Selection::kClipboard);
}

void WriteClipboardText(const std::string& text)
{
    if (Display* display = GetDisplay())
        display->SetClipboardText(Selection::kClipboard, text);
}

std::string ReadPrimaryText()
{
    return ReadBounded(Selection::kPrimary);
}

void WritePrimaryText(const std::string& text)
{
    if (Display* display = GetDisplay())
        display->SetClipboardText(Selection::kPrimary, text);
}

} // namespace platform
