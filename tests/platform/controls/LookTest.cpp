// One of every control in a window, as the display shows it. With
// CONTROLS_LOOK_DUMP set to a folder, the pictures are written there as PNG
// files for a person to look at; the checks here are rules a user sees.
#include "ControlsFixture.h"

#include <Alert.h>
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <RadioButton.h>
#include <ScrollBar.h>
#include <Slider.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>

#include <cstdio>

namespace {

// With CONTROLS_LOOK_DUMP set, writes the window as the display shows it.
void Dump(BWindow* window, const char* name)
{
    // Without the variable nothing is written, and the test still makes its checks.
    const char* folder = getenv("CONTROLS_LOOK_DUMP");
    if (folder == nullptr)
        return;
    // The window has to finish drawing before its picture is taken. A failed ASSERT here leaves
    // Dump() but not the test that called it.
    ASSERT_TRUE(test::WaitForIdle(window));
    const std::string path = std::string(folder) + "/" + name + ".png";
    EXPECT_EQ(test::WritePNG(path.c_str(), window), B_OK);
}

} // namespace

TEST_F(ControlsTest, EveryControlDrawsInTheBevelledLook)
{
    // ResizeTo() takes right minus left, so 419 by 329 gives 420 by 330 pixels. The fixture's 300
    // by 200 window is too small for the controls below.
    fWindow->ResizeTo(419, 329);
    fBackground->ResizeTo(419, 329);

    auto* bar = new BMenuBar(BRect(0, 0, 419, 20), "menubar");
    auto* file = new BMenu("File");
    file->AddItem(new BMenuItem("Clear", new BMessage('MFnw'), 'N'));
    file->AddItem(new BMenuItem("Save As...", new BMessage('MFsa'), 'S'));
    file->AddSeparatorItem();
    auto* print = new BMenuItem("Print...", new BMessage('MFpr'), 'P');
    // Some controls and items are disabled on purpose, so that the picture shows both states.
    print->SetEnabled(false);
    file->AddItem(print);
    file->AddSeparatorItem();
    file->AddItem(new BMenuItem("Quit", new BMessage('MFqu'), 'Q'));
    bar->AddItem(file);
    bar->AddItem(new BMenu("Edit"));
    // The bar is a child of the window itself, added after fBackground, and covers the top 21 rows
    // of it.
    fWindow->AddChild(bar);

    auto* box = new BBox(BRect(3, 30, 100, 235), "color");
    box->SetLabel("Color");
    fBackground->AddChild(box);
    const char* colours[]
        = { "Red", "Green", "Blue", "Yellow", "Violet", "Orange", "Rainbow", "Random" };
    for (int i = 0; i < 8; i++) {
        // The eighth row runs from 10 + 17 * 7 = 129 to 145, which leaves room for the slider that
        // starts at 148 in the same box.
        auto* radio = new BRadioButton(
            BRect(3, 10 + 17 * i, 95, 26 + 17 * i), colours[i], colours[i], new BMessage('colr'));
        radio->ResizeToPreferred();
        if (i >= 6)
            radio->SetEnabled(false);
        box->AddChild(radio);
        if (i == 0)
            radio->SetValue(B_CONTROL_ON);
    }
    auto* slider = new BSlider(
        BRect(3, 148, 95, 160), "pen_width", "Pen Width", nullptr, 1, 10, B_TRIANGLE_THUMB);
    // The position is a fraction of the range from 0 to 1, not one of the values 1 to 10.
    slider->SetPosition(0.3f);
    slider->SetLimitLabels("1", "10");
    slider->SetKeyIncrementValue(1);
    slider->SetBarColor(make_color(0, 215, 185));
    const rgb_color fill = make_color(255, 165, 185);
    slider->UseFillColor(true, &fill);
    // Ten marks for the ten values from 1 to 10, one for each.
    slider->SetHashMarkCount(10);
    slider->SetHashMarks(B_HASH_MARKS_BOTH);
    slider->SetViewColor(make_color(219, 219, 219));
    slider->SetLowColor(make_color(219, 219, 219));
    // Called once the labels and hash marks are set, since they take part in the preferred size.
    slider->ResizeToPreferred();
    box->AddChild(slider);

    const char* labels[] = { "Main Radius", "3rd Gear", "Int. Radius", "Hole Position" };
    const char* texts[] = { "250", "225", "200", "100" };
    BTextControl* fields[4];
    for (int i = 0; i < 4; i++) {
        // Each field starts where the frame before it ends: the tops are 235, 255, 275 and 295.
        fields[i] = new BTextControl(
            BRect(3, 235 + 20 * i, 98, 255 + 20 * i), "field", labels[i], texts[i], nullptr);
        fields[i]->SetDivider(60);
        fBackground->AddChild(fields[i]);
    }
    fields[1]->SetEnabled(false);

    auto* draw = new BButton(BRect(110, 30, 170, 50), "draw", "Draw!", new BMessage('draw'));
    auto* clear = new BButton(BRect(110, 70, 170, 90), "clear", "Clear", new BMessage('MFnw'));
    auto* off = new BButton(BRect(180, 70, 240, 90), "off", "Off", nullptr);
    off->SetEnabled(false);
    fBackground->AddChild(draw);
    fBackground->AddChild(clear);
    fBackground->AddChild(off);
    // Just one button is made the default, so that its edge can be compared with that of clear
    // further down.
    draw->MakeDefault(true);

    auto* angle = new BCheckBox(BRect(110, 105, 200, 120), "angle", "Fixed angle", nullptr);
    angle->ResizeToPreferred();
    angle->SetValue(B_CONTROL_ON);
    auto* third = new BCheckBox(BRect(110, 125, 200, 140), "trdg", "Third gear", nullptr);
    third->ResizeToPreferred();
    fBackground->AddChild(angle);
    fBackground->AddChild(third);

    auto* menu = new BPopUpMenu("FormatPopUpMenu");
    menu->AddItem(new BMenuItem("PNG image", new BMessage('sfpf')));
    menu->AddItem(new BMenuItem("JPEG image", new BMessage('sfpf')));
    menu->ItemAt(0)->SetMarked(true);
    auto* field = new BMenuField(BRect(110, 150, 400, 160), "FormatMenuField", "Format:", menu);
    // The divider is the width of the label in the plain font plus 7 pixels, so the label fits
    // whatever that font is.
    field->SetDivider(be_plain_font->StringWidth("Format:") + 7);
    fBackground->AddChild(field);

    auto* plain = new BBox(BRect(110, 185, 250, 230), "plain", B_FOLLOW_LEFT | B_FOLLOW_TOP,
        B_WILL_DRAW, B_PLAIN_BORDER);
    fBackground->AddChild(plain);
    auto* label = new BStringView(BRect(5, 5, 130, 20), "CountVw", "3 items");
    plain->AddChild(label);

    auto* target = new BView(BRect(270, 185, 380, 280), "PoseView", B_FOLLOW_NONE, B_WILL_DRAW);
    target->SetViewColor(make_color(255, 255, 255));
    fBackground->AddChild(target);
    // The bars sit directly beside the view they scroll: it ends at 380 across and 280 down, and
    // they start at 381 and 281.
    auto* vertical = new BScrollBar(
        BRect(381, 185, 381 + B_V_SCROLL_BAR_WIDTH, 280), "VScrollBar", target, 0, 300, B_VERTICAL);
    vertical->SetProportion(0.3f);
    // A fifth of the way through the range 0 to 300, so the thumb is drawn away from the end of
    // the bar.
    vertical->SetValue(60);
    auto* horizontal = new BScrollBar(BRect(270, 281, 380, 281 + B_H_SCROLL_BAR_HEIGHT),
        "HScrollBar", target, 0, 100, B_HORIZONTAL);
    horizontal->SetProportion(0.6f);
    fBackground->AddChild(vertical);
    fBackground->AddChild(horizontal);

    auto* name
        = new BTextControl(BRect(110, 245, 260, 265), "text view", "Name:", "curve.png", nullptr);
    name->SetDivider(40);
    fBackground->AddChild(name);

    Show();
    fWindow->Lock();
    name->MakeFocus(true);
    // Selects the first five characters, "curve", and leaves ".png" out, so the picture shows both
    // selected and plain text.
    name->TextView()->Select(0, 5);
    fWindow->Unlock();
    Sync();
    Dump(fWindow, "controls");

    Sync();
    fWindow->Lock();
    // The frames are copied under the lock and used after it is released. They are relative to
    // fBackground, which starts at the window's origin, so they also give window pixels.
    const BRect box0 = fields[0]->Frame();
    const BRect drawFrame = draw->Frame();
    const BRect clearFrame = clear->Frame();
    fWindow->Unlock();
    // The panel grey shows between the controls.
    EXPECT_EQ(test::WindowPixel(fWindow, 300, 100), make_color(216, 216, 216));
    // A sunken field: dark above, white inside.
    EXPECT_LT(test::WindowPixel(fWindow, int32(box0.left + 70), int32(box0.top)).red, 216);
    // The divider is at 60, so left + 70 above is in the text part, not the label. This point, 3
    // pixels from the right and 4 from the top, is inside the border and beyond the short text
    // "250".
    EXPECT_EQ(test::WindowPixel(fWindow, int32(box0.right - 3), int32(box0.top + 4)),
        make_color(255, 255, 255));
    // The default button has a dark ring at its edge; the other does not.
    EXPECT_LT(
        test::WindowPixel(fWindow, int32(drawFrame.left + 10), int32(drawFrame.top)).red, 120);
    // The same spot on a button that is not the default shows plain panel grey, so its outline
    // begins further in.
    EXPECT_EQ(test::WindowPixel(fWindow, int32(clearFrame.left + 10), int32(clearFrame.top)),
        make_color(216, 216, 216));

    // The open menu and an alert, each in its own window.
    fWindow->Lock();
    const BRect title = bar->ItemAt(0)->Frame();
    fWindow->Unlock();
    Mouse(B_MOUSE_DOWN, BPoint(title.left + 5, title.top + 5), B_PRIMARY_MOUSE_BUTTON);
    Mouse(B_MOUSE_UP, BPoint(title.left + 5, title.top + 5), 0);
    Sync();
    // Sync() waits for fWindow alone, while the menu appears in a window of its own, so its
    // opening is waited for separately.
    ASSERT_TRUE(WaitOpen(file, true));
    BWindow* popup = PopupOf(file);
    ASSERT_NE(popup, nullptr);
    {
        // While the menu is open it belongs to the pop-up window, so that window is locked to read
        // the item's frame, and unlocked before the mouse moves.
        popup->Lock();
        const BRect item = file->ItemAt(1)->Frame();
        popup->Unlock();
        // The pointer rests on "Save As...", an enabled item, so the picture can show how an item
        // looks under the mouse.
        test::MoveMouse(popup, BPoint(item.left + 10, item.top + 4));
        ASSERT_TRUE(test::WaitForIdle(popup));
    }
    Dump(popup, "menu");
    // Dismisses the menu without choosing, so no item is invoked.
    popup->PostMessage('_PDM');

    auto* alert = new BAlert("cantDraw",
        "Can't draw the curve! The drawing thread could not be "
        "started, so nothing was drawn.",
        "Cancel", "Ok", nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    // Show() returns at once, where Go() would wait for a button. Nobody presses one here, so the
    // alert is closed by hand after its picture is taken.
    alert->Show();
    Dump(alert, "alert");
    if (alert->Lock())
        alert->Quit();
    for (alert_type type : { B_INFO_ALERT, B_STOP_ALERT }) {
        auto* other = new BAlert(
            "", "Operation not supported", "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, type);
        other->Show();
        // The name depends on the type, so the second picture does not overwrite the first.
        Dump(other, type == B_INFO_ALERT ? "alert-info" : "alert-stop");
        if (other->Lock())
            other->Quit();
    }
}
