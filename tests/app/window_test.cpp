// The main window as it comes up: its views, their places, names and flags,
// the first state of every control, and the trace of the messages it handles.
#include "ProgramHarness.h"

#include <Bitmap.h>
#include <Box.h>
#include <CheckBox.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <RadioButton.h>
#include <Slider.h>
#include <TextControl.h>
#include <TextView.h>

#include "TranslatorSavePanel.h"

#include <cstring>

using programtest::RunningProgram;
using programtest::WaitFor;

namespace {

// Checks how the main window comes up and how it answers commands, starting a new program in each
// test. Views and fields are mostly read inside Locked, which passes the window to a function,
// because the window runs in its own thread. Commands go through Handle, which comes back once the
// message has been handled, so the effect can be examined next. Larger expectations stand in
// tables walked by index, and their order is part of what is tested.
TEST(MainWindow, ComesUpWithItsFrameTitleAndFlags)
{
    RunningProgram program;
    program.Locked([](clsMainWindow* w) {
        EXPECT_STREQ(w->Title(), "Whirligram v1.2");
        // BRect includes both edges, so a width of 600 covers 601 pixels and the height of 530
        // covers 531.
        EXPECT_EQ(w->Frame(), BRect(100, 100, 700, 630));
        EXPECT_EQ(w->Bounds(), BRect(0, 0, 600, 530));
        EXPECT_EQ(w->Flags(), uint32(B_NOT_RESIZABLE | B_NOT_ZOOMABLE));
        EXPECT_EQ(w->Type(), B_TITLED_WINDOW);
    });
}

TEST(MainWindow, HoldsItsViewsInOrderWithTheirNamesPlacesAndFlags)
{
    // One child of the window. A flags value of 0 means that the loop does not compare them, as a
    // negative right edge means that the width is left open.
    struct Expected {
        const char* name;
        float left, top, right; // right < 0: not fixed
        uint32 resizingMode;
        uint32 flags;
    };
    const uint32 follow = B_FOLLOW_LEFT | B_FOLLOW_TOP;
    const uint32 control = B_WILL_DRAW | B_NAVIGABLE;
    // The rows follow the order of the window's children, so adding or moving a view means
    // changing the same place here.
    const Expected topLevel[] = {
        { "menubar", 0, 0, 600, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, 0 },
        // A text field hands B_NAVIGABLE on to its entry box (checked below).
        { "main_rad", 3, 235, 98, follow, B_WILL_DRAW },
        { "sub_rad", 3, 255, 98, follow, B_WILL_DRAW },
        { "int_rad", 3, 275, 98, follow, B_WILL_DRAW },
        { "hole_pos", 3, 295, 98, follow, B_WILL_DRAW },
        { "draw", 20, 330, 80, follow, control },
        { "clear", 20, 370, 80, follow, control },
        { "angle", 3, 405, -1, follow, control },
        { "trdg", 3, 425, -1, follow, control },
        { "Drawing", 101, 25, 600, follow,
            B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE | B_SUBPIXEL_PRECISE },
        { nullptr, 0, 0, 600, follow, 0 },
    };
    RunningProgram program;
    program.Locked([&](clsMainWindow* w) {
        // Has to stop the test on a mismatch, since the loop uses the child's index in the table
        // as well.
        ASSERT_EQ(w->CountChildren(), int32(std::size(topLevel)));
        for (int32 i = 0; i < w->CountChildren(); i++) {
            const Expected& e = topLevel[i];
            BView* view = w->ChildAt(i);
            SCOPED_TRACE(e.name ? e.name : "background view");
            if (e.name == nullptr) {
                EXPECT_TRUE(view->Name() == nullptr || view->Name()[0] == '\0');
            } else {
                EXPECT_STREQ(view->Name(), e.name);
            }
            EXPECT_EQ(view->Frame().left, e.left);
            EXPECT_EQ(view->Frame().top, e.top);
            if (e.right >= 0) {
                // The check boxes "angle" and "trdg" carry -1 and are skipped here; the other rows
                // have a fixed right edge.
                EXPECT_EQ(view->Frame().right, e.right);
            }
            EXPECT_EQ(view->ResizingMode(), e.resizingMode);
            if (e.flags != 0) {
                EXPECT_EQ(view->Flags(), e.flags);
            }
        }
        // The canvas is 500 by 502 pixels, while the bitmap has 501 by 504, so one column and two
        // rows of the image are never on show.
        EXPECT_EQ(w->Drawing->Frame(), BRect(101, 25, 600, 526));
        EXPECT_TRUE(w->main_rad->TextView()->Flags() & B_NAVIGABLE);
        // The unnamed background view is the last child. Its flags are really 0, which the table
        // cannot express, so they are compared separately below.
        BView* background = w->ChildAt(w->CountChildren() - 1);
        EXPECT_EQ(background->Frame(), BRect(0, 0, 600, 530));
        EXPECT_EQ(background->ViewColor(), ui_color(B_PANEL_BACKGROUND_COLOR));
        EXPECT_EQ(background->Flags(), 0u);

        ASSERT_EQ(background->CountChildren(), 1);
        BView* box = background->ChildAt(0);
        EXPECT_STREQ(box->Name(), "color");
        EXPECT_EQ(box->Frame(), BRect(3, 30, 100, 235));
        EXPECT_EQ(box->Flags(), uint32(B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP));
        EXPECT_STREQ(dynamic_cast<BBox*>(box)->Label(), "Color");

        const char* radios[]
            = { "red", "green", "blue", "yellow", "violet", "orange", "rainbow", "random" };
        const char* labels[]
            = { "Red", "Green", "Blue", "Yellow", "Violet", "Orange", "Rainbow", "Random" };
        // Eight radio buttons and then the slider, which is why the slider is fetched as child 8
        // after the loop.
        ASSERT_EQ(box->CountChildren(), 9);
        for (int i = 0; i < 8; i++) {
            SCOPED_TRACE(radios[i]);
            auto* radio = dynamic_cast<BRadioButton*>(box->ChildAt(i));
            ASSERT_NE(radio, nullptr);
            EXPECT_STREQ(radio->Name(), radios[i]);
            EXPECT_STREQ(radio->Label(), labels[i]);
            // The buttons stand 17 apart: the first at 10, the last at 10 + 17 * 7 = 129, above
            // the slider at 148.
            EXPECT_EQ(radio->Frame().LeftTop(), BPoint(3, 10 + 17 * i));
            // A disabled control cannot take the focus, so it is not navigable.
            EXPECT_EQ(radio->Flags(), uint32(i < 6 ? B_WILL_DRAW | B_NAVIGABLE : B_WILL_DRAW));
            // Indices 6 and 7, "rainbow" and "random", are shown but cannot be chosen.
            EXPECT_EQ(radio->IsEnabled(), i < 6);
            EXPECT_EQ(radio->Value(), i == 0 ? B_CONTROL_ON : B_CONTROL_OFF);
        }
        auto* slider = dynamic_cast<BSlider*>(box->ChildAt(8));
        ASSERT_NE(slider, nullptr);
        EXPECT_STREQ(slider->Name(), "pen_width");
        EXPECT_EQ(slider->Frame().LeftTop(), BPoint(3, 148));
        EXPECT_EQ(slider->Frame().right, 95);
        EXPECT_EQ(slider->Flags(), uint32(B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE));
        EXPECT_EQ(slider->Value(), 1);
        // Without a message of its own, the slider sends no command to the window when it is
        // moved.
        EXPECT_EQ(slider->Message(), nullptr);
        EXPECT_EQ(slider->ViewColor(), make_color(219, 219, 219));
        EXPECT_EQ(slider->BarColor(), make_color(0, 215, 185));
    });
}

TEST(MainWindow, ControlsStartWithTheirDefaults)
{
    RunningProgram program;
    program.Locked([](clsMainWindow* w) {
        EXPECT_STREQ(w->main_rad->Text(), "250");
        EXPECT_STREQ(w->sub_rad->Text(), "225");
        EXPECT_STREQ(w->int_rad->Text(), "200");
        EXPECT_STREQ(w->hole_pos->Text(), "100");
        EXPECT_STREQ(w->main_rad->Label(), "Main Radius");
        EXPECT_STREQ(w->hole_pos->Label(), "Hole Position");
        EXPECT_EQ(w->main_rad->Divider(), 60);
        EXPECT_TRUE(w->main_rad->IsEnabled());
        // The field belongs to the third gear and is disabled to agree with the unticked "trdg"
        // box below; the two must start in step.
        EXPECT_FALSE(w->sub_rad->IsEnabled());
        EXPECT_EQ(w->main_rad->Message(), nullptr);
        EXPECT_EQ(w->angle->Value(), B_CONTROL_ON);
        EXPECT_EQ(w->trdg->Value(), B_CONTROL_OFF);
        EXPECT_STREQ(w->drawB->Label(), "Draw!");
        EXPECT_EQ(w->drawB->Message()->what, DRAW_BUTTON);
        EXPECT_TRUE(w->drawB->IsDefault());
        // The button carries the same code as the Clear menu item, so both reach the window as one
        // command.
        EXPECT_EQ(w->clearB->Message()->what, MENU_FILE_CLEAR);
        EXPECT_EQ(w->threadID, 0);
        EXPECT_EQ(w->Drawing->ViewColor(), make_color(219, 219, 219));

        BMenu* file = w->menubar->SubmenuAt(0);
        ASSERT_NE(file, nullptr);
        // A menu entry; a null label stands for a separator, of which only the missing message is
        // checked.
        struct Item {
            const char* label;
            uint32 what;
            char shortcut;
            bool enabled;
        };
        const Item items[] = { { "Clear", MENU_FILE_CLEAR, 'N', true },
            { "Save As...", MENU_FILE_SAVEAS, 'S', true }, { nullptr, 0, 0, false },
            { "Page Setup", MENU_FILE_PAGESETUP, 'G', false },
            { "Print...", MENU_FILE_PRINT, 'P', false }, { nullptr, 0, 0, false },
            { "Quit", MENU_FILE_QUIT, 'Q', true } };
        ASSERT_EQ(file->CountItems(), int32(std::size(items)));
        for (int32 i = 0; i < file->CountItems(); i++) {
            BMenuItem* item = file->ItemAt(i);
            if (items[i].label == nullptr) {
                EXPECT_EQ(item->Message(), nullptr);
                continue;
            }
            EXPECT_STREQ(item->Label(), items[i].label);
            EXPECT_EQ(item->Message()->what, items[i].what);
            EXPECT_EQ(item->Shortcut(), items[i].shortcut);
            EXPECT_EQ(item->IsEnabled(), items[i].enabled);
        }

        BBitmap* image = w->Drawing->image;
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Bounds(), BRect(0, 0, 500, 503));
        EXPECT_EQ(image->ColorSpace(), B_RGB32);
        // Four bytes for each of 501 pixels and no padding. The pixel loops here and in the export
        // tests count on this figure.
        EXPECT_EQ(image->BytesPerRow(), 2004);
        // The view shows the very bitmap that the canvas holds, not a copy, so what is drawn into
        // one is what the other displays.
        EXPECT_EQ(w->im_bit->Bitmap(), image);
        EXPECT_STREQ(w->im_bit->Name(), "im_bit");
        EXPECT_EQ(w->im_bit->ResizingMode(), uint32(B_FOLLOW_NONE));
        EXPECT_EQ(w->im_bit->Flags(),
            uint32(B_FULL_UPDATE_ON_RESIZE | B_PULSE_NEEDED | B_SUBPIXEL_PRECISE));
    });
    // Every pixel, the column and rows the canvas does not show included, is grey.
    BBitmap* image = program.window->Drawing->image;
    const uint8* bits = static_cast<const uint8*>(image->Bits());
    int notGrey = 0;
    for (int y = 0; y < 504; y++) {
        for (int x = 0; x < 501; x++) {
            // Only the three colour bytes are compared. The grey of a blank image is 216, slightly
            // darker than the 219 of the canvas's view colour.
            const uint8* p = bits + y * 2004 + x * 4;
            notGrey += p[0] == 216 && p[1] == 216 && p[2] == 216 ? 0 : 1;
        }
    }
    EXPECT_EQ(notGrey, 0);
}

