// The allocation of windows, views and bitmaps, which a test's fault switch
// (FailNextAllocation in InterfaceTestingSeams.h) can make fail as if memory had run
// out, so that callers' out-of-memory paths can be reached.
//
// A failed creation yields a null pointer from new (the classes' operator
// new is non-throwing), exactly what a caller tests for. Thread-safe.
#pragma once

#include <InterfaceTestingSeams.h>

#include <cstddef>

namespace platform {

// For the classes' operator new: null when a switch fires or memory is out.
void* AllocateObject(AllocationKind kind, std::size_t size) noexcept;

} // namespace platform
