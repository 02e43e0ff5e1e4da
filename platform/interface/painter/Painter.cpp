#include "interface/painter/Painter.h"

#include <Font.h>

namespace platform {

struct StrokeGatherer {
};

Painter::Painter() = default;
Painter::~Painter() = default;

void Painter::SetTarget(const PixelBuffer& buffer)
{
    Flush();
    fTarget = buffer;
    ClearClipping();
}

void Painter::SetClipping(const IntRect* rects, int32 count)
{
    Flush();
    fClip.assign(rects, rects + count);
    fClipCount = count;
}

void Painter::SetClipping(const BRect*, int32) { }
void Painter::ClearClipping() { }
IntRect Painter::ClippingRectAt(int32 index) const { return fClip[index]; }
void Painter::SetPenSize(float size) { fPenSize = size; }
void Painter::StrokeRect(BRect, const pattern&) { }
void Painter::FillRect(BRect, const pattern&) { }
void Painter::InvertRect(BRect) { }
void Painter::StrokeEllipse(BRect, const pattern&) { }
void Painter::FillEllipse(BRect, const pattern&) { }
void Painter::StrokeRoundRect(BRect, float, float, const pattern&) { }
void Painter::FillRoundRect(BRect, float, float, const pattern&) { }
void Painter::StrokeTriangle(BPoint, BPoint, BPoint, const pattern&) { }
void Painter::FillTriangle(BPoint, BPoint, BPoint, const pattern&) { }
void Painter::StrokePolygon(const BPoint*, int32, bool, const pattern&) { }
void Painter::FillPolygon(const BPoint*, int32, const pattern&) { }
void Painter::DrawBitmap(const SourceImage&, BRect, BRect) { }
BPoint Painter::DrawString(const char*, int32, BPoint baseline, const BFont&) { return baseline; }
bool Painter::TakeChangedBounds(IntRect*) { return false; }
void Painter::_ChangePattern(const pattern& p) { Flush(); fPendingPattern = p; }
void Painter::_StrokeLine(BPoint, BPoint) { }
void Painter::_Flush() { fPending = false; }

} // namespace platform
