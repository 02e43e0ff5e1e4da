// The kernel kit's test seam. The layer's test seams are switches that make
// a rare failure happen on demand, so that tests reach the paths that handle
// it, or that set what otherwise follows the machine; they are the only
// functions of the layer that exist for tests alone. Each kit that has any
// declares them in its own <Kit>TestingSeams.h (KernelTestingSeams.h,
// StorageTestingSeams.h, InterfaceTestingSeams.h, FilePanelTestingSeams.h),
// so a reader sees at once what a test may bend, and a kit's seams link with
// that kit alone.
//
// The program never calls them; nothing but tests does. Each switch is
// process-wide and thread-safe, fires as often as it says and then is off,
// and changes nothing until it fires. Each is implemented beside the code
// it bends (here kernel/Thread.cpp).
#pragma once

#include <SupportDefs.h>

namespace platform {

// Threads: the next `count` calls of spawn_thread fail with
// B_NO_MORE_THREADS. 0 switches it off.
void FailNextSpawns(int32 count);

} // namespace platform
