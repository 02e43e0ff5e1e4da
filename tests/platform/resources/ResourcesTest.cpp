// Reads the application's resources back from an executable that carries them
// (tests/programs/resource_carrier gets them the same way as build/whirligram),
// also once it is stripped, and checks that damaged or missing resources give
// an error and nothing worse.
#include <AppFileInfo.h>
#include <DataIO.h>
#include <File.h>
#include <GraphicsDefs.h>
#include <Resources.h>

#include "kernel/ResourcesFormat.h"
#include "storage/ResourcesOwnIcon.h"

#include "PngPixels.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kCarrier = WHIRLIGRAM_BINARY_DIR "/tests/resource_carrier";

// A file name in the temporary folder that no other test process uses.
std::string ScratchName(const char* name)
{
    // The process id keeps test processes that run at the same time apart. Within one process the
    // same name gives the same path again, so tests remove what they wrote once they are done with
    // it.
    return testing::TempDir() + "/whirligram-resources-" + std::to_string(getpid()) + "-" + name;
}

// In one read: the executables are many megabytes, and a byte at a time
// through a stream iterator takes seconds under a sanitizer.
std::vector<uint8> ReadBytes(const std::string& path)
{
    // Opening at the end makes tellg() give the file's size, so the vector can be allocated once
    // at full length.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    std::vector<uint8> bytes(size_t(in.tellg()));
    // Back to the start, or the read below would begin at the end and get nothing.
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // A short read sets the fail bit, so a partly filled buffer is dropped. The caller gets an
    // empty vector for a missing file, a failed read and an empty file alike, and has to check for
    // it where that matters.
    if (!in)
        return {};
    return bytes;
}

// A range of bytes in a file. A size of 0, the default, stands for no section found.
struct Span {
    uint64 start = 0;
    uint64 size = 0;
};

// Searches a file already in memory, so altered or stripped copies can be examined the same way as
// the original. A failure is recorded with EXPECT and not ASSERT, because ASSERT needs a function
// that returns void; the caller still gets a span and must look at its size.
Span SectionOf(const std::vector<uint8>& file)
{
    Span span;
    auto readAt = [&file](uint64 offset, void* buffer, size_t size) -> status_t {
        // The offset is checked first, so the subtraction can't go below zero, and no sum is
        // formed that a huge offset could wrap. With a file of 100 bytes, 8 bytes at offset 96
        // fail because 8 > 4.
        if (offset > file.size() || size > file.size() - offset)
            return B_IO_ERROR;
        std::memcpy(buffer, file.data() + offset, size);
        return B_OK;
    };
    EXPECT_EQ(platform::FindResourceSection(readAt, file.size(), &span.start, &span.size), B_OK);
    return span;
}

// The carrier's resource section alone, as a file of resources holds it.
std::vector<uint8> CarriedSection()
{
    const std::vector<uint8> file = ReadBytes(kCarrier);
    const Span span = SectionOf(file);
    // Copying from a range outside the file would be undefined, so this gives an empty vector
    // instead; the tests assert that it is not empty before they use it.
    if (span.size == 0 || span.start + span.size > file.size())
        return {};
    return std::vector<uint8>(file.begin() + span.start, file.begin() + span.start + span.size);
}

// Runs a command and gives its standard output and error, and its status.
std::string RunCommand(const std::string& command, int* status)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    // If no shell could be started the status is -1, so a caller that checks for 0 fails here too.
    if (pipe == nullptr) {
        *status = -1;
        return "";
    }
    std::string output;
    // A line longer than 255 characters comes in several pieces, which are joined again in the
    // output.
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        output += buffer;
    *status = pclose(pipe);
    // The status is the one pclose gives, in the form wait uses: 0 means the command ended with
    // exit code 0, but exit code 1 shows up as 256. Compare it with 0 only.
    return output;
}

const std::string kRescompile = WHIRLIGRAM_BINARY_DIR "/tools/rescompile";

