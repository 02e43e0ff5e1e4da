/*
 * Moves text between callers and the display's clipboard and primary selections, looking the
 * display up on each call. With no display, reads give an empty string and writes do nothing.
 */
#include "interface/controls/Clipboard.h"

#include "display/Display.h"

namespace platform {

std::string ReadClipboardText()
{
    // Stays empty without a display, so callers can't tell that case from an empty clipboard.
    std::string text;
    if (Display* display = GetDisplay())
        display->GetClipboardText(Selection::kClipboard, &text);
    return text;
}

void WriteClipboardText(const std::string& text)
{
    if (Display* display = GetDisplay())
        display->SetClipboardText(Selection::kClipboard, text);
}

std::string ReadPrimaryText()
{
    std::string text;
    if (Display* display = GetDisplay())
        display->GetClipboardText(Selection::kPrimary, &text);
    return text;
}

void WritePrimaryText(const std::string& text)
{
    if (Display* display = GetDisplay())
        display->SetClipboardText(Selection::kPrimary, text);
}

} // namespace platform
