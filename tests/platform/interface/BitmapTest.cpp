// Bitmaps: their layout, their own lock for the views they hold, drawing
// into their pixels, copying them into a window, and drags.
#include "Recorder.h"

#include <AppDefs.h>
#include <OS.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace test;

namespace {

// Checks bitmaps in memory and on their way to a window or a drag. Off-screen tests attach a view
// to a bitmap, draw through it under the bitmap's own lock, and compare the raw pixels with a flat
// grey they painted first. The window tests read pixels or recorded drags back from the headless
// display, so the suite starts that application before its first test. The raw pointer is taken
// before drawing starts, because asking a bitmap for its bits also flushes pending strokes and
// would hide what is being tested.
class BitmapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartHeadlessApp(); }
    Journal journal;
};

const rgb_color kGrey = make_color(216, 216, 216);

// A picture whose every pixel says where it is.
rgb_color Marker(int32 x, int32 y)
{
    // The casts keep the low eight bits, so the pattern repeats every 256 pixels: x = 300, y = 10
    // gives red 44, green 10 and blue 82 (2130 modulo 256). A picture shifted by fewer than 256
    // pixels still shows a different red or green.
    return make_color(uint8(x), uint8(y), uint8(x * 7 + y * 3), 255);
}

void FillMarkers(BBitmap* bitmap)
{
    // Bounds include both edges, so 0 to 500 is 501 pixels; hence the added one here and for the
    // height.
    const int32 width = bitmap->Bounds().IntegerWidth() + 1;
    const int32 height = bitmap->Bounds().IntegerHeight() + 1;
    for (int32 y = 0; y < height; y++) {
        for (int32 x = 0; x < width; x++) {
            rgb_color c = Marker(x, y);
            // B_RGB32 lies in memory as blue, green, red and a fourth byte, the reverse of
            // make_color's argument order.
            const uint8 pixel[4] = { c.blue, c.green, c.red, 255 };
            bitmap->SetBits(pixel, 4, y * bitmap->BytesPerRow() + x * 4, B_RGB32);
        }
    }
}

} // namespace

// The stride is the width times the pixel size, rounded up to four bytes: 501 pixels of four bytes
// need 2004, while 15 one-byte pixels are padded to 16. The length then counts the inclusive rows,
// so the first case holds 504 rows of 2004 bytes.
TEST_F(BitmapTest, RowsAndLengthsFollowTheColourSpace)
{
    struct Case {
        BRect bounds;
        color_space space;
        int32 bytesPerRow;
    } cases[] = {
        { BRect(0, 0, 500, 503), B_RGB32, 2004 },
        { BRect(0, 0, 31, 31), B_RGBA32, 128 },
        { BRect(0, 0, 31, 31), B_CMAP8, 32 },
        { BRect(0, 0, 14, 9), B_CMAP8, 16 },
    };
    for (const Case& c : cases) {
        BBitmap bitmap(c.bounds, c.space);
        ASSERT_EQ(bitmap.InitCheck(), B_OK);
        EXPECT_EQ(bitmap.BytesPerRow(), c.bytesPerRow);
        EXPECT_EQ(bitmap.BitsLength(), c.bytesPerRow * (c.bounds.IntegerHeight() + 1));
        EXPECT_NE(bitmap.Bits(), nullptr);
    }
    // A right edge left of the left one makes an empty rectangle, which must give an invalid
    // bitmap with null bits.
    BBitmap invalid(BRect(0, 0, -1, -1), B_RGB32);
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_EQ(invalid.Bits(), nullptr);
}

