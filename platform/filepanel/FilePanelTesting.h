// A switch for tests of code that adapts the file panel's window: the next
// file panel made leaves out the view of that name ("text view", "cancel
// button" or "HScrollBar"), as a panel of another make might, so that the
// adapting code's fallback can be reached; and a window size of the
// test's choosing. Process-wide; each fires once.
#pragma once

namespace platform {

void OmitViewFromNextFilePanel(const char* name);
// The next file panel's window gets this content size instead of its own.
void SetNextFilePanelSize(float width, float height);

} // namespace platform
