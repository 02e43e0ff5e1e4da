// The 32-bit pixels of a picture that more than one thread may touch at
// once: every read and write of such a pixel is one relaxed atomic 32-bit
// load or store.
//
// A picture is drawn into under its own lock, but the program's image is
// also cleared and copied onto the canvas by the window's thread without
// that lock while a drawing runs (clearing must never wait for a drawing).
// Plain or byte-wise accesses from both sides would be a data race, which
// C++ leaves undefined. As atomic 32-bit accesses, each pixel is read or
// written whole, never torn: a stroke that meets a clear at the very same
// pixel either stays or goes, and nothing else can happen. Relaxed order is
// enough, as nothing else is published through the pixels; on the machines
// we build for these are the same plain moves the painter made before.
//
// The pixels must be 4-byte aligned, as the rows of every 32-bit picture
// and backing store here are.
#pragma once

#include <SupportDefs.h>

#include <atomic>
#include <cstdint>

namespace platform {

inline std::atomic_ref<uint32_t> SharedPixel(const uint8* pixel)
{
    // The pixel buffers are arrays of bytes, whose storage holds 32-bit
    // values as well; atomic_ref needs a non-const object even to load.
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(const_cast<uint8*>(pixel)));
}

inline uint32 LoadPixel(const uint8* pixel)
{
    return SharedPixel(pixel).load(std::memory_order_relaxed);
}

inline void StorePixel(uint8* pixel, uint32 value)
{
    SharedPixel(pixel).store(value, std::memory_order_relaxed);
}

// Copies `count` pixels, also where the two runs overlap (a view's picture
// drawn into itself).
inline void CopyPixels(uint8* to, const uint8* from, size_t count)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(to),
                    source = reinterpret_cast<uintptr_t>(from);
    if (start <= source || start >= source + count * 4) {
        for (size_t i = 0; i < count; i++)
            StorePixel(to + i * 4, LoadPixel(from + i * 4));
    } else {
        for (size_t i = count; i-- > 0;)
            StorePixel(to + i * 4, LoadPixel(from + i * 4));
    }
}

} // namespace platform
