// The canvas: what it shows, and the press-and-hold drag of the image, as a
// user does it through the display's input.
#include "Headless.h"
#include "ProgramHarness.h"

#include <Alert.h>
#include <Bitmap.h>
#include <CheckBox.h>
#include <Slider.h>
#include <TextControl.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using programtest::RunningProgram;
using programtest::WaitFor;

namespace {

// The display is shared by the whole process, so drags recorded by an earlier test may still be in
// its list. The tests therefore note the count before they act and look only at what was added:
// the first new drag is the one at that earlier count.
platform::HeadlessDisplay* Display()
{
    return platform::HeadlessDisplay::Get();
}

// A point of the canvas in window coordinates.
BPoint OnCanvas(float x, float y)
{
    // The canvas starts at (101, 25) in the window, and the WindowPixel calls below add the same
    // two numbers. OnCanvas(40, 60) is (141, 85) in the window, while a recorded drag gives its
    // offset in canvas coordinates, (40, 60) again.
    return BPoint(101 + x, 25 + y);
}

TEST(Canvas, PressHeldAQuarterSecondDragsTheImageHalfTransparent)
{
    RunningProgram program;
    ASSERT_TRUE(program.DrawAndWait());
    const int32 dragsBefore = Display()->CountDrags();
    test::PressMouse(program.window, OnCanvas(40, 60));
    // The button stays down during this wait, since a release before the drag starts would cancel
    // it.
    ASSERT_TRUE(WaitFor([&] { return Display()->CountDrags() > dragsBefore; }, 3000));
    test::ReleaseMouse(program.window, OnCanvas(40, 60));
    const platform::RecordedDrag drag = Display()->DragAt(Display()->CountDrags() - 1);

    EXPECT_EQ(drag.message.what, B_SIMPLE_DATA);
    const char* names[] = { "be:actions", "be:filetypes", "be:types", "be:clip_name" };
    // The loop below looks the fields up by index, so this count and the names array together fix
    // both which fields there are and their order.
    ASSERT_EQ(drag.message.CountNames(B_ANY_TYPE), 4);
    for (int32 i = 0; i < 4; i++) {
        char* name = nullptr;
        type_code type;
        int32 count = 0;
        ASSERT_EQ(drag.message.GetInfo(B_ANY_TYPE, i, &name, &type, &count), B_OK);
        EXPECT_STREQ(name, names[i]);
        EXPECT_EQ(count, 1);
    }
    EXPECT_EQ(drag.message.FindInt32("be:actions"), int32(B_COPY_TARGET));
    EXPECT_STREQ(drag.message.FindString("be:filetypes"), "application/octet-stream");
    EXPECT_STREQ(drag.message.FindString("be:types"), "application/octet-stream");
    EXPECT_STREQ(drag.message.FindString("be:clip_name"), "Whirligram Bitmap");

    EXPECT_EQ(drag.mode, B_OP_BLEND);
    EXPECT_EQ(drag.offset, BPoint(40, 60));
    // The size is asserted rather than expected because the pixel loop below reads exactly 501 *
    // 504 * 4 bytes from both buffers.
    ASSERT_EQ(drag.imageWidth, 501);
    ASSERT_EQ(drag.imageHeight, 504);
    const uint8* image = static_cast<const uint8*>(program.window->Drawing->image->Bits());
    int wrong = 0;
    // Both pictures are walked as one run of pixels, which relies on rows of 501 * 4 bytes with no
    // padding between them.
    for (int32 i = 0; i < 501 * 504; i++) {
        const uint8* d = &drag.imagePixels[i * 4];
        const uint8* p = image + i * 4;
        // Blue, green and red must equal the image's, and alpha must be 127, half of 255. Bad
        // pixels are counted, so a wrong picture gives one failure and not up to 252,504.
        wrong += d[0] == p[0] && d[1] == p[1] && d[2] == p[2] && d[3] == 127 ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0);

    // The drop target answers; the image lands in its folder as TGA.
    char pattern[] = "/tmp/whirligram-drop-XXXXXX";
    // mkdtemp writes the folder's real name over the X's, so the pattern has to be a writable
    // array.
    const std::string folder = mkdtemp(pattern);
    entry_ref ref;
    get_ref_for_path(folder.c_str(), &ref);
    // The reply names the one action the drag offered, B_COPY_TARGET, and says where the file
    // goes: the folder as a ref and the file's name inside it.
    BMessage reply(B_COPY_TARGET);
    reply.AddRef("directory", &ref);
    reply.AddString("name", "dropped.tga");
    ASSERT_EQ(Display()->AnswerLastDrag(&reply), B_OK);
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(folder + "/dropped.tga"); }));
    // A file exists from the moment it is created, perhaps before its contents are written, so the
    // window has to finish its work before the size is read.
    ASSERT_TRUE(test::WaitForIdle(program.window));
    // More than one byte a pixel, which an empty file or a bare header would not reach.
    EXPECT_GT(std::filesystem::file_size(folder + "/dropped.tga"), 501u * 504u);
    std::filesystem::remove_all(folder);
}

