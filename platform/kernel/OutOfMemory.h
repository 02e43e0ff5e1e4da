// Offered to the kits above (OFFERS in this kit's CMakeLists.txt).
// How the process ends when memory runs out where nothing can go on.
//
// The layer's own allocations fail softly where a caller can carry on (a
// backing store keeps its old size, a glyph is not drawn, a display that
// cannot start is reported as a failed start). Anywhere else an allocation
// or a thread start that fails throws, and an exception nobody catches ends
// the process through std::terminate, which would abort with a core dump.
// The handler installed here ends it instead as a failed start does: a
// line on standard error and exit status 1. Other uncaught exceptions are
// bugs and still abort, for their core dump.
#pragma once

namespace platform {

// Installs the handler; any thread, any number of times.
void EndCleanlyWhenOutOfMemory();

// The address space the program needs to start and draw: its libraries, the
// stacks of its threads, a window's backing store and the drawing's image.
constexpr unsigned long kLeastAddressSpaceMegabytes = 64;

// Ends the process with a line on standard error and status 1 when an
// address-space limit (ulimit -v) leaves less than that. Below it the
// libraries the program stands on run out first, and some of them (Xlib
// among them) assert on a failed allocation instead of reporting it, which
// would abort with a core dump however carefully our own code fails.
void EndIfAddressSpaceTooSmall();

} // namespace platform
