/*
 * Turns text from the X resources or a variable into a scale in quarter steps, and fits windows to
 * a screen area. ChooseScale tries the variable first and takes the resources when that yields 0.
 * Both parsers pass their number through NumberOf and then Quantized, so unusable text falls back
 * and extreme numbers are clamped.
 */
#include "display/DisplayScale.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform {

namespace {

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A positive finite number filling the whole text, or 0.
double NumberOf(std::string_view text)
{
    text = Trimmed(text);
    // strtod needs a terminated string, which a view is not; 32 characters and the terminator just
    // fill the buffer.
    if (text.empty() || text.size() > 32)
        return 0;
    char buffer[33];
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(buffer, &end);
    // The end check refuses "2x", and !(value > 0) refuses NaN as well.
    if (errno != 0 || end != buffer + text.size() || !(value > 0) || !std::isfinite(value))
        return 0;
    return value;
}

float Quantized(double scale)
{
    // Halves round up: 1.375 gives 5.5 quarters, so 1.5.
    double quarters = std::floor(scale * 4 + 0.5) / 4;
    if (quarters < kMinimumScale)
        return kMinimumScale;
    if (quarters > kMaximumScale)
        return kMaximumScale;
    return float(quarters);
}

} // namespace

float ScaleFromResources(const char* resources)
{
    if (resources == nullptr)
        return 1;
    // The last Xft.dpi wins, as a later line overrides an earlier one in a
    // resource file; "Xft*dpi" names the same resource for Xft's lookup.
    double dpi = 0;
    bool found = false;
    std::string_view rest(resources);
    while (!rest.empty()) {
        size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        // Without the npos test, npos + 1 would wrap to 0 and the last line would repeat forever.
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view name = Trimmed(line.substr(0, colon));
        if (name != "Xft.dpi" && name != "Xft*dpi")
            continue;
        found = true;
        // An unusable later value replaces a good earlier one with 0, and the scale is then 1.
        dpi = NumberOf(line.substr(colon + 1));
    }
    if (!found || dpi <= 0)
        return 1;
    return Quantized(dpi / 96);
}

float ScaleFromVariable(const char* value)
{
    if (value == nullptr)
        return 0;
    double scale = NumberOf(value);
    return scale > 0 ? Quantized(scale) : 0;
}

float LargestFittingScale(float asked, int32 width, int32 height, int32 areaWidth, int32 areaHeight)
{
    // Quarters are exact in a float, so the steps land on 1 exactly. For 601 x 531 units in 1280 x
    // 1024 pixels, 2 needs 1126 rows and fails; 1.75 needs 985 and is taken.
    for (float scale = Quantized(asked); scale > kMinimumScale; scale -= 0.25f) {
        if (ScaledEdge(float(width) + kFrameAllowanceWidth, scale) <= areaWidth
            && ScaledEdge(float(height) + kFrameAllowanceHeight, scale) <= areaHeight)
            return scale;
    }
    return kMinimumScale;
}

int32 KeptInside(int32 start, int32 length, int32 areaStart, int32 areaLength)
{
    // In 64 bits: the values may come from another client.
    const int64 end = int64(areaStart) + areaLength;
    // In an area from 0 to 1280, length 500 at 1000 moves to 780; length 1500 would give -220, so
    // areaStart wins.
    if (int64(start) + length > end)
        start = int32(std::max<int64>(end - length, areaStart));
    return std::max(start, areaStart);
}

float ChooseScale(const char* resources, const char* variable)
{
    float chosen = ScaleFromVariable(variable);
    return chosen > 0 ? chosen : ScaleFromResources(resources);
}

} // namespace platform
