// Offered to the kits above (OFFERS in this kit's CMakeLists.txt).
// The list of windows that exist, for BApplication::CountWindows/WindowAt and
// the application's default QuitRequested. BWindow's constructor registers
// the window and its destructor unregisters it:
//
//   platform::RegisterWindow(this, this);   // BWindow*, and the same as BLooper*
//   platform::UnregisterWindow(this);
//
// Both pointers are needed because the application kit only knows BWindow by
// name. The list is guarded by its own mutex; it holds borrowed pointers.
#pragma once

#include <SupportDefs.h>

#include <vector>

class BLooper;
class BWindow;

namespace platform {

void RegisterWindow(BWindow* window, BLooper* looper);
void UnregisterWindow(BWindow* window);

struct WindowEntry {
    BWindow* window;
    BLooper* looper;
};
// A snapshot of the list, in the order the windows were created.
std::vector<WindowEntry> WindowSnapshot();

} // namespace platform
