// Offered to the kits above (OFFERS in this kit's CMakeLists.txt).
// The classic bevelled look shared by the controls: colours derived from
// the panel grey, raised and sunken edges (light at the top left, dark at
// the bottom right), the keyboard focus mark and text placement. Every
// function draws into view with the caller holding the view's window lock;
// the view's high colour is left changed.
#pragma once

#include <Font.h>
#include <GraphicsDefs.h>
#include <Rect.h>

#include <string>

class BView;

namespace platform::look {

constexpr rgb_color kPanel = { 216, 216, 216, 255 };
constexpr rgb_color kWhite = { 255, 255, 255, 255 };
constexpr rgb_color kLight = { 240, 240, 240, 255 };
constexpr rgb_color kShadow = { 152, 152, 152, 255 };
constexpr rgb_color kDarkShadow = { 96, 96, 96, 255 };
constexpr rgb_color kBlack = { 0, 0, 0, 255 };
constexpr rgb_color kText = { 0, 0, 0, 255 };
constexpr rgb_color kDisabledText = { 148, 148, 148, 255 };
constexpr rgb_color kFocus = { 0, 0, 229, 255 };
constexpr rgb_color kFieldBackground = { 255, 255, 255, 255 };
constexpr rgb_color kSelection = { 168, 200, 255, 255 };
constexpr rgb_color kMenuBackground = { 219, 219, 219, 255 };
constexpr rgb_color kMenuSelected = { 168, 168, 168, 255 };

// Mixes base towards black (tint > 1) or white (tint < 1) as the platform's
// tint levels do: 1 is base itself, 2 black, 0 white.
rgb_color Tint(rgb_color base, float tint);
rgb_color Mix(rgb_color a, rgb_color b, float amount);

void Line(BView* view, float x0, float y0, float x1, float y1, rgb_color color);

// A one-pixel edge around rect: topLeft on the top and left sides,
// bottomRight on the bottom and right ones.
void Edge(BView* view, BRect rect, rgb_color topLeft, rgb_color bottomRight);
// Two-pixel raised and sunken bevels; return the rect inside them.
BRect RaisedBevel(BView* view, BRect rect, rgb_color base);
BRect SunkenBevel(BView* view, BRect rect, rgb_color base);
// The etched line of a group frame.
void EtchedFrame(BView* view, BRect rect, rgb_color base);
// The keyboard-focus mark: a blue frame around rect.
void FocusFrame(BView* view, BRect rect);
// The focus mark of controls whose label shows it (buttons, check boxes,
// radio buttons): a blue frame round the label drawn at baseline y, left
// edge x, width wide, one pixel off the text on every side, so that it
// shows at a glance beside the unmarked labels around it.
void FocusAroundLabel(BView* view, const BFont& font, float x, float y, float width);

// The plain font's metrics, rounded to whole pixels.
struct TextMetrics {
    float ascent;
    float descent;
    float height; // ascent + descent
};
TextMetrics Metrics(const BFont& font);

// Draws text with its baseline at y, left edge at x, in color.
void DrawText(BView* view, const char* text, float x, float y, rgb_color color);
// The baseline that centres the font's line vertically in rect.
float CentredBaseline(const BFont& font, BRect rect);

// Check boxes and radio buttons: a square mark (the box or the dot) at the
// left of the bounds, centred vertically, and the label after it.
BRect MarkFrame(BRect bounds);
// Draws the label after mark in the view's font, framed when the enabled
// control has the keyboard focus.
void LabelAfterMark(BView* view, BRect mark, const char* label, bool enabled, bool focused);
// The room a mark and its label need, in the given font.
void MarkedLabelSize(const BFont& font, const char* label, float* width, float* height);

} // namespace platform::look
