// MIME type lengths and icon sizes shared by the storage kit's file-info classes.
#pragma once

#include <SupportDefs.h>

// Room for a MIME type string with its terminating zero.
constexpr size_t B_MIME_TYPE_LENGTH = 256;

// An icon's edge in pixels. Icons are colour-mapped (B_CMAP8), one byte a pixel.
enum icon_size {
    B_LARGE_ICON = 32,
    B_MINI_ICON = 16,
};