TEST(MainWindow, StartsWithRedAsThePenColour)
{
    RunningProgram program;
    // The colour is set by a 'red' message that the window handles after it starts, so the test
    // polls for it and does not expect it at once.
    EXPECT_TRUE(WaitFor([&] {
        return program.Locked([](clsMainWindow* w) {
            return w->Colour.red == 255 && w->Colour.green == 0 && w->Colour.blue == 0;
        });
    }));
}

TEST(MainWindow, ColourCommandsSetThePenColour)
{
    struct Case {
        uint32 what;
        uint8 red, green, blue;
    };
    // The rows run in one program and build on each other. The list begins with green because red
    // is already set, and 'red' comes last of the working colours so that the rows after it can
    // show that red stays.
    const Case cases[] = { { 'gre', 0, 255, 0 }, { 'blu', 0, 0, 255 }, { 'yel', 255, 255, 0 },
        { 'vio', 190, 0, 140 }, { 'ora', 255, 140, 0 }, { 'red', 255, 0, 0 },
        // The disabled choices and the unhandled codes change nothing.
        { 'rai', 255, 0, 0 }, { 'ran', 255, 0, 0 }, { 'ang', 255, 0, 0 },
        { MENU_FILE_PAGESETUP, 255, 0, 0 }, { MENU_FILE_PRINT, 255, 0, 0 }, { 'zzzz', 255, 0, 0 } };
    RunningProgram program;
    for (const Case& c : cases) {
        program.Handle(c.what);
        const rgb_color colour = program.Locked([](clsMainWindow* w) { return w->Colour; });
        EXPECT_EQ(colour.red, c.red) << std::hex << c.what;
        EXPECT_EQ(colour.green, c.green) << std::hex << c.what;
        EXPECT_EQ(colour.blue, c.blue) << std::hex << c.what;
    }
}

