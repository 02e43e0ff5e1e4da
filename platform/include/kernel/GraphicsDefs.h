// Colours, colour spaces, drawing modes and patterns.
#pragma once

#include <SupportDefs.h>

struct rgb_color {
    uint8 red;
    uint8 green;
    uint8 blue;
    uint8 alpha;

    constexpr bool operator==(const rgb_color& o) const
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    constexpr bool operator!=(const rgb_color& o) const { return !(*this == o); }
};

constexpr rgb_color make_color(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
{
    return rgb_color { red, green, blue, alpha };
}

// Pixel layouts. In memory a B_RGB32 pixel is blue, green, red and an unused
// byte; B_RGBA32 is blue, green, red, alpha; B_CMAP8 is one index into the
// system colour map.
enum color_space : uint32 {
    B_NO_COLOR_SPACE = 0x0000,
    B_RGB32 = 0x0008,
    B_RGBA32 = 0x2008,
    B_RGB24 = 0x0003,
    B_CMAP8 = 0x0004,
    B_GRAY8 = 0x0002,
    B_GRAY1 = 0x0001,
    B_RGB32_BIG = 0x1008,
    B_RGBA32_BIG = 0x3008,
};

enum drawing_mode : uint32 {
    B_OP_COPY,
    B_OP_OVER,
    B_OP_ERASE,
    B_OP_INVERT,
    B_OP_ADD,
    B_OP_SUBTRACT,
    B_OP_BLEND,
    B_OP_MIN,
    B_OP_MAX,
    B_OP_SELECT,
    B_OP_ALPHA,
};

struct pattern {
    uint8 data[8];
};

extern const pattern B_SOLID_HIGH;
extern const pattern B_MIXED_COLORS;
extern const pattern B_SOLID_LOW;

// The index of B_CMAP8 that stands for "transparent", and the colours that
// B_OP_OVER skips.
constexpr uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xff;
constexpr rgb_color B_TRANSPARENT_COLOR = { 0x77, 0x74, 0x77, 0x00 };
constexpr uint32 B_TRANSPARENT_MAGIC_RGBA32 = 0x00777477;

inline bool operator==(const pattern& a, const pattern& b)
{
    for (int i = 0; i < 8; i++) {
        if (a.data[i] != b.data[i])
            return false;
    }
    return true;
}