TEST_F(BitmapTest, ViewsLockTheBitmapNeverAWindow)
{
    BWindow* window = new BWindow(BRect(0, 0, 99, 99), "Busy", B_TITLED_WINDOW, 0);
    ShownWindow shown(window);
    BBitmap image(BRect(0, 0, 500, 503), B_RGB32, true, true);
    BView* view = new BView(BRect(0, 0, 500, 503), "im_bit", B_FOLLOW_NONE, B_SUBPIXEL_PRECISE);
    image.AddChild(view);
    EXPECT_EQ(image.FindView("im_bit"), view);
    EXPECT_EQ(view->Window(), nullptr);
    ASSERT_NE(view->Looper(), nullptr);
    EXPECT_EQ(view->Looper(), image.Looper());

    // Another thread holds the window the whole time: the bitmap's view
    // must still lock at once.
    std::atomic<bool> holding { false }, done { false };
    // Keeps the window locked until done is set, so a view that wrongly went for the window's lock
    // would run into its timeout below.
    std::thread holder([&] {
        window->Lock();
        holding = true;
        while (!done)
            snooze(1000);
        window->Unlock();
    });
    // Without this wait the lock attempt could run before the holder has the window, and would
    // then prove nothing.
    while (!holding)
        snooze(1000);
    // From here to the join the checks are EXPECTs: an ASSERT would return early and destroy a
    // running std::thread, which ends the program.
    EXPECT_EQ(view->LockLooperWithTimeout(100000), B_OK);
    EXPECT_TRUE(image.IsLocked());
    // IsLocked() answers for the calling thread, so it is false here although the holder has the
    // window.
    EXPECT_FALSE(window->IsLocked());

    // And while this thread holds the bitmap, another one cannot have it.
    std::atomic<status_t> other { B_OK };
    // The join makes the other thread's result final before it is compared.
    std::thread([&] { other = view->LockLooperWithTimeout(20000); }).join();
    EXPECT_NE(other, B_OK);
    view->UnlockLooper();
    done = true;
    holder.join();
}

TEST_F(BitmapTest, SyncSendsPendingStrokesToThePixels)
{
    BBitmap image(BRect(0, 0, 99, 99), B_RGB32, true, true);
    BView* view = new BView(BRect(0, 0, 99, 99), "pen", B_FOLLOW_NONE, B_SUBPIXEL_PRECISE);
    image.AddChild(view);
    uint8* raw = static_cast<uint8*>(image.Bits());
    for (int32 i = 0; i < image.BitsLength(); i += 4)
        raw[i] = raw[i + 1] = raw[i + 2] = 216, raw[i + 3] = 255;

    ASSERT_TRUE(view->LockLooper());
    view->SetHighColor(255, 0, 0);
    // Five pixels wide, the line at y = 80 covers about 78 to 82, so the samples at y = 60 and y =
    // 90 must stay grey, while (51, 51) still falls inside the dot around (50, 50).
    view->SetPenSize(5);
    view->StrokeLine(BPoint(50, 50), BPoint(50, 50)); // a dot of the pen's size
    view->StrokeLine(BPoint(10, 80), BPoint(90, 80));
    view->Sync();
    // Read the memory itself, not through Bits(), which would flush too.
    auto at = [&](int x, int y) {
        const uint8* p = raw + y * image.BytesPerRow() + x * 4;
        return make_color(p[2], p[1], p[0], 255);
    };
    EXPECT_EQ(at(50, 50), make_color(255, 0, 0));
    EXPECT_EQ(at(51, 51), make_color(255, 0, 0));
    EXPECT_EQ(at(50, 80), make_color(255, 0, 0));
    EXPECT_EQ(at(50, 60), kGrey);
    EXPECT_EQ(at(50, 90), kGrey);
    view->UnlockLooper();
}