TEST(Canvas, PressReleasedEarlyStartsNoDrag)
{
    RunningProgram program;
    const int32 dragsBefore = Display()->CountDrags();
    ASSERT_TRUE(test::ClickAt(program.window, OnCanvas(100, 100)));
    // Twice the quarter second a press must be held, so a timer that outlived the release would
    // have fired by the check.
    snooze(500000);
    ASSERT_TRUE(test::WaitForIdle(program.window));
    EXPECT_EQ(Display()->CountDrags(), dragsBefore);
}

TEST(Canvas, NewPressReplacesTheTimerOfAnEarlierOne)
{
    RunningProgram program;
    const int32 dragsBefore = Display()->CountDrags();
    ASSERT_TRUE(test::ClickAt(program.window, OnCanvas(10, 10)));
    // Counted from the first click, the second press comes at about 120 ms and the check at about
    // 300 ms. The first timer would be due at 250 ms and the second at 370 ms, so the check falls
    // between the two. Changing either snooze must keep that order.
    snooze(120000);
    test::PressMouse(program.window, OnCanvas(200, 300));
    // The earlier press's timer would have fired by now, at its own place.
    snooze(180000);
    ASSERT_TRUE(test::WaitForIdle(program.window));
    EXPECT_EQ(Display()->CountDrags(), dragsBefore);
    ASSERT_TRUE(WaitFor([&] { return Display()->CountDrags() > dragsBefore; }, 3000));
    test::ReleaseMouse(program.window, OnCanvas(200, 300));
    EXPECT_EQ(Display()->CountDrags(), dragsBefore + 1);
    // The place tells which press the drag belongs to: the first one was at (10, 10).
    EXPECT_EQ(Display()->DragAt(dragsBefore).offset, BPoint(200, 300));
}

// The drag-start message of an earlier press that was still queued when the
// button went down again: the drag starts at the new press, a quarter of a
// second after it, and only there.
TEST(Canvas, DragStartLeftFromAnEarlierPressStartsNoDragAtItsPlace)
{
    RunningProgram program;
    const int32 dragsBefore = Display()->CountDrags();
    test::PressMouse(program.window, OnCanvas(200, 300));
    BMessage stale('drat');
    stale.AddPoint("point", BPoint(10, 10));
    // Posted straight to the canvas view, this stands in for a timer message that was already in
    // the queue at the new press. Its point differs from the pressed one, so a drag started by it
    // would show in the offset.
    program.window->PostMessage(&stale, program.window->Drawing);
    ASSERT_TRUE(test::WaitForIdle(program.window));
    EXPECT_EQ(Display()->CountDrags(), dragsBefore) << "a drag started at the earlier press";
    ASSERT_TRUE(WaitFor([&] { return Display()->CountDrags() > dragsBefore; }, 3000));
    test::ReleaseMouse(program.window, OnCanvas(200, 300));
    EXPECT_EQ(Display()->CountDrags(), dragsBefore + 1);
    EXPECT_EQ(Display()->DragAt(dragsBefore).offset, BPoint(200, 300));
}

