/*
 * Parses an icon line by line in two states, told apart by icon.width: while it is 0, lines are
 * legends, comments or the pixels line; after that each line is a row of the grid. Rows are turned
 * into colour indexes through the legend as they are read, so the legends must all come before the
 * pixels line.
 */
#include "IconGrid.h"

#include "Files.h"
#include "kernel/SystemColorMap.h"

#include <map>
#include <sstream>

namespace rescompile {

Icon ReadIcon(const std::string& path)
{
    std::istringstream text(ReadText(path));
    std::map<char, uint8> legend;
    Icon icon;
    std::string line;
    int lineNumber = 0;
    // Captures lineNumber by reference, so a message names the line being read at the time of the
    // call.
    auto where = [&] { return path + ":" + std::to_string(lineNumber); };
    while (std::getline(text, line)) {
        lineNumber++;
        if (icon.width > 0) {
            // Once the grid is full, only blank lines may follow. Inside the grid '#' is an
            // ordinary pixel character, since this branch comes before the comment test.
            if (int(icon.pixels.size()) == icon.width * icon.height) {
                if (line.find_first_not_of(" \t\r") != std::string::npos)
                    Fail(where(), "more rows than the grid's height");
                continue;
            }
            if (int(line.size()) != icon.width)
                Fail(where(), "a row must have " + std::to_string(icon.width) + " characters");
            for (char c : line) {
                auto found = legend.find(c);
                if (found == legend.end())
                    Fail(where(), std::string("no legend for '") + c + "'");
                icon.pixels.push_back(found->second);
            }
            continue;
        }
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword) || keyword[0] == '#')
            continue;
        if (keyword == "legend") {
            std::string symbol, colour;
            if (!(words >> symbol >> colour) || symbol.size() != 1)
                Fail(where(), "expected: legend C colour");
            if (legend.count(symbol[0]))
                Fail(where(), "'" + symbol + "' has a legend already");
            if (colour == "transparent") {
                legend[symbol[0]] = B_TRANSPARENT_MAGIC_CMAP8;
                continue;
            }
            int r, g, b;
            char comma1, comma2;
            std::istringstream rgb(colour);
            if (!(rgb >> r >> comma1 >> g >> comma2 >> b) || comma1 != ',' || comma2 != ',' || r < 0
                || r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
                Fail(where(), "a colour is red,green,blue or transparent");
            rgb_color wanted = make_color(r, g, b);
            uint8 index = platform::IndexForColor(wanted);
            // The index is turned back into a colour and compared, so a colour the map does not
            // hold exactly is refused instead of being replaced by another.
            if (platform::SystemColorMap()[index] != wanted)
                Fail(where(), colour + " is not in the system colour map");
            legend[symbol[0]] = index;
        } else if (keyword == "pixels") {
            // The limit of 256 keeps width * height at 65536 or less, well within an int.
            if (!(words >> icon.width >> icon.height) || icon.width <= 0 || icon.height <= 0
                || icon.width > 256 || icon.height > 256)
                Fail(where(), "expected: pixels WIDTH HEIGHT");
        } else {
            Fail(where(), "unknown line '" + keyword + "'");
        }
    }
    // Catches text that ends early: a 16 x 16 grid with 15 rows has 240 pixels, not 256.
    if (icon.width == 0 || int(icon.pixels.size()) != icon.width * icon.height)
        Fail(path, "the pixel grid is missing or too short");
    return icon;
}

} // namespace rescompile
