// The glyph cache behind BFont and the painter's text.
#pragma once

#include <Font.h>

#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// One rendered glyph: an 8-bit coverage bitmap placed relative to the pen
// position on the baseline.
struct Glyph {
    int32 left = 0; // from the pen position to the bitmap's first column
    int32 top = 0; // from the baseline up to the bitmap's first row
    int32 width = 0;
    int32 height = 0;
    float advance = 0;
    std::vector<uint8> coverage; // width * height
};

// FontCache owns the FreeType library, one face per family, style and size,
// and every glyph rendered so far (light hinting, antialiased, unhinted
// advances so that text is as wide at every size as its design says). It lives as
// long as the process and is shared by all threads: take Lock() around
// everything else, and use the glyphs only while holding it.
class FontCache {
public:
    static FontCache& Default();

    std::mutex& Lock() { return fLock; }

    // Glyphs are placed at quarter pixels: phase 0 to 3 is the glyph
    // rendered that many quarters right of its whole-pixel position.
    static constexpr int32 kGlyphPhases = 4;

    // Null when no face could be loaded, the character has no glyph and no
    // replacement, or there is no memory to render it.
    const Glyph* GlyphFor(const BFont& font, uint32 codePoint, int32 phase);
    void GetHeight(const BFont& font, font_height* height);
    float StringWidth(const BFont& font, const char* text, int32 length);

    struct Face;

private:
    FontCache();
    ~FontCache();
    Face* _FaceFor(const BFont& font); // null without memory
    Face* _LoadFace(const BFont& font); // these two may throw std::bad_alloc
    const Glyph* _LoadGlyph(const BFont& font, uint32 codePoint, int32 phase);

    std::mutex fLock;
    struct Data;
    std::unique_ptr<Data> fData;
};

// Decodes one UTF-8 character at *text (before end) and advances *text;
// malformed bytes give U+FFFD.
uint32 NextCodePoint(const char** text, const char* end);

} // namespace platform
