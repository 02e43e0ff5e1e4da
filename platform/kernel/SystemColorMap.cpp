/*
 * Builds the palette at compile time and answers the reverse question, which index suits a colour.
 * IndexForColor sorts out transparent colours first, then searches a sorted list of exact colours,
 * and only then reads a table of nearest indexes computed beforehand. List and table are both
 * derived from the palette once and do not change afterwards.
 */
#include "kernel/SystemColorMap.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace platform {

namespace {

constexpr uint8 kCubeLevels[6] = { 0, 51, 102, 153, 204, 255 };

constexpr std::array<rgb_color, kSystemColorCount> BuildMap()
{
    std::array<rgb_color, kSystemColorCount> map {};
    // The running index makes the order of the blocks the layout: 32 greys + 216 cube colours + 7
    // half-tones + 1 transparent entry = 256.
    int index = 0;
    for (int i = 0; i < 32; i++) {
        uint8 level = uint8(i * 8);
        map[index++] = rgb_color { level, level, level, 255 };
    }
    // Blue changes fastest: (255, 0, 51) has level numbers 5, 0, 1 and lands at 32 + 180 + 0 + 1 =
    // 213.
    for (int r = 0; r < 6; r++) {
        for (int g = 0; g < 6; g++) {
            for (int b = 0; b < 6; b++)
                map[index++] = rgb_color { kCubeLevels[r], kCubeLevels[g], kCubeLevels[b], 255 };
        }
    }
    map[index++] = rgb_color { 128, 0, 0, 255 };
    map[index++] = rgb_color { 0, 128, 0, 255 };
    map[index++] = rgb_color { 0, 0, 128, 255 };
    map[index++] = rgb_color { 128, 128, 0, 255 };
    map[index++] = rgb_color { 128, 0, 128, 255 };
    map[index++] = rgb_color { 0, 128, 128, 255 };
    map[index++] = rgb_color { 255, 128, 0, 255 };
    map[index++] = B_TRANSPARENT_COLOR;
    return map;
}

constexpr std::array<rgb_color, kSystemColorCount> kMap = BuildMap();
static_assert(kMap[255] == B_TRANSPARENT_COLOR);
static_assert(kMap[27] == rgb_color { 216, 216, 216, 255 });
static_assert(kMap[247] == rgb_color { 255, 255, 255, 255 });

constexpr uint32 Pack(uint8 r, uint8 g, uint8 b)
{
    return (uint32(r) << 16) | (uint32(g) << 8) | b;
}

// Tries each opaque entry; the strict comparison keeps the lower index on a tie. The largest
// distance, 3 * 255 * 255 = 195075, fits an int easily.
int NearestOpaque(int r, int g, int b)
{
    int best = 0;
    int bestDistance = INT32_MAX;
    for (int i = 0; i < kSystemColorCount - 1; i++) {
        int dr = kMap[i].red - r;
        int dg = kMap[i].green - g;
        int db = kMap[i].blue - b;
        int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Exact colours first (a sorted list searched by halves), then a table of
// 32 x 32 x 32 cells, each holding the index nearest to the cell's centre.
struct Lookup {
    std::array<std::pair<uint32, uint8>, kSystemColorCount - 1> exact;
    std::array<uint8, 32 * 32 * 32> nearest;

    Lookup()
    {
        for (int i = 0; i < kSystemColorCount - 1; i++)
            exact[i] = { Pack(kMap[i].red, kMap[i].green, kMap[i].blue), uint8(i) };
        // Pairs sort by colour, then by index, so black's index 0 comes before its repeat at 32.
        std::sort(exact.begin(), exact.end());
        for (int cell = 0; cell < 32 * 32 * 32; cell++) {
            int r = ((cell >> 10) & 31) * 8 + 4;
            int g = ((cell >> 5) & 31) * 8 + 4;
            int b = (cell & 31) * 8 + 4;
            nearest[cell] = uint8(NearestOpaque(r, g, b));
        }
    }
};

// The local static is built on the first call, even one from another file's static initialiser
// that runs before gEagerLookup is set.
const Lookup& TheLookup()
{
    static const Lookup lookup;
    return lookup;
}

// Builds the lookup before main so that no caller pays for it inside a
// drawing loop.
[[maybe_unused]] const Lookup& gEagerLookup = TheLookup();

} // namespace

const rgb_color* SystemColorMap()
{
    return kMap.data();
}

uint8 IndexForColor(rgb_color color)
{
    if (color.alpha < 128)
        return B_TRANSPARENT_MAGIC_CMAP8;
    if (color.red == B_TRANSPARENT_COLOR.red && color.green == B_TRANSPARENT_COLOR.green
        && color.blue == B_TRANSPARENT_COLOR.blue)
        return B_TRANSPARENT_MAGIC_CMAP8;
    const Lookup& lookup = TheLookup();
    uint32 key = Pack(color.red, color.green, color.blue);
    // Index 0 is the smallest partner a key can have, so the search stops at the key's first pair,
    // the one with the lowest index.
    auto found = std::lower_bound(
        lookup.exact.begin(), lookup.exact.end(), std::pair<uint32, uint8>(key, 0));
    if (found != lookup.exact.end() && found->first == key)
        return found->second;
    // (200, 100, 50) falls in cell 25, 12, 6, whose centre is (204, 100, 52); the nearest entry is
    // (204, 102, 51), index 189.
    return lookup.nearest[((color.red >> 3) << 10) | ((color.green >> 3) << 5) | (color.blue >> 3)];
}

} // namespace platform
