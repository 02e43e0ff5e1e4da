/*
 * Reads an application's type, signature, flags and version from the resources of its file. SetTo
 * passes the file or path to fResources, whose status every getter checks before it loads
 * anything. A missing resource gives B_ENTRY_NOT_FOUND and a malformed one B_BAD_DATA; the
 * caller's output is written only on success.
 */
#include <AppFileInfo.h>

#include <File.h>

#include <cstring>

namespace {

constexpr size_t kVersionRecordSize = 340;

// Puts the bytes together lowest first, whatever the machine's byte order or the pointer's
// alignment: 01 02 00 00 gives 513.
uint32 Get32(const uint8* p)
{
    return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}

// Refuses a field with no terminator inside it, so the copied text can be used as a C string.
bool CopyText(char* to, const uint8* from, size_t size)
{
    if (std::memchr(from, '\0', size) == nullptr)
        return false;
    std::memcpy(to, from, size);
    return true;
}

} // namespace

BAppFileInfo::BAppFileInfo() = default;

// A constructor returns no status, so a failure shows only in InitCheck.
BAppFileInfo::BAppFileInfo(BFile* file)
{
    SetTo(file);
}

status_t BAppFileInfo::SetTo(BFile* file)
{
    return fResources.SetTo(file);
}

status_t BAppFileInfo::SetTo(const char* path)
{
    return fResources.SetTo(path);
}

status_t BAppFileInfo::InitCheck() const
{
    return fResources.InitCheck();
}

status_t BAppFileInfo::GetMimeString(const char* name, char* out) const
{
    if (out == nullptr)
        return B_BAD_VALUE;
    if (fResources.InitCheck() != B_OK)
        return fResources.InitCheck();
    size_t size = 0;
    const void* data = fResources.LoadResource('MIMS', name, &size);
    if (data == nullptr)
        return B_ENTRY_NOT_FOUND;
    // The strcpy below relies on this: a terminator within the limit means at most
    // B_MIME_TYPE_LENGTH bytes are written, which is the room `out` must have.
    if (size == 0 || size > B_MIME_TYPE_LENGTH || std::memchr(data, '\0', size) == nullptr)
        return B_BAD_DATA;
    std::strcpy(out, static_cast<const char*>(data));
    return B_OK;
}

status_t BAppFileInfo::GetType(char* type) const
{
    return GetMimeString("BEOS:TYPE", type);
}

status_t BAppFileInfo::GetSignature(char* signature) const
{
    return GetMimeString("BEOS:APP_SIG", signature);
}

status_t BAppFileInfo::GetAppFlags(uint32* flags) const
{
    if (flags == nullptr)
        return B_BAD_VALUE;
    if (fResources.InitCheck() != B_OK)
        return fResources.InitCheck();
    size_t size = 0;
    const void* data = fResources.LoadResource('APPF', "BEOS:APP_FLAGS", &size);
    if (data == nullptr)
        return B_ENTRY_NOT_FOUND;
    if (size != sizeof(uint32))
        return B_BAD_DATA;
    *flags = Get32(static_cast<const uint8*>(data));
    return B_OK;
}

status_t BAppFileInfo::GetVersionInfo(version_info* info, version_kind kind) const
{
    if (info == nullptr || (kind != B_APP_VERSION_KIND && kind != B_SYSTEM_VERSION_KIND))
        return B_BAD_VALUE;
    if (fResources.InitCheck() != B_OK)
        return fResources.InitCheck();
    size_t size = 0;
    const void* data = fResources.LoadResource('APPV', "BEOS:APP_VERSION", &size);
    if (data == nullptr)
        return B_ENTRY_NOT_FOUND;
    // One record holds the application's version only; two hold both.
    if (size != kVersionRecordSize && size != 2 * kVersionRecordSize)
        return B_BAD_DATA;
    if (kind == B_SYSTEM_VERSION_KIND && size < 2 * kVersionRecordSize)
        return B_ENTRY_NOT_FOUND;

    // The kind serves as the record number, so a kind of 1 starts at byte 340.
    const uint8* record = static_cast<const uint8*>(data) + kind * kVersionRecordSize;
    version_info read {};
    read.major = Get32(record);
    read.middle = Get32(record + 4);
    read.minor = Get32(record + 8);
    read.variety = Get32(record + 12);
    read.internal = Get32(record + 16);
    // Five numbers of 4 bytes fill the first 20 bytes. The short text has the 64 bytes up to 84,
    // and the long one the 256 up to the record's end at 340.
    if (!CopyText(read.short_info, record + 20, sizeof(read.short_info))
        || !CopyText(read.long_info, record + 84, sizeof(read.long_info)))
        return B_BAD_DATA;
    *info = read;
    return B_OK;
}
