// Offered to the kits above (OFFERS in this kit's CMakeLists.txt).
// How many screen pixels a unit of the kit takes, and how that is chosen.
//
// The kit, its views and the program measure everything in units of a
// 96-dpi screen. A display draws each unit as Scale() pixels: the X display
// takes it from the X resources as X11 programs do (Xft.dpi / 96), and the
// environment variable WHIRLIGRAM_SCALE overrides it ("2", "1.5"), for tests
// and for screens whose resources say nothing. Scales go in steps of a
// quarter, from 1 to 4. The parsing needs no X server, so tests reach it.
//
// A scale never makes the program's main window larger than the screen:
// the display takes the largest scale up to the one asked for at which that
// window, with the frame a window manager puts round it, fits the screen's
// work area (what panels and docks leave free), and keeps windows placed
// inside that area.
#pragma once

#include <SupportDefs.h>

#include <cmath>

namespace platform {

constexpr float kMinimumScale = 1;
constexpr float kMaximumScale = 4;

// The scale for the text of an X resource database (the RESOURCE_MANAGER
// property of the root window: "name:\tvalue" lines): Xft.dpi / 96, rounded
// to a quarter and kept in range; 1 without a usable Xft.dpi.
float ScaleFromResources(const char* resources);

// The scale a value of WHIRLIGRAM_SCALE asks for, rounded and kept in range
// like the resource's; 0 when the value is missing or not a number.
float ScaleFromVariable(const char* value);

// The variable's scale when it names one, else the resources'.
float ChooseScale(const char* resources, const char* variable);

// Room a window manager's frame takes round a window, in units: its sides
// and bottom, and the title bar with its top border. The real frame is not
// known before the window is mapped; this is about what common themes draw.
constexpr int32 kFrameAllowanceWidth = 8;
constexpr int32 kFrameAllowanceHeight = 32;

// The largest scale in quarter steps, from kMinimumScale up to `asked`, at
// which a window of width x height units and its frame fit an area of
// areaWidth x areaHeight pixels; kMinimumScale when none does.
float LargestFittingScale(
    float asked, int32 width, int32 height, int32 areaWidth, int32 areaHeight);

// Where a window (with its frame) `length` pixels long must start, along
// one axis, to lie inside the area [areaStart, areaStart + areaLength):
// `start` when it does, moved back inside when it would reach past an edge,
// and areaStart when it is longer than the area.
int32 KeptInside(int32 start, int32 length, int32 areaStart, int32 areaLength);

// The screen pixel at which a unit coordinate's edge falls: a rectangle of
// units [a, b) covers the pixels [ScaledEdge(a), ScaledEdge(b)), so pieces
// laid side by side in units tile the screen without gaps at any scale.
inline int32 ScaledEdge(float units, float scale)
{
    return int32(std::floor(units * scale + 0.5f));
}

// The unit whose pixels (by ScaledEdge) hold the screen pixel: the last
// unit u with u * scale < pixel + 1/2.
inline int32 UnitOfPixel(int32 pixel, float scale)
{
    return scale == 1 ? pixel : int32(std::ceil((float(pixel) + 0.5f) / scale)) - 1;
}

// A count of pixels (a window's width) as units, to the nearest.
inline int32 UnitsOfPixels(int32 pixels, float scale)
{
    return scale == 1 ? pixels : int32(std::floor(float(pixels) / scale + 0.5f));
}

} // namespace platform
