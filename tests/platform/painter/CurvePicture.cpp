// Not a check but a picture for the eye: thin and thick pieces of the gear
// curve, enlarged ten times, written to painter_curves.png in the build
// folder. Run with --gtest_also_run_disabled_tests.
#include "Canvas.h"

#include <gtest/gtest.h>

#include <Font.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <string>

using platform::Painter;

namespace {

// Writes the canvas enlarged zoom times, each pixel a square, into the build
// folder.
void WritePicture(const Canvas& canvas, int32 zoom, const char* name)
{
    const int32 width = canvas.Width(), height = canvas.Height();
    std::string path = std::string(WHIRLIGRAM_BINARY_DIR) + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    // A fatal assertion leaves only the function it stands in, and Google Test requires that
    // function to return void.
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    // The header promises height * zoom rows of 8-bit RGB without alpha, so the loop below must
    // write exactly that many rows of three bytes a pixel.
    png_set_IHDR(png, info, width * zoom, height * zoom, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8> row(size_t(width * zoom) * 3);
    for (int32 y = 0; y < height * zoom; y++) {
        for (int32 x = 0; x < width * zoom; x++) {
            // Integer division repeats a pixel zoom times each way: at zoom 8, output columns 8 to
            // 15 all read canvas column 1.
            rgb_color c = canvas.At(x / zoom, y / zoom);
            row[size_t(x) * 3] = c.red, row[size_t(x) * 3 + 1] = c.green,
                            row[size_t(x) * 3 + 2] = c.blue;
        }
        png_write_row(png, row.data());
    }
    // The trailing chunks must be written before the structs are destroyed. libpng only borrows
    // the FILE, so it is closed here, last.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    std::printf("wrote %s\n", path.c_str());
}

} // namespace

// The default drawing (ring 250, gear 200, hole 100, 50,001 strokes) at
// pens 1, 2, 5 and 10, as the drawing thread makes it; the same piece of
// each, side by side.
TEST(CurvePicture, DISABLED_WritesZoomedCurvesForInspection)
{
    const int32 width = 40, height = 40, zoom = 8;
    const int32 cropLeft = 110, cropTop = 230;
    const float pens[] = { 1, 2, 5, 10 };
    // Four pieces of 40 columns with 2 black columns between them: 4 * 42 - 2 = 166 wide, as the
    // last piece needs no gap after it.
    Canvas picture(4 * (width + 2) - 2, height, make_color(0, 0, 0));
    // half picks both the pen and the place in the picture: the pieces start at columns 0, 42, 84
    // and 126.
    for (int half = 0; half < 4; half++) {
        Canvas image(501, 504, make_color(216, 216, 216));
        Painter painter;
        painter.SetTarget(image.Buffer());
        painter.SetAntialiasing(true);
        painter.SetHighColor(make_color(255, 0, 0));
        painter.SetPenSize(pens[half]);
        BPoint last;
        for (double t = 0; t <= 500; t += 0.01) {
            double x = 50 * std::cos(t) + 100 * std::cos(1.25 * t) + 350;
            double y = 50 * std::sin(t) - 100 * std::sin(1.25 * t) + 250;
            // The shift puts the curve's centre at (250, 250). It reaches at most 50 + 100 = 150
            // from there, so it stays well inside the 501 x 504 image.
            BPoint p(float(x - 100), float(y));
            // The first pass has no previous point yet, so it strokes from p to itself, which
            // leaves a dot.
            painter.StrokeLine(t == 0 ? p : last, p);
            last = p;
        }
        // Strokes are gathered inside the painter, so they must be composited before the crop is
        // read from the image.
        painter.Flush();
        for (int32 y = 0; y < height; y++) {
            for (int32 x = 0; x < width; x++)
                picture.Set(half * (width + 2) + x, y, image.At(cropLeft + x, cropTop + y));
        }
    }
    WritePicture(picture, zoom, "painter_curves.png");
}

TEST(CurvePicture, DISABLED_WritesZoomedLabelsForInspection)
{
    Canvas canvas(200, 110, make_color(216, 216, 216));
    Painter painter;
    painter.SetTarget(canvas.Buffer());
    const char* labels[] = { "Main Radius", "3rd Gear", "Int. Radius", "Hole Position" };
    for (int i = 0; i < 4; i++) {
        painter.SetHighColor(make_color(0, 0, 0));
        painter.DrawString(labels[i], -1, BPoint(3, 14 + 20 * i), *be_plain_font);
        painter.SetHighColor(make_color(255, 255, 255));
        // A white field behind each number, 18 rows high on a 20-row pitch: for i = 1 it spans
        // rows 22 to 39, with the text's baseline at 34.
        painter.FillRect(BRect(61, 2 + 20 * i, 98, 19 + 20 * i));
        painter.SetHighColor(make_color(0, 0, 0));
        painter.DrawString("250", -1, BPoint(65, 14 + 20 * i), *be_plain_font);
    }
    // The labels from here on use the black that the loop's last pass left as the high colour.
    painter.DrawString("Draw! Save As... Fixed angle", -1, BPoint(105, 14), *be_bold_font);
    painter.DrawString("Red Green Blue", -1, BPoint(105, 34), *be_plain_font);
    painter.DrawString("Yellow Violet Orange", -1, BPoint(105, 54), *be_plain_font);
    painter.DrawString("Pen Width 1 10", -1, BPoint(105, 74), *be_plain_font);
    painter.DrawString("Format: Settings...", -1, BPoint(105, 94), *be_plain_font);
    WritePicture(canvas, 4, "painter_labels.png");
}