// Loads resources from bytes in memory. The stream ends with this function while callers go on to
// list and load resources, so the tests rely on SetTo having read all it needs by then.
status_t Open(BResources& resources, const std::vector<uint8>& bytes)
{
    BMemoryIO stream(bytes.data(), bytes.size());
    return resources.SetTo(&stream);
}

// Overwrites four bytes, lowest byte first: the value 2 becomes 2, 0, 0, 0. There is no range
// check, so at + 3 must lie inside the vector.
void Put32(std::vector<uint8>& bytes, size_t at, uint32 value)
{
    for (int i = 0; i < 4; i++)
        bytes[at + i] = uint8(value >> (8 * i));
}

// The counterpart of Put32. The top byte is widened to uint32 before the shift, because a uint8 is
// promoted to int and a value of 0x80 or more shifted by 24 would not fit there; the lower three
// bytes always fit.
uint32 Get32(const std::vector<uint8>& bytes, size_t at)
{
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (uint32(bytes[at + 3]) << 24);
}

struct Expected {
    const char* name;
    type_code type;
    int32 id;
    size_t size;
};

// In the order the section stores them, which the tests depend on. GetResourceInfo is compared
// index by index, and the damage tests use that the first two entries are both 'MIMS', with ids 2
// and 1. Text sizes include the final zero (34 characters + 1 = 35), the icons are 32 * 32 and 16
// * 16 bytes, and 680 is two version records of 340.
const Expected kCarried[] = {
    { "BEOS:TYPE", 'MIMS', 2, 35 },
    { "BEOS:APP_SIG", 'MIMS', 1, 36 },
    { "BEOS:APP_VERSION", 'APPV', 1, 680 },
    { "BEOS:L:STD_ICON", 'ICON', 101, 1024 },
    { "BEOS:M:STD_ICON", 'MICN', 101, 256 },
    { "BEOS:APP_FLAGS", 'APPF', 1, 4 },
};
constexpr int32 kCarriedCount = int32(std::size(kCarried));

} // namespace

