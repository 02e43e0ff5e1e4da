#include "display/Display.h"

namespace platform {

// FIXME: placeholder until the in-memory display lands.
std::unique_ptr<Display> CreateHeadlessDisplay()
{
    return nullptr;
}

} // namespace platform
