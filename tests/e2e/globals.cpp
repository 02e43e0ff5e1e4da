// The program's process-wide exit status, which main.cpp defines for the
// executable; the tests link the program's classes without main.
int AppReturnValue = 0;

#include <cstdlib>

namespace {

// The tests on X run the program on their own X server even in a Wayland
// session; the tests on Wayland name their compositor to each program.
const bool sOnXOnly = [] {
    unsetenv("WAYLAND_DISPLAY");
    return true;
}();

} // namespace
