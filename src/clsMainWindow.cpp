#include "clsMainWindow.h"

#include "clsApp.h"
#include "globals.h"
#include "TranslatorSavePanel.h"

#include <Alert.h>
#include <Application.h>
#include <AtomicFileWriter.h>
#include <Bitmap.h>
#include <BitmapStream.h>
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <Entry.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Messenger.h>
#include <RadioButton.h>
#include <Slider.h>
#include <TextControl.h>
#include <TranslatorRoster.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

const rgb_color kImageGrey = { 216, 216, 216, 255 };
const rgb_color kCanvasGrey = { 219, 219, 219, 255 };
const uint32 kFollowLeftTop = B_FOLLOW_LEFT | B_FOLLOW_TOP;

// The pen colours, by the command of the radio button that picks each.
struct PenColour {
    uint32 what;
    uint8 red;
    uint8 green;
    uint8 blue;
};

const PenColour kPenColours[] = {
    { 'red', 255, 0, 0 },
    { 'gre', 0, 255, 0 },
    { 'blu', 0, 0, 255 },
    { 'yel', 255, 255, 0 },
    { 'vio', 190, 0, 140 },
    { 'ora', 255, 140, 0 },
};

const PenColour* FindPenColour(uint32 what)
{
    for (const PenColour& colour : kPenColours) {
        if (colour.what == what)
            return &colour;
    }
    return nullptr;
}

