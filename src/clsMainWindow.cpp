// The main window's construction: its menu, controls, canvas and image.
#include "clsMainWindow.h"

#include "clsApp.h"
#include "DrawView.h"
#include "ExportQueue.h"
#include "globals.h"
#include "ImageFile.h"
#include "TranslatorSavePanel.h"

#include <Application.h>
#include <Bitmap.h>
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <RadioButton.h>
#include <Slider.h>
#include <TextControl.h>

#include <cstdio>

namespace {

// Lighter than kImageGrey (216): the ground of the canvas view, not of the image drawn on it.
const rgb_color kCanvasGrey = { 219, 219, 219, 255 };
const uint32 kFollowLeftTop = B_FOLLOW_LEFT | B_FOLLOW_TOP;

} // namespace

// The pointers start null because the constructor can return early, and ~clsMainWindow and
// LoopEnding test for null. The window's thread handles no message until clsApp calls Show.
clsMainWindow::clsMainWindow(const char* /*uWindowTitle*/)
    : BWindow(BRect(100, 100, 700, 630), "Whirligram v1.2", B_TITLED_WINDOW,
        B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE)
    , menubar(nullptr)
    , file(nullptr)
    , main_rad(nullptr)
    , sub_rad(nullptr)
    , int_rad(nullptr)
    , hole_pos(nullptr)
    , drawB(nullptr)
    , clearB(nullptr)
    , main_R(0)
    , sub_R(0)
    , int_R(0)
    , hole_P(0)
    , angle(nullptr)
    , trdg(nullptr)
    , pen_width(nullptr)
    , cur_GCD(0)
    , Drawing(nullptr)
    , im_bit(nullptr)
    , Colour { 0, 0, 0, 255 }
    , savepanel(nullptr)
    , threadID(0)
    , export_writer(nullptr)
{
    // Views come from a non-throwing allocation: a view that cannot be made
    // is null.
    BView* MainView = new BView(Bounds(), nullptr, kFollowLeftTop, 0);
    if (MainView == nullptr) {
        AppReturnValue = B_NO_MEMORY;
        be_app->PostMessage(B_QUIT_REQUESTED);
        return;
    }
    MainView->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    MainView->SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));

    // Set before the fields array below copies them into the text fields. Each drawing reads the
    // fields again, so these are only the starting values.
    main_R = 250;
    sub_R = 225;
    int_R = 200;
    hole_P = 100;

    BRect menuFrame = Bounds();
    menuFrame.bottom = 20;
    menubar = new BMenuBar(
        menuFrame, "menubar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, true);
    AddChild(menubar);

    file = new BMenu("File", B_ITEMS_IN_COLUMN);
    file->AddItem(new BMenuItem("Clear", new BMessage(MENU_FILE_CLEAR), 'N'));
    file->AddItem(new BMenuItem("Save As...", new BMessage(MENU_FILE_SAVEAS), 'S'));
    file->AddSeparatorItem();
    BMenuItem* pageSetup = new BMenuItem("Page Setup", new BMessage(MENU_FILE_PAGESETUP), 'G');
    pageSetup->SetEnabled(false);
    file->AddItem(pageSetup);
    BMenuItem* print = new BMenuItem("Print...", new BMessage(MENU_FILE_PRINT), 'P');
    print->SetEnabled(false);
    file->AddItem(print);
    file->AddSeparatorItem();
    file->AddItem(new BMenuItem("Quit", new BMessage(MENU_FILE_QUIT), 'Q'));
    menubar->AddItem(file);

    BBox* colorBox = new BBox(BRect(3, 30, 100, 235), "color", kFollowLeftTop,
        B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP, B_FANCY_BORDER);
    colorBox->SetLabel("Color");
    MainView->AddChild(colorBox);

    struct RadioChoice {
        const char* label;
        const char* name;
        uint32 what;
        bool enabled;
    };
    // Each enabled choice needs a row with its code in kPenColours, or the click would leave
    // Colour as it was. The first row is the one chosen at the start.
    static const RadioChoice kRadioChoices[] = {
        { "Red", "red", 'red', true },
        { "Green", "green", 'gre', true },
        { "Blue", "blue", 'blu', true },
        { "Yellow", "yellow", 'yel', true },
        { "Violet", "violet", 'vio', true },
        { "Orange", "orange", 'ora', true },
        { "Rainbow", "rainbow", 'rai', false },
        { "Random", "random", 'ran', false },
    };
    BRadioButton* redRadio = nullptr;
    float top = 10;
    // Rows are 17 apart: the eighth starts at 10 + 7 * 17 = 129 and is laid out to end at 145,
    // just above the slider at 148.
    for (const RadioChoice& choice : kRadioChoices) {
        BMessage* message = new BMessage(choice.what);
        BRadioButton* radio = new BRadioButton(BRect(3, top, 95, top + 16), choice.name,
            choice.label, message, kFollowLeftTop, B_WILL_DRAW | B_NAVIGABLE);
        radio->SetTarget(this);
        radio->ResizeToPreferred();
        if (!choice.enabled)
            radio->SetEnabled(false);
        colorBox->AddChild(radio);
        if (redRadio == nullptr)
            redRadio = radio;
        top += 17;
    }

    // No message: a move of the slider tells nobody, and DrawImage reads the value when a drawing
    // starts.
    pen_width = new BSlider(BRect(3, 148, 95, 148 + 16), "pen_width", "Pen Width", nullptr, 1, 10,
        B_TRIANGLE_THUMB, kFollowLeftTop, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
    pen_width->SetPosition(0.0);
    pen_width->SetLimitLabels("1", "10");
    pen_width->SetKeyIncrementValue(1);
    pen_width->SetBarColor(make_color(0, 215, 185));
    const rgb_color fill = make_color(255, 165, 185);
    pen_width->UseFillColor(true, &fill);
    pen_width->SetHashMarkCount(10);
    pen_width->SetHashMarks(B_HASH_MARKS_BOTH);
    pen_width->SetLowColor(219, 219, 219);
    pen_width->SetViewColor(219, 219, 219);
    float preferredWidth;
    float preferredHeight;
    pen_width->GetPreferredSize(&preferredWidth, &preferredHeight);
    pen_width->ResizeTo(pen_width->Bounds().Width(), preferredHeight);
    colorBox->AddChild(pen_width);

    char number[16];
    struct Field {
        BTextControl** control;
        const char* label;
        const char* name;
        int value;
    };
    const Field fields[] = {
        { &main_rad, "Main Radius", "main_rad", main_R },
        { &sub_rad, "3rd Gear", "sub_rad", sub_R },
        { &int_rad, "Int. Radius", "int_rad", int_R },
        { &hole_pos, "Hole Position", "hole_pos", hole_P },
    };
    top = 235;
    for (const Field& field : fields) {
        snprintf(number, sizeof number, "%d", field.value);
        BTextControl* control = new BTextControl(BRect(3, top, 98, top + 18), field.name,
            field.label, number, nullptr, kFollowLeftTop, B_WILL_DRAW | B_NAVIGABLE);
        control->SetDivider(60);
        AddChild(control);
        *field.control = control;
        // sub_rad was stored just above. The field starts disabled to match "Third gear", which
        // starts off; SetValue sends no message, so the 'trd' command would not do it.
        if (control == sub_rad)
            sub_rad->SetEnabled(false);
        top += 20;
    }

    // The button's message doubles as the drawing state: SetDrawButton swaps it for STOP_DRAWING,
    // and StartDrawing and DrawingRuns read it back.
    drawB = new BButton(BRect(20, 330, 80, 354), "draw", "Draw!", new BMessage(DRAW_BUTTON),
        kFollowLeftTop, B_WILL_DRAW | B_NAVIGABLE);
    drawB->SetTarget(this);
    AddChild(drawB);
    drawB->MakeDefault(true);

    clearB = new BButton(BRect(20, 370, 80, 394), "clear", "Clear", new BMessage(MENU_FILE_CLEAR),
        kFollowLeftTop, B_WILL_DRAW | B_NAVIGABLE);
    clearB->SetTarget(this);
    AddChild(clearB);

    // MessageReceived has no case for 'ang'; the box counts through its value, which DrawImage
    // reads at the start.
    angle = new BCheckBox(BRect(3, 405, 98, 421), "angle", "Fixed angle", new BMessage('ang'),
        kFollowLeftTop, B_WILL_DRAW | B_NAVIGABLE);
    angle->ResizeToPreferred();
    angle->SetTarget(this);
    angle->SetValue(B_CONTROL_ON);
    AddChild(angle);

    trdg = new BCheckBox(BRect(3, 425, 98, 441), "trdg", "Third gear", new BMessage('trd'),
        kFollowLeftTop, B_WILL_DRAW | B_NAVIGABLE);
    trdg->ResizeToPreferred();
    trdg->SetTarget(this);
    trdg->SetValue(B_CONTROL_OFF);
    AddChild(trdg);

    // The canvas is 500 by 502 pixels and the image 501 by 504, so drawn at (0, 0) the image
    // covers it.
    Drawing = new DrawView(BRect(101, 25, 600, 526), "Drawing", kFollowLeftTop,
        B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE | B_SUBPIXEL_PRECISE);
    Drawing->SetViewColor(kCanvasGrey);
    Drawing->SetLowColor(kCanvasGrey);
    Drawing->SetHighColor(kCanvasGrey);

    // It must accept child views, since im_bit draws into it, and be B_RGB32, since FillImageGrey
    // steps 4 bytes a pixel.
    Drawing->image = new BBitmap(BRect(0, 0, 500, 503), B_RGB32, true, true);
    im_bit = new BView(BRect(0, 0, 500, 503), "im_bit", B_FOLLOW_NONE,
        B_FULL_UPDATE_ON_RESIZE | B_PULSE_NEEDED | B_SUBPIXEL_PRECISE);
    // The bitmap owns the view from here on and deletes it with itself.
    Drawing->image->AddChild(im_bit);

    // A stroke in this colour would not show on the empty image; the click on "Red" below replaces
    // it once its message is handled. Alpha keeps the 255 from the initialiser.
    Colour.red = kImageGrey.red;
    Colour.green = kImageGrey.green;
    Colour.blue = kImageGrey.blue;
    FillImageGrey(Drawing->image);

    AddChild(Drawing);
    AddChild(MainView);

    // A key-down of a space acts as a click: "Red" becomes the choice and its
    // message waits in the queue until the window's thread starts.
    redRadio->KeyDown(" ", 1);

    export_writer = new ExportWriter(this);
    // A looper delivers only to handlers of its own, so WriteWaitingExportsNext could not post to
    // this one otherwise.
    AddHandler(export_writer);

    // The save panel keeps copies of the messenger and the message.
    BMessenger panelTarget(this);
    // The panel reuses this code for each reply, and MessageReceived answers it by saving or by
    // queueing the request.
    BMessage panelMessage('sfpl');
    savepanel = new TranslatorSavePanel("TranslatorSavePanel", &panelTarget, nullptr, 0, false,
        &panelMessage, nullptr, false, true);
}

// ~BWindow deletes its views but not other handlers, so this one is removed and deleted by hand.
clsMainWindow::~clsMainWindow()
{
    if (export_writer != nullptr) {
        RemoveHandler(export_writer);
        delete export_writer;
    }
}

void clsMainWindow::LoopEnding()
{
    // The drawing thread borrows the views and the image, so it ends first.
    // A save or a drop that waited for it is written now: the user asked
    // for the file before quitting.
    EndDrawingThread();
    // Called directly, as a message posted now would not be handled any more. EndDrawingThread has
    // left threadID at 0 or below, so DrawingRuns is false even if the button still says "Stop",
    // and nothing is held back. It must come before the image is taken from the canvas, because
    // SaveImage reads Drawing->image.
    WriteWaitingExports();
    // The views stay until ~BWindow deletes them, but the image is not one
    // of them: it goes here, and im_bit, its child, with it. The canvas must
    // not keep a pointer to it meanwhile.
    BBitmap* image = nullptr;
    // Drawing is null if the constructor returned early; deleting the null image is then harmless.
    if (Drawing != nullptr) {
        image = Drawing->image;
        Drawing->image = nullptr;
    }
    BWindow::LoopEnding();
    // Cleared before the image goes, as deleting it also deletes the view im_bit points to.
    Drawing = nullptr;
    im_bit = nullptr;
    delete image;
}
