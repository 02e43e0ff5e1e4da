// The file panel kit's test seams (what a seam is: KernelTestingSeams.h),
// implemented in filepanel/FilePanelWindow.cpp.
#pragma once

namespace platform {

// The next panel made leaves out the view of that name ("text view",
// "cancel button" or "HScrollBar"), as a panel of another make might, so
// that code adapting the panel's window must fall back.
void OmitViewFromNextFilePanel(const char* name);
// The next file panel's window gets this content size instead of its own.
void SetNextFilePanelSize(float width, float height);

} // namespace platform
