// Fonts and text: measuring, heights that fit the fixed layout, drawing.
#include "Canvas.h"

#include <gtest/gtest.h>

#include <Font.h>

#include <thread>

using platform::Painter;

// Measures strings with the global fonts and draws them into small canvases, so that the numbers
// from StringWidth and GetHeight and the pixels left by DrawString are checked against each other.
// The first tests ask the fonts alone; the later ones give a Painter a canvas buffer through
// SetTarget before it draws. The global fonts are the state the tests share, and a test that needs
// another size or family changes its own BFont.
TEST(Fonts, PlainFontFitsTheFixedLayout)
{
    font_height height;
    be_plain_font->GetHeight(&height);
    // A field with a two-pixel bevel and a pixel of padding on each side
    // must fit rows 20 pixels apart; a radio button rows 17 apart.
    float lineHeight = std::ceil(height.ascent + height.descent);
    EXPECT_GE(lineHeight, 12);
    EXPECT_LE(lineHeight, 15);
    EXPECT_GT(height.ascent, 2 * height.descent);
    EXPECT_GE(height.leading, 0);
    font_family family;
    font_style style;
    be_plain_font->GetFamilyAndStyle(&family, &style);
    EXPECT_STREQ(family, "DejaVu Sans Condensed");
    be_bold_font->GetFamilyAndStyle(&family, &style);
    EXPECT_STREQ(style, "Condensed Bold");
    // The labels of the text fields fit their 60-pixel column.
    for (const char* label : { "Main Radius", "3rd Gear", "Int. Radius", "Hole Position" })
        EXPECT_LE(be_plain_font->StringWidth(label), 59) << label;
    EXPECT_LE(be_plain_font->StringWidth("Settings..."), 55);
}

TEST(Fonts, StringWidthGrowsWithTheTextAndTheFont)
{
    const BFont& plain = *be_plain_font;
    EXPECT_EQ(plain.StringWidth(""), 0);
    // A null string measures as zero, just like an empty one.
    EXPECT_EQ(plain.StringWidth(nullptr), 0);
    float label = plain.StringWidth("Main Radius");
    EXPECT_GT(label, 40);
    EXPECT_GT(plain.StringWidth("Main Radius 250"), label);
    // The second argument limits the text to its first 11 bytes, which are "Main Radius", so "
    // 250" adds nothing.
    EXPECT_FLOAT_EQ(plain.StringWidth("Main Radius 250", 11), label);
    EXPECT_GT(be_bold_font->StringWidth("Main Radius"), label);
    BFont big(be_plain_font);
    big.SetSize(2 * plain.Size());
    // The tolerance is 15% of the single width, so the doubled width may be off by 7.5% of itself.
    EXPECT_NEAR(big.StringWidth("Main Radius"), 2 * label, 0.15 * label);
    EXPECT_NEAR(be_fixed_font->StringWidth("iiii"), be_fixed_font->StringWidth("MMMM"), 0.01);

    const char* strings[] = { "Draw!", "Clear" };
    const int32 lengths[] = { 5, 5 };
    float widths[2];
    plain.GetStringWidths(strings, lengths, 2, widths);
    EXPECT_FLOAT_EQ(widths[0], plain.StringWidth("Draw!"));
    EXPECT_FLOAT_EQ(widths[1], plain.StringWidth("Clear"));
}

TEST(Fonts, UnknownFamilyIsRefused)
{
    BFont font;
    EXPECT_EQ(font.SetFamilyAndStyle("No Such Family", "Book"), B_ERROR);
    // A refused family leaves the font as it was, which here is still the default, equal to the
    // plain font.
    EXPECT_EQ(font, *be_plain_font);
    EXPECT_EQ(BFont(), *be_plain_font);
    EXPECT_EQ(font.SetFamilyAndStyle("DejaVu Sans Mono", "Bold"), B_OK);
    EXPECT_EQ(font.Face() & B_BOLD_FACE, B_BOLD_FACE);
}

TEST(Text, DrawnStringCoversAboutItsWidthAndHeightInTheHighColour)
{
    const char* text = "Hole Position, gear";
    Canvas canvas(120, 30);
    Painter painter;
    painter.SetTarget(canvas.Buffer());
    painter.SetHighColor(make_color(255, 0, 0));
    BPoint end = painter.DrawString(text, -1, BPoint(10, 20), *be_plain_font);

    float width = be_plain_font->StringWidth(text);
    font_height height;
    be_plain_font->GetHeight(&height);
    EXPECT_FLOAT_EQ(end.x, 10 + width);
    // The bounds start outside the canvas, so the first inked pixel replaces all four. If nothing
    // is drawn, right - left + 1 is -1000 and the width check fails.
    int32 left = 1000, right = -1, top = 1000, bottom = -1, darkest = 0;
    bool allRed = true;
    for (int32 y = 0; y < 30; y++) {
        for (int32 x = 0; x < 120; x++) {
            if (canvas.Ink(x, y) == 0)
                continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
            rgb_color c = canvas.At(x, y);
            // Pure red blended into a white ground keeps red at 255 and lowers green and blue
            // equally, so another relation between them means a wrong colour.
            allRed = allRed && c.red == 255 && c.green == c.blue;
            darkest = std::max(darkest, canvas.Ink(x, y));
        }
    }
    EXPECT_NEAR(right - left + 1, width, 3);
    EXPECT_GE(left, 9);
    EXPECT_LE(right, 10 + width + 1);
    EXPECT_GE(top, 20 - height.ascent - 1);
    EXPECT_LE(bottom, 20 + height.descent);
    EXPECT_GE(bottom, 21) << "'g' reaches below the baseline";
    EXPECT_TRUE(allRed) << "shades of the high colour only";
    EXPECT_GE(darkest, 240) << "stems are drawn in the high colour itself";
    EXPECT_TRUE(canvas.SentinelsIntact());
}

TEST(Text, FontCacheServesManyThreadsAtOnce)
{
    const char* texts[] = { "Red", "Green", "Blue", "Yellow", "Violet", "Orange", "Pen Width" };
    float expected[7];
    for (int i = 0; i < 7; i++)
        expected[i] = be_plain_font->StringWidth(texts[i]);
    std::vector<std::thread> threads;
    // Atomic because several threads may count a mismatch at the same moment.
    std::atomic<int> mismatches { 0 };
    for (int t = 0; t < 6; t++) {
        // t is captured by value because the loop changes it while the thread runs. The other
        // captures are references to locals that outlive the threads thanks to the joins below.
        threads.emplace_back([&, t] {
            Canvas canvas(100, 20);
            Painter painter;
            painter.SetTarget(canvas.Buffer());
            BFont font(t % 2 ? be_bold_font : be_plain_font);
            // The sizes run from 10 to 15, bold for odd t, so threads request different fonts
            // while all of them also measure with the shared plain font.
            font.SetSize(float(10 + t));
            for (int round = 0; round < 200; round++) {
                for (int i = 0; i < 7; i++) {
                    painter.DrawString(texts[i], -1, BPoint(2, 15), font);
                    if (be_plain_font->StringWidth(texts[i]) != expected[i])
                        mismatches++;
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}
