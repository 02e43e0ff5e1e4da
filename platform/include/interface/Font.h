// Fonts: a family, a face and a size, measured and drawn through FreeType.
//
// Sizes are in pixels (the platform's points at 72 dots an inch). The plain
// and bold fonts are DejaVu Sans Condensed at 10 pixels. The fixed layout of
// the main window decides: labels such as "Hole Position" must fit the
// 60-pixel label column of a 96-pixel text field, and a field with its bevel
// must fit rows 20 pixels apart. Measured with light hinting: DejaVu Sans at
// 12 pixels is 15 pixels high (ascent 12, descent 3) and "Hole Position" is
// 78 pixels wide; at 10 pixels it is 13 high and still 65 wide; the
// condensed face at 10 pixels is 13 high (ascent 10, descent 3) with
// "Hole Position" 58.5 and "Main Radius" 54.7 wide, close to the classic
// 10-point sans font. The fixed font is DejaVu Sans Mono at 10 pixels.
// Faces are found through fontconfig and, failing that, in the usual DejaVu
// folder. Widths are the design's (unhinted) advances; glyphs are placed at
// quarter pixels.
#pragma once

#include <SupportDefs.h>

struct font_height {
    float ascent;
    float descent;
    float leading;
};

enum {
    B_ITALIC_FACE = 0x0001,
    B_UNDERSCORE_FACE = 0x0002,
    B_NEGATIVE_FACE = 0x0004,
    B_OUTLINED_FACE = 0x0008,
    B_STRIKEOUT_FACE = 0x0010,
    B_BOLD_FACE = 0x0020,
    B_REGULAR_FACE = 0x0040,
};

// Which properties BView::SetFont takes from the font it is given.
enum {
    B_FONT_FAMILY_AND_STYLE = 0x00000001,
    B_FONT_SIZE = 0x00000002,
    B_FONT_SHEAR = 0x00000004,
    B_FONT_ROTATION = 0x00000008,
    B_FONT_SPACING = 0x00000010,
    B_FONT_ENCODING = 0x00000020,
    B_FONT_FACE = 0x00000040,
    B_FONT_FLAGS = 0x00000080,
    B_FONT_ALL = 0x000000FF,
};

constexpr int32 B_FONT_FAMILY_LENGTH = 63;
typedef char font_family[B_FONT_FAMILY_LENGTH + 1];
typedef char font_style[B_FONT_FAMILY_LENGTH + 1];

// A font is a small value: which family ("DejaVu Sans Condensed", "DejaVu
// Sans", "DejaVu Sans Mono" or "DejaVu Serif"),
// which face (regular or bold; italic where the family has it) and which
// size. Measuring and drawing go through a glyph cache shared by all threads
// and locked inside, so a BFont may be used from any thread.
class BFont {
public:
    constexpr BFont() = default;
    BFont(const BFont& font) = default;
    BFont(const BFont* font);
    BFont& operator=(const BFont& font) = default;

    void SetSize(float size);
    float Size() const { return fSize; }

    // B_BOLD_FACE, B_ITALIC_FACE or B_REGULAR_FACE; other face bits are kept
    // but do not change the drawing.
    void SetFace(uint16 face);
    uint16 Face() const { return fFace; }

    // One of the four families above and style
    // "Book" / "Roman", "Bold", "Oblique", "Bold Oblique". B_ERROR for a
    // family that is not known, leaving the font unchanged.
    status_t SetFamilyAndStyle(const font_family family, const font_style style);
    void GetFamilyAndStyle(font_family* family, font_style* style) const;

    float StringWidth(const char* string) const;
    float StringWidth(const char* string, int32 length) const;
    void GetStringWidths(
        const char* strings[], const int32 lengths[], int32 count, float widths[]) const;
    void GetHeight(font_height* height) const;

    bool operator==(const BFont& other) const;
    bool operator!=(const BFont& other) const { return !(*this == other); }

    void PrintToStream() const;

    // For the layer's own text drawing: which family this font is in.
    constexpr BFont(uint8 family, uint16 face, float size)
        : fFamily(family)
        , fFace(face)
        , fSize(size)
    {
    }
    uint8 FamilyIndex() const { return fFamily; }

private:
    // A default font is the plain font.
    uint8 fFamily = 3;
    uint16 fFace = B_REGULAR_FACE;
    float fSize = 10;
};

extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;
