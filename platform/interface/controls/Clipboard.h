// The controls' way to the system clipboard: the display's clipboard
// selection as UTF-8 text. Any thread may call these.
#pragma once

#include <string>

namespace platform {

std::string ReadClipboardText();
void WriteClipboardText(const std::string& text);
// The primary selection: what was last selected, pasted by the middle button.
std::string ReadPrimaryText();
void WritePrimaryText(const std::string& text);

} // namespace platform
