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
// A definition is a list of resources, each
//     resource 'TYPE' id "name" { item... }
// whose data is its items one after another:
//     string "text"            the text and its terminating zero
//     uint32 value             four bytes, little-endian
//     version major middle minor variety internal "short" "long"
//                              a 340-byte version record
//     icon "file" size         a size x size pixel grid (see below), one byte a pixel
// Numbers may be decimal, 0x hexadecimal, or one of the named constants
// below. '#' starts a comment; "text" knows \" \\ \n and \t.
//
// An icon file has "legend C colour" lines (C a character, colour
// "transparent" or red,green,blue present in the system colour map; the
// rest of the line is a note), then "pixels W H" and H rows of W characters.
// Lines starting with '#' are comments.
#include "kernel/ResourcesFormat.h"
#include "kernel/SystemColorMap.h"

#include <png.h>

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::ResourceEntry;

// A type of its own, so that main catches just the errors reported through Fail and prints them as
// messages to the user.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being noreturn, it lets callers use it as the last statement of a branch or of a function with a
// result, as the number lambda in ReadDefinition does. `where` is a path or "path:line", so a
// message reads "app.def:12: bad number" after the program's name.
[[noreturn]] void Fail(const std::string& where, const std::string& what)
{
    throw Failure(where + ": " + what);
}

// Reads the whole file in binary mode, so line ends reach the parsers and the template output
// unchanged.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail(path, std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "res/app.def" gives "res" and a bare "app.def" gives ".". For a file directly under the root the
// result is empty, and the slash FindFile adds makes the path right again.
std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The folders given with -I, searched after the definition's own.
std::vector<std::string> sSearchFolders;

// The file a definition names: beside the definition, or in a search folder.
std::string FindFile(const std::string& definitionPath, const std::string& name)
{
    // The definition's own folder comes first, so a file beside it wins over one of the same name
    // in an -I folder.
    std::vector<std::string> folders { FolderOf(definitionPath) };
    folders.insert(folders.end(), sSearchFolders.begin(), sSearchFolders.end());
    for (const std::string& folder : folders) {
        std::string path = folder + "/" + name;
        if (::access(path.c_str(), R_OK) == 0)
            return path;
    }
    // The path is returned although nothing readable was found there; the reader that opens it
    // then reports the error with this name.
    return folders.front() + "/" + name; // fails to open, naming the usual place
}

// Looked up just where a number is expected. The lexer knows no operators, so flags can't be
// joined by name: B_MULTIPLE_LAUNCH together with B_ARGV_ONLY has to be written as 0x9.
const std::map<std::string, uint32> kConstants = {
    { "B_SINGLE_LAUNCH", 0x0 },
    { "B_MULTIPLE_LAUNCH", 0x1 },
    { "B_EXCLUSIVE_LAUNCH", 0x2 },
    { "B_BACKGROUND_APP", 0x4 },
    { "B_ARGV_ONLY", 0x8 },
    { "B_DEVELOPMENT_VERSION", 0 },
    { "B_ALPHA_VERSION", 1 },
    { "B_BETA_VERSION", 2 },
    { "B_GAMMA_VERSION", 3 },
    { "B_GOLDEN_MASTER_VERSION", 4 },
    { "B_FINAL_VERSION", 5 },
};

// --- Icons -------------------------------------------------------------------------------

struct Icon {
    int width = 0;
    int height = 0;
    // One byte a pixel, row after row from the top, width * height in all once ReadIcon returns.
    // This is also the layout an icon item puts into the resource.
    std::vector<uint8> pixels; // colour-map indexes
};