// The number at the start of a field's text, as atoi reads it (leading
// blanks, a sign, decimal digits; 0 when there is none), but a number too big
// for an int is clamped to INT_MIN or INT_MAX instead of overflowing.
int TextToInt(const char* text)
{
    if (text == nullptr)
        return 0;
    long long value = strtoll(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

void ShowInfoAlert(const char* title, const char* text, const char* button)
{
    BAlert* alert
        = new BAlert(title, text, button, nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
    alert->Go();
}

// What an export tells the user when it fails; a null text says nothing.
struct ExportAlerts {
    const char* cannotCreate; // the writer could not make the new file
    const char* cannotWrite; // the translation or the commit failed
    // A name taken while the image was written (by a writer that keeps
    // what is there) is a file that could not be made: a drop does not
    // report it.
    bool quietWhenNameTaken;
};

// Writes *image through translate(stream, file) into the writer's new file,
// under the image's lock so that a running drawing is finished first and
// the file holds a whole picture, and then lets the file replace (or take)
// its name; a failure removes the new file before the user hears of it.
template<typename Translate>
void WriteImageFile(BBitmap*& image, platform::AtomicFileWriter& writer, Translate&& translate,
    const ExportAlerts& alerts)
{
    if (writer.InitCheck() != B_OK) {
        if (alerts.cannotCreate != nullptr)
            ShowInfoAlert(nullptr, alerts.cannotCreate, "OK");
        return;
    }
    status_t status;
    {
        const bool locked = image->Lock();
        BBitmapStream stream(image);
        status = translate(&stream, writer.File());
        stream.DetachBitmap(&image);
        if (locked)
            image->Unlock();
    }
    if (status == B_OK)
        status = writer.Commit();
    if (status != B_OK && !(alerts.quietWhenNameTaken && status == B_FILE_EXISTS)) {
        writer.Abort();
        if (alerts.cannotWrite != nullptr)
            ShowInfoAlert(nullptr, alerts.cannotWrite, "OK");
    }
}

// Paints every pixel of the image grey, one whole pixel at a time at its byte
// offset. Not under the image's lock, even while a drawing runs: SetBits
// stores each pixel as one atomic 32-bit store, and the drawing reads and
// writes its pixels the same way, so the worst that can happen is that a
// stroke made at the same moment stays or vanishes, which is what clearing
// during a drawing means anyway.
void FillImageGrey(BBitmap* image)
{
    const uint8 pixel[4] = { kImageGrey.blue, kImageGrey.green, kImageGrey.red, 255 };
    const int32 width = image->Bounds().IntegerWidth() + 1;
    const int32 height = image->Bounds().IntegerHeight() + 1;
    const int32 rowBytes = image->BytesPerRow();
    for (int32 y = 0; y < height; y++) {
        for (int32 x = 0; x < width; x++)
            image->SetBits(pixel, 4, y * rowBytes + x * 4, B_RGB32);
    }
}

const uint32 kWriteWaitingExports = 'Wexp';

int32 DrawerEntry(void* window)
{
    return clsMainWindow::DrawImage(static_cast<clsMainWindow*>(window));
}

} // namespace

// #pragma mark - clsMainWindow

// ExportWriter: a handler of the window's own that writes the saves and
// drops that waited for a drawing, as a step of its own in the window's
// queue after the message that ended the drawing: Stop is handled, and its
// sender hears so, before any file is written. A handler apart from the
// window, so that its message is not one of the window's commands. Owned by
// the window; runs on its thread.
class ExportWriter : public BHandler {
public:
    explicit ExportWriter(clsMainWindow* window)
        : BHandler("export writer")
        , fWindow(window)
    {
    }
    void MessageReceived(BMessage* message) override
    {
        if (message->what == kWriteWaitingExports)
            fWindow->WriteWaitingExports();
        else
            BHandler::MessageReceived(message);
    }

private:
    clsMainWindow* fWindow;
};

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
        if (control == sub_rad)
            sub_rad->SetEnabled(false);
        top += 20;
    }

    drawB = new BButton(BRect(20, 330, 80, 354), "draw", "Draw!", new BMessage(DRAW_BUTTON),
        kFollowLeftTop, B_WILL_DRAW | B_NAVIGABLE);
    drawB->SetTarget(this);
    AddChild(drawB);
    drawB->MakeDefault(true);

    clearB = new BButton(BRect(20, 370, 80, 394), "clear", "Clear", new BMessage(MENU_FILE_CLEAR),
        kFollowLeftTop, B_WILL_DRAW | B_NAVIGABLE);
    clearB->SetTarget(this);
    AddChild(clearB);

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

    Drawing = new DrawView(BRect(101, 25, 600, 526), "Drawing", kFollowLeftTop,
        B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE | B_SUBPIXEL_PRECISE);
    Drawing->SetViewColor(kCanvasGrey);
    Drawing->SetLowColor(kCanvasGrey);
    Drawing->SetHighColor(kCanvasGrey);

    Drawing->image = new BBitmap(BRect(0, 0, 500, 503), B_RGB32, true, true);
    im_bit = new BView(BRect(0, 0, 500, 503), "im_bit", B_FOLLOW_NONE,
        B_FULL_UPDATE_ON_RESIZE | B_PULSE_NEEDED | B_SUBPIXEL_PRECISE);
    Drawing->image->AddChild(im_bit);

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
    AddHandler(export_writer);

    // The save panel keeps copies of the messenger and the message.
    BMessenger panelTarget(this);
    BMessage panelMessage('sfpl');
    savepanel = new TranslatorSavePanel("TranslatorSavePanel", &panelTarget, nullptr, 0, false,
        &panelMessage, nullptr, false, true);
}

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
    WriteWaitingExports();
    // The views stay until ~BWindow deletes them, but the image is not one
    // of them: it goes here, and im_bit, its child, with it. The canvas must
    // not keep a pointer to it meanwhile.
    BBitmap* image = nullptr;
    if (Drawing != nullptr) {
        image = Drawing->image;
        Drawing->image = nullptr;
    }
    BWindow::LoopEnding();
    Drawing = nullptr;
    im_bit = nullptr;
    delete image;
}

void clsMainWindow::EndDrawingThread()
{
    if (threadID > 0) {
        kill_thread(threadID);
        status_t exitValue;
        wait_for_thread(threadID, &exitValue);
        threadID = 0;
    }
}

