#include "display/Display.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace platform {

namespace {

std::once_flag sDisplayOnce;
std::unique_ptr<Display> sDisplay;
std::string sDisplayError;

void MakeChosenDisplay()
{
    const char* choice = std::getenv("WHIRLIGRAM_DISPLAY");
    if (choice != nullptr && std::strcmp(choice, "headless") == 0) {
        sDisplay = CreateHeadlessDisplay();
        if (!sDisplay)
            sDisplayError = "the headless display could not be made";
        return;
    }
    std::string why;
    sDisplay = CreateX11Display(&why);
    if (!sDisplay)
        sDisplayError = why.empty() ? std::string("unknown error") : why;
}

void MakeDisplay()
{
    // Without the memory to make it the program cannot show anything: that
    // ends it as a display that cannot be reached does.
    try {
        MakeChosenDisplay();
    } catch (const std::bad_alloc&) {
        sDisplay.reset();
        sDisplayError = "out of memory";
    }
}

} // namespace

Display* GetDisplay(std::string* why)
{
    std::call_once(sDisplayOnce, MakeDisplay);
    if (!sDisplay && why != nullptr)
        *why = sDisplayError;
    return sDisplay.get();
}

} // namespace platform