// Works in two phases, switched by icon.width: while it is 0, lines are keywords, and after
// "pixels" each line is a grid row. Legends must therefore stand before the grid.
Icon ReadIcon(const std::string& path)
{
    std::istringstream text(ReadText(path));
    std::map<char, uint8> legend;
    Icon icon;
    std::string line;
    int lineNumber = 0;
    // Captures lineNumber by reference, so each call names the line being read at that moment.
    auto where = [&] { return path + ":" + std::to_string(lineNumber); };
    while (std::getline(text, line)) {
        lineNumber++;
        if (icon.width > 0) {
            // The grid is full once width * height pixels are stored; from then on only blank
            // lines may follow, not even comments.
            if (int(icon.pixels.size()) == icon.width * icon.height) {
                if (line.find_first_not_of(" \t\r") != std::string::npos)
                    Fail(where(), "more rows than the grid's height");
                continue;
            }
            // Rows are taken raw, without trimming or comment handling, so '#' can be a pixel
            // character if it has a legend. A stray space or carriage return at the end makes the
            // row too long and is refused.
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
            // The symbol is read as a word, so it can't be a blank, and a longer word is refused
            // rather than cut to its first character.
            if (!(words >> symbol >> colour) || symbol.size() != 1)
                Fail(where(), "expected: legend C colour");
            if (legend.count(symbol[0]))
                Fail(where(), "'" + symbol + "' has a legend already");
            if (colour == "transparent") {
                // Transparency is stored as a reserved index in the same byte as the colours;
                // WritePng tests for this index to write a clear pixel.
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
            // The index is looked up and its colour compared with the wanted one, so a colour the
            // map lacks stops the build instead of being replaced by a similar one.
            uint8 index = platform::IndexForColor(wanted);
            if (platform::SystemColorMap()[index] != wanted)
                Fail(where(), colour + " is not in the system colour map");
            legend[symbol[0]] = index;
        } else if (keyword == "pixels") {
            // The limit of 256 a side keeps width * height at 65,536 or less, well within int.
            // Refusing zero also matters because a width of 0 means that no grid has begun.
            if (!(words >> icon.width >> icon.height) || icon.width <= 0 || icon.height <= 0
                || icon.width > 256 || icon.height > 256)
                Fail(where(), "expected: pixels WIDTH HEIGHT");
        } else {
            Fail(where(), "unknown line '" + keyword + "'");
        }
    }
    // Catches both a file without a "pixels" line, where the width is still 0, and one that ends
    // before its last row.
    if (icon.width == 0 || int(icon.pixels.size()) != icon.width * icon.height)
        Fail(path, "the pixel grid is missing or too short");
    return icon;
}

// A PNG's pixels as the 0xAARRGGBB words the display takes.
std::vector<uint32> ReadPngPixels(const std::string& path, int size)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        Fail(path, image.message);
    if (int(image.width) != size || int(image.height) != size) {
        png_image_free(&image);
        Fail(path, "is not " + std::to_string(size) + " x " + std::to_string(size));
    }
    image.format = PNG_FORMAT_BGRA; // B, G, R, A in memory: 0xAARRGGBB on this machine
    std::vector<uint32> pixels(size_t(size) * size_t(size));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        Fail(path, image.message);
    return pixels;
}