TEST(MainWindow, SaveAsShowsTheSavePanelMadeHiddenAtStart)
{
    RunningProgram program;
    // The panel is fetched while the main window is locked, but it is a window of its own and
    // needs its own lock afterwards.
    BWindow* panel = program.Locked([](clsMainWindow* w) { return w->savepanel->Window(); });
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsHidden());
    program.Handle(MENU_FILE_SAVEAS);
    EXPECT_TRUE(WaitFor([&] {
        // Showing happens in another thread, so the state is read under the panel's lock, and the
        // lock is let go between polls to let the panel proceed.
        panel->Lock();
        const bool shown = !panel->IsHidden();
        panel->Unlock();
        return shown;
    }));
}

TEST(MainWindow, ThirdGearSwitchesTheThirdGearField)
{
    RunningProgram program;
    program.Locked([](clsMainWindow* w) { w->trdg->SetValue(B_CONTROL_ON); });
    // SetValue changes the box without sending its message, so the command that a click would send
    // has to be given by hand.
    program.Handle('trd');
    EXPECT_TRUE(program.Locked([](clsMainWindow* w) { return w->sub_rad->IsEnabled(); }));
    program.Locked([](clsMainWindow* w) { w->trdg->SetValue(B_CONTROL_OFF); });
    program.Handle('trd');
    EXPECT_FALSE(program.Locked([](clsMainWindow* w) { return w->sub_rad->IsEnabled(); }));
}

