// Fuzzes the resource reader: any file given to BResources, read through
// its public calls, and the ELF scan that finds where resources start.
#include <DataIO.h>
#include <Resources.h>

#include "kernel/ResourcesFormat.h"

#include <cstring>

namespace {

// Reads every byte handed out, so that the sanitizer sees any that lie
// outside what was read from the file.
void Touch(const void* bytes, size_t size)
{
    uint8 sum = 0;
    for (size_t i = 0; i < size; i++)
        sum = uint8(sum + static_cast<const uint8*>(bytes)[i]);
    asm volatile("" : : "r"(sum)); // keeps the loads
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BMemoryIO stream(data, size);
    BResources resources;
    if (resources.SetTo(&stream) == B_OK) {
        type_code type = 0;
        int32 id = 0;
        const char* name = nullptr;
        size_t length = 0;
        for (int32 i = 0; resources.GetResourceInfo(i, &type, &id, &name, &length); i++) {
            size_t loaded = 0;
            const void* bytes = resources.LoadResource(type, id, &loaded);
            if (bytes == nullptr || loaded != length)
                __builtin_trap(); // listed but not loadable
            Touch(bytes, loaded);
            if (name != nullptr) {
                Touch(name, strlen(name));
                if (name[0] != '\0' && resources.LoadResource(type, name, &loaded) == nullptr)
                    __builtin_trap();
            }
            int32 other = 0;
            resources.GetResourceInfo(type, i, &other, &name, &length);
            resources.GetResourceInfo(type, id, &name, &length);
        }
        resources.HasResource('MIMS', 1);
        resources.HasResource('ICON', "BEOS:ICON");
        resources.GetResourceInfo(-1, &type, &id, &name, &length);
    }

    auto readAt = [&](uint64 offset, void* buffer, size_t count) -> status_t {
        if (offset > size || count > size - offset)
            return B_IO_ERROR;
        memcpy(buffer, data + offset, count);
        return B_OK;
    };
    uint64 start = 0, sectionSize = 0;
    platform::FindElfSection(readAt, size, ".text", &start, &sectionSize);
    platform::FindResourceSection(readAt, size, &start, &sectionSize);
    return 0;
}