void clsMainWindow::MessageReceived(BMessage* Message)
{
    Message->PrintToStream();
    fflush(stdout);

    if (const PenColour* pen = FindPenColour(Message->what)) {
        // Only red, green and blue change; the pen's alpha stays as it was.
        Colour.red = pen->red;
        Colour.green = pen->green;
        Colour.blue = pen->blue;
        return;
    }

    switch (Message->what) {
    case 'rai':
    case 'ran':
        break;
    case 'trd':
        sub_rad->SetEnabled(trdg->Value() != 0);
        break;
    case MENU_FILE_CLEAR:
        Clear();
        break;
    case MENU_FILE_QUIT:
        QuitRequested();
        break;
    case MENU_FILE_SAVEAS:
        if (savepanel != nullptr) {
            savepanel->Window()->SetWorkspaces(B_CURRENT_WORKSPACE);
            savepanel->Show();
        }
        break;
    case DRAW_BUTTON:
        StartDrawing();
        break;
    case STOP_DRAWING:
        StopDrawing();
        break;
    case DRAWING_COMPLETE:
        if (threadID > 0) {
            // The thread posted this as its last act; collect it.
            status_t exitValue;
            wait_for_thread(threadID, &exitValue);
        }
        threadID = 0;
        SetDrawButton("Draw!", DRAW_BUTTON);
        WriteWaitingExportsNext();
        break;
    case 'sfpl':
        if (DrawingRuns())
            WaitForDrawing(Message);
        else
            SaveImage(Message);
        break;
    default:
        BWindow::MessageReceived(Message);
        break;
    }
}

bool clsMainWindow::QuitRequested()
{
    be_app->PostMessage(B_QUIT_REQUESTED);
    return BWindow::QuitRequested();
}

void clsMainWindow::SetDrawButton(const char* label, uint32 what)
{
    drawB->SetLabel(label);
    drawB->SetMessage(new BMessage(what));
}

void clsMainWindow::Clear()
{
    // Never waits for a running drawing (see FillImageGrey).
    FillImageGrey(Drawing->image);
    Drawing->DrawBitmap(Drawing->image, BPoint(0, 0));
}

void clsMainWindow::StartDrawing()
{
    // A second "Draw!" queued before the first was handled (two quick
    // clicks) finds the button already switched to "Stop": starting another
    // thread would leave the first one running with no way to stop it.
    if (drawB->Message() != nullptr && drawB->Message()->what == STOP_DRAWING)
        return;

    SetDrawButton("Stop", STOP_DRAWING);
    Sync();
    // The drawing is a busy loop: at a real-time priority it would starve the
    // rest of the desktop, so it runs at the normal one.
    threadID = spawn_thread(DrawerEntry, "Drawer", B_NORMAL_PRIORITY, this);
    if (threadID > 0)
        resume_thread(threadID);
    else
        ShowInfoAlert("cantDraw", "Can't draw the curve!", "Ok");
}

void clsMainWindow::StopDrawing()
{
    if (threadID > 0) {
        // The kill is deferred: the thread ends at its next platform call,
        // and a wait for the window's lock wakes it. Waiting here means that
        // when "Draw!" shows again the thread is gone, it posts nothing more
        // and both locks are free.
        kill_thread(threadID);
        status_t exitValue;
        wait_for_thread(threadID, &exitValue);
    } else {
        ShowInfoAlert("cantStop", "Can't stop drawing the curve!", "Ok");
    }
    SetDrawButton("Draw!", DRAW_BUTTON);
    WriteWaitingExportsNext();
}

bool clsMainWindow::DrawingRuns() const
{
    // Running with a thread: "Stop" is showing and the start did not fail.
    // After a Stop the thread is gone, though threadID keeps its id.
    const BMessage* button = drawB != nullptr ? drawB->Message() : nullptr;
    return threadID > 0 && button != nullptr && button->what == STOP_DRAWING;
}

void clsMainWindow::WaitForDrawing(BMessage* message)
{
    BMessage* kept = CurrentMessage() == message ? DetachCurrentMessage() : new BMessage(*message);
    if (kept != nullptr)
        waiting_exports.emplace_back(kept);
}

void clsMainWindow::WriteWaitingExportsNext()
{
    if (waiting_exports.empty())
        return;
    BMessage write(kWriteWaitingExports);
    if (export_writer == nullptr || PostMessage(&write, export_writer) != B_OK)
        WriteWaitingExports();
}

void clsMainWindow::WriteWaitingExports()
{
    // A drawing started since (Draw! pressed right after Stop) holds the
    // image again: they wait for its end.
    if (DrawingRuns())
        return;
    // Taken out first: an alert of a failed save runs while others may come.
    std::vector<std::unique_ptr<BMessage>> exports;
    exports.swap(waiting_exports);
    for (const std::unique_ptr<BMessage>& message : exports) {
        if (message->what == B_COPY_TARGET) {
            if (Drawing != nullptr)
                Drawing->GetTrackerResponse(message.get());
        } else {
            SaveImage(message.get());
        }
    }
}