TEST(MainWindow, TracesEveryMessageItHandlesInOrder)
{
    // Capturing has to begin before the program starts, or the first line, for the 'red' sent at
    // startup, would be lost.
    testing::internal::CaptureStdout();
    {
        RunningProgram program;
        program.Handle('blu');
        program.Handle(MENU_FILE_PRINT);
        program.Handle('zzzz');
        program.Handle(MENU_FILE_QUIT);
        // The program must have ended before the captured text is fetched, so that the line for
        // the quit command is in it.
        program.Join();
    }
    const std::string trace = testing::internal::GetCapturedStdout();
    // Each line gives the code as characters and as eight hex digits. A code of three letters has
    // a zero top byte: b, l, u are 62, 6c, 75, which makes 0x00626c75.
    const char* expected[] = { "BMessage: 'red' 0x00726564", "BMessage: 'blu' 0x00626c75",
        "BMessage: 'MFpr' 0x4d467072", "BMessage: 'zzzz' 0x7a7a7a7a",
        "BMessage: 'MFqu' 0x4d467175" };
    size_t at = 0;
    for (const char* line : expected) {
        const size_t found = trace.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " not found after " << at << " in\n"
                                            << trace;
        // The next search starts behind this match, so the lines must come in this order, though
        // others may stand between them.
        at = found + 1;
    }
    // With position 0, rfind can match only at the very start, so this fails if anything is
    // printed before the first trace line.
    EXPECT_EQ(trace.rfind("BMessage: ", 0), 0u) << "the trace does not start with 'red'";
}

} // namespace
