#include "interface/font/FontCache.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

namespace platform {

namespace {

struct FamilyInfo {
    const char* name;
    const char* files[4]; // regular, bold, oblique, bold oblique, in the usual folder
};

// Family indices as BFont keeps them.
const FamilyInfo kFamilies[] = {
    { "DejaVu Sans",
        { "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
            "DejaVuSans-BoldOblique.ttf" } },
    { "DejaVu Sans Mono",
        { "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf",
            "DejaVuSansMono-BoldOblique.ttf" } },
    { "DejaVu Serif",
        { "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf",
            "DejaVuSerif-BoldItalic.ttf" } },
    { "DejaVu Sans Condensed",
        { "DejaVuSansCondensed.ttf", "DejaVuSansCondensed-Bold.ttf",
            "DejaVuSansCondensed-Oblique.ttf", "DejaVuSansCondensed-BoldOblique.ttf" } },
};
constexpr int kFamilyCount = int(sizeof(kFamilies) / sizeof(kFamilies[0]));
const char* const kFontFolder = "/usr/share/fonts/truetype/dejavu/";

int StyleIndex(uint16 face)
{
    return ((face & B_BOLD_FACE) ? 1 : 0) + ((face & B_ITALIC_FACE) ? 2 : 0);
}

// The file of a family and style: fontconfig's answer when it really is
// that family, else the usual DejaVu file.
std::string FindFontFile(FcConfig* config, int family, int style)
{
    static const char* const kStyleSuffix[] = { "", ":bold", ":oblique", ":bold:oblique" };
    std::string result;
    std::string query = std::string(kFamilies[family].name) + kStyleSuffix[style];
    if (config != nullptr) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(query.c_str()));
        if (pattern != nullptr) {
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult matchResult;
            FcPattern* match = FcFontMatch(config, pattern, &matchResult);
            if (match != nullptr) {
                // A face can carry several family names ("DejaVu Sans" and
                // "DejaVu Sans Condensed"); fontconfig falls back to another
                // family when ours is missing, which we do not want.
                FcChar8* file = nullptr;
                FcChar8* familyName = nullptr;
                bool ours = false;
                for (int i = 0;
                     FcPatternGetString(match, FC_FAMILY, i, &familyName) == FcResultMatch; i++) {
                    if (std::strcmp(
                            reinterpret_cast<const char*>(familyName), kFamilies[family].name)
                        == 0)
                        ours = true;
                }
                if (ours && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
                    result = reinterpret_cast<const char*>(file);
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
        }
    }
    if (result.empty())
        result = std::string(kFontFolder) + kFamilies[family].files[style];
    return result;
}

uint64 SizeKey(float size)
{
    return uint64(std::lround(std::clamp(size, 1.0f, 1000.0f) * 64));
}

} // namespace

struct FontCache::Face {
    ~Face()
    {
        if (face != nullptr)
            FT_Done_Face(face);
    }
    FT_Face face = nullptr;
    font_height height {};
    std::unordered_map<uint32, std::unique_ptr<Glyph>> glyphs;
};

struct FontCache::Data {
    FT_Library library = nullptr;
    // Every family's and style's file, looked up at once when the first face
    // is needed, through a fontconfig configuration of our own that is freed
    // afterwards (the library's global one never is).
    std::string files[kFamilyCount][4];
    bool looked = false;
    // Key: family, style and size in 1/64 pixels.
    std::unordered_map<uint64, std::unique_ptr<Face>> faces;
};

FontCache& FontCache::Default()
{
    // Never destroyed: text may be measured while static objects go away.
    static FontCache* cache = new FontCache;
    return *cache;
}

FontCache::FontCache()
    : fData(std::make_unique<Data>())
{
    if (FT_Init_FreeType(&fData->library) != 0)
        fData->library = nullptr;
}

FontCache::~FontCache() = default;

FontCache::Face* FontCache::_FaceFor(const BFont& font)
{
    // Text that cannot be measured or drawn for want of memory is left out;
    // the cache stays as it was.
    try {
        return _LoadFace(font);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

FontCache::Face* FontCache::_LoadFace(const BFont& font)
{
    if (fData->library == nullptr)
        return nullptr;
    int family = font.FamilyIndex() < kFamilyCount ? font.FamilyIndex() : 0;
    int style = StyleIndex(font.Face());
    uint64 key = (uint64(family) << 40) | (uint64(style) << 32) | SizeKey(font.Size());
    auto found = fData->faces.find(key);
    if (found != fData->faces.end())
        return found->second.get();

    if (!fData->looked) {
        FcConfig* config = FcInitLoadConfigAndFonts();
        for (int f = 0; f < kFamilyCount; f++) {
            for (int s = 0; s < 4; s++)
                fData->files[f][s] = FindFontFile(config, f, s);
        }
        if (config != nullptr)
            FcConfigDestroy(config);
        fData->looked = true;
    }
    auto face = std::make_unique<Face>();
    FT_Error error
        = FT_New_Face(fData->library, fData->files[family][style].c_str(), 0, &face->face);
    if (error == FT_Err_Out_Of_Memory)
        return nullptr; // not remembered: it may load once memory is back
    if (error != 0) {
        face->face = nullptr;
    } else {
        FT_Set_Char_Size(face->face, 0, FT_F26Dot6(SizeKey(font.Size())), 72, 72);
        const FT_Size_Metrics& metrics = face->face->size->metrics;
        face->height.ascent = metrics.ascender / 64.0f;
        face->height.descent = -metrics.descender / 64.0f;
        face->height.leading
            = std::max(0.0f, metrics.height / 64.0f - face->height.ascent - face->height.descent);
    }
    Face* result = face.get();
    fData->faces.emplace(key, std::move(face));
    return result;
}

const Glyph* FontCache::GlyphFor(const BFont& font, uint32 codePoint, int32 phase)
{
    try {
        return _LoadGlyph(font, codePoint, phase);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const Glyph* FontCache::_LoadGlyph(const BFont& font, uint32 codePoint, int32 phase)
{
    Face* face = _FaceFor(font);
    if (face == nullptr || face->face == nullptr)
        return nullptr;
    phase &= kGlyphPhases - 1;
    uint32 key = (codePoint & 0x1fffff) | (uint32(phase) << 24);
    auto found = face->glyphs.find(key);
    if (found != face->glyphs.end())
        return found->second.get();

    auto glyph = std::make_unique<Glyph>();
    FT_UInt index = FT_Get_Char_Index(face->face, codePoint);
    if (index == 0 && codePoint != 0xfffd)
        index = FT_Get_Char_Index(face->face, 0xfffd);
    // Light hinting fits stems to whole pixels vertically only, so a glyph
    // can sit at any horizontal offset: it is rendered shifted by the phase.
    // A glyph that failed for want of memory is not remembered.
    FT_Error error = FT_Load_Glyph(face->face, index, FT_LOAD_TARGET_LIGHT);
    if (error == FT_Err_Out_Of_Memory)
        return nullptr;
    if (error == 0) {
        FT_GlyphSlot slot = face->face->glyph;
        glyph->advance = float(slot->linearHoriAdvance) / 65536.0f;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && phase != 0)
            FT_Outline_Translate(&slot->outline, phase * 64 / kGlyphPhases, 0);
        error = FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT);
        if (error == FT_Err_Out_Of_Memory)
            return nullptr;
        if (error == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const FT_Bitmap& bitmap = slot->bitmap;
            glyph->left = slot->bitmap_left;
            glyph->top = slot->bitmap_top;
            glyph->width = int32(bitmap.width);
            glyph->height = int32(bitmap.rows);
            glyph->coverage.resize(size_t(glyph->width) * size_t(glyph->height));
            for (int32 y = 0; y < glyph->height; y++) {
                std::memcpy(glyph->coverage.data() + size_t(y) * size_t(glyph->width),
                    bitmap.buffer + ptrdiff_t(y) * bitmap.pitch, size_t(glyph->width));
            }
        }
    }
    const Glyph* result = glyph.get();
    face->glyphs.emplace(key, std::move(glyph));
    return result;
}

void FontCache::GetHeight(const BFont& font, font_height* height)
{
    Face* face = _FaceFor(font);
    if (face == nullptr || face->face == nullptr) {
        *height = font_height { font.Size() * 0.93f, font.Size() * 0.24f, 0 };
        return;
    }
    *height = face->height;
}

float FontCache::StringWidth(const BFont& font, const char* text, int32 length)
{
    if (text == nullptr)
        return 0;
    const char* end = text + (length < 0 ? std::strlen(text) : size_t(length));
    float width = 0;
    while (text < end && *text != '\0') {
        const Glyph* glyph = GlyphFor(font, NextCodePoint(&text, end), 0);
        if (glyph != nullptr)
            width += glyph->advance;
    }
    return width;
}

uint32 NextCodePoint(const char** text, const char* end)
{
    const uint8* s = reinterpret_cast<const uint8*>(*text);
    const uint8* e = reinterpret_cast<const uint8*>(end);
    uint32 c = *s++;
    int extra = 0;
    if (c < 0x80)
        extra = 0;
    else if ((c & 0xe0) == 0xc0)
        extra = 1, c &= 0x1f;
    else if ((c & 0xf0) == 0xe0)
        extra = 2, c &= 0x0f;
    else if ((c & 0xf8) == 0xf0)
        extra = 3, c &= 0x07;
    else {
        *text = reinterpret_cast<const char*>(s);
        return 0xfffd;
    }
    for (int i = 0; i < extra; i++) {
        if (s >= e || (*s & 0xc0) != 0x80) {
            *text = reinterpret_cast<const char*>(s);
            return 0xfffd;
        }
        c = (c << 6) | (*s++ & 0x3f);
    }
    *text = reinterpret_cast<const char*>(s);
    return c;
}

} // namespace platform
