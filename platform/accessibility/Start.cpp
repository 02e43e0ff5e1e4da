// Registers the bridge with the interface kit, which starts it when the
// program's first window shows.
#include "accessibility/Bridge.h"

namespace {

const bool sRegistered = [] {
    platform::SetAccessibilityStarter(
        [] { platform::accessibility::Bridge::StartFromEnvironment(); });
    return true;
}();

} // namespace