// A thread killed while it strokes (with blocks of strokes on the painter's
// worker) ends with its strokes in the pixels and none waiting: whatever
// the next holder paints stays as it painted it.
TEST_F(BitmapTest, ThreadKilledWhileDrawingLeavesItsStrokesInThePixelsAndNoneWaiting)
{
    BBitmap image(BRect(0, 0, 99, 99), B_RGB32, true, true);
    BView* view = new BView(BRect(0, 0, 99, 99), "pen", B_FOLLOW_NONE, B_SUBPIXEL_PRECISE);
    image.AddChild(view);
    uint8* raw = static_cast<uint8*>(image.Bits());
    auto paintGrey = [&] {
        for (int32 i = 0; i < image.BitsLength(); i += 4)
            raw[i] = raw[i + 1] = raw[i + 2] = 216, raw[i + 3] = 255;
    };
    paintGrey();

    // Lives on this stack and is used by the drawing thread, so that thread must have ended before
    // the test returns.
    struct Drawing {
        BView* view;
        std::atomic<int> strokes { 0 };
    } drawing { view };
    // spawn_thread leaves the new thread suspended until resume_thread. Its loop has no exit and
    // never unlocks the view, so the kill finds it holding the bitmap's lock.
    thread_id drawer = spawn_thread(
        [](void* data) -> int32 {
            Drawing* d = static_cast<Drawing*>(data);
            if (!d->view->LockLooper())
                return 1;
            d->view->SetHighColor(255, 0, 0);
            for (int i = 0;; i++) {
                // The angle runs from 0 to 5.99 and starts over, tracing most of a circle of
                // radius 30 around (50, 50). Each round begins at (80, 50), the pixel checked
                // after the kill.
                const float a = float(i % 600) * 0.01f;
                d->view->StrokeLine(BPoint(50 + 30 * std::cos(a), 50 + 30 * std::sin(a)),
                    BPoint(50 + 30 * std::cos(a + 0.01f), 50 + 30 * std::sin(a + 0.01f)));
                d->strokes.store(i, std::memory_order_relaxed);
            }
        },
        "drawer", B_NORMAL_PRIORITY, &drawing);
    ASSERT_GT(drawer, 0);
    resume_thread(drawer);
    // More than 100000 strokes are over 166 rounds, so the kill comes in the middle of steady
    // drawing and the checked pixel has long been covered.
    ASSERT_TRUE(WaitUntil([&] { return drawing.strokes.load() > 100000; }));
    kill_thread(drawer);
    status_t exitValue;
    wait_for_thread(drawer, &exitValue);

    // The memory itself, not through Bits(), which would flush.
    auto at = [&](int x, int y) {
        const uint8* p = raw + y * image.BytesPerRow() + x * 4;
        return make_color(p[2], p[1], p[0], 255);
    };
    EXPECT_EQ(at(80, 50), make_color(255, 0, 0)) << "the strokes drawn before the kill";
    paintGrey();
    // Called for its flush alone: a stroke still waiting would now land on the fresh grey and be
    // counted below.
    image.Bits();
    int notGrey = 0;
    for (int32 y = 0; y < 100; y++) {
        for (int32 x = 0; x < 100; x++)
            notGrey += at(x, y) == kGrey ? 0 : 1;
    }
    EXPECT_EQ(notGrey, 0) << "strokes of the killed thread drawn after it ended";
}

// The canvas is 500 by 502 pixels and the image 501 by 504, so part of the image must be cut off,
// not scaled to fit.
TEST_F(BitmapTest, DrawBitmapOverShowsImagePixelXYAtViewPointXY)
{
    // A canvas placed as in a main window, drawing the update rectangle of
    // a larger image in B_OP_OVER.
    struct Canvas : BView {
        Canvas(BBitmap* image)
            : BView(BRect(101, 25, 600, 526), "Drawing", B_FOLLOW_LEFT | B_FOLLOW_TOP,
                B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE | B_SUBPIXEL_PRECISE)
            , image(image)
        {
            SetViewColor(219, 219, 219);
        }
        void Draw(BRect update) override
        {
            SetDrawingMode(B_OP_OVER);
            // The same rectangle serves as source in the image and destination in the view, so
            // pixels keep their coordinates whichever part is being updated.
            DrawBitmap(image, update, update);
        }
        BBitmap* image;
    };
    // Declared before the ShownWindow, and so destroyed after it, because the canvas keeps a bare
    // pointer to this bitmap.
    BBitmap image(BRect(0, 0, 500, 503), B_RGB32, true, true);
    FillMarkers(&image);
    BWindow* window = new BWindow(BRect(100, 100, 700, 630), "Canvas", B_TITLED_WINDOW, 0);
    window->AddChild(new Canvas(&image));
    ShownWindow shown(window);

    const BPoint samples[] = { BPoint(0, 0), BPoint(1, 0), BPoint(0, 1), BPoint(250, 250),
        BPoint(499, 501), BPoint(123, 456) };
    for (BPoint p : samples) {
        EXPECT_EQ(WindowPixel(window, 101 + int32(p.x), 25 + int32(p.y)), Marker(p.x, p.y))
            << PointText(p);
    }
    // The image's last column and two last rows lie outside the canvas.
    EXPECT_NE(WindowPixel(window, 101 + 499, 526 + 1), Marker(499, 502));
}

