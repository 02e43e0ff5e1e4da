// rescompile: builds the resources an executable carries, from the text in resources/.
//
//   rescompile [-I FOLDER]... COMMAND ...     files a definition names are looked for
//                                             beside it, then in each FOLDER in turn
//                                             (icons drawn at build time)
//   rescompile source DEFINITION OUTPUT.cpp   a C++ source that puts the resource
//                                             section into the ELF section .rsrc of
//                                             the executable it is linked into
//   rescompile file DEFINITION OUTPUT         the resource section as a file of its own
//   rescompile icon-source PNG SIZE OUTPUT.cpp
//                                             a C++ source holding a SIZE x SIZE PNG as
//                                             a plain array of 0xAARRGGBB values
//                                             (straight alpha), which registers itself
//                                             as a window icon of the executable
//   rescompile png ICON OUTPUT                an icon's pixel grid as a PNG with alpha
//   rescompile fill DEFINITION TEMPLATE OUTPUT
//                                             copy TEMPLATE, replacing
//                                             @SIGNATURE@, @SHORT_INFO@, @LONG_INFO@
//                                             and their _XML forms (escaped for XML)
//                                             with the application's version record
//
// The definition's language is in Definition.h, an icon's in IconGrid.h.
#include "Definition.h"
#include "Files.h"
#include "Fill.h"
#include "IconGrid.h"
#include "Png.h"
#include "Sources.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr,
        "usage: rescompile [-I FOLDER]... source DEFINITION OUTPUT.cpp\n"
        "       rescompile [-I FOLDER]... file DEFINITION OUTPUT\n"
        "       rescompile icon-source PNG SIZE OUTPUT.cpp\n"
        "       rescompile png ICON OUTPUT\n"
        "       rescompile [-I FOLDER]... fill DEFINITION TEMPLATE OUTPUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace rescompile;
    std::vector<std::string> searchFolders;
    while (argc >= 3 && std::strcmp(argv[1], "-I") == 0) {
        searchFolders.push_back(argv[2]);
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    if (argc < 2)
        return Usage();
    std::string command = argv[1];
    try {
        if (command == "source" && argc == 4)
            WriteSectionSource(ReadDefinition(argv[2], searchFolders), argv[3]);
        else if (command == "file" && argc == 4)
            WriteSectionFile(ReadDefinition(argv[2], searchFolders), argv[3]);
        else if (command == "icon-source" && argc == 5)
            WriteIconSource(argv[2], argv[3], argv[4]);
        else if (command == "png" && argc == 4)
            WritePng(ReadIcon(argv[2]), argv[3]);
        else if (command == "fill" && argc == 5)
            Fill(ReadDefinition(argv[2], searchFolders), argv[3], argv[4]);
        else
            return Usage();
    } catch (const Failure& failure) {
        std::fprintf(stderr, "rescompile: %s\n", failure.what());
        return 1;
    }
    return 0;
}
