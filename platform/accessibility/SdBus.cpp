/*
 * Defines the sd-bus function pointers and fills them from the shared library; this macro keeps
 * the header from renaming the functions, whose own declarations are needed here.
 */
#define WHIRLIGRAM_SD_BUS_LOADER
#include "accessibility/SdBus.h"

#include <dlfcn.h>

namespace platform::accessibility::sdbus {

#define WHIRLIGRAM_SD_BUS_DEFINE(name) decltype(&::name) name = nullptr;
WHIRLIGRAM_SD_BUS_FUNCTIONS(WHIRLIGRAM_SD_BUS_DEFINE)
#undef WHIRLIGRAM_SD_BUS_DEFINE

const unsigned kVTableFormat = 242;

bool Load()
{
    // Kept for the rest of the process: the bridge lives as long.
    void* library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return false;
    bool found = true;
// The search goes on after a miss, but one missing function makes the result false.
#define WHIRLIGRAM_SD_BUS_FIND(name)                                                               \
    name = reinterpret_cast<decltype(name)>(dlsym(library, #name));                                \
    found = found && name != nullptr;
    WHIRLIGRAM_SD_BUS_FUNCTIONS(WHIRLIGRAM_SD_BUS_FIND)
#undef WHIRLIGRAM_SD_BUS_FIND
    return found;
}

} // namespace platform::accessibility::sdbus
