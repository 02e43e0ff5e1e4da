// Fault switches for tests: make the Nth creation of a window, view or
// bitmap fail as if memory had run out, so that callers' out-of-memory
// paths can be reached.
//
// A failed creation yields a null pointer from new (the classes' operator
// new is non-throwing), exactly what a caller tests for. Switches are
// process-wide and thread-safe; each fires once.
#pragma once

#include <SupportDefs.h>

#include <cstddef>

namespace platform {

enum class AllocationKind { kWindow, kView, kBitmap };

// The creation after skip further ones of that kind fails (0: the next).
void FailNextAllocation(AllocationKind kind, int32 skip = 0);
// Clears every switch.
void ClearAllocationFailures();

// For the classes' operator new: null when a switch fires or memory is out.
void* AllocateObject(AllocationKind kind, std::size_t size) noexcept;

} // namespace platform
