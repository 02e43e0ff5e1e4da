// The controls' way to the system clipboard: the display's clipboard
// selection as UTF-8 text. Any thread may call these.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// A paste brings at most this many bytes into a field. A text field here
// holds one line: a number of a few digits, or a file name of at most 255
// bytes. 64 KiB is far more than any of them can use, and keeps a field's
// layout, drawing and memory small whatever another program has put on the
// clipboard (16 MB, say): the rest is never read from the display.
constexpr size_t kLargestPaste = 64 * 1024;

// At most kLargestPaste bytes, cut after a whole UTF-8 character.
std::string ReadClipboardText();
void WriteClipboardText(const std::string& text);
// The primary selection: what was last selected, pasted by the middle button
// (bounded as above).
std::string ReadPrimaryText();
void WritePrimaryText(const std::string& text);

} // namespace platform
