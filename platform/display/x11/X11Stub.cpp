// Stands in for the X11 display until it is built; display/x11/ replaces
// this file with the real CreateX11Display.
#include "display/Display.h"

namespace platform {

std::unique_ptr<Display> CreateX11Display(std::string* why)
{
    if (why != nullptr)
        *why = "X11 support not built";
    return nullptr;
}

} // namespace platform
