/*
 * Reads the resource section of a file into memory and answers lookups from that copy. Each SetTo
 * overload starts with Unset and, unless it fails earlier, ends in the stream overload, which
 * finds the section, reads it whole and decodes it into fContents. As fContents is set only when
 * all of that succeeds, lookups test it alone, and an object that failed to load acts like an
 * empty one. Names and non-empty data are handed out as pointers into the entries, so the next
 * SetTo or Unset, or the object's end, leaves them dangling.
 */
#include <Resources.h>

#include <File.h>

#include "kernel/ResourcesFormat.h"

#include <cstring>
#include <vector>

struct BResources::Contents {
    std::vector<platform::ResourceEntry> entries;
};

BResources::BResources() = default;

BResources::BResources(BFile* file, bool clobber)
{
    SetTo(file, clobber);
}

BResources::~BResources() = default;

status_t BResources::SetTo(BFile* file, bool clobber)
{
    Unset();
    if (file == nullptr)
        return fInitStatus = B_BAD_VALUE;
    if (clobber)
        return fInitStatus = B_NOT_SUPPORTED;
    if (file->InitCheck() != B_OK)
        return fInitStatus = file->InitCheck();
    return SetTo(static_cast<BPositionIO*>(file));
}

status_t BResources::SetTo(const char* path)
{
    Unset();
    if (path == nullptr)
        return fInitStatus = B_BAD_VALUE;
    // The file may close when this returns, because the stream overload keeps the decoded entries
    // and not the stream.
    BFile file(path, B_READ_ONLY);
    return SetTo(&file);
}

status_t BResources::SetTo(BPositionIO* stream)
{
    Unset();
    if (stream == nullptr)
        return fInitStatus = B_BAD_VALUE;
    off_t fileSize = 0;
    status_t status = stream->GetSize(&fileSize);
    if (status != B_OK)
        return fInitStatus = status;
    // Checked before the cast to uint64 below, which would turn -1 into an enormous size.
    if (fileSize < 0)
        return fInitStatus = B_IO_ERROR;

    auto readAt = [stream](uint64 offset, void* buffer, size_t size) -> status_t {
        return stream->ReadAtExactly(off_t(offset), buffer, size);
    };
    uint64 start = 0, size = 0;
    status = platform::FindResourceSection(readAt, uint64(fileSize), &start, &size);
    if (status != B_OK)
        return fInitStatus = status;
    // The search can succeed and still find no section, which shows as a size of 0.
    if (size == 0)
        return fInitStatus = B_NAME_NOT_FOUND;
    // The size is bounded before it decides how much memory the vector takes.
    if (size > platform::kResourceSectionLimit)
        return fInitStatus = B_BAD_DATA;

    std::vector<uint8> bytes(size);
    status = readAt(start, bytes.data(), size);
    if (status != B_OK)
        return fInitStatus = status;
    // Decoding goes into a local object, so a failure midway drops the partial entries and leaves
    // fContents null. The entries must own their data, since bytes is freed on return.
    auto contents = std::make_unique<Contents>();
    status = platform::DecodeResourceSection(bytes.data(), bytes.size(), &contents->entries);
    if (status != B_OK)
        return fInitStatus = status;
    fContents = std::move(contents);
    return fInitStatus = B_OK;
}

void BResources::Unset()
{
    fContents.reset();
    fInitStatus = B_NO_INIT;
}

status_t BResources::InitCheck() const
{
    return fInitStatus;
}

// Searches in stored order, so the first entry wins if a type and id pair occurs twice.
const platform::ResourceEntry* BResources::Find(type_code type, int32 id) const
{
    if (!fContents)
        return nullptr;
    for (const platform::ResourceEntry& entry : fContents->entries) {
        if (entry.type == type && entry.id == id)
            return &entry;
    }
    return nullptr;
}

const platform::ResourceEntry* BResources::Find(type_code type, const char* name) const
{
    if (!fContents || name == nullptr)
        return nullptr;
    for (const platform::ResourceEntry& entry : fContents->entries) {
        if (entry.type == type && entry.name == name)
            return &entry;
    }
    return nullptr;
}

namespace {

// outSize is written only when the entry exists; after a null result the caller's variable still
// holds its old value.
const void* DataOf(const platform::ResourceEntry* entry, size_t* outSize)
{
    if (entry == nullptr)
        return nullptr;
    if (outSize != nullptr)
        *outSize = entry->data.size();
    // An empty resource still exists: give a pointer that is not null.
    static const uint8 kNothing = 0;
    return entry->data.empty() ? &kNothing : entry->data.data();
}

void Report(const platform::ResourceEntry& entry, type_code* type, int32* id, const char** name,
    size_t* length)
{
    if (type != nullptr)
        *type = entry.type;
    if (id != nullptr)
        *id = entry.id;
    if (name != nullptr)
        *name = entry.name.c_str();
    if (length != nullptr)
        *length = entry.data.size();
}

} // namespace

const void* BResources::LoadResource(type_code type, int32 id, size_t* outSize)
{
    return DataOf(Find(type, id), outSize);
}

const void* BResources::LoadResource(type_code type, const char* name, size_t* outSize)
{
    return DataOf(Find(type, name), outSize);
}

bool BResources::HasResource(type_code type, int32 id)
{
    return Find(type, id) != nullptr;
}

bool BResources::HasResource(type_code type, const char* name)
{
    return Find(type, name) != nullptr;
}

bool BResources::GetResourceInfo(int32 byIndex, type_code* typeFound, int32* idFound,
    const char** nameFound, size_t* lengthFound)
{
    if (!fContents || byIndex < 0 || size_t(byIndex) >= fContents->entries.size())
        return false;
    Report(fContents->entries[byIndex], typeFound, idFound, nameFound, lengthFound);
    return true;
}

// andIndex counts only entries of byType. With stored types A, B, A and andIndex 1 for A, the
// first entry compares 0 with 1 and moves index to 1, B is skipped, and the third entry matches.
bool BResources::GetResourceInfo(
    type_code byType, int32 andIndex, int32* idFound, const char** nameFound, size_t* lengthFound)
{
    if (!fContents || andIndex < 0)
        return false;
    int32 index = 0;
    for (const platform::ResourceEntry& entry : fContents->entries) {
        if (entry.type != byType)
            continue;
        if (index++ == andIndex) {
            Report(entry, nullptr, idFound, nameFound, lengthFound);
            return true;
        }
    }
    return false;
}

// Without an idFound argument the second number is a resource id; in the overload above it is a
// position within the type.
bool BResources::GetResourceInfo(
    type_code byType, int32 andId, const char** nameFound, size_t* lengthFound)
{
    const platform::ResourceEntry* entry = Find(byType, andId);
    if (entry == nullptr)
        return false;
    Report(*entry, nullptr, nullptr, nameFound, lengthFound);
    return true;
}

bool BResources::GetResourceInfo(
    type_code byType, const char* andName, int32* idFound, size_t* lengthFound)
{
    const platform::ResourceEntry* entry = Find(byType, andName);
    if (entry == nullptr)
        return false;
    Report(*entry, nullptr, idFound, nullptr, lengthFound);
    return true;
}

int32 BResources::CountResources() const
{
    return fContents ? int32(fContents->entries.size()) : 0;
}