// #pragma mark - the curve

CurveChain::CurveChain(
    int main_R, int sub_R, int int_R, int hole_P, int cur_GCD, bool thirdGear, bool fixedAngle)
    : fRing(thirdGear && main_R - sub_R != 0 ? sub_R : main_R)
    , fRolling(int_R)
    , fHole(hole_P)
    , fEnd(fixedAngle ? 500 : 360 * int_R / cur_GCD)
    , fOffset(thirdGear ? double(main_R - sub_R) : 0)
{
    fStarts.push_back(Sums { 0, 0 });
}

// One point as TraceCurve computes it, with its running sums.
inline BPoint CurveChain::_Point(double deg, double third_deg) const
{
    double x = 0;
    double y = 0;
    double x_mid = 350.0;
    double y_mid = 250.0;
    clsMainWindow::function(&x, &y, fRing, fRolling, fHole, deg);
    if (fOffset != 0) {
        x_mid = cos(third_deg) * fOffset + 350.0;
        y_mid = sin(third_deg) * fOffset + 250.0;
    }
    x += x_mid;
    y += y_mid;
    return BPoint(float(x - 100.0), float(y));
}

CurveChain::Sums CurveChain::_BlockStart(int32 block)
{
    std::lock_guard<std::mutex> lock(fMutex);
    while (fStarts.size() <= size_t(block)) {
        Sums sums = fStarts.back();
        // From the point before the last block asked for to the point
        // before the next; from the first point one step fewer. Past the
        // end there is nothing to add up.
        const int32 steps = fStarts.size() == 1 ? kBlockLength - 1 : kBlockLength;
        if (sums.deg <= fEnd) {
            for (int32 i = 0; i < steps; i++) {
                sums.deg += 0.01;
                if (fOffset != 0)
                    sums.third_deg -= 0.1;
            }
        }
        fStarts.push_back(sums);
    }
    return fStarts[size_t(block)];
}

int32 CurveChain::BlockPoints(int32 block, BPoint* points)
{
    if (block < 0)
        return 0;
    const Sums start = _BlockStart(block);
    double deg = start.deg;
    double third_deg = start.third_deg;
    if (deg > fEnd)
        return 0;
    points[0] = _Point(deg, third_deg);
    int32 count = 0;
    if (block == 0)
        points[++count] = points[0];
    deg += 0.01;
    if (fOffset != 0)
        third_deg -= 0.1;
    while (count < kBlockLength && deg <= fEnd) {
        points[++count] = _Point(deg, third_deg);
        deg += 0.01;
        if (fOffset != 0)
            third_deg -= 0.1;
    }
    return count;
}

int clsMainWindow::GCD(int a, int b)
{
    const int m = a >= b ? a : b;
    const int n = a >= b ? b : a;
    if (n == 0)
        return m;
    return GCD(n, m % n);
}

