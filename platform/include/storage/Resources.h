// BResources: the resources a file carries, read back.
//
// SetTo reads the file's whole resource section once (kernel/ResourcesFormat.h
// describes it) and keeps the resources in memory; the file may be closed
// afterwards. Data pointers returned by LoadResource and names returned by
// GetResourceInfo belong to this object and stay valid until the next SetTo,
// Unset or destruction.
//
// Status codes: B_OK; B_BAD_VALUE for a null file or path; the file's own
// InitCheck or open error; B_BAD_TYPE for a file that is neither an ELF
// executable nor a resource file; B_NAME_NOT_FOUND for such a file that
// carries no resources; B_BAD_DATA for a damaged section or ELF image;
// B_IO_ERROR when reading fails. After a failure the object is empty and
// every lookup fails. Writing resources back is not supported.
//
// An object is used by one thread at a time.
#pragma once

#include <SupportDefs.h>

#include <memory>

class BFile;
class BPositionIO;

namespace platform {
struct ResourceEntry;
}

class BResources {
public:
    BResources();
    explicit BResources(BFile* file, bool clobber = false);
    ~BResources();
    BResources(const BResources&) = delete;
    BResources& operator=(const BResources&) = delete;

    // clobber (start an empty set to be written) gives B_NOT_SUPPORTED.
    status_t SetTo(BFile* file, bool clobber = false);
    // Any stream that holds a whole file (a BMemoryIO, for instance).
    status_t SetTo(BPositionIO* stream);
    // Opens the file at path read-only.
    status_t SetTo(const char* path);
    void Unset();
    status_t InitCheck() const;

    // The resource's bytes, and their number in outSize; null when there is
    // no such resource (outSize is then left alone).
    const void* LoadResource(type_code type, int32 id, size_t* outSize);
    const void* LoadResource(type_code type, const char* name, size_t* outSize);

    bool HasResource(type_code type, int32 id);
    bool HasResource(type_code type, const char* name);

    // By index over all resources in the file's order; false past the end.
    // Any output pointer may be null.
    bool GetResourceInfo(int32 byIndex, type_code* typeFound, int32* idFound,
        const char** nameFound, size_t* lengthFound);
    // By index among the resources of one type.
    bool GetResourceInfo(type_code byType, int32 andIndex, int32* idFound, const char** nameFound,
        size_t* lengthFound);
    bool GetResourceInfo(
        type_code byType, int32 andId, const char** nameFound, size_t* lengthFound);
    bool GetResourceInfo(
        type_code byType, const char* andName, int32* idFound, size_t* lengthFound);

    int32 CountResources() const;

private:
    const platform::ResourceEntry* Find(type_code type, int32 id) const;
    const platform::ResourceEntry* Find(type_code type, const char* name) const;

    struct Contents;
    std::unique_ptr<Contents> fContents;
    status_t fInitStatus = B_NO_INIT;
};
