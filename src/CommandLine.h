// The program's command line: --help and --version, answered before the
// application connects to any display, as GNU programs answer them.
//
// Called once by main() in the main thread, before anything else.
#pragma once

#include <cstdio>

// What main() does after reading its arguments.
struct CommandLineResult {
    bool run; // true: no arguments, start the program
    int status; // otherwise the process's exit status
};

// Reads argv (argc may be 0 and argv null). No arguments: run. --help or
// --version (the first one given counts): the text on `out`, status 0. Any
// other argument: what was wrong and a one-line usage on `err`, status 2.
CommandLineResult ReadCommandLine(int argc, char** argv, FILE* out, FILE* err);