int32 clsMainWindow::DrawImage(clsMainWindow* tis)
{
    char buffer[4];
    bool thirdGear = false;
    bool fixedAngle = false;
    float penSize = 1;
    rgb_color colour = {};
    // Everything the drawing needs is taken at once: a change in the window
    // from now on applies to the next drawing.
    if (!tis->Lock())
        return 0;
    tis->main_R = TextToInt(tis->main_rad->Text());
    tis->sub_R = TextToInt(tis->sub_rad->Text());
    tis->int_R = TextToInt(tis->int_rad->Text());
    tis->hole_P = TextToInt(tis->hole_pos->Text());
    thirdGear = tis->trdg->Value() != 0;
    fixedAngle = tis->angle->Value() != 0;
    penSize = float(tis->pen_width->Value());
    colour = tis->Colour;
    tis->Unlock();

    // Each value is tested against its upper limit and, only if that passes,
    // against its lower one; a value set by the first test is not tested again.
    if (tis->main_R > 250)
        tis->main_R = 250;
    else if (tis->main_R <= 1)
        tis->main_R = 2;
    if (thirdGear) {
        if (tis->sub_R >= tis->main_R)
            tis->sub_R = tis->main_R - 1;
        else if (tis->sub_R <= 2)
            tis->sub_R = 3;
    }
    const int intLimit = thirdGear ? tis->sub_R : tis->main_R;
    if (tis->int_R >= intLimit)
        tis->int_R = intLimit - 1;
    else if (tis->int_R <= 0)
        tis->int_R = 1;
    if (tis->hole_P >= tis->int_R)
        tis->hole_P = tis->int_R - 1;
    else if (tis->hole_P <= 0)
        tis->hole_P = 0;

    tis->cur_GCD = GCD(tis->main_R, tis->int_R);

    struct WriteBack {
        BTextControl* field;
        int value;
    };
    const WriteBack writeBacks[] = {
        { tis->main_rad, tis->main_R },
        { thirdGear ? tis->sub_rad : nullptr, tis->sub_R },
        { tis->int_rad, tis->int_R },
        { tis->hole_pos, tis->hole_P },
    };
    for (const WriteBack& writeBack : writeBacks) {
        if (writeBack.field == nullptr)
            continue;
        snprintf(buffer, sizeof buffer, "%d", writeBack.value);
        if (writeBack.field->LockLooper()) {
            writeBack.field->SetText(buffer);
            writeBack.field->UnlockLooper();
        }
    }

    // The image has its own lock, not the window's: the window stays usable
    // while the curve is drawn.
    BView* view = tis->im_bit;
    if (view->LockLooper()) {
        view->SetViewColor(216, 216, 216, 255);
        view->SetHighColor(colour);
        view->SetPenSize(penSize);
        // A long drawing is computed and drawn on every core the process
        // may use; a short one costs less than starting the threads would
        // save.
        CurveChain chain(
            tis->main_R, tis->sub_R, tis->int_R, tis->hole_P, tis->cur_GCD, thirdGear, fixedAngle);
        if (chain.EndBound() >= kChainedFrom) {
            view->StrokeChain(&chain, B_SOLID_HIGH);
        } else {
            TraceCurve(tis->main_R, tis->sub_R, tis->int_R, tis->hole_P, tis->cur_GCD, thirdGear,
                fixedAngle,
                [view](BPoint from, BPoint to) { view->StrokeLine(from, to, B_SOLID_HIGH); });
        }
        view->Sync();
        view->UnlockLooper();
    }

    DrawView* canvas = tis->Drawing;
    if (canvas->LockLooper()) {
        canvas->DrawBitmap(canvas->image, BPoint(0, 0));
        canvas->UnlockLooper();
    }

    BMessage complete(DRAWING_COMPLETE);
    tis->PostMessage(&complete);
    return 0;
}

// #pragma mark - saving

void clsMainWindow::SaveImage(BMessage* message)
{
    const void* idData = nullptr;
    ssize_t idSize = 0;
    if (message->FindData("translator_id", B_RAW_TYPE, &idData, &idSize) != B_OK)
        return;
    // A shorter item cannot hold a translator id: treat it as missing.
    if (idData == nullptr || idSize < ssize_t(sizeof(translator_id)))
        return;
    int32 format;
    if (message->FindInt32("translator_format", &format) != B_OK)
        return;
    entry_ref directory;
    if (message->FindRef("directory", &directory) != B_OK)
        return;
    const char* name = nullptr;
    if (message->FindString("name", &name) != B_OK || name == nullptr)
        return;

    translator_id id;
    memcpy(&id, idData, sizeof id);

    // The image goes to a new file beside the target, which replaces the
    // target (keeping its permissions) only once the translator has written
    // all of it: a failed save leaves the old file as it was.
    platform::AtomicFileWriter writer(&directory, name);
    WriteImageFile(Drawing->image, writer,
        [id, format](BBitmapStream* stream, BPositionIO* file) {
            return BTranslatorRoster::Default()->Translate(
                id, stream, nullptr, file, uint32(format));
        },
        { "Could not create file.", "Could not save the image.", false });
}

// #pragma mark - DrawView

DrawView::DrawView(BRect rect, const char* name, uint32 res, uint32 flags)
    : BView(rect, name, res, flags)
    , drag_to_tracker(false)
    , messagerunner(nullptr)
    , press_point(-1, -1)
    , image(nullptr)
{
}

DrawView::~DrawView()
{
    delete messagerunner;
}