TEST_F(BitmapTest, DragHandsTheDisplayACopyAndTheDropTargetAnswersTheView)
{
    BWindow* window = new BWindow(BRect(0, 0, 99, 99), "Drag", B_TITLED_WINDOW, 0);
    auto* source = new RecorderView(BRect(0, 0, 99, 99), "source", B_WILL_DRAW, &journal);
    window->AddChild(source);
    ShownWindow shown(window);
    // Drags recorded by earlier tests may still be listed, so the new one is found at this index.
    const int32 before = Display()->CountDrags();

    BBitmap* picture = new BBitmap(BRect(0, 0, 3, 1), B_RGBA32);
    uint8* bits = static_cast<uint8*>(picture->Bits());
    for (int32 i = 0; i < picture->BitsLength(); i += 4)
        bits[i] = 10, bits[i + 1] = 20, bits[i + 2] = 30, bits[i + 3] = 127;
    BMessage offer(B_SIMPLE_DATA);
    offer.AddInt32("be:actions", B_COPY_TARGET);
    ASSERT_TRUE(window->Lock());
    // DragMessage takes over the picture, which is why the test never deletes it. The window must
    // be locked for the call.
    source->DragMessage(&offer, picture, B_OP_BLEND, BPoint(2, 1));
    window->Unlock();
    offer.AddInt32("later", 1); // the drag keeps its own copy

    ASSERT_EQ(Display()->CountDrags(), before + 1);
    platform::RecordedDrag drag = Display()->DragAt(before);
    EXPECT_EQ(drag.message.what, uint32(B_SIMPLE_DATA));
    int32 actions = 0;
    EXPECT_EQ(drag.message.FindInt32("be:actions", &actions), B_OK);
    EXPECT_EQ(actions, int32(B_COPY_TARGET));
    EXPECT_FALSE(drag.message.HasData("later", B_INT32_TYPE));
    EXPECT_EQ(drag.mode, B_OP_BLEND);
    EXPECT_EQ(drag.offset, BPoint(2, 1));
    EXPECT_EQ(drag.imageWidth, 4);
    EXPECT_EQ(drag.imageHeight, 2);
    ASSERT_EQ(drag.imagePixels.size(), 32u);
    // Pixel 5 of a picture four wide is column 1 of row 1; its fourth byte, at 23 of 32, is the
    // alpha, which must survive the copy.
    EXPECT_EQ(drag.imagePixels[4 * 5 + 3], 127);
    EXPECT_EQ(drag.source, window->NativeWindow());

    journal.Take();
    BMessage reply(B_COPY_TARGET);
    reply.AddString("name", "picture.tga");
    EXPECT_EQ(Display()->AnswerLastDrag(&reply), B_OK);
    ASSERT_TRUE(WaitForIdle(window));
    EXPECT_EQ(journal.Take(), std::vector<std::string> { "message source DDCP" });
}

// Each size must be refused with an error and null bits, not wrap round to a small buffer. In the
// third case 0x40000000 bytes times 100 rows is far past int32, and in the last the right edge,
// 3e9, does not even fit an int32, so it has to be checked before it is converted.
TEST_F(BitmapTest, BitmapsTooLargeToHoldFailCleanly)
{
    const struct {
        BRect bounds;
        color_space space;
        int32 bytesPerRow;
    } cases[] = {
        { BRect(0, 0, 32767, 32767), B_RGB32, B_ANY_BYTES_PER_ROW }, // 4 GiB: wraps to 0 in 32 bits
        { BRect(0, 0, 32767, 16383), B_RGBA32, B_ANY_BYTES_PER_ROW }, // 2 GiB: one past int32
        { BRect(0, 0, 99, 99), B_RGB32, 0x40000000 }, // a row stride that overflows
        { BRect(0, 0, 32768, 0), B_CMAP8, B_ANY_BYTES_PER_ROW }, // wider than a bitmap may be
        { BRect(0, 0, 3e9f, 0), B_RGB32, B_ANY_BYTES_PER_ROW },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bounds.right);
        BBitmap bitmap(c.bounds, 0, c.space, c.bytesPerRow);
        EXPECT_NE(bitmap.InitCheck(), B_OK);
        EXPECT_FALSE(bitmap.IsValid());
        EXPECT_EQ(bitmap.Bits(), nullptr);
    }
}
