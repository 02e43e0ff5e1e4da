// Waiting in tests for a condition instead of sleeping a fixed time.
#pragma once

#include <functional>

namespace test {

// Polls condition every everyMs milliseconds until it holds; false when
// timeoutMs passed first. The condition is checked once more at the
// deadline, so that a thread that overslept on a loaded machine still sees
// it hold. Conditions that start a process (xdotool, import) want a longer
// interval than those that read memory.
[[nodiscard]] bool Eventually(
    const std::function<bool()>& condition, int timeoutMs = 10000, int everyMs = 10);

} // namespace test
