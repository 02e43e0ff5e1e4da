/*
 * Polls against a steady-clock deadline, so setting the system time does not change the wait; a
 * timeout of 0 checks the condition once.
 */
#include "Wait.h"

#include <chrono>
#include <thread>

namespace test {

bool Eventually(const std::function<bool()>& condition, int timeoutMs, int everyMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
    }
    return condition();
}

} // namespace test
