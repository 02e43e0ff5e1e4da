// The interface kit's test seams (what a seam is: KernelTestingSeams.h),
// implemented in interface/FailureSwitch.cpp and
// interface/painter/ChainStroker.cpp.
#pragma once

#include <SupportDefs.h>

namespace platform {

// Creation of windows, views and bitmaps: the creation after `skip` further
// ones of that kind yields null from new, as if memory had run out (the
// classes' operator new does not throw), once.
enum class AllocationKind { kWindow, kView, kBitmap };
void FailNextAllocation(AllocationKind kind, int32 skip = 0);
// Clears every allocation switch.
void ClearAllocationFailures();

// Chains of strokes (StrokeChain.h) are drawn on count threads, the
// caller's among them, whatever the cores (1 to 8); 0 goes back to one
// thread for each core the process may use. Stays until changed.
void SetStrokeChainThreads(int32 count);

} // namespace platform
