/*
 * Writes and reads a little-endian resource section, and finds one in a file. The encoder lays out
 * header, index, zero-terminated names and aligned data blocks in that order; the decoder takes
 * any placement behind the index as long as nothing overlaps or leaves the section.
 * FindResourceSection gives the byte range of a section, either a whole file that starts with the
 * magic or a named ELF section, reading only through the callback it is given. Input is checked
 * before it is used as an offset or a count, and results are stored only on success.
 */
#include "kernel/ResourcesFormat.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

namespace platform {

namespace {

uint32 Get32(const uint8* p)
{
    // Built byte by byte, so neither the host's byte order nor the alignment of p matters: 01 02
    // 00 00 gives 0x0201, or 513. Widening before the shift keeps a top byte of 0x80 or more out
    // of the sign bit of an int.
    return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}

uint16 Get16(const uint8* p)
{
    return uint16(p[0] | (p[1] << 8));
}

uint64 Get64(const uint8* p)
{
    return uint64(Get32(p)) | (uint64(Get32(p + 4)) << 32);
}

void Put32(std::vector<uint8>& out, size_t at, uint32 value)
{
    for (int i = 0; i < 4; i++)
        out[at + i] = uint8(value >> (8 * i));
}

uint64 AlignUp(uint64 value)
{
    // Rounds up by integer division; a multiple stays as it is. With an alignment of 16, 33 would
    // give 48 / 16 * 16 = 48.
    return (value + kResourceAlignment - 1) / kResourceAlignment * kResourceAlignment;
}

} // namespace

// Works in two passes: the first fixes every offset and the total size, the second fills a buffer
// of that size. For the result to decode, names must hold no zero byte, and neither an id nor a
// non-empty name may occur twice within a type.
std::vector<uint8> EncodeResourceSection(const std::vector<ResourceEntry>& entries)
{
    size_t indexEnd = kResourceHeaderSize + entries.size() * kResourceEntrySize;
    size_t size = indexEnd;
    std::vector<size_t> nameOffsets, dataOffsets;
    for (const ResourceEntry& entry : entries) {
        nameOffsets.push_back(size);
        size += entry.name.size() + 1;
    }
    for (const ResourceEntry& entry : entries) {
        size = AlignUp(size);
        dataOffsets.push_back(size);
        size += entry.data.size();
    }

    // The zero fill supplies the terminator after each name and the padding before aligned data;
    // neither is written explicitly.
    std::vector<uint8> out(size, 0);
    Put32(out, 0, kResourceMagic);
    Put32(out, 4, kResourceVersion);
    Put32(out, 8, kResourceHeaderSize);
    Put32(out, 12, uint32(entries.size()));
    Put32(out, 16, kResourceHeaderSize);
    Put32(out, 20, kResourceEntrySize);
    Put32(out, 24, uint32(size));
    for (size_t i = 0; i < entries.size(); i++) {
        const ResourceEntry& entry = entries[i];
        size_t at = kResourceHeaderSize + i * kResourceEntrySize;
        Put32(out, at, entry.type);
        Put32(out, at + 4, uint32(entry.id));
        Put32(out, at + 8, uint32(nameOffsets[i]));
        Put32(out, at + 12, uint32(entry.name.size()));
        Put32(out, at + 16, uint32(dataOffsets[i]));
        Put32(out, at + 20, uint32(entry.data.size()));
        std::memcpy(out.data() + nameOffsets[i], entry.name.data(), entry.name.size());
        // An empty vector may return a null data(), which memcpy must not be given even for zero
        // bytes.
        if (!entry.data.empty())
            std::memcpy(out.data() + dataOffsets[i], entry.data.data(), entry.data.size());
    }
    return out;
}

// On bad data the caller's vector is left empty, never partly filled: entries gather in found and
// are moved over after the last check.
status_t DecodeResourceSection(const uint8* bytes, size_t size, std::vector<ResourceEntry>* entries)
{
    if (bytes == nullptr || entries == nullptr)
        return B_BAD_VALUE;
    entries->clear();
    if (size < kResourceHeaderSize || size > kResourceSectionLimit)
        return B_BAD_DATA;
    uint32 headerSize = Get32(bytes + 8);
    uint64 count = Get32(bytes + 12);
    uint64 indexOffset = Get32(bytes + 16);
    uint64 entrySize = Get32(bytes + 20);
    // Larger header and entry sizes are accepted, and the extra bytes are stepped over. The
    // recorded total must match size exactly, so both a truncated section and one with bytes
    // appended are refused.
    if (Get32(bytes) != kResourceMagic || Get32(bytes + 4) != kResourceVersion
        || headerSize < kResourceHeaderSize || indexOffset < headerSize
        || entrySize < kResourceEntrySize || Get32(bytes + 24) != size)
        return B_BAD_DATA;
    // Dividing avoids a product that could be too large: with 60 bytes left and 24-byte entries,
    // 60 / 24 = 2 refuses a count of 3. It also bounds the reserve below by the section's real
    // size.
    if (indexOffset > size || count > (size - indexOffset) / entrySize)
        return B_BAD_DATA;
    // All offsets and sizes are 32-bit values held in 64 bits, and the index
    // fits in the section, so none of the sums below can wrap.
    uint64 indexEnd = indexOffset + count * entrySize;

    // Every name and data block as a byte range [first, last), to find overlaps.
    std::vector<std::pair<uint64, uint64>> ranges;
    std::set<std::pair<type_code, int32>> ids;
    std::set<std::pair<type_code, std::string>> names;
    std::vector<ResourceEntry> found;
    found.reserve(count);
    for (uint64 i = 0; i < count; i++) {
        const uint8* at = bytes + indexOffset + i * entrySize;
        ResourceEntry entry;
        entry.type = Get32(at);
        entry.id = int32(Get32(at + 4));
        uint64 nameOffset = Get32(at + 8);
        uint64 nameSize = Get32(at + 12);
        uint64 dataOffset = Get32(at + 16);
        uint64 dataSize = Get32(at + 20);
        if (nameOffset < indexEnd || nameOffset + nameSize + 1 > size)
            return B_BAD_DATA;
        if (dataOffset < indexEnd || dataOffset + dataSize > size)
            return B_BAD_DATA;
        const char* name = reinterpret_cast<const char*>(bytes + nameOffset);
        // The range check above counted the terminator, so name[nameSize] is readable. Refusing
        // inner zeros makes the stored length and the C string length agree.
        if (name[nameSize] != '\0' || std::memchr(name, '\0', nameSize) != nullptr)
            return B_BAD_DATA;
        entry.name.assign(name, nameSize);
        entry.data.assign(bytes + dataOffset, bytes + dataOffset + dataSize);
        if (!ids.insert({ entry.type, entry.id }).second)
            return B_BAD_DATA;
        // Unnamed entries are exempt: several of one type may exist, told apart by their ids.
        if (!entry.name.empty() && !names.insert({ entry.type, entry.name }).second)
            return B_BAD_DATA;
        ranges.push_back({ nameOffset, nameOffset + nameSize + 1 });
        // An empty block occupies no bytes, so it cannot overlap anything.
        if (dataSize > 0)
            ranges.push_back({ dataOffset, dataOffset + dataSize });
        found.push_back(std::move(entry));
    }
    // Once sorted by start, comparing neighbours is enough to find an overlap. [40, 45) and [44,
    // 50) clash since 44 < 45, while [40, 44) and [44, 50) merely touch and pass.
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); i++) {
        if (ranges[i].first < ranges[i - 1].second)
            return B_BAD_DATA;
    }
    *entries = std::move(found);
    return B_OK;
}

