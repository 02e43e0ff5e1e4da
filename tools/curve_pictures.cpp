// curve_pictures: pictures for the eye, not checks. Draws thin and thick
// pieces of the gear curve and the window's labels as the layer paints
// them, enlarged so that each pixel is a square, and writes them as
// curve_pieces.png and labels.png into the folder it is given (the current
// one without). For looking at the antialiasing of strokes and text after a
// change to the painter; the tests check the same drawing by rule.
//
//     build/dev/tools/curve_pictures /tmp
#include <Bitmap.h>
#include <BitmapStream.h>
#include <File.h>
#include <Font.h>
#include <StatusText.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>
#include <View.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

const rgb_color kImageGrey = { 216, 216, 216, 255 };

// A bitmap that views draw into, as the program's offscreen image is.
struct Drawing {
    Drawing(int32 width, int32 height, rgb_color background)
        : image(BRect(0, 0, width - 1, height - 1), B_RGB32, true, true)
        , view(new BView(image.Bounds(), "pen", B_FOLLOW_NONE, B_SUBPIXEL_PRECISE))
    {
        image.AddChild(view);
        for (int32 y = 0; y < height; y++) {
            for (int32 x = 0; x < width; x++)
                Set(&image, x, y, background);
        }
    }

    static void Set(BBitmap* bitmap, int32 x, int32 y, rgb_color colour)
    {
        const uint8 pixel[4] = { colour.blue, colour.green, colour.red, 255 };
        bitmap->SetBits(pixel, 4, y * bitmap->BytesPerRow() + x * 4, B_RGB32);
    }
    static rgb_color At(BBitmap* bitmap, int32 x, int32 y)
    {
        const uint8* pixel
            = static_cast<const uint8*>(bitmap->Bits()) + y * bitmap->BytesPerRow() + x * 4;
        return make_color(pixel[2], pixel[1], pixel[0], 255);
    }

    BBitmap image;
    BView* view; // owned by the image
};

// Writes the bitmap enlarged zoom times as a PNG file through the
// translators, as a save does; false, having said why, when that fails.
bool WritePicture(BBitmap* picture, int32 zoom, const std::string& path)
{
    const int32 width = picture->Bounds().IntegerWidth() + 1;
    const int32 height = picture->Bounds().IntegerHeight() + 1;
    auto zoomed
        = std::make_unique<BBitmap>(BRect(0, 0, width * zoom - 1, height * zoom - 1), B_RGB32);
    if (zoomed->InitCheck() != B_OK) {
        std::fprintf(stderr, "curve_pictures: no memory for %s\n", path.c_str());
        return false;
    }
    for (int32 y = 0; y < height * zoom; y++) {
        for (int32 x = 0; x < width * zoom; x++)
            Drawing::Set(zoomed.get(), x, y, Drawing::At(picture, x / zoom, y / zoom));
    }
    BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
    status_t status = file.InitCheck();
    if (status == B_OK) {
        BBitmapStream stream(zoomed.release());
        status = BTranslatorRoster::Default()->Translate(
            &stream, nullptr, nullptr, &file, B_PNG_FORMAT);
    }
    if (status != B_OK) {
        std::fprintf(
            stderr, "curve_pictures: cannot write %s: %s\n", path.c_str(), strerror(status));
        return false;
    }
    std::printf("wrote %s\n", path.c_str());
    return true;
}

// The default drawing (ring 250, gear 200, hole 100, 50,001 strokes) at
// pens 1, 2, 5 and 10, as the drawing thread strokes it; the same piece of
// each, side by side.
bool WriteCurvePieces(const std::string& folder)
{
    const int32 width = 40, height = 40, zoom = 8;
    const int32 cropLeft = 110, cropTop = 230;
    const float pens[] = { 1, 2, 5, 10 };
    Drawing picture(4 * (width + 2) - 2, height, make_color(0, 0, 0));
    for (int piece = 0; piece < 4; piece++) {
        Drawing curve(501, 504, kImageGrey);
        if (!curve.view->LockLooper())
            return false;
        curve.view->SetHighColor(255, 0, 0);
        curve.view->SetPenSize(pens[piece]);
        BPoint last;
        for (double t = 0; t <= 500; t += 0.01) {
            const double x = 50 * std::cos(t) + 100 * std::cos(1.25 * t) + 350;
            const double y = 50 * std::sin(t) - 100 * std::sin(1.25 * t) + 250;
            const BPoint point(float(x - 100), float(y));
            curve.view->StrokeLine(t == 0 ? point : last, point);
            last = point;
        }
        curve.view->Sync();
        curve.view->UnlockLooper();
        for (int32 y = 0; y < height; y++) {
            for (int32 x = 0; x < width; x++) {
                Drawing::Set(&picture.image, piece * (width + 2) + x, y,
                    Drawing::At(&curve.image, cropLeft + x, cropTop + y));
            }
        }
    }
    return WritePicture(&picture.image, zoom, folder + "/curve_pieces.png");
}

// The fields' labels and texts, the buttons' and the menus' words, in the
// window's fonts.
bool WriteLabels(const std::string& folder)
{
    Drawing labels(200, 110, kImageGrey);
    BView* view = labels.view;
    if (!view->LockLooper())
        return false;
    const char* names[] = { "Main Radius", "3rd Gear", "Int. Radius", "Hole Position" };
    view->SetFont(be_plain_font);
    for (int i = 0; i < 4; i++) {
        view->SetHighColor(0, 0, 0);
        view->DrawString(names[i], BPoint(3, 14 + 20 * i));
        view->SetHighColor(255, 255, 255);
        view->FillRect(BRect(61, 2 + 20 * i, 98, 19 + 20 * i));
        view->SetHighColor(0, 0, 0);
        view->DrawString("250", BPoint(65, 14 + 20 * i));
    }
    view->SetFont(be_bold_font);
    view->DrawString("Draw! Save As... Fixed angle", BPoint(105, 14));
    view->SetFont(be_plain_font);
    view->DrawString("Red Green Blue", BPoint(105, 34));
    view->DrawString("Yellow Violet Orange", BPoint(105, 54));
    view->DrawString("Pen Width 1 10", BPoint(105, 74));
    view->DrawString("Format: Settings...", BPoint(105, 94));
    view->Sync();
    view->UnlockLooper();
    return WritePicture(&labels.image, 4, folder + "/labels.png");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: curve_pictures [folder]\n");
        return 2;
    }
    const std::string folder = argc == 2 ? argv[1] : ".";
    const bool curves = WriteCurvePieces(folder);
    const bool labels = WriteLabels(folder);
    return curves && labels ? 0 : 1;
}
