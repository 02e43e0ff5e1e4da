// Scroll bars move their target by the arrows, the trough and the thumb.
#include "ControlsFixture.h"

#include <ScrollBar.h>

TEST_F(ControlsTest, ScrollBarScrollsItsTarget)
{
    auto* target = new BView(BRect(10, 10, 110, 110), "PoseView", B_FOLLOW_NONE, B_WILL_DRAW);
    auto* bar = new BScrollBar(
        BRect(111, 10, 111 + B_V_SCROLL_BAR_WIDTH, 110), "VScrollBar", target, 0, 200, B_VERTICAL);
    bar->SetSteps(10, 50);
    bar->SetProportion(0.33f);
    fBackground->AddChild(target);
    fBackground->AddChild(bar);
    Show();

    fWindow->Lock();
    const BRect frame = bar->Frame();
    fWindow->Unlock();
    const float x = frame.left + 7;
    struct Step {
        float y;
        float expected;
    };
    // The lower arrow, the trough below the thumb, the upper arrow.
    for (const Step& step : { Step { frame.bottom - 3, 10 }, Step { frame.bottom - 25, 60 },
             Step { frame.top + 3, 50 } }) {
        Click(BPoint(x, step.y));
        fWindow->Lock();
        EXPECT_EQ(bar->Value(), step.expected);
        EXPECT_EQ(target->Bounds().top, step.expected);
        fWindow->Unlock();
    }

    // Dragging the thumb to the far end gives the maximum.
    fWindow->Lock();
    bar->SetValue(0);
    fWindow->Unlock();
    Mouse(B_MOUSE_DOWN, BPoint(x, frame.top + B_V_SCROLL_BAR_WIDTH + 5), B_PRIMARY_MOUSE_BUTTON);
    Mouse(B_MOUSE_MOVED, BPoint(x, frame.bottom + 100), B_PRIMARY_MOUSE_BUTTON);
    Mouse(B_MOUSE_UP, BPoint(x, frame.bottom + 100), 0);
    Sync();
    fWindow->Lock();
    EXPECT_EQ(bar->Value(), 200);
    EXPECT_EQ(target->Bounds().top, 200);
    fWindow->Unlock();
}
