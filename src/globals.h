// Process-wide state shared by the program's source files.
#pragma once

// The exit status main() reports: 0 after a normal run, B_NO_MEMORY when the
// application object, the main window or the window's background view could
// not be made. Written by the main thread only, before and after the run.
extern int AppReturnValue;