status_t FindElfSection(
    const ReadAtFunction& readAt, uint64 fileSize, const char* name, uint64* offset, uint64* size)
{
    if (name == nullptr || offset == nullptr || size == nullptr)
        return B_BAD_VALUE;
    uint8 header[64];
    // A 32-bit ELF header has 52 bytes, a 64-bit one 64. A file between the two is read only as
    // far as 52, and is refused below if it claims to be 64-bit, before any later byte is used.
    if (fileSize < 52)
        return B_BAD_TYPE;
    status_t status = readAt(0, header, fileSize < 64 ? 52 : 64);
    if (status != B_OK)
        return status;
    // The literal is split because E is a hex digit and would otherwise be taken into the \x7f
    // escape. Byte 5 equal to 1 means little-endian, the only order the Get functions read.
    if (std::memcmp(header,
            "\x7f"
            "ELF",
            4)
            != 0
        || header[5] != 1)
        return B_BAD_TYPE;
    const bool is64 = header[4] == 2;
    if (!is64 && header[4] != 1)
        return B_BAD_TYPE;
    if (is64 && fileSize < 64)
        return B_BAD_DATA;

    const uint64 shoff = is64 ? Get64(header + 40) : Get32(header + 32);
    const uint16 shentsize = Get16(header + (is64 ? 58 : 46));
    const uint16 shnum = Get16(header + (is64 ? 60 : 48));
    const uint16 shstrndx = Get16(header + (is64 ? 62 : 50));
    const uint32 minSh = is64 ? 64 : 40;
    if (shnum == 0)
        return B_NAME_NOT_FOUND;
    // Checking before adding keeps the sums from wrapping.
    auto fits = [fileSize](
                    uint64 at, uint64 length) { return at <= fileSize && length <= fileSize - at; };
    // The table's stride may exceed the fields read from each entry but not be smaller. shstrndx
    // is the index of the section that holds the names, so it must lie within the table.
    if (shentsize < minSh || !fits(shoff, uint64(shnum) * shentsize) || shstrndx >= shnum)
        return B_BAD_DATA;

    struct Section {
        uint32 name, type;
        uint64 offset, size;
    };
    auto readSection = [&](uint32 index, Section* section) -> status_t {
        uint8 entry[64];
        status_t read = readAt(shoff + uint64(index) * shentsize, entry, minSh);
        if (read != B_OK)
            return read;
        section->name = Get32(entry);
        section->type = Get32(entry + 4);
        section->offset = is64 ? Get64(entry + 24) : Get32(entry + 16);
        section->size = is64 ? Get64(entry + 32) : Get32(entry + 20);
        return B_OK;
    };
    Section names;
    status = readSection(shstrndx, &names);
    if (status != B_OK)
        return status;
    if (!fits(names.offset, names.size))
        return B_BAD_DATA;

    const size_t wanted = std::strlen(name) + 1; // with its terminating zero
    std::vector<char> candidate(wanted);
    for (uint32 i = 0; i < shnum; i++) {
        Section section;
        status = readSection(i, &section);
        if (status != B_OK)
            return status;
        // section.name is an offset into the name table. An entry with too few bytes left there
        // cannot match and is skipped, not treated as an error: at offset 7 of a 10-byte table, a
        // name needing 4 bytes has only 3.
        if (section.name >= names.size || names.size - section.name < wanted)
            continue;
        status = readAt(names.offset + section.name, candidate.data(), wanted);
        if (status != B_OK)
            return status;
        // Comparing the terminator too keeps a longer name that merely begins with the wanted one
        // from matching.
        if (std::memcmp(candidate.data(), name, wanted) != 0)
            continue;
        const uint32 kNoBits = 8; // SHT_NOBITS: takes no room in the file
        if (section.type == kNoBits)
            return B_NAME_NOT_FOUND;
        if (!fits(section.offset, section.size))
            return B_BAD_DATA;
        *offset = section.offset;
        *size = section.size;
        return B_OK;
    }
    return B_NAME_NOT_FOUND;
}

status_t FindResourceSection(
    const ReadAtFunction& readAt, uint64 fileSize, uint64* start, uint64* size)
{
    if (start == nullptr || size == nullptr)
        return B_BAD_VALUE;
    // A file too short for the magic goes on to FindElfSection, which answers B_BAD_TYPE for it.
    if (fileSize >= 4) {
        uint8 magic[4];
        status_t status = readAt(0, magic, 4);
        if (status != B_OK)
            return status;
        if (Get32(magic) == kResourceMagic) {
            *start = 0;
            *size = fileSize;
            return B_OK;
        }
    }
    return FindElfSection(readAt, fileSize, kResourceElfSection, start, size);
}

} // namespace platform
