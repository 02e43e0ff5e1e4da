/*
 * Chooses the process's display from the environment, makes it once and keeps it, or the reason
 * there is none. GetDisplay runs MakeDisplay through the once flag; MakeChosenDisplay then gets a
 * case from ChooseDisplay and leaves its outcome in sDisplay or sDisplayError. Both are written
 * only inside that one call, so threads read them afterwards without a lock. A failed attempt that
 * returns is not repeated: later callers get the same null and message.
 */
#include "display/Display.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace platform {

#ifndef WHIRLIGRAM_HAVE_WAYLAND
// Answering null here lets kWaylandElseX11 carry on to X11 in such a build.
std::unique_ptr<Display> CreateWaylandDisplay(bool, std::string* why)
{
    if (why != nullptr)
        *why = "this build has no Wayland display";
    return nullptr;
}
#endif

namespace {

std::once_flag sDisplayOnce;
std::unique_ptr<Display> sDisplay;
std::string sDisplayError;

std::string Reason(const std::string& why)
{
    return why.empty() ? std::string("unknown error") : why;
}

void MakeChosenDisplay()
{
    const char* choiceText = std::getenv("WHIRLIGRAM_DISPLAY");
    const DisplayChoice choice = ChooseDisplay(choiceText, std::getenv("WAYLAND_DISPLAY"));
    std::string why;
    switch (choice) {
    case DisplayChoice::kHeadless:
        sDisplay = CreateHeadlessDisplay();
        if (!sDisplay)
            sDisplayError = "cannot make the headless display";
        return;
    case DisplayChoice::kX11:
        sDisplay = CreateX11Display(&why);
        if (!sDisplay)
            sDisplayError = "cannot open the X display: " + Reason(why);
        return;
    case DisplayChoice::kWayland:
        // True asks for Wayland even with WAYLAND_DISPLAY unset; this case does not fall back to
        // X11.
        sDisplay = CreateWaylandDisplay(true, &why);
        if (!sDisplay)
            sDisplayError = "cannot open the Wayland display: " + Reason(why);
        return;
    case DisplayChoice::kWaylandElseX11: {
        std::string waylandWhy = "WAYLAND_DISPLAY is not set";
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (wayland != nullptr && *wayland != '\0') {
            sDisplay = CreateWaylandDisplay(false, &why);
            if (sDisplay)
                return;
            waylandWhy = Reason(why);
        }
        // Cleared so that an X11 failure that gives no reason reads "unknown error" and not
        // Wayland's reason again.
        why.clear();
        sDisplay = CreateX11Display(&why);
        if (!sDisplay)
            sDisplayError
                = "cannot open a Wayland or X display: " + waylandWhy + "; " + Reason(why);
        return;
    }
    }
}

void MakeDisplay()
{
    // Without the memory to make it the program cannot show anything: that
    // ends it as a display that cannot be reached does.
    try {
        MakeChosenDisplay();
    } catch (const std::bad_alloc&) {
        sDisplay.reset();
        sDisplayError = "cannot open a display: out of memory";
    }
}

} // namespace

DisplayChoice ChooseDisplay(const char* variable, const char* waylandDisplay)
{
    if (variable != nullptr) {
        if (std::strcmp(variable, "headless") == 0)
            return DisplayChoice::kHeadless;
        if (std::strcmp(variable, "x11") == 0)
            return DisplayChoice::kX11;
        if (std::strcmp(variable, "wayland") == 0)
            return DisplayChoice::kWayland;
    }
    // A value that matches no name exactly, such as "X11", lands here as if unset; an empty
    // WAYLAND_DISPLAY counts as unset too.
    return waylandDisplay != nullptr && *waylandDisplay != '\0' ? DisplayChoice::kWaylandElseX11
                                                                : DisplayChoice::kX11;
}

Display* GetDisplay(std::string* why)
{
    std::call_once(sDisplayOnce, MakeDisplay);
    if (!sDisplay && why != nullptr)
        *why = sDisplayError;
    return sDisplay.get();
}

} // namespace platform