// libpng reports errors by longjmp, so nothing here may need a destructor.
bool EncodePng(png_structp png, png_infop info, FILE* file, png_bytep* rows, int width, int height)
{
    // An error in one of the png_ calls below jumps back here with a value other than 0, and the
    // function returns false. The buffers with destructors live in WritePng, whose frame the jump
    // doesn't leave.
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

void WritePng(const Icon& icon, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        Fail(path, std::strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Four bytes a pixel: red, green, blue, alpha, the order PNG_COLOR_TYPE_RGB_ALPHA expects.
    std::vector<uint8> rgba(icon.pixels.size() * 4);
    const rgb_color* map = platform::SystemColorMap();
    for (size_t i = 0; i < icon.pixels.size(); i++) {
        rgb_color c = map[icon.pixels[i]];
        // Transparent pixels become four zeros, so no colour from the map entry at that index gets
        // into the PNG; all others are fully opaque.
        bool clear = icon.pixels[i] == B_TRANSPARENT_MAGIC_CMAP8;
        rgba[4 * i] = clear ? 0 : c.red;
        rgba[4 * i + 1] = clear ? 0 : c.green;
        rgba[4 * i + 2] = clear ? 0 : c.blue;
        rgba[4 * i + 3] = clear ? 0 : 255;
    }
    // libpng takes one pointer a row. They point into rgba, which must be neither resized nor
    // destroyed until EncodePng returns.
    std::vector<png_bytep> rows(icon.height);
    for (int y = 0; y < icon.height; y++)
        rows[y] = rgba.data() + size_t(y) * icon.width * 4;
    bool written = png != nullptr && info != nullptr
        && EncodePng(png, info, file, rows.data(), icon.width, icon.height);
    png_destroy_write_struct(&png, &info);
    // fclose stands first in the condition so that the file is closed even when encoding failed.
    // Its own result counts too, because buffered data may fail to reach the disk only here.
    if (std::fclose(file) != 0 || !written)
        Fail(path, "could not write the PNG");
}

// --- Definitions ---------------------------------------------------------------------------

struct Token {
    // End is the default kind, so a Token left untouched marks the end of the text.
    enum Kind { End, Word, Number, Text, FourCC, Open, Close } kind = End;
    std::string text;
    // The value of a Number or the packed characters of a FourCC. 64 bits hold negative values as
    // well as the full uint32 range, which ReadDefinition narrows after a range check.
    int64 number = 0;
    int line = 0;
};

// Hands out tokens strictly forward, with no way to look ahead or step back, so a caller must use
// each token it takes. At the end of the text, Next gives End however often it is called.
class Lexer {
public:
    Lexer(std::string path, std::string text)
        : fPath(std::move(path))
        , fText(std::move(text))
    {
    }

    // Takes the line as an argument because the caller usually means the line of a token it holds,
    // while fLine may have moved on.
    std::string Where(int line) const { return fPath + ":" + std::to_string(line); }

    Token Next()
    {
        SkipSpaceAndComments();
        Token token;
        // Taken after blanks and comments are skipped, so it is the line on which the token itself
        // starts.
        token.line = fLine;
        if (fAt >= fText.size())
            return token;
        char c = fText[fAt];
        if (c == '{' || c == '}') {
            fAt++;
            token.kind = c == '{' ? Token::Open : Token::Close;
        } else if (c == '"') {
            token.kind = Token::Text;
            token.text = Quoted('"');
        } else if (c == '\'') {
            token.kind = Token::FourCC;
            std::string code = Quoted('\'');
            if (code.empty() || code.size() > 4)
                Fail(Where(token.line), "a type code has one to four characters");
            // The first character ends up highest: 'MIMS' gives 0x4D494D53. A shorter code isn't
            // padded, so 'AB' gives 0x4142. The cast to uint8 keeps a byte above 127 from being
            // extended with sign bits over the others.
            for (char k : code)
                token.number = (token.number << 8) | uint8(k);
        } else if (c == '-' || std::isdigit(uint8(c))) {
            size_t used = 0;
            try {
                // Base 0 lets the prefix decide: 0x10 is 16, 10 is ten, and a leading zero means
                // octal, so 010 is 8. `used` tells how far the number went, and a lone '-' or a
                // value beyond 64 bits throws and becomes "bad number".
                token.number = std::stoll(fText.substr(fAt), &used, 0);
            } catch (const std::exception&) {
                Fail(Where(token.line), "bad number");
            }
            fAt += used;
            token.kind = Token::Number;
        } else if (std::isalpha(uint8(c)) || c == '_') {
            while (fAt < fText.size() && (std::isalnum(uint8(fText[fAt])) || fText[fAt] == '_'))
                token.text += fText[fAt++];
            token.kind = Token::Word;
        } else {
            Fail(Where(fLine), std::string("unexpected '") + c + "'");
        }
        return token;
    }

private:
    void SkipSpaceAndComments()
    {
        while (fAt < fText.size()) {
            char c = fText[fAt];
            if (c == '\n') {
                fLine++;
                fAt++;
            } else if (std::isspace(uint8(c))) {
                fAt++;
            } else if (c == '#') {
                while (fAt < fText.size() && fText[fAt] != '\n')
                    fAt++;
            } else {
                break;
            }
        }
    }

    // Called with fAt on the opening quote; returns the text with its escapes resolved and leaves
    // fAt after the closing one. A line break inside is refused, which is why fLine needs no
    // counting here.
    std::string Quoted(char quote)
    {
        std::string out;
        fAt++;
        while (true) {
            if (fAt >= fText.size() || fText[fAt] == '\n')
                Fail(Where(fLine), "unterminated quotation");
            char c = fText[fAt++];
            if (c == quote)
                return out;
            if (c == '\\') {
                // A backslash as the very last character would otherwise make the next read go
                // past the text.
                if (fAt >= fText.size())
                    Fail(Where(fLine), "unterminated quotation");
                char e = fText[fAt++];
                switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case '\\':
                case '"':
                case '\'':
                    out += e;
                    break;
                default:
                    Fail(Where(fLine), std::string("unknown escape \\") + e);
                }
            } else {
                out += c;
            }
        }
    }

    std::string fPath;
    std::string fText;
    size_t fAt = 0;
    int fLine = 1;
};

// Keeps the values of a version item readable for Fill, beside the bytes that go into the
// resource. The numbers are in the order of the definition: major, middle, minor, variety,
// internal.
struct VersionRecord {
    uint32 numbers[5] = {};
    std::string shortInfo;
    std::string longInfo;
};

// What a parsed definition yields: AppendToExecutable uses the entries alone, Fill just the
// versions and the signature.
struct Definition {
    std::vector<ResourceEntry> entries;
    std::vector<VersionRecord> versions; // of every version item, in order
    std::string signature; // the first string of "BEOS:APP_SIG"
};

// Shifts the lowest byte out first, so the result is the same on any build machine: 0x01020304 is
// stored as 04 03 02 01.
void Put32(std::vector<uint8>& data, uint32 value)
{
    for (int i = 0; i < 4; i++)
        data.push_back(uint8(value >> (8 * i)));
}

void PutText(
    std::vector<uint8>& data, const std::string& text, size_t room, const std::string& where)
{
    // `room` includes the terminating zero, so a text of exactly that length is refused: a room of
    // 64 takes at most 63 bytes. The rest is filled with zeros to keep the record's size fixed.
    if (text.size() >= room)
        Fail(where, "text longer than " + std::to_string(room - 1) + " bytes");
    data.insert(data.end(), text.begin(), text.end());
    data.insert(data.end(), room - text.size(), 0);
}

Definition ReadDefinition(const std::string& path)
{
    Lexer lexer(path, ReadText(path));
    Definition definition;
    auto expect = [&](Token::Kind kind, const char* what) {
        Token token = lexer.Next();
        if (token.kind != kind)
            Fail(lexer.Where(token.line), std::string("expected ") + what);
        return token;
    };
    auto number = [&]() -> uint32 {
        Token token = lexer.Next();
        if (token.kind == Token::Number) {
            if (token.number < INT32_MIN || token.number > UINT32_MAX)
                Fail(lexer.Where(token.line), "number out of range");
            return uint32(token.number);
        }
        if (token.kind == Token::Word && kConstants.count(token.text))
            return kConstants.at(token.text);
        Fail(lexer.Where(token.line), "expected a number or a named constant");
    };

    for (Token token = lexer.Next(); token.kind != Token::End; token = lexer.Next()) {
        if (token.kind != Token::Word || token.text != "resource")
            Fail(lexer.Where(token.line), "expected 'resource'");
        ResourceEntry entry;
        entry.type = uint32(expect(Token::FourCC, "a type code such as 'MIMS'").number);
        entry.id = int32(number());
        entry.name = expect(Token::Text, "the resource's name in quotes").text;
        expect(Token::Open, "'{'");
        for (Token item = lexer.Next(); item.kind != Token::Close; item = lexer.Next()) {
            std::string where = lexer.Where(item.line);
            if (item.kind != Token::Word)
                Fail(where, "expected string, uint32, version, icon or '}'");
            if (item.text == "string") {
                std::string text = expect(Token::Text, "a quoted text").text;
                entry.data.insert(entry.data.end(), text.begin(), text.end());
                entry.data.push_back(0);
                if (entry.name == "BEOS:APP_SIG" && definition.signature.empty())
                    definition.signature = text;
            } else if (item.text == "uint32") {
                Put32(entry.data, number());
            } else if (item.text == "version") {
                VersionRecord record;
                for (uint32& n : record.numbers)
                    n = number();
                record.shortInfo = expect(Token::Text, "the short text").text;
                record.longInfo = expect(Token::Text, "the long text").text;
                for (uint32 n : record.numbers)
                    Put32(entry.data, n);
                PutText(entry.data, record.shortInfo, 64, where);
                PutText(entry.data, record.longInfo, 256, where);
                definition.versions.push_back(record);
            } else if (item.text == "icon") {
                std::string file = expect(Token::Text, "the icon file in quotes").text;
                uint32 size = number();
                Icon icon = ReadIcon(FindFile(path, file));
                if (icon.width != int(size) || icon.height != int(size))
                    Fail(where,
                        file + " is not " + std::to_string(size) + " x " + std::to_string(size));
                entry.data.insert(entry.data.end(), icon.pixels.begin(), icon.pixels.end());
            } else {
                Fail(where, "unknown item '" + item.text + "'");
            }
        }
        for (const ResourceEntry& other : definition.entries) {
            if (other.type == entry.type && (other.id == entry.id || other.name == entry.name))
                Fail(lexer.Where(token.line), "two resources of one type share an id or name");
        }
        definition.entries.push_back(std::move(entry));
    }
    return definition;
}

// --- Files ---------------------------------------------------------------------------------

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush())
        Fail(path, "could not write");
}

