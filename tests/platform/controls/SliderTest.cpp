// The slider moved by the keys and by dragging.
#include "ControlsFixture.h"

#include <Slider.h>

// Drives a BSlider with simulated keys and mouse events and reads its value back. Input goes
// through the window's queue, so once the window shows, a test calls Sync and then locks the
// window before it reads the slider; without Sync the read could see the value from before the
// input. fRecorder is the slider's target and collects the messages it sends, so the tests can
// count how many changes were reported, or that none were.
TEST_F(ControlsTest, SliderMovesByKeysAndByDrag)
{
    auto* slider = new BSlider(BRect(3, 20, 95, 60), "pen_width", "Pen Width", new BMessage('pen '),
        1, 10, B_TRIANGLE_THUMB);
    slider->SetLimitLabels("1", "10");
    slider->SetHashMarks(B_HASH_MARKS_BOTH);
    slider->SetHashMarkCount(10);
    slider->SetKeyIncrementValue(1);
    slider->SetPosition(0);
    slider->SetTarget(fRecorder);
    slider->ResizeToPreferred();
    fBackground->AddChild(slider);
    EXPECT_EQ(slider->Value(), 1);
    Show();

    fWindow->Lock();
    slider->MakeFocus(true);
    fWindow->Unlock();
    Key(std::string(1, B_RIGHT_ARROW));
    Key(std::string(1, B_RIGHT_ARROW));
    Key(std::string(1, B_LEFT_ARROW));
    Sync();
    fWindow->Lock();
    EXPECT_EQ(slider->Value(), 2);
    fWindow->Unlock();
    // The arrows left the value at 1 + 1 + 1 - 1 = 2 and sent three messages. End adds the fourth
    // and the arrow after it none, so the count below must be exactly four.
    Key(std::string(1, B_END));
    Key(std::string(1, B_RIGHT_ARROW)); // already at the end: nothing
    Sync();
    fWindow->Lock();
    EXPECT_EQ(slider->Value(), 10);
    fWindow->Unlock();
    ASSERT_TRUE(fRecorder->WaitFor(4));
    EXPECT_EQ(fRecorder->Codes().size(), 4u);

    // Drag the thumb from the right end to the left end of the bar.
    fWindow->Lock();
    // BarFrame is in the slider's own coordinates, so the slider's corner is added to it to make
    // points for the mouse.
    const BRect bar = slider->BarFrame();
    const BPoint origin = slider->Frame().LeftTop();
    const float y = origin.y + bar.top + 2;
    fWindow->Unlock();
    Mouse(B_MOUSE_DOWN, BPoint(origin.x + bar.right, y), B_PRIMARY_MOUSE_BUTTON);
    Mouse(B_MOUSE_MOVED, BPoint(origin.x + (bar.left + bar.right) / 2, y), B_PRIMARY_MOUSE_BUTTON);
    Sync();
    fWindow->Lock();
    const int32 middle = slider->Value();
    fWindow->Unlock();
    EXPECT_GE(middle, 5);
    EXPECT_LE(middle, 6);
    // A pointer 30 units left of the slider still drags the thumb, and the value stops at the
    // minimum.
    Mouse(B_MOUSE_MOVED, BPoint(origin.x - 30, y), B_PRIMARY_MOUSE_BUTTON);
    Mouse(B_MOUSE_UP, BPoint(origin.x - 30, y), 0);
    Sync();
    fWindow->Lock();
    EXPECT_EQ(slider->Value(), 1);
    EXPECT_FLOAT_EQ(slider->Position(), 0);
    fWindow->Unlock();
}

TEST_F(ControlsTest, SliderWithoutMessageSendsNothingAndFitsItsBox)
{
    auto* slider = new BSlider(
        BRect(3, 148, 95, 160), "pen_width", "Pen Width", nullptr, 1, 10, B_TRIANGLE_THUMB);
    slider->SetLimitLabels("1", "10");
    slider->SetTarget(fRecorder);
    fBackground->AddChild(slider);
    float width, height;
    slider->GetPreferredSize(&width, &height);
    // The colour box leaves the slider rows 148 to 203; attached, the
    // slider takes that height and keeps its width.
    EXPECT_LE(148 + height, 204);
    EXPECT_EQ(slider->Frame().Height() + 1, height);
    EXPECT_EQ(slider->Frame().right, 95);
    // Halfway between 1 and 10 is 5.5, which rounds up to 6.
    slider->SetPosition(0.5f);
    EXPECT_EQ(slider->Value(), 6);
    // A value past the limit is cut to it, so the arrow below starts from 10 and gives 9.
    slider->SetValue(42);
    EXPECT_EQ(slider->Value(), 10);
    Show();
    fWindow->Lock();
    slider->MakeFocus(true);
    fWindow->Unlock();
    Key(std::string(1, B_LEFT_ARROW));
    Sync();
    fWindow->Lock();
    EXPECT_EQ(slider->Value(), 9);
    fWindow->Unlock();
    EXPECT_TRUE(fRecorder->Codes().empty());
}
