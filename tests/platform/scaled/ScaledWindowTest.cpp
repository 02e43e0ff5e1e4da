// Windows on the in-memory display at scale 2, as on a 192-dpi screen: the
// kit and its views keep their units, the pixels the display receives are
// twice as many each way, and bitmaps keep their own.
#include "Headless.h"

#include <Bitmap.h>
#include <StringView.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace test;

namespace {

// Before anything makes the display, which reads the scale once.
const bool kScaled = setenv("WHIRLIGRAM_SCALE", "2", 1) == 0;

const rgb_color kPanel = make_color(216, 216, 216);
const rgb_color kRed = make_color(255, 0, 0);

bool IsRed(rgb_color c)
{
    return c.red > 200 && c.green < 60 && c.blue < 60;
}

class ScaledWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(kScaled);
        StartHeadlessApp();
    }

    // A shown window of the given frame, quit at the end of the test.
    BWindow* Window(BRect frame, uint32 flags = 0)
    {
        fWindow = new BWindow(frame, "scaled", B_TITLED_WINDOW, flags);
        return fWindow;
    }
    void Show()
    {
        fWindow->Show();
        ASSERT_TRUE(WaitForIdle(fWindow));
    }
    void TearDown() override
    {
        if (fWindow != nullptr && fWindow->Lock())
            fWindow->Quit();
    }

    BWindow* fWindow = nullptr;
};

// Draws a picture (its own pixels) at its place in the view.
class PictureView : public BView {
public:
    PictureView(BRect frame, BBitmap* picture)
        : BView(frame, "picture", B_FOLLOW_NONE, B_WILL_DRAW)
        , fPicture(picture)
    {
    }
    void Draw(BRect) override { DrawBitmap(fPicture, BPoint(0, 0)); }

private:
    BBitmap* fPicture;
};

// The rows of a buffer with dark ink in them, from the first to the last.
template<typename PixelAt>
int32 InkHeight(int32 width, int32 height, PixelAt pixelAt)
{
    int32 first = -1, last = -1;
    for (int32 y = 0; y < height; y++) {
        for (int32 x = 0; x < width; x++) {
            if (pixelAt(x, y).green < 100) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

} // namespace

TEST_F(ScaledWindowTest, WindowKeepsItsUnitsAndShowsTwiceThePixels)
{
    BWindow* window = Window(BRect(100, 100, 700, 630));
    Show();
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 600, 530));
    window->Unlock();
    const platform::NativeWindowSettings settings = NativeOf(window)->Settings();
    EXPECT_EQ(settings.width, 601);
    EXPECT_EQ(settings.height, 531);
    int32 width = 0, height = 0;
    NativeOf(window)->Pixels(&width, &height);
    EXPECT_EQ(width, 1202);
    EXPECT_EQ(height, 1062);

    // A resize in units gives a backing store twice its size.
    ASSERT_TRUE(window->Lock());
    window->ResizeTo(299, 199);
    window->Unlock();
    ASSERT_TRUE(WaitForIdle(window));
    NativeOf(window)->Pixels(&width, &height);
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 400);
}

TEST_F(ScaledWindowTest, TextIsTwiceAsTallAsInABitmap)
{
    BWindow* window = Window(BRect(0, 0, 199, 49));
    auto* label = new BStringView(BRect(0, 0, 199, 49), "label", "Hg");
    window->AddChild(label);
    Show();

    BBitmap bitmap(BRect(0, 0, 199, 49), B_RGB32, true);
    auto* view = new BView(bitmap.Bounds(), "text", B_FOLLOW_NONE, 0);
    bitmap.AddChild(view);
    ASSERT_TRUE(view->LockLooper());
    view->SetHighColor(255, 255, 255);
    view->FillRect(view->Bounds());
    view->SetHighColor(0, 0, 0);
    BFont font;
    label->GetFont(&font);
    view->SetFont(&font);
    font_height metrics;
    font.GetHeight(&metrics);
    view->DrawString("Hg", BPoint(0, std::ceil(metrics.ascent)));
    view->Sync();
    view->UnlockLooper();

    const int32 inBitmap
        = InkHeight(200, 50, [&](int32 x, int32 y) { return BitmapPixel(&bitmap, x, y); });
    const int32 inWindow
        = InkHeight(400, 100, [&](int32 x, int32 y) { return NativeOf(window)->PixelAt(x, y); });
    ASSERT_GT(inBitmap, 5);
    EXPECT_NEAR(inWindow, 2 * inBitmap, 2) << inBitmap << " in the bitmap";
}

TEST_F(ScaledWindowTest, PictureShowsAtTwiceItsPlaceAndKeepsItsPixels)
{
    // A 20 x 20 grey picture with a red 2 x 2 block at (10, 10).
    BBitmap picture(BRect(0, 0, 19, 19), B_RGB32);
    for (int32 y = 0; y < 20; y++) {
        for (int32 x = 0; x < 20; x++) {
            const rgb_color c = (x / 2 == 5 && y / 2 == 5) ? kRed : kPanel;
            uint8* p = static_cast<uint8*>(picture.Bits()) + y * picture.BytesPerRow() + x * 4;
            p[0] = c.blue, p[1] = c.green, p[2] = c.red, p[3] = 255;
        }
    }
    BWindow* window = Window(BRect(0, 0, 99, 99));
    window->AddChild(new PictureView(BRect(30, 40, 49, 59), &picture));
    Show();

    EXPECT_EQ(picture.Bounds(), BRect(0, 0, 19, 19));
    // The block's pixels (40..41, 50..51 in the window) are pixels 80..83,
    // 100..103 on the screen, red in the middle and soft at the edge.
    EXPECT_TRUE(IsRed(NativeOf(window)->PixelAt(81, 101)));
    EXPECT_TRUE(IsRed(NativeOf(window)->PixelAt(82, 102)));
    EXPECT_FALSE(IsRed(NativeOf(window)->PixelAt(40, 50)));
    EXPECT_EQ(NativeOf(window)->PixelAt(70, 90), kPanel);
    const rgb_color edge = NativeOf(window)->PixelAt(79, 101);
    EXPECT_GT(edge.red, kPanel.red);
    EXPECT_LT(edge.green, kPanel.green);
    EXPECT_GT(edge.green, 0);
}

TEST_F(ScaledWindowTest, UpdatesReachTheScreenAtTheirScaledPlace)
{
    BWindow* window = Window(BRect(0, 0, 99, 99));
    auto* view = new BView(BRect(0, 0, 99, 99), "plain", B_FOLLOW_NONE, 0);
    window->AddChild(view);
    Show();
    const int32 uploads = NativeOf(window)->UploadCount();
    ASSERT_TRUE(window->Lock());
    view->SetHighColor(kRed);
    view->FillRect(BRect(10, 20, 14, 24));
    view->Sync();
    window->Unlock();
    ASSERT_TRUE(WaitUntil([&] { return NativeOf(window)->UploadCount() > uploads; }));
    EXPECT_TRUE(IsRed(NativeOf(window)->PixelAt(20, 40)));
    EXPECT_TRUE(IsRed(NativeOf(window)->PixelAt(29, 49)));
    EXPECT_FALSE(IsRed(NativeOf(window)->PixelAt(19, 40)));
    EXPECT_FALSE(IsRed(NativeOf(window)->PixelAt(30, 49)));
    EXPECT_FALSE(IsRed(NativeOf(window)->PixelAt(12, 22)));
}