TEST(Canvas, RedrawsTheUpdateAreaFromTheImageAtTheSamePlace)
{
    RunningProgram program;
    BBitmap* image = program.window->Drawing->image;
    ASSERT_TRUE(test::WaitForIdle(program.window)); // the first full paint is done
    // Paint the image blue without showing it, then ask for part of the canvas.
    const uint8 blue[4] = { 255, 0, 0, 255 };
    // The offset counts bytes, four to a pixel in the order blue, green, red, alpha.
    for (int32 offset = 0; offset < image->BitsLength(); offset += 4)
        image->SetBits(blue, 4, offset, B_RGB32);
    // A BRect includes its right and bottom edges, so this asks for columns 10 to 29 and rows 20
    // to 39, 20 by 20 pixels.
    program.Locked([](clsMainWindow* w) { w->Drawing->Invalidate(BRect(10, 20, 29, 39)); });
    ASSERT_TRUE(test::WaitForIdle(program.window));
    EXPECT_EQ(test::WindowPixel(program.window, 101 + 10, 25 + 20), make_color(0, 0, 255));
    EXPECT_EQ(test::WindowPixel(program.window, 101 + 29, 25 + 39), make_color(0, 0, 255));
    // One pixel outside the area the canvas keeps the grey it showed before, although the image is
    // blue there too. A repaint of the whole canvas would fail here.
    EXPECT_EQ(test::WindowPixel(program.window, 101 + 30, 25 + 40), make_color(216, 216, 216));
    EXPECT_EQ(test::WindowPixel(program.window, 101 + 9, 25 + 20), make_color(216, 216, 216));
}

TEST(Canvas, ShowsTheDrawingWhenItEndsAndKeepsTheOldPictureWhenStopped)
{
    RunningProgram program;
    ASSERT_TRUE(program.DrawAndWait());
    ASSERT_TRUE(test::WaitForIdle(program.window));
    // The first point of the default curve is (400, 250).
    EXPECT_EQ(test::WindowPixel(program.window, 101 + 400, 25 + 250).green, 0);

    program.Handle(MENU_FILE_CLEAR);
    ASSERT_TRUE(test::WaitForIdle(program.window));
    EXPECT_EQ(test::WindowPixel(program.window, 101 + 400, 25 + 250), make_color(216, 216, 216));

    program.Locked([](clsMainWindow* w) {
        // 250 and 249 have no common divisor, which with the fixed angle off gives the longest
        // curve, about 249 * 36,000 points. The drawing is then still running when it is stopped.
        w->int_rad->SetText("249");
        w->angle->SetValue(B_CONTROL_OFF);
    });
    program.Handle(DRAW_BUTTON);
    ASSERT_TRUE(program.WaitUntilTracing());
    // Gives the thread time to put strokes into the image, so that there is something that could
    // wrongly be shown.
    snooze(20000);
    program.Handle(STOP_DRAWING);
    ASSERT_TRUE(test::WaitForIdle(program.window));
    int shown = 0;
    // Every third pixel each way is enough to find a curve this dense, and far quicker than
    // reading them all.
    for (int y = 0; y < 502; y += 3) {
        for (int x = 0; x < 500; x += 3)
            shown += test::WindowPixel(program.window, 101 + x, 25 + y) == make_color(216, 216, 216)
                ? 0
                : 1;
    }
    EXPECT_EQ(shown, 0) << "the stopped drawing reached the canvas";
}

TEST(Controls, ClickingDrawTurnsTheButtonIntoStopUntilTheDrawingEnds)
{
    RunningProgram program;
    program.Locked([](clsMainWindow* w) {
        w->int_rad->SetText("249");
        w->angle->SetValue(B_CONTROL_OFF);
    });
    // The button is found by its view name, which stays "draw" while its label changes, so the
    // same call starts and stops.
    ASSERT_TRUE(test::Click(program.window, "draw"));
    EXPECT_EQ(program.DrawLabel(), "Stop");
    ASSERT_TRUE(test::Click(program.window, "draw"));
    EXPECT_EQ(program.DrawLabel(), "Draw!");
    // The third click shows that a stopped drawing can be followed by a new one, which this time
    // ends by itself.
    ASSERT_TRUE(test::Click(program.window, "draw"));
    // The longest drawing takes about a second, but tens of seconds under
    // the thread sanitizer on a loaded machine.
    EXPECT_TRUE(WaitFor([&] { return program.DrawLabel() == "Draw!"; }, 120000));
}

