/*
 * Keeps one countdown per allocation kind and consults it before each allocation; an armed
 * countdown that has run out makes one allocation return null and disarms itself.
 */
#include "interface/FailureSwitch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace platform {

namespace {

// -1: no failure armed; otherwise how many creations still succeed first.
std::atomic<int32> sCountdown[3] = { -1, -1, -1 };

bool ShouldFail(AllocationKind kind)
{
    std::atomic<int32>& countdown = sCountdown[int(kind)];
    int32 value = countdown.load(std::memory_order_relaxed);
    // Armed with 2, successive calls see 2, 1 and 0: two succeed, the third stores -1 and fails. A
    // lost exchange reloads value and tries again.
    while (value >= 0) {
        if (countdown.compare_exchange_weak(value, value - 1))
            return value == 0;
    }
    return false;
}

} // namespace

void FailNextAllocation(AllocationKind kind, int32 skip)
{
    // A negative skip becomes 0, as a negative countdown would mean disarmed.
    sCountdown[int(kind)].store(skip < 0 ? 0 : skip);
}

void ClearAllocationFailures()
{
    for (auto& countdown : sCountdown)
        countdown.store(-1);
}

void* AllocateObject(AllocationKind kind, std::size_t size) noexcept
{
    if (ShouldFail(kind))
        return nullptr;
    return ::operator new(size, std::nothrow);
}

} // namespace platform
