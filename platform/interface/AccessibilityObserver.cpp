/*
 * Keeps the current observer and the registered starter in atomics, so threads can set and read
 * them without a lock.
 */
#include "interface/AccessibilityObserver.h"

#include <mutex>

namespace platform {

namespace internal {
std::atomic<AccessibilityObserver*> gAccessibilityObserver { nullptr };
}

namespace {
std::atomic<AccessibilityStarter> sStarter { nullptr };
std::once_flag sStarted;
} // namespace

void SetAccessibilityObserver(AccessibilityObserver* observer)
{
    internal::gAccessibilityObserver.store(observer, std::memory_order_release);
}

void SetAccessibilityStarter(AccessibilityStarter starter)
{
    sStarter.store(starter, std::memory_order_release);
}

void StartAccessibilityOnce()
{
    AccessibilityStarter starter = sStarter.load(std::memory_order_acquire);
    // Returning before the once flag is touched means a call made with no starter registered does
    // not use up the single start.
    if (starter == nullptr)
        return;
    std::call_once(sStarted, starter);
}

} // namespace platform