TEST(Controls, StopWithoutADrawingSaysSoAndResetsTheButton)
{
    RunningProgram program;
    program.Post(BMessage(STOP_DRAWING));
    BAlert* alert = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (int32 i = 0; i < be_app->CountWindows(); i++) {
                // The assignment inside the condition leaves the alert found in the outer pointer.
                // The cast gives null for any other window, and also if WindowAt returns null
                // because a window closed after the count.
                if ((alert = dynamic_cast<BAlert*>(be_app->WindowAt(i))) != nullptr)
                    return true;
            }
            return false;
        },
        5000));
    alert->Lock();
    EXPECT_STREQ(alert->Title(), "cantStop");
    EXPECT_STREQ(alert->Text(), "Can't stop drawing the curve!");
    EXPECT_EQ(alert->CountButtons(), 1);
    EXPECT_STREQ(alert->ButtonAt(0)->Label(), "Ok");
    EXPECT_EQ(alert->Type(), B_INFO_ALERT);
    // The alert closes in its own thread, which cannot act on the button until the lock is
    // released. The pointer must not be used after the Unlock.
    alert->ButtonAt(0)->Invoke();
    alert->Unlock();
    ASSERT_TRUE(test::WaitForIdle(program.window));
    EXPECT_EQ(program.DrawLabel(), "Draw!");
}

TEST(Controls, TypingEnterTheSliderAndDisabledShortcutsSendNothing)
{
    // Test failures would go into the captured output too: the checks come
    // after the capture.
    int storedRadius = 0;
    int32 penWidth = 0;
    std::string fieldText;
    bool clicked = false;
    // Capturing begins before the program starts, so the messages of its start-up are in the trace
    // as well.
    testing::internal::CaptureStdout();
    {
        RunningProgram program;
        ASSERT_TRUE(test::WaitForIdle(program.window));
        clicked = test::Click(program.window, "main_rad");
        ASSERT_TRUE(test::TypeText(program.window, "7"));
        ASSERT_TRUE(test::PressKey(program.window, "\n"));
        const char right[] = { B_RIGHT_ARROW, 0 };
        // The click stands before the && so that it happens even when the first one failed.
        clicked = test::Click(program.window, "pen_width") && clicked;
        ASSERT_TRUE(test::PressKey(program.window, right));
        ASSERT_TRUE(test::Shortcut(program.window, 'G'));
        ASSERT_TRUE(test::Shortcut(program.window, 'P'));
        ASSERT_TRUE(test::WaitForIdle(program.window));
        // The values are copied out under the window's lock, because the window is gone by the
        // time they are checked.
        program.Locked([&](clsMainWindow* w) {
            storedRadius = w->main_R;
            penWidth = w->pen_width->Value();
            fieldText = w->main_rad->Text();
        });
        // Ctrl+N is "Clear".
        ASSERT_TRUE(test::Shortcut(program.window, 'N'));
        ASSERT_TRUE(test::WaitForIdle(program.window));
    }
    const std::string trace = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(clicked);
    EXPECT_EQ(fieldText, "7"); // the click selected the text, the typing replaced it
    EXPECT_GT(penWidth, 1) << "the slider did not move";
    // The field reads "7" but the stored radius keeps its old value: neither typing nor Enter
    // passes it on.
    EXPECT_EQ(storedRadius, 250);
    // Only the start-up choice, the idle pings and "Clear" reach the window.
    std::string codes;
    for (size_t at = trace.find("BMessage: '"); at != std::string::npos;
         at = trace.find("BMessage: '", at + 1)) {
        // The searched text is 11 characters long, so the code starts at + 11. For "BMessage:
        // 'MFnw'" found at 0, the closing quote is at 15 and the code has 15 - 0 - 11 = 4
        // characters.
        const size_t end = trace.find('\'', at + 11);
        const std::string code = trace.substr(at + 11, end - at - 11);
        // The number of idle pings depends on timing, so they are left out of the comparison.
        if (code != "_IDL")
            codes += code + " ";
    }
    EXPECT_EQ(codes, "red MFnw ")
        << "Enter in a field, the slider or a disabled shortcut sent a message";
}

} // namespace
