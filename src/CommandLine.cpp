/*
 * Answers the command line before the program starts: ReadCommandLine looks at the first argument
 * alone, prints help, version or an error, and tells its caller whether to run or which status to
 * exit with.
 */
#include "CommandLine.h"

#include <cstring>

#ifndef WHIRLIGRAM_VERSION
#error "the build defines WHIRLIGRAM_VERSION, the program's release"
#endif

namespace {

const char kUsage[] = "Usage: whirligram [--help] [--version]\n";

void PrintHelp(FILE* out)
{
    std::fputs(kUsage, out);
    std::fputs("Draw gear curves: a gear with pen holes rolls inside a fixed ring gear and its\n"
               "pen traces the curve. Without options, opens the program's window.\n"
               "\n"
               "  --help     show this help and exit\n"
               "  --version  show the version and exit\n"
               "\n"
               "Environment: WHIRLIGRAM_SCALE (the window scale, such as 2 or 1.5),\n"
               "WHIRLIGRAM_DISPLAY (wayland, x11 or headless), XDG_CONFIG_HOME (the\n"
               "formats' settings), XDG_RUNTIME_DIR (files offered to drops).\n"
               "See whirligram(1).\n",
        out);
}

void PrintVersion(FILE* out)
{
    // The version is joined to its neighbours as the source is compiled, so WHIRLIGRAM_VERSION
    // must be a string literal.
    std::fputs("whirligram " WHIRLIGRAM_VERSION "\n"
               "Copyright (C) 2026 Morvik\n"
               "License MIT: <https://opensource.org/licenses/MIT>.\n"
               "This is free software: you are free to change and redistribute it.\n"
               "There is NO WARRANTY, to the extent permitted by law.\n",
        out);
}

} // namespace

CommandLineResult ReadCommandLine(int argc, char** argv, FILE* out, FILE* err)
{
    if (argc <= 1 || argv == nullptr)
        return { true, 0 };
    // A null first argument is read as an empty one and so ends in the error branch.
    const char* first = argv[1] != nullptr ? argv[1] : "";
    if (std::strcmp(first, "--help") == 0) {
        PrintHelp(out);
        // Output may sit in the buffer until now, so a full disk can first show at the flush; it
        // then gives status 1.
        return { false, std::fflush(out) == 0 ? 0 : 1 };
    }
    if (std::strcmp(first, "--version") == 0) {
        PrintVersion(out);
        return { false, std::fflush(out) == 0 ? 0 : 1 };
    }
    // A lone "-" counts as an argument, not an option: "-x" gets the first message, "-" and "" the
    // second.
    if (first[0] == '-' && first[1] != '\0')
        std::fprintf(err, "whirligram: unknown option '%s'\n", first);
    else
        std::fprintf(err, "whirligram: takes no file or other argument ('%s')\n", first);
    std::fputs(kUsage, err);
    return { false, 2 };
}
