// Offered to the kits above (OFFERS in this kit's CMakeLists.txt).
// Internal services of the thread layer for the other kits. Its test seam
// (FailNextSpawns) is declared in KernelTestingSeams.h.
#pragma once

#include <OS.h>

namespace platform {

// Called in a thread started by spawn_thread just before it is gone, after
// its function returned or it was killed. The application kit installs the
// function that releases the looper locks the thread still holds, when it
// registers its first looper.
using ThreadEndHook = void (*)();
void SetThreadEndHook(ThreadEndHook hook);

// True when the calling thread was started by spawn_thread.
bool IsPlatformThread();

} // namespace platform
