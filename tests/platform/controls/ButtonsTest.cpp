// Buttons, check boxes and radio buttons pressed by the mouse and the keys.
#include "ControlsFixture.h"

#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <RadioButton.h>
#include <TextControl.h>

#include <atomic>

namespace {

// A window that counts the colour messages reaching it, as the program's
// main window receives the start-up choice.
class CountingWindow : public BWindow {
public:
    CountingWindow()
        : BWindow(BRect(50, 50, 249, 249), "counting", B_TITLED_WINDOW, 0)
    {
    }
    void MessageReceived(BMessage* message) override
    {
        // A 'red' message is counted and goes no further. Others, such as the 'sync' sent below,
        // are left to BWindow.
        if (message->what == 'red')
            reds++;
        else
            BWindow::MessageReceived(message);
    }
    // Atomic because the window's thread counts while the test's thread reads.
    std::atomic<int> reds { 0 };
};

} // namespace

TEST_F(ControlsTest, ChoosingARadioButtonTurnsTheOthersOfItsParentOff)
{
    auto* box = new BBox(BRect(5, 5, 150, 150), "box");
    fBackground->AddChild(box);
    BRadioButton* radios[3];
    const uint32 codes[3] = { 'red', 'gre', 'blu' };
    for (int i = 0; i < 3; i++) {
        // The rows are 17 pixels apart: the tops are 10, 27 and 44, each one pixel below the
        // bottom of the row before.
        radios[i] = new BRadioButton(
            BRect(3, 10 + 17 * i, 95, 26 + 17 * i), "radio", "Colour", new BMessage(codes[i]));
        radios[i]->ResizeToPreferred();
        // A control without a target of its own sends to its window, so the recorder has to be
        // named here.
        radios[i]->SetTarget(fRecorder);
        box->AddChild(radios[i]);
    }
    // A radio button of another parent is not in the group.
    auto* outsider = new BRadioButton(BRect(160, 10, 250, 26), "outsider", "Other", nullptr);
    fBackground->AddChild(outsider);
    // SetValue() changes the state without sending the message, so the recorder is still empty
    // when the click comes.
    outsider->SetValue(B_CONTROL_ON);
    radios[0]->SetValue(B_CONTROL_ON);
    Show();

    ClickView(radios[1]);
    // The recorder is a looper with its own thread, so its list is read after the message is known
    // to have arrived.
    ASSERT_TRUE(fRecorder->WaitFor(1));
    fWindow->Lock();
    EXPECT_EQ(radios[0]->Value(), B_CONTROL_OFF);
    EXPECT_EQ(radios[1]->Value(), B_CONTROL_ON);
    EXPECT_EQ(radios[2]->Value(), B_CONTROL_OFF);
    EXPECT_EQ(outsider->Value(), B_CONTROL_ON);
    fWindow->Unlock();
    // The button that was turned off by the choice sends nothing; the one code is that of the
    // clicked button.
    EXPECT_EQ(fRecorder->Codes(), std::vector<uint32>({ 'gre' }));

    // The invocation carries the time and the control, as the platform's does.
    BMessage sent = fRecorder->At(0);
    int64 when = 0;
    void* source = nullptr;
    EXPECT_EQ(sent.FindInt64("when", &when), B_OK);
    EXPECT_GT(when, 0);
    EXPECT_EQ(sent.FindPointer("source", &source), B_OK);
    EXPECT_EQ(source, radios[1]);

    // A disabled radio button cannot be chosen.
    fWindow->Lock();
    radios[2]->SetEnabled(false);
    fWindow->Unlock();
    // ClickView() ends with Sync(), so the window has handled the click before the values are
    // read.
    ClickView(radios[2]);
    fWindow->Lock();
    EXPECT_EQ(radios[2]->Value(), B_CONTROL_OFF);
    EXPECT_EQ(radios[1]->Value(), B_CONTROL_ON);
    fWindow->Unlock();
    EXPECT_EQ(fRecorder->Codes().size(), 1u);
}

TEST_F(ControlsTest, SpaceOnARadioButtonBeforeShowSelectsItAndQueuesItsMessage)
{
    auto* window = new CountingWindow();
    auto* background = new BView(window->Bounds(), nullptr, B_FOLLOW_ALL, 0);
    auto* box = new BBox(BRect(3, 30, 100, 235), "color");
    auto* red = new BRadioButton(BRect(3, 10, 95, 26), "red", "Red", new BMessage('red'));
    auto* green = new BRadioButton(BRect(3, 27, 95, 43), "green", "Green", new BMessage('gre'));
    red->SetTarget(window);
    green->SetTarget(window);
    box->AddChild(red);
    box->AddChild(green);
    background->AddChild(box);
    window->AddChild(background);
    // Green starts as the chosen one, so that the key press on red has something to turn off.
    green->SetValue(B_CONTROL_ON);

    // The constructing thread still holds the window; its thread does not run.
    red->KeyDown(" ", 1);
    EXPECT_EQ(red->Value(), B_CONTROL_ON);
    EXPECT_EQ(green->Value(), B_CONTROL_OFF);
    // The message is already queued but not handled, since the window's looper starts with Show().
    EXPECT_EQ(window->reds.load(), 0);

    window->Show();
    BMessage reply;
    // Messages are handled in order and this call waits for its reply, so 'red', queued earlier,
    // has been counted when it returns.
    BMessenger(window).SendMessage('sync', &reply);
    EXPECT_EQ(window->reds.load(), 1);
    // Quit() needs the window locked, and deletes it together with its views.
    if (window->Lock())
        window->Quit();
}