void DrawView::Draw(BRect rect)
{
    if (image == nullptr)
        return;
    SetDrawingMode(B_OP_OVER);
    DrawBitmap(image, rect, rect);
}

void DrawView::MouseDown(BPoint point)
{
    drag_to_tracker = true;
    press_point = point;
    BMessage dragStart('drat');
    dragStart.AddPoint("point", point);
    // A runner still pending from an earlier press would start a drag at that
    // press's place; the new press replaces it.
    delete messagerunner;
    messagerunner = new BMessageRunner(BMessenger(this), &dragStart, 250000, 1);
}

void DrawView::MouseUp(BPoint /*point*/)
{
    drag_to_tracker = false;
}

void DrawView::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case B_COPY_TARGET: {
        // The image's lock is the drawing's until it ends.
        clsMainWindow* window = dynamic_cast<clsMainWindow*>(Window());
        if (window != nullptr && window->DrawingRuns())
            window->WaitForDrawing(message);
        else
            GetTrackerResponse(message);
        break;
    }
    case 'drat': {
        // One of an earlier press, still queued when this press came, would
        // start the drag where the mouse no longer is; it leaves the latest
        // press's runner alone.
        BPoint point;
        if (message->FindPoint("point", &point) == B_OK && point == press_point)
            DragToTracker(point);
        break;
    }
    default:
        BView::MessageReceived(message);
        break;
    }
}

void DrawView::DragToTracker(BPoint point)
{
    delete messagerunner;
    messagerunner = nullptr;
    if (!drag_to_tracker)
        return;
    drag_to_tracker = false;
    if (image == nullptr)
        return;
    if (image->ColorSpace() != B_RGB32 && image->ColorSpace() != B_RGBA32)
        return;

    // The layer's bitmaps come from a non-throwing allocation: a bitmap that
    // cannot be made is null.
    BBitmap* drag_bitmap = new BBitmap(image->Bounds(), B_RGBA32);
    if (drag_bitmap == nullptr)
        return;
    if (drag_bitmap->Bits() == nullptr || drag_bitmap->BytesPerRow() != image->BytesPerRow()) {
        delete drag_bitmap;
        return;
    }
    const int32 height = image->Bounds().IntegerHeight() + 1;
    const int32 row_bytes = image->BytesPerRow();
    memcpy(drag_bitmap->Bits(), image->Bits(), size_t(row_bytes) * height);
    const int32 area = height * (image->Bounds().IntegerWidth() + 1);
    uint8* pixel = static_cast<uint8*>(drag_bitmap->Bits());
    for (int32 i = 0; i < area; i++, pixel += 4)
        pixel[3] = 127;

    BMessage drag(B_SIMPLE_DATA);
    drag.AddInt32("be:actions", B_COPY_TARGET);
    drag.AddString("be:filetypes", "application/octet-stream");
    drag.AddString("be:types", "application/octet-stream");
    drag.AddString("be:clip_name", "Whirligram Bitmap");
    DragMessage(&drag, drag_bitmap, B_OP_BLEND, point, nullptr);
}

void DrawView::GetTrackerResponse(BMessage* message)
{
    if (image == nullptr)
        return;
    entry_ref directory;
    if (message->FindRef("directory", &directory) != B_OK)
        return;
    const char* name = nullptr;
    if (message->FindString("name", &name) != B_OK || name == nullptr)
        return;
    // The reply comes from another program: it may name only a plain file
    // in a folder, never a path that climbs out of it or the folder itself.
    if (name[0] == '\0' || strcmp(name, ".") == 0 || strcmp(name, "..") == 0
        || strchr(name, '/') != nullptr)
        return;
    BEntry folder(&directory, true);
    if (folder.InitCheck() != B_OK || !folder.IsDirectory())
        return;

    // The file appears only when the whole image is in it, so a dropped
    // file is always exactly one TGA image; and a drop never writes over a
    // file that is there, whoever named it.
    platform::AtomicFileWriter writer(
        &directory, name, platform::AtomicFileWriter::Existing::kKeep);
    WriteImageFile(image, writer,
        [](BBitmapStream* stream, BPositionIO* file) {
            return BTranslatorRoster::Default()->Translate(
                stream, nullptr, nullptr, file, 'TGA ', 0, nullptr);
        },
        { nullptr, "Could not drop image to Tracker.", true });
}
