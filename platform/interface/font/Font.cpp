/*
 * Keeps a font as a family index, face bits and a size, and translates the first two from and to
 * names. Measuring is left to the shared FontCache, whose lock is taken here around each request.
 * The default fonts at the end are compile-time constants, so static objects elsewhere can use
 * them during their own construction.
 */
#include <Font.h>

#include "interface/font/FontCache.h"

#include <cstdio>
#include <cstring>

using platform::FontCache;

namespace {

struct FamilyName {
    const char* family;
};
// The position in this list is the family index, which FontCache uses for its own table. Both must
// keep the same order.
const FamilyName kFamilyNames[] = { { "DejaVu Sans" }, { "DejaVu Sans Mono" }, { "DejaVu Serif" },
    { "DejaVu Sans Condensed" } };
constexpr int kFamilyNameCount = int(sizeof(kFamilyNames) / sizeof(kFamilyNames[0]));

} // namespace

BFont::BFont(const BFont* font)
{
    if (font != nullptr)
        *this = *font;
}

void BFont::SetSize(float size)
{
    // Other sizes are ignored and the old one stays. NaN fails the test too.
    if (size >= 1 && size <= 1000)
        fSize = size;
}

void BFont::SetFace(uint16 face)
{
    // No bits at all means regular.
    fFace = face == 0 ? uint16(B_REGULAR_FACE) : face;
}

status_t BFont::SetFamilyAndStyle(const font_family family, const font_style style)
{
    int found = -1;
    if (family == nullptr) {
        // A null family keeps the current one, so the style can be changed alone.
        found = fFamily;
    } else {
        for (int i = 0; i < kFamilyNameCount; i++) {
            if (std::strcmp(family, kFamilyNames[i].family) == 0)
                found = i;
        }
    }
    // An unknown name fails before anything has changed.
    if (found < 0)
        return B_ERROR;
    fFamily = uint8(found);
    if (style != nullptr) {
        // "Bold Oblique" sets both bits. "Book" or "Roman" sets none, and SetFace turns that into
        // regular.
        uint16 face = 0;
        if (std::strstr(style, "Bold") != nullptr)
            face |= B_BOLD_FACE;
        if (std::strstr(style, "Oblique") != nullptr || std::strstr(style, "Italic") != nullptr)
            face |= B_ITALIC_FACE;
        SetFace(face);
    }
    return B_OK;
}

void BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
    if (family != nullptr) {
        // An index beyond the list reads as the first family, as it does in FontCache.
        int index = fFamily < kFamilyNameCount ? fFamily : 0;
        std::snprintf(*family, sizeof(font_family), "%s", kFamilyNames[index].family);
    }
    if (style != nullptr) {
        bool bold = (fFace & B_BOLD_FACE) != 0;
        bool italic = (fFace & B_ITALIC_FACE) != 0;
        // Index 2 is DejaVu Serif, which says Italic where the others say Oblique.
        // SetFamilyAndStyle accepts both words.
        const char* slanted = fFamily == 2 ? "Italic" : "Oblique";
        // fontconfig's names for the condensed faces.
        if (fFamily == 3)
            slanted = "Condensed Oblique";
        if (bold && italic)
            std::snprintf(*style, sizeof(font_style), "Bold %s", slanted);
        else if (bold)
            std::snprintf(
                *style, sizeof(font_style), "%s", fFamily == 3 ? "Condensed Bold" : "Bold");
        else if (italic)
            std::snprintf(*style, sizeof(font_style), "%s", slanted);
        else
            std::snprintf(*style, sizeof(font_style), "%s",
                fFamily == 2 ? "Roman" : (fFamily == 3 ? "Condensed" : "Book"));
    }
}

float BFont::StringWidth(const char* string) const
{
    // A length of -1 measures up to the terminating null.
    return StringWidth(string, -1);
}

float BFont::StringWidth(const char* string, int32 length) const
{
    if (string == nullptr)
        return 0;
    FontCache& cache = FontCache::Default();
    // FontCache::StringWidth does not lock by itself, so the caller has to hold the lock.
    std::lock_guard<std::mutex> lock(cache.Lock());
    return cache.StringWidth(*this, string, length);
}

void BFont::GetStringWidths(
    const char* strings[], const int32 lengths[], int32 count, float widths[]) const
{
    FontCache& cache = FontCache::Default();
    // Taken once for all the strings. Without lengths, each string is measured to its end.
    std::lock_guard<std::mutex> lock(cache.Lock());
    for (int32 i = 0; i < count; i++)
        widths[i] = cache.StringWidth(*this, strings[i], lengths != nullptr ? lengths[i] : -1);
}

void BFont::GetHeight(font_height* height) const
{
    if (height == nullptr)
        return;
    FontCache& cache = FontCache::Default();
    std::lock_guard<std::mutex> lock(cache.Lock());
    cache.GetHeight(*this, height);
}

bool BFont::operator==(const BFont& other) const
{
    // Sizes are compared exactly. BTextView relies on this to notice that its cached widths no
    // longer hold.
    return fFamily == other.fFamily && fFace == other.fFace && fSize == other.fSize;
}

void BFont::PrintToStream() const
{
    font_family family;
    font_style style;
    GetFamilyAndStyle(&family, &style);
    std::printf("BFont(\"%s\" \"%s\", %.1f)\n", family, style, fSize);
}

namespace {
// The first argument is an index into kFamilyNames: 3 is DejaVu Sans Condensed and 1 is DejaVu
// Sans Mono.
constexpr BFont sPlainFont(3, B_REGULAR_FACE, 10);
constexpr BFont sBoldFont(3, B_BOLD_FACE, 10);
constexpr BFont sFixedFont(1, B_REGULAR_FACE, 10);
} // namespace

const BFont* be_plain_font = &sPlainFont;
const BFont* be_bold_font = &sBoldFont;
const BFont* be_fixed_font = &sFixedFont;
