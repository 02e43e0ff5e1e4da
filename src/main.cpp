// The program's entry point: make the application, run it, report how it went.
#include "clsApp.h"
#include "CommandLine.h"
#include "globals.h"

#include <cstdio>
#include <new>

int AppReturnValue = 0;

int main(int argc, char** argv)
{
    // --help and --version are answered without a display; with no
    // arguments the program starts as it always has.
    const CommandLineResult commandLine = ReadCommandLine(argc, argv, stdout, stderr);
    if (!commandLine.run)
        return commandLine.status;
    try {
        new clsApp();
    } catch (const std::bad_alloc&) {
        // The application object could not be made; be_app stays null.
    }
    if (be_app == nullptr) {
        AppReturnValue = B_NO_MEMORY;
    } else {
        be_app->Run();
        delete be_app;
    }
    // A process keeps only the low 8 bits of its exit status, and those of
    // B_NO_MEMORY (0x80000000) are all zero: a failure would read as success.
    // AppReturnValue keeps the platform's code; the process reports 1.
    if (AppReturnValue == B_NO_MEMORY)
        std::fputs("whirligram: out of memory\n", stderr);
    return AppReturnValue == 0 ? 0 : 1;
}
