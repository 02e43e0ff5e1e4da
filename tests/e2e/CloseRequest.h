// Asks a top-level window to close as a window manager does for its close
// box (WM_DELETE_WINDOW). Kept apart so that the X headers' macros stay out
// of the tests.
#pragma once

#include <string>

namespace e2e {

bool SendCloseRequest(const std::string& displayName, unsigned long window);

} // namespace e2e