// The bytes as the body of a C++ array, sixteen to a line.
std::string ArrayBody(const std::vector<uint8>& bytes)
{
    std::string out;
    char number[8];
    for (size_t i = 0; i < bytes.size(); i++) {
        std::snprintf(number, sizeof(number), "0x%02x,", bytes[i]);
        out += i % 16 == 0 ? "\n    " : " ";
        out += number;
    }
    return out + "\n";
}

// The resource section in the read-only ELF section .rsrc of whatever links
// the source. "used" keeps the compiler from dropping an array that no code
// names; the readers find it by the section's name in the file.
void WriteSectionSource(const Definition& definition, const std::string& path)
{
    std::vector<uint8> section = platform::EncodeResourceSection(definition.entries);
    WriteText(path,
        "// Made by rescompile: the resources of the executable this is linked into.\n"
        "alignas("
            + std::to_string(platform::kResourceAlignment) + ") __attribute__((used, section(\""
            + platform::kResourceElfSection
            + "\"))) static const unsigned char kCarriedResources[] = {" + ArrayBody(section)
            + "};\n");
}

void WriteSectionFile(const Definition& definition, const std::string& path)
{
    std::vector<uint8> section = platform::EncodeResourceSection(definition.entries);
    WriteText(path, std::string(section.begin(), section.end()));
}

