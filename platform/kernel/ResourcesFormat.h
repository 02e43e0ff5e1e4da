// Offered to the kits above (OFFERS in this kit's CMakeLists.txt).
// The resource section: how a file carries its resources.
//
// An executable carries its resources in an ELF section of their own,
// kResourceElfSection, which the build links into it as read-only data.
// strip, objcopy --only-keep-debug and the distributions' packaging keep an
// allocated section (dropping one would change the loaded image), where they
// drop anything after the ELF image; so a stripped executable keeps its
// icons and version records. A file made of resources alone holds the same
// bytes at offset 0. All numbers are little-endian, as on the platform on
// Intel.
//
// The layout is our own: it has the shape of the platform's resource format
// (a header with a magic number and version, an index of type code, id, name,
// offset and size for each resource, then the data) but makes no claim to
// match it byte for byte.
//
//   Header, 32 bytes, at the section's start:
//     0  uint32 magic        kResourceMagic, the bytes "RSRC" in the file
//     4  uint32 version      kResourceVersion (1)
//     8  uint32 header size  at least 32
//    12  uint32 count        the number of index entries
//    16  uint32 index offset where the index starts, at or after the header
//    20  uint32 entry size   at least 24; readers skip bytes they do not know
//    24  uint32 section size from the magic to the section's last byte
//    28  uint32 reserved     zero
//   Index entry, 24 bytes each:
//     0  uint32 type code    e.g. 'MIMS', stored as the number 0x4d494d53
//     4  int32  id
//     8  uint32 name offset  the name's first byte
//    12  uint32 name size    bytes before the name's terminating zero
//    16  uint32 data offset  the data's first byte
//    20  uint32 data size
//   Offsets count from the magic. Names (zero-terminated) follow the index,
//   then the data blocks, each starting at a multiple of 8, zero-padded.
//
// A reader accepts a section only when every name and data block lies
// inside the section and after the index, no two of them overlap, each name
// ends with its zero, and no two entries share a type and id (or a type and
// a non-empty name). Anything else is damage, reported as B_BAD_DATA.
#pragma once

#include <SupportDefs.h>

#include <functional>
#include <string>
#include <vector>

namespace platform {

constexpr uint32 kResourceMagic = 0x43525352; // "RSRC" read as little-endian
constexpr uint32 kResourceVersion = 1;
constexpr uint32 kResourceHeaderSize = 32;
constexpr uint32 kResourceEntrySize = 24;
constexpr uint32 kResourceAlignment = 8;
// The ELF section that holds an executable's resources.
constexpr const char kResourceElfSection[] = ".rsrc";
// No section of ours comes near this; a bigger claim is damage.
constexpr uint64 kResourceSectionLimit = 64 * 1024 * 1024;

struct ResourceEntry {
    type_code type = 0;
    int32 id = 0;
    std::string name;
    std::vector<uint8> data;
};

// The bytes of a section holding `entries`, in their order.
std::vector<uint8> EncodeResourceSection(const std::vector<ResourceEntry>& entries);

// Reads a whole section (from its magic to its last byte). B_OK, or
// B_BAD_DATA when it is damaged in any way listed above.
status_t DecodeResourceSection(
    const uint8* bytes, size_t size, std::vector<ResourceEntry>* entries);

// Reads exactly `size` bytes at `offset`, or fails with a status.
using ReadAtFunction = std::function<status_t(uint64 offset, void* buffer, size_t size)>;

// Where a file's resource section lies: all of a file that begins with
// kResourceMagic, the section kResourceElfSection of a little-endian ELF
// file (32 or 64 bits). B_BAD_TYPE for any other file, B_NAME_NOT_FOUND for
// an ELF file without that section, B_BAD_DATA for an ELF file whose
// headers claim more bytes than the file has.
status_t FindResourceSection(
    const ReadAtFunction& readAt, uint64 fileSize, uint64* start, uint64* size);

// The file offset and size of the ELF section called `name`, found through
// the section headers and their string table. B_BAD_TYPE when the file is
// not a little-endian ELF file, B_NAME_NOT_FOUND when it has no such
// section (or one that takes no room in the file), B_BAD_DATA when a table
// or the section lies outside the file.
status_t FindElfSection(
    const ReadAtFunction& readAt, uint64 fileSize, const char* name, uint64* offset, uint64* size);

} // namespace platform
