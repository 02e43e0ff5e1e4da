/*
 * Generates C++ text from binary data, and writes the bare resource section too. Both section
 * writers encode the same entries with the same call, so the linked array and the separate file
 * hold identical bytes. The icon writer instead checks the size, has the PNG decoded and prints
 * its pixels as words.
 */
#include "Sources.h"

#include "Files.h"
#include "Png.h"

#include <cinttypes>
#include <cstdio>
#include <exception>

namespace rescompile {

namespace {

// The bytes as the body of a C++ array, sixteen to a line.
std::string ArrayBody(const std::vector<uint8>& bytes)
{
    std::string out;
    char number[8];
    for (size_t i = 0; i < bytes.size(); i++) {
        std::snprintf(number, sizeof(number), "0x%02x,", bytes[i]);
        // Indexes 0, 16, 32 and so on start a new line. The comma after the last number is allowed
        // in a C++ initializer.
        out += i % 16 == 0 ? "\n    " : " ";
        out += number;
    }
    return out + "\n";
}

} // namespace

// "used" keeps the compiler from dropping an array that no code names; the
// readers find it by the section's name in the file.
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
    // Built from a pair of iterators, the string keeps zero bytes instead of ending at the first
    // one.
    WriteText(path, std::string(section.begin(), section.end()));
}

void WriteIconSource(
    const std::string& pngPath, const std::string& sizeText, const std::string& path)
{
    int size = 0;
    try {
        size = std::stoi(sizeText);
    } catch (const std::exception&) {
    }
    // Text that stoi() cannot convert leaves size at 0, so it gets the same message as a number
    // out of range.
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
    // Printed from the parsed number, not from sizeText, so "032" appears in the source as 32.
    const std::string edge = std::to_string(size);
    // The unnamed namespace lets several of these sources be linked into one executable although
    // they use the same names. kPixels is constant data, so it is filled before the constructor of
    // kIcon runs.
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

} // namespace rescompile
