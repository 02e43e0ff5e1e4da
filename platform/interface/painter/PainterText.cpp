// DrawString: glyphs from the shared font cache, blended in the high colour.
#include "interface/painter/Painter.h"

#include "display/DisplayScale.h"
#include "interface/font/FontCache.h"
#include "interface/painter/Compositing.h"

#include <Font.h>

#include <cmath>
#include <cstring>

namespace platform {

BPoint Painter::DrawString(const char* text, int32 length, BPoint baseline, const BFont& font)
{
    Flush();
    if (text == nullptr)
        return baseline;
    const char* end = text + (length < 0 ? std::strlen(text) : size_t(length));
    // Text is always drawn as glyph coverage over what is there; only the
    // blending modes change how.
    drawing_mode mode = fMode == B_OP_COPY ? B_OP_OVER : fMode;
    Paint paint(fHigh, fLow, B_SOLID_HIGH, mode);
    // The pen runs along pixel edges: at scale s the glyphs come from the
    // font at s times its size (crisp, hinted for the pixels they land on),
    // from the edge where the canvas pixel's own glyphs would start.
    float penX = (baseline.x + fOrigin.x) * fScale;
    const int32 baselineY = ScaledEdge(float(PixelFloor(baseline.y + fOrigin.y + 0.5f)), fScale);
    BFont scaledFont;
    const BFont* drawnFont = &font;
    if (fScale != 1) {
        scaledFont = font;
        scaledFont.SetSize(font.Size() * fScale);
        drawnFont = &scaledFont;
    }

    FontCache& cache = FontCache::Default();
    std::lock_guard<std::mutex> lock(cache.Lock());
    while (text < end && *text != '\0') {
        // The pen position in quarter pixels: a whole pixel and a phase.
        const int32 quarters = PixelFloor(penX * FontCache::kGlyphPhases + 0.5f);
        const int32 phase = quarters & (FontCache::kGlyphPhases - 1);
        const int32 pixelX = (quarters - phase) / FontCache::kGlyphPhases;
        const Glyph* glyph = cache.GlyphFor(*drawnFont, NextCodePoint(&text, end), phase);
        if (glyph == nullptr)
            continue;
        if (glyph->width > 0 && glyph->height > 0 && fTarget.bits != nullptr) {
            const IntRect box { pixelX + glyph->left, baselineY - glyph->top, 0, 0 };
            const IntRect glyphBox { box.left, box.top, box.left + glyph->width - 1,
                box.top + glyph->height - 1 };
            for (const IntRect& clip : fClip) {
                IntRect area = Intersect(clip, glyphBox);
                if (!area.IsValid())
                    continue;
                Include(fChanged, area);
                for (int32 y = area.top; y <= area.bottom; y++) {
                    const uint8* coverage = glyph->coverage.data()
                        + size_t(y - glyphBox.top) * size_t(glyph->width)
                        + size_t(area.left - glyphBox.left);
                    PaintSpan(fTarget, y, area.left, area.right, coverage, paint);
                }
            }
        }
        penX += glyph->advance;
    }
    return BPoint(penX / fScale - fOrigin.x, baseline.y);
}

} // namespace platform
