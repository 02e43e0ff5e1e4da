// Internal services of the thread layer for the other kits and for tests.
#pragma once

#include <OS.h>

namespace platform {

// Makes the next count calls of spawn_thread fail with B_NO_MORE_THREADS
// (tests use it to reach the "cannot spawn" paths). 0 switches it off.
void FailNextSpawns(int32 count);

// Called in a thread started by spawn_thread just before it is gone, after
// its function returned or it was killed. The application kit installs the
// function that releases the looper locks the thread still holds.
using ThreadEndHook = void (*)();
void SetThreadEndHook(ThreadEndHook hook);

// True when the calling thread was started by spawn_thread.
bool IsPlatformThread();

} // namespace platform