// A full-colour window icon as a plain array that registers itself with
// the platform before main() runs.
void WriteIconSource(
    const std::string& pngPath, const std::string& sizeText, const std::string& path)
{
    int size = 0;
    try {
        size = std::stoi(sizeText);
    } catch (const std::exception&) {
    }
    if (size < 1 || size > 256)
        Fail(sizeText, "an icon is 1 to 256 pixels wide");
    std::vector<uint32> pixels = ReadPngPixels(pngPath, size);
    std::string body;
    char number[16];
    for (size_t i = 0; i < pixels.size(); i++) {
        std::snprintf(number, sizeof(number), "0x%08" PRIx32 ",", pixels[i]);
        body += i % 8 == 0 ? "\n    " : " ";
        body += number;
    }
    const std::string edge = std::to_string(size);
    WriteText(path,
        "// Made by rescompile from a PNG: a window icon of " + edge + " x " + edge
            + " pixels, 0xAARRGGBB.\n"
              "#include \"storage/ResourcesOwnIcon.h\"\n\n"
              "namespace {\n\n"
              "const uint32 kPixels["
            + edge + " * " + edge + "] = {" + body
            + "\n};\n\n"
              "const platform::BuiltInIcon kIcon("
            + edge
            + ", kPixels);\n\n"
              "} // namespace\n");
}

// Escapes what would be read as markup in element text or in a double-quoted attribute. Each input
// character is looked at once, so the '&' of an escape isn't escaped again.
std::string EscapeXml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void Fill(const Definition& definition, const std::string& templatePath, const std::string& path)
{
    if (definition.versions.empty() || definition.signature.empty())
        Fail(templatePath, "the definition has no version record or no signature");
    const VersionRecord& app = definition.versions.front();
    // No @VERSION@: the record's numbers are the application's own version
    // record, not the release that software centres show (the build gives
    // that from the project's version).
    const std::pair<std::string, std::string> replacements[] = {
        { "@SIGNATURE@", definition.signature },
        { "@SHORT_INFO_XML@", EscapeXml(app.shortInfo) },
        { "@LONG_INFO_XML@", EscapeXml(app.longInfo) },
        { "@SHORT_INFO@", app.shortInfo },
        { "@LONG_INFO@", app.longInfo },
    };
    std::string text = ReadText(templatePath);
    for (const auto& [key, value] : replacements) {
        for (size_t at = text.find(key); at != std::string::npos;
             at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    }
    WriteText(path, text);
}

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
    while (argc >= 3 && std::strcmp(argv[1], "-I") == 0) {
        sSearchFolders.push_back(argv[2]);
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    if (argc < 2)
        return Usage();
    std::string command = argv[1];
    try {
        if (command == "source" && argc == 4)
            WriteSectionSource(ReadDefinition(argv[2]), argv[3]);
        else if (command == "file" && argc == 4)
            WriteSectionFile(ReadDefinition(argv[2]), argv[3]);
        else if (command == "icon-source" && argc == 5)
            WriteIconSource(argv[2], argv[3], argv[4]);
        else if (command == "png" && argc == 4)
            WritePng(ReadIcon(argv[2]), argv[3]);
        else if (command == "fill" && argc == 5)
            Fill(ReadDefinition(argv[2]), argv[3], argv[4]);
        else
            return Usage();
    } catch (const Failure& failure) {
        std::fprintf(stderr, "rescompile: %s\n", failure.what());
        return 1;
    }
    return 0;
}