TEST_F(ControlsTest, CheckBoxTogglesByClickAndBySpace)
{
    auto* check
        = new BCheckBox(BRect(10, 10, 100, 26), "angle", "Fixed angle", new BMessage('ang'));
    check->ResizeToPreferred();
    check->SetTarget(fRecorder);
    fBackground->AddChild(check);
    Show();

    ClickView(check);
    ASSERT_TRUE(fRecorder->WaitFor(1));
    fWindow->Lock();
    EXPECT_EQ(check->Value(), B_CONTROL_ON);
    // Keys go to the focus view, so the check box needs the focus before the space is sent.
    check->MakeFocus(true);
    fWindow->Unlock();

    Key(" ");
    // WaitFor() is given the total so far, the click's message and this one, not the number of new
    // messages.
    ASSERT_TRUE(fRecorder->WaitFor(2));
    fWindow->Lock();
    EXPECT_EQ(check->Value(), B_CONTROL_OFF);
    fWindow->Unlock();

    // A press that is released outside the box changes nothing.
    fWindow->Lock();
    // The frame is in the coordinates of fBackground, which lies at the window's origin, so it
    // serves as window coordinates for the mouse.
    const BRect frame = check->Frame();
    fWindow->Unlock();
    Mouse(B_MOUSE_DOWN, BPoint(frame.left + 4, frame.top + 4), B_PRIMARY_MOUSE_BUTTON);
    Mouse(B_MOUSE_MOVED, BPoint(frame.right + 40, frame.bottom + 40), B_PRIMARY_MOUSE_BUTTON);
    Mouse(B_MOUSE_UP, BPoint(frame.right + 40, frame.bottom + 40), 0);
    // Mouse() does not call Sync() itself, so this lets the window handle all three events before
    // the value is checked.
    Sync();
    fWindow->Lock();
    EXPECT_EQ(check->Value(), B_CONTROL_OFF);
    fWindow->Unlock();
    // Turning on and turning off send the same code; the press released outside adds no third one.
    EXPECT_EQ(fRecorder->Codes(), std::vector<uint32>({ 'ang', 'ang' }));
}

TEST_F(ControlsTest, EnterPressesTheDefaultButtonButNotFromATextField)
{
    auto* field
        = new BTextControl(BRect(10, 10, 105, 30), "main_rad", "Main Radius", "250", nullptr);
    field->SetDivider(60);
    auto* draw = new BButton(BRect(20, 60, 80, 80), "draw", "Draw!", new BMessage('draw'));
    auto* clear = new BButton(BRect(20, 100, 80, 120), "clear", "Clear", new BMessage('MFnw'));
    draw->SetTarget(fRecorder);
    clear->SetTarget(fRecorder);
    fBackground->AddChild(field);
    fBackground->AddChild(draw);
    fBackground->AddChild(clear);
    draw->MakeDefault(true);
    EXPECT_TRUE(draw->IsDefault());
    EXPECT_EQ(fWindow->DefaultButton(), draw);
    Show();

    // The test has given no view the focus yet, so Enter goes to the window's default button.
    Key(K(B_ENTER));
    ASSERT_TRUE(fRecorder->WaitFor(1));
    EXPECT_EQ(fRecorder->Codes(), std::vector<uint32>({ 'draw' }));

    // Enter in a field with no message sends nothing at all.
    ClickView(field);
    Key(K(B_ENTER));
    // There is no message to wait for here, so the window is allowed to finish before the count is
    // checked.
    Sync();
    EXPECT_EQ(fRecorder->Codes().size(), 1u);

    // Clicking the other button invokes it on release; the default stays.
    ClickView(clear);
    ASSERT_TRUE(fRecorder->WaitFor(2));
    EXPECT_EQ(fRecorder->At(1).what, uint32('MFnw'));
    fWindow->Lock();
    EXPECT_TRUE(draw->IsDefault());
    EXPECT_FALSE(clear->IsDefault());
    // Buttons are as high as their label needs, whatever frame they got.
    EXPECT_EQ(draw->Frame().left, 20);
    // The width stays as given, from 20 to 80, while the height may grow from the given 21 pixels
    // to at most 30. Height() is bottom minus top, hence the 1 added for the number of pixels.
    EXPECT_EQ(draw->Frame().right, 80);
    EXPECT_LE(draw->Frame().Height() + 1, 30);
    fWindow->Unlock();
}

TEST_F(ControlsTest, PreferredSizesFitTheMainWindowsRows)
{
    auto* radio = new BRadioButton(BRect(3, 10, 95, 26), "red", "Rainbow", nullptr);
    auto* check = new BCheckBox(BRect(3, 405, 95, 421), "angle", "Fixed angle", nullptr);
    auto* field = new BTextControl(BRect(3, 235, 98, 255), "f", "Hole Position", "100", nullptr);
    fBackground->AddChild(radio);
    fBackground->AddChild(check);
    fBackground->AddChild(field);
    float width, height;
    radio->GetPreferredSize(&width, &height);
    // The limits come from the given frame: rows 17 pixels apart, and 95 - 3 = 92 across.
    EXPECT_LE(height, 17);
    EXPECT_LE(width, 92);
    check->GetPreferredSize(&width, &height);
    EXPECT_LE(height, 20);
    // The given frame, 235 to 255, is 21 pixels high by this count, so the field has to set a
    // smaller height itself to pass.
    EXPECT_LE(field->Frame().Height() + 1, 20);
}