TEST(Resources, TheExecutableCarriesItsResources)
{
    BFile file(kCarrier.c_str(), B_READ_ONLY);
    BResources resources(&file);
    ASSERT_EQ(resources.InitCheck(), B_OK);
    ASSERT_EQ(resources.CountResources(), kCarriedCount);
    for (int32 i = 0; i < kCarriedCount; i++) {
        SCOPED_TRACE(kCarried[i].name);
        type_code type = 0;
        int32 id = 0;
        const char* name = nullptr;
        size_t size = 0;
        ASSERT_TRUE(resources.GetResourceInfo(i, &type, &id, &name, &size));
        EXPECT_STREQ(name, kCarried[i].name);
        EXPECT_EQ(type, kCarried[i].type);
        EXPECT_EQ(id, kCarried[i].id);
        EXPECT_EQ(size, kCarried[i].size);

        // Both lookups must lead to the same stored bytes, so the pointers are compared and not
        // only the contents.
        size_t byId = 0, byName = 0;
        const void* dataById = resources.LoadResource(type, id, &byId);
        const void* dataByName = resources.LoadResource(type, kCarried[i].name, &byName);
        ASSERT_NE(dataById, nullptr);
        EXPECT_EQ(dataById, dataByName);
        EXPECT_EQ(byId, kCarried[i].size);
        EXPECT_TRUE(resources.HasResource(type, id));
        EXPECT_TRUE(resources.HasResource(type, kCarried[i].name));
    }
    // The last valid index is kCarriedCount - 1, so this is the first one that must be refused.
    EXPECT_FALSE(resources.GetResourceInfo(kCarriedCount, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(resources.HasResource('MIMS', 3));
    // The name exists, but under 'MIMS': type and name have to match in the same resource.
    EXPECT_FALSE(resources.HasResource('ICON', "BEOS:APP_SIG"));
    // An arbitrary value that shows whether a failed lookup leaves the caller's size alone.
    size_t untouched = 77;
    EXPECT_EQ(resources.LoadResource('APPF', 2, &untouched), nullptr);
    EXPECT_EQ(untouched, 77u);

    // Lookups within one type.
    int32 id = 0;
    const char* name = nullptr;
    // The number is a position among the resources of this type, not an id. Position 0 is the one
    // with id 2, position 1 the signature with id 1, and position 2 doesn't exist.
    ASSERT_TRUE(resources.GetResourceInfo('MIMS', 1, &id, &name, nullptr));
    EXPECT_EQ(id, 1);
    EXPECT_STREQ(name, "BEOS:APP_SIG");
    EXPECT_FALSE(resources.GetResourceInfo('MIMS', 2, &id, &name, nullptr));
    ASSERT_TRUE(resources.GetResourceInfo('APPV', "BEOS:APP_VERSION", &id, nullptr));
    EXPECT_EQ(id, 1);

    size_t size = 0;
    const char* text = static_cast<const char*>(resources.LoadResource('MIMS', 2, &size));
    // The stored string ends with its NUL, which the comparison includes.
    // NOLINTNEXTLINE(bugprone-string-constructor)
    EXPECT_EQ(std::string(text, size), std::string("application/x-vnd.Be-elfexecutable", 35));
    const uint8* flags = static_cast<const uint8*>(resources.LoadResource('APPF', 1, &size));
    EXPECT_EQ(std::vector<uint8>(flags, flags + size), (std::vector<uint8> { 1, 0, 0, 0 }));

    // The icons use the map's colours and its transparent index, and are not blank.
    for (type_code type : { 'ICON', 'MICN' }) {
        const uint8* pixels = static_cast<const uint8*>(resources.LoadResource(type, 101, &size));
        size_t transparent = 0;
        for (size_t i = 0; i < size; i++)
            transparent += pixels[i] == B_TRANSPARENT_MAGIC_CMAP8;
        // Rough limits that rule out a blank and a completely filled icon: of 1024 pixels, more
        // than 102 and fewer than 921 have to be transparent.
        EXPECT_GT(transparent, size / 10);
        EXPECT_LT(transparent, size * 9 / 10);
        EXPECT_EQ(pixels[0], B_TRANSPARENT_MAGIC_CMAP8); // a round icon: corners are clear
    }
}

TEST(AppFileInfo, ReadsSignatureTypeFlagsAndBothVersionRecords)
{
    BFile file(kCarrier.c_str(), B_READ_ONLY);
    BAppFileInfo info(&file);
    ASSERT_EQ(info.InitCheck(), B_OK);

    char text[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(info.GetSignature(text), B_OK);
    EXPECT_STREQ(text, "application/x-vnd.Morvik-whirligram");
    ASSERT_EQ(info.GetType(text), B_OK);
    EXPECT_STREQ(text, "application/x-vnd.Be-elfexecutable");
    uint32 flags = 0;
    ASSERT_EQ(info.GetAppFlags(&flags), B_OK);
    EXPECT_EQ(flags, B_MULTIPLE_LAUNCH);

    version_info app;
    // Filled with a pattern first, so that bytes the call doesn't write are noticed. Otherwise the
    // zeros checked after the texts could be there by chance.
    std::memset(&app, 0x55, sizeof(app));
    ASSERT_EQ(info.GetVersionInfo(&app, B_APP_VERSION_KIND), B_OK);
    EXPECT_EQ(app.major, 0u);
    EXPECT_EQ(app.middle, 1u);
    EXPECT_EQ(app.minor, 2u);
    EXPECT_EQ(app.variety, B_BETA_VERSION);
    EXPECT_EQ(app.internal, 0u);
    EXPECT_STREQ(app.short_info, "A tool for drawing spiral curves");
    EXPECT_STREQ(app.long_info,
        "An emulator of \"Whirligram\" toy, which consists of plastic gear with hole rotating "
        "inside another gear.");
    // Zero-filled after the text, as the record is stored.
    for (size_t i = std::strlen(app.short_info); i < sizeof(app.short_info); i++)
        ASSERT_EQ(app.short_info[i], 0) << i;
    for (size_t i = std::strlen(app.long_info); i < sizeof(app.long_info); i++)
        ASSERT_EQ(app.long_info[i], 0) << i;

    version_info system;
    std::memset(&system, 0x55, sizeof(system));
    ASSERT_EQ(info.GetVersionInfo(&system, B_SYSTEM_VERSION_KIND), B_OK);
    version_info zero {};
    // The second record is stored as zeros throughout, so the pattern set before the call has to
    // be gone from the whole structure.
    EXPECT_EQ(std::memcmp(&system, &zero, sizeof(zero)), 0);

    // The stored bytes are the two records as the file format has them.
    BResources resources(&file);
    size_t size = 0;
    const uint8* raw = static_cast<const uint8*>(resources.LoadResource('APPV', 1, &size));
    ASSERT_EQ(size, 680u);
    std::vector<uint8> bytes(raw, raw + size);
    // Five 32-bit numbers take bytes 0 to 19, the short text starts at 20 and has 64 bytes, and
    // the long text follows at 84.
    EXPECT_EQ(Get32(bytes, 0), 0u);
    EXPECT_EQ(Get32(bytes, 4), 1u);
    EXPECT_EQ(Get32(bytes, 8), 2u);
    EXPECT_EQ(Get32(bytes, 12), 2u);
    EXPECT_EQ(Get32(bytes, 16), 0u);
    // 33 bytes are the 32 characters and the final zero. The next comparison takes 31 characters
    // without a zero, because the long text goes on after them.
    EXPECT_EQ(std::memcmp(raw + 20, "A tool for drawing spiral curves", 33), 0);
    EXPECT_EQ(std::memcmp(raw + 84, "An emulator of \"Whirligram\" toy", 31), 0);
}

// What resource_carrier prints when it finds the icons it carries: the mini
// and large icons of its resources, and the 48-pixel one drawn from the SVG.
std::string ExpectedCarrierOutput()
{
    std::string expected;
    for (int edge : platform::kOwnIconSizes) {
        // The expected figures are worked out from the unstripped carrier and the PNG file, not
        // from the output under test. The 48-pixel icon isn't among the carried resources, so its
        // pixels come from the PNG.
        std::vector<uint32> argb;
        if (edge == 48)
            EXPECT_TRUE(
                test::ReadPngPixels(WHIRLIGRAM_BINARY_DIR "/icons/whirligram-48.png", 48, argb));
        else
            EXPECT_EQ(platform::LoadIconFromFile(kCarrier.c_str(), argb, edge), B_OK);
        int opaque = 0;
        // The checksum depends on the order of the pixels as well as their values, and wraps at 32
        // bits. The start value, the factor and the text of the line must agree with what the
        // carrier prints, since the whole output is compared.
        uint32 checksum = 2166136261u;
        for (uint32 pixel : argb) {
            opaque += (pixel >> 24) == 0xff;
            checksum = (checksum ^ pixel) * 16777619u;
        }
        char line[128];
        std::snprintf(line, sizeof(line),
            "icon %d: status 0, %d pixels, %d opaque, checksum %08x\n", edge, edge * edge, opaque,
            checksum);
        expected += line;
    }
    return expected;
}

TEST(Resources, TheExecutableStillRunsAndFindsItsOwnIcons)
{
    int status = 0;
    const std::string output = RunCommand(kCarrier, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, ExpectedCarrierOutput());
}

// Distributions strip every executable they package; the resources must come
// through every way of stripping byte for byte, and the stripped program
// must still find its icons.
TEST(Resources, StrippedExecutablesKeepTheirResources)
{
    // The reference for every round below; were it empty, the comparisons would prove nothing.
    const std::vector<uint8> carried = CarriedSection();
    ASSERT_FALSE(carried.empty());
    // What the definition makes is exactly what the executable carries.
    const std::string fromDefinition = ScratchName("definition.rsrc");
    int status = 0;
    std::string output = RunCommand(
        kRescompile + " file " WHIRLIGRAM_SOURCE_DIR "/resources/whirligram.rdef " + fromDefinition,
        &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(ReadBytes(fromDefinition), carried);
    std::remove(fromDefinition.c_str());

    // Worked out once from the untouched carrier, so each stripped copy is held against the same
    // text.
    const std::string expectedOutput = ExpectedCarrierOutput();
    const char* strips[] = {
        "strip",
        "strip --strip-unneeded --remove-section=.comment --remove-section=.note", // dh_strip
        "objcopy --strip-debug",
        "strip --strip-all --remove-section=.gnu_debuglink",
    };
    for (const char* strip : strips) {
        SCOPED_TRACE(strip);
        const std::string copy = ScratchName("stripped-carrier");
        // Stripping works in place, so it is done on a copy and the carrier stays as other tests
        // need it. The && lets a failed copy or strip show up in the status.
        output = RunCommand(
            std::string("cp ") + kCarrier + " " + copy + " && " + strip + " " + copy, &status);
        ASSERT_EQ(status, 0) << output;
        const std::vector<uint8> stripped = ReadBytes(copy);
        // If the tool removed nothing, the comparisons below would pass without testing anything.
        ASSERT_LT(stripped.size(), ReadBytes(kCarrier).size()) << "nothing was stripped";

        // Stripping can move the section, so it is searched for again instead of reusing its old
        // position. The sizes are compared first because std::equal takes its length from carried
        // alone.
        const Span span = SectionOf(stripped);
        ASSERT_EQ(span.size, carried.size());
        EXPECT_TRUE(std::equal(carried.begin(), carried.end(), stripped.begin() + span.start));
        BResources resources;
        ASSERT_EQ(resources.SetTo(copy.c_str()), B_OK);
        EXPECT_EQ(resources.CountResources(), kCarriedCount);
        // The copy runs from its own path, so it has to find the icons in the stripped file.
        output = RunCommand(copy, &status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output, expectedOutput);
        std::remove(copy.c_str());
    }
}

// The window icon rendered into an array: a PNG of another size, or a size
// out of range, stops the build and says why.
TEST(Resources, WindowIconSourcesNeedAPngOfTheirSize)
{
    const std::string png = WHIRLIGRAM_BINARY_DIR "/icons/whirligram-48.png";
    struct Case {
        std::string arguments;
        const char* says; // in the source when it succeeds, in the error otherwise
        bool succeeds;
    } cases[] = {
        { png + " 48", "kPixels[48 * 48]", true },
        { png + " 32", "is not 32 x 32", false },
        { png + " 300", "1 to 256 pixels", false },
        { png + " many", "1 to 256 pixels", false },
        { ScratchName("missing.png") + " 48", "missing.png", false },
    };
    const std::string source = ScratchName("icon.cpp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Takes away a source left by an earlier case, so that each run starts without one.
        std::remove(source.c_str());
        int status = 0;
        const std::string output
            = RunCommand(kRescompile + " icon-source " + c.arguments + " " + source, &status);
        if (c.succeeds) {
            ASSERT_EQ(status, 0) << output;
            const std::vector<uint8> text = ReadBytes(source);
            EXPECT_NE(std::string(text.begin(), text.end()).find(c.says), std::string::npos);
        } else {
            EXPECT_NE(status, 0);
            EXPECT_NE(output.find(c.says), std::string::npos) << output;
        }
    }
    std::remove(source.c_str());
}

TEST(Resources, FilesWithoutResourcesGiveAnError)
{
    const std::string text = ScratchName("not-an-executable.txt");
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before it is opened for reading.
    std::ofstream(text) << "hello, this is no executable\n";
    const std::string empty = ScratchName("empty");
    // Opening the stream already creates the file; as nothing is written, it has 0 bytes.
    std::ofstream(empty).flush();

    // The statuses tell the reasons apart: an executable without the section, a file of another
    // kind, and no file at all.
    struct Case {
        std::string path;
        status_t status;
    } cases[] = {
        { "/proc/self/exe", B_NAME_NOT_FOUND }, // this test has no resources
        { text, B_BAD_TYPE },
        { empty, B_BAD_TYPE },
        { ScratchName("missing"), B_ENTRY_NOT_FOUND },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        BResources resources;
        EXPECT_EQ(resources.SetTo(c.path.c_str()), c.status);
        // The failure has to be kept in the object, not only returned once; the same holds for
        // BAppFileInfo, whose getter reports it below.
        EXPECT_EQ(resources.InitCheck(), c.status);
        EXPECT_EQ(resources.CountResources(), 0);
        EXPECT_EQ(resources.LoadResource('MIMS', 1, nullptr), nullptr);
        BAppFileInfo info;
        EXPECT_EQ(info.SetTo(c.path.c_str()), c.status);
        char signature[B_MIME_TYPE_LENGTH];
        EXPECT_EQ(info.GetSignature(signature), c.status);
    }
    BResources resources;
    // The cast chooses the overload that takes a file, since a bare nullptr would fit more than
    // one.
    EXPECT_EQ(resources.SetTo(static_cast<BFile*>(nullptr)), B_BAD_VALUE);
    std::remove(text.c_str());
    std::remove(empty.c_str());
}

TEST(Resources, DamagedSectionsGiveBadData)
{
    // The section alone, as a file of resources holds it at offset 0.
    const std::vector<uint8> good = CarriedSection();
    ASSERT_FALSE(good.empty());
    {
        BResources resources;
        ASSERT_EQ(Open(resources, good), B_OK);
    }
    // The index follows the header directly. As the cases below use them, the header has its
    // version at +4, the count at +12 and the index offset at +16, and an entry has its id at +4.
    const size_t index = platform::kResourceHeaderSize;
    const size_t entry = platform::kResourceEntrySize;
    // Entry fields: +8 name offset, +12 name size, +16 data offset, +20 data size.
    struct Damage {
        // Sizes close to the 32-bit limit are among the cases because added to an offset in 32
        // bits they wrap: 0xfffffff0 + 0x100 gives 0xf0, which would seem to be in range.
        const char* what;
        std::function<void(std::vector<uint8>&)> apply;
    } damages[] = {
        { "cut one byte short", [](auto& b) { b.pop_back(); } },
        { "cut inside the index", [&](auto& b) { b.resize(index + entry + 5); } },
        { "cut inside the header", [&](auto& b) { b.resize(10); } },
        { "unknown version", [&](auto& b) { Put32(b, 4, 2); } },
        { "section size disagrees", [&](auto& b) { b.push_back(0); } },
        { "huge count", [&](auto& b) { Put32(b, 12, 0xffffffff); } },
        { "index past the end", [&](auto& b) { Put32(b, 16, 0x7fffffff); } },
        { "data offset past the end", [&](auto& b) { Put32(b, index + 16, uint32(b.size())); } },
        { "huge data size", [&](auto& b) { Put32(b, index + 20, 0xffffffff); } },
        { "data reaches past the end",
            [&](auto& b) {
                // The data size field of the last entry, index + 5 * entry + 20 with six
                // resources. Its data lies at the end of the section, so one more byte reaches
                // past it.
                const size_t last = index + (kCarriedCount - 1) * entry + 20;
                Put32(b, last, Get32(b, last) + 1);
            } },
        { "data inside the index", [&](auto& b) { Put32(b, index + 16, 8); } },
        { "two resources overlap",
            [&](auto& b) { Put32(b, index + entry + 16, Get32(b, index + 16) + 4); } },
        { "name without its zero",
            [&](auto& b) { Put32(b, index + 12, Get32(b, index + 12) + 1); } },
        { "huge name size", [&](auto& b) { Put32(b, index + 12, 0xfffffff0); } },
        { "two resources share type and id", [&](auto& b) { Put32(b, index + 4, 1); } },
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        // A fresh copy for each case, so the damages don't add up.
        std::vector<uint8> bytes = good;
        damage.apply(bytes);
        BResources resources;
        EXPECT_EQ(Open(resources, bytes), B_BAD_DATA);
        EXPECT_EQ(resources.CountResources(), 0);
        // The undamaged section has this resource, so finding it here would mean that part of a
        // refused section was kept.
        EXPECT_FALSE(resources.HasResource('MIMS', 1));
    }
}

// The executable's section headers say where the resources are; headers
// that point outside the file, or a section cut short, are damage too.
TEST(Resources, DamagedElfSectionHeadersGiveBadData)
{
    const std::vector<uint8> good = ReadBytes(kCarrier);
    // The offsets used below are those of the 64-bit ELF layout.
    ASSERT_EQ(good[4], 2); // 64-bit
    const Span span = SectionOf(good);
    // Offset 40 holds the position of the section headers and 60 their number. Get32 takes the
    // lower half of a 64-bit field, which is enough for a file below 4 GB.
    const size_t sectionHeaders = Get32(good, 40), count = good[60] | good[61] << 8;
    size_t rsrc = 0; // the header of the resources' section
    for (size_t i = 0; i < count; i++) {
        // Each section header takes 64 bytes, with the name at +0, the type at +4, the file offset
        // at +24 and the size at +32. The header wanted is the one whose offset is where the
        // section was found.
        if (Get32(good, sectionHeaders + i * 64 + 24) == span.start)
            rsrc = sectionHeaders + i * 64;
    }
    // 0 can mean not found because the ELF header itself lies at the start of the file.
    ASSERT_NE(rsrc, 0u);
    // The status depends on the damage: a section that is found but doesn't fit is bad data, while
    // one that has lost its name, or has type 8 (a section without bytes in the file), counts as
    // not there.
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8>&)> apply;
        status_t status;
    } damages[] = {
        { "cut inside the image", [&](auto& b) { b.resize(span.start / 2); }, B_BAD_DATA },
        { "section past the file's end",
            [&](auto& b) { Put32(b, rsrc + 24, uint32(b.size() - 8)); }, B_BAD_DATA },
        { "section longer than its resources",
            [&](auto& b) { Put32(b, rsrc + 32, uint32(span.size + 8)); }, B_BAD_DATA },
        { "section shorter than its resources",
            [&](auto& b) { Put32(b, rsrc + 32, uint32(span.size - 8)); }, B_BAD_DATA },
        { "section headers past the end", [&](auto& b) { Put32(b, 40, uint32(b.size())); },
            B_BAD_DATA },
        { "section renamed", [&](auto& b) { Put32(b, rsrc, 0); }, B_NAME_NOT_FOUND },
        { "section takes no room", [&](auto& b) { Put32(b, rsrc + 4, 8); }, B_NAME_NOT_FOUND },
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::vector<uint8> bytes = good;
        damage.apply(bytes);
        BResources resources;
        EXPECT_EQ(Open(resources, bytes), damage.status);
        EXPECT_EQ(resources.CountResources(), 0);
    }
}

TEST(Resources, RandomDamageNeverCrashes)
{
    const std::vector<uint8> good = CarriedSection();
    ASSERT_FALSE(good.empty());
    // A fixed seed, so a failing round can be repeated.
    std::mt19937 random(20261222);
    int accepted = 0;
    for (int round = 0; round < 3000; round++) {
        std::vector<uint8> bytes = good;
        std::uniform_int_distribution<size_t> where(4, bytes.size() - 1); // the magic stays
        // One to four changes in turn: round 0 makes one, round 3 four, round 4 one again.
        int flips = 1 + round % 4;
        for (int i = 0; i < flips; i++)
            bytes[where(random)] = uint8(random());
        // The new length is between 4 and one less than the full size, so this always shortens the
        // section and never cuts into the magic.
        if (round % 7 == 0)
            bytes.resize(where(random));
        BResources resources;
        status_t status = Open(resources, bytes);
        // With the magic intact, the bytes are still recognised as resources, so no other status
        // is expected.
        ASSERT_TRUE(status == B_OK || status == B_BAD_DATA) << status;
        if (status != B_OK)
            continue;
        // Whatever was accepted is readable to its last byte.
        accepted++;
        for (int32 i = 0; i < resources.CountResources(); i++) {
            type_code type;
            int32 id;
            size_t size;
            ASSERT_TRUE(resources.GetResourceInfo(i, &type, &id, nullptr, &size));
            const uint8* data = static_cast<const uint8*>(resources.LoadResource(type, id, &size));
            ASSERT_NE(data, nullptr);
            // Volatile, so that the compiler can't drop the reads; a size that reaches outside the
            // data can then show up as a crash or a sanitizer report.
            volatile uint8 sum = 0;
            for (size_t k = 0; k < size; k++)
                sum = sum + data[k];
        }
    }
    // Flips inside the data leave a valid section; make sure some were tried.
    EXPECT_GT(accepted, 100);

    // Damage to the ELF headers, which say where the section is.
    const std::vector<uint8> file = ReadBytes(kCarrier);
    ASSERT_EQ(file[4], 2); // 64-bit
    const size_t programHeaders = Get32(file, 32), sectionHeaders = Get32(file, 40);
    // A program header takes 56 bytes and a section header 64. With 10 program headers at offset
    // 64, for example, programEnd is 64 + 10 * 56 = 624.
    const size_t programEnd = programHeaders + (file[56] | file[57] << 8) * 56;
    const size_t sectionEnd = sectionHeaders + (file[60] | file[61] << 8) * 64;
    ASSERT_LE(sectionEnd, file.size());
    // From byte 0 on, so here the ELF magic can be hit as well, which is why B_BAD_TYPE is
    // accepted below.
    std::uniform_int_distribution<size_t> header(0, programEnd - 1);
    std::uniform_int_distribution<size_t> table(sectionHeaders, sectionEnd - 1);
    // The damage is undone after each round instead of copying the whole
    // executable for it.
    std::vector<uint8> bytes = file;
    for (int round = 0; round < 600; round++) {
        size_t places[3];
        for (size_t& place : places) {
            const uint8 value = uint8(random());
            // Odd rounds damage the ELF and program headers, even rounds the table of section
            // headers.
            place = round % 2 ? header(random) : table(random);
            bytes[place] = value;
        }
        status_t status;
        {
            BResources resources;
            status = Open(resources, bytes);
        }
        // Restored from the untouched file and not from saved values, so it doesn't matter if the
        // same place was drawn twice. This comes before the assertion, and the next round starts
        // from intact bytes.
        for (size_t place : places)
            bytes[place] = file[place];
        ASSERT_TRUE(status == B_OK || status == B_BAD_DATA || status == B_BAD_TYPE
            || status == B_NAME_NOT_FOUND)
            << status;
    }
}

TEST(AppFileInfo, ResourcesOfTheWrongSizeAreBadData)
{
    // The section itself is well formed; only the contents don't fit their types. The flags have 3
    // bytes instead of 4, and the version has 340 bytes, enough for the first record but not the
    // second.
    std::vector<platform::ResourceEntry> entries = {
        { 'MIMS', 1, "BEOS:APP_SIG", { 'a', 'b' } }, // no terminating zero
        { 'APPF', 1, "BEOS:APP_FLAGS", { 1, 0, 0 } },
        { 'APPV', 1, "BEOS:APP_VERSION", std::vector<uint8>(340, 'x') }, // unterminated texts
    };
    std::vector<uint8> section = platform::EncodeResourceSection(entries);
    const std::string path = ScratchName("damaged.rsrc");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(section.data()), section.size());

    BAppFileInfo info;
    // Opening succeeds because the contents are judged only when a getter asks for them.
    ASSERT_EQ(info.SetTo(path.c_str()), B_OK);
    char text[B_MIME_TYPE_LENGTH];
    uint32 flags;
    version_info version;
    EXPECT_EQ(info.GetSignature(text), B_BAD_DATA);
    // There is no type resource at all, which is reported differently from one with bad contents.
    EXPECT_EQ(info.GetType(text), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(info.GetAppFlags(&flags), B_BAD_DATA);
    EXPECT_EQ(info.GetVersionInfo(&version, B_APP_VERSION_KIND), B_BAD_DATA);
    // The second record would begin at byte 340, where the data ends, so it counts as absent while
    // the first one is damaged.
    EXPECT_EQ(info.GetVersionInfo(&version, B_SYSTEM_VERSION_KIND), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(info.GetSignature(nullptr), B_BAD_VALUE);
    std::remove(path.c_str());
}
