#include "display/Display.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

std::once_flag sDisplayOnce;
std::unique_ptr<Display> sDisplay;
std::string sDisplayError;

void MakeDisplay()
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

} // namespace

Display* GetDisplay(std::string* why)
{
    std::call_once(sDisplayOnce, MakeDisplay);
    if (!sDisplay && why != nullptr)
        *why = sDisplayError;
    return sDisplay.get();
}

} // namespace platform
