#include <Font.h>

#include <cstring>

BFont::BFont(const BFont* font) { if (font) *this = *font; }
void BFont::SetSize(float size) { fSize = size; }
void BFont::SetFace(uint16 face) { fFace = face; }
status_t BFont::SetFamilyAndStyle(const font_family, const font_style) { return B_ERROR; }
void BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
    if (family) std::strcpy(*family, "DejaVu Sans");
    if (style) std::strcpy(*style, "Book");
}
float BFont::StringWidth(const char* string) const { return StringWidth(string, -1); }
float BFont::StringWidth(const char* string, int32 length) const
{
    if (!string) return 0;
    size_t n = length < 0 ? std::strlen(string) : size_t(length);
    return float(n) * fSize * 0.6f;
}
void BFont::GetStringWidths(const char* strings[], const int32 lengths[], int32 count, float widths[]) const
{
    for (int32 i = 0; i < count; i++) widths[i] = StringWidth(strings[i], lengths[i]);
}
void BFont::GetHeight(font_height* height) const
{
    if (height) *height = font_height { fSize * 0.93f, fSize * 0.24f, 0 };
}
bool BFont::operator==(const BFont& o) const { return fFamily == o.fFamily && fFace == o.fFace && fSize == o.fSize; }
void BFont::PrintToStream() const { }

static constexpr BFont sPlainFont(0, B_REGULAR_FACE, 12);
static constexpr BFont sBoldFont(0, B_BOLD_FACE, 12);
static constexpr BFont sFixedFont(1, B_REGULAR_FACE, 12);
const BFont* be_plain_font = &sPlainFont;
const BFont* be_bold_font = &sBoldFont;
const BFont* be_fixed_font = &sFixedFont;
