// The program's save panel: how it adapts the platform's panel, the format
// menu it builds from the roster, the reply it installs, the settings
// window, and a whole save driven by input as a user would make it.
#include "TranslatorSavePanel.h"
#include "ProgramHarness.h"

#include "../platform/filepanel/PanelFixture.h"

#include <Button.h>
#include <FilePanelTestingSeams.h>
#include <Font.h>
#include <Menu.h>
#include <MenuField.h>
#include <PopUpMenu.h>
#include <StatusText.h>
#include <TextControl.h>
#include <Translator.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include <png.h>

#include <cstring>
#include <filesystem>

using namespace paneltest;
using programtest::RunningProgram;

namespace {

// The raw bitmap type itself, used as the sole input format of each test translator and as an
// output of two of them. The menu tests expect it to give no item, so a translator that offers
// nothing else must be missing from the menu.
const translation_format kBitsOut
    = { B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.5f, 0.5f, "image/x-be-bitmap", "Raw bits" };

// A translator that only announces formats, with or without a settings view.
class AnnouncingTranslator : public BTranslator {
public:
    // The name is kept as a pointer, so it must outlive the translator; the callers pass literals.
    // The default BRect() is invalid (its right edge lies left of its left edge), and
    // MakeConfigurationView takes that as having no settings view.
    AnnouncingTranslator(
        const char* name, std::vector<translation_format> outputs, BRect viewExtent = BRect())
        : fName(name)
        , fOutputs(std::move(outputs))
        , fExtent(viewExtent)
    {
    }
    const char* TranslatorName() const override { return fName; }
    const char* TranslatorInfo() const override { return "for the save panel's tests"; }
    int32 TranslatorVersion() const override { return 100; }
    const translation_format* InputFormats(int32* count) const override
    {
        *count = 1;
        return &kBitsOut;
    }
    // Hands out a pointer into fOutputs. It stays good for the translator's lifetime because the
    // vector is not changed after construction.
    const translation_format* OutputFormats(int32* count) const override
    {
        *count = int32(fOutputs.size());
        return fOutputs.data();
    }
    // Refuses every source, as Translate does, so these translators fill the format menu and can
    // take no part in a real conversion.
    status_t Identify(
        BPositionIO*, const translation_format*, BMessage*, translator_info*, uint32) override
    {
        return B_NO_TRANSLATOR;
    }
    status_t Translate(
        BPositionIO*, const translator_info*, BMessage*, uint32, BPositionIO*) override
    {
        return B_NO_TRANSLATOR;
    }
    // Gives the caller a new view of the fixed extent, or B_NOT_SUPPORTED without touching either
    // out parameter. Both outcomes are tested: one as a settings window of that size, the other as
    // an alert with the status text.
    status_t MakeConfigurationView(BMessage*, BView** view, BRect* extent) override
    {
        if (!fExtent.IsValid())
            return B_NOT_SUPPORTED;
        *view = new BView(fExtent, "settings", B_FOLLOW_ALL, B_WILL_DRAW);
        *extent = fExtent;
        return B_OK;
    }

private:
    const char* fName;
    std::vector<translation_format> fOutputs;
    BRect fExtent;
};

// Makes an output format in the bitmap group with a type of its own, which is what earns a
// translator a menu item. The empty string in the initialiser zeroes the whole name array and the
// copy stops one short of its size, so a long name is cut but still terminated.
translation_format Bitmap(uint32 type, const char* name)
{
    translation_format format = { type, B_TRANSLATOR_BITMAP, 0.5f, 0.5f, "image/x-test", "" };
    strncpy(format.name, name, sizeof(format.name) - 1);
    return format;
}

// The three test translators, added once after the built-in ones.
struct TestTranslators {
    translator_id rawOnly = 0;
    translator_id rawThenOther = 0;
    translator_id several = 0;
};

// The roster is shared by the whole process while the fixture is set up anew for each test. The
// function's static adds the translators on the first call and later calls return the same ids;
// adding them per test would put duplicates in the menu.
const TestTranslators& Translators()
{
    static TestTranslators ids = [] {
        TestTranslators added;
        BTranslatorRoster* roster = BTranslatorRoster::Default();
        roster->AddTranslator(new AnnouncingTranslator("raw only", { kBitsOut }), &added.rawOnly);
        // The raw format stands first on purpose: the menu has to skip it and offer "Second
        // Format", not drop the translator or list the raw type.
        roster->AddTranslator(
            new AnnouncingTranslator("raw first", { kBitsOut, Bitmap('TST2', "Second Format") }),
            &added.rawThenOther);
        // Two usable formats, of which the menu must list just the first, "Third A". This is also
        // the one test translator with a settings view: an extent of 0 to 199 by 0 to 99 covers
        // 200 by 100 pixels.
        roster->AddTranslator(
            new AnnouncingTranslator("several",
                { Bitmap('TST3', "Third A"), Bitmap('TST4', "Third B") }, BRect(0, 0, 199, 99)),
            &added.several);
        return added;
    }();
    return ids;
}

// Runs the whole program for each test, since windows need the application object. Tests use
// either a panel of their own, made by MakePanel and answering to the recorder, or the program's
// panel, by pointing the window field at it. The helpers below work on whatever window that field
// names.
class SavePanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the program starts and before MakePanel, so that the roster already
        // holds the test translators when a panel builds its format menu.
        Translators();
        program = std::make_unique<RunningProgram>();
        ASSERT_NE(program->window, nullptr);
        recorder = StartRecorder();
    }

    // The order matters. An alert left by a failed test keeps the panel's thread waiting, so it is
    // answered first; then the settings windows and the panel go, then the recorder the panel
    // sends to, and last the program, whose application object the windows need.
    void TearDown() override
    {
        if (BAlert* alert = FindAlert())
            ClickAlertButton(alert, 0);
        for (BWindow* settings : WindowsTitled("Translator Settings")) {
            // Quit() must be called with the window locked and takes the lock down with the
            // window, so there is no Unlock() after it.
            if (settings->Lock())
                settings->Quit();
        }
        panel.reset();
        StopRecorder(recorder);
        program.reset();
    }

    // A panel of our own aimed at the recorder, showing the scratch folder.
    void MakePanel(const BMessage& message)
    {
        // The recorder is given as the looper, with no particular handler, so what the panel sends
        // goes to that looper. This keeps replies away from the main window, which would act on
        // 'sfpl' by saving.
        BMessenger target(nullptr, recorder);
        BMessage copy(message);
        entry_ref start(folder.Path(), ".");
        panel = std::make_unique<TranslatorSavePanel>(
            "TranslatorSavePanel", &target, &start, 0, false, &copy, nullptr, false, true);
        // Borrowed from the panel: the pointer is stale once the panel is reset, until MakePanel
        // or the test sets it again.
        window = panel->Window();
    }

    // Null when the panel has no format row, as happens when the platform's panel lacks its text
    // view.
    BMenu* FormatMenu()
    {
        auto* field = dynamic_cast<BMenuField*>(window->FindView("FormatMenuField"));
        return field != nullptr ? field->Menu() : nullptr;
    }

    // Opens the "Format:" menu by a click and clicks the item at index.
    void ChooseFormat(int32 index)
    {
        // The index is a place in the menu, not a translator id. The menu has a window just while
        // it is open, which is how the helper knows that the click has worked. A failed ASSERT
        // here leaves this helper, not the calling test.
        ASSERT_TRUE(test::Click(window, "FormatMenuField"));
        BMenu* menu = FormatMenu();
        ASSERT_TRUE(WaitUntil([&] { return menu->Window() != nullptr; }));
        BWindow* popup = menu->Window();
        ASSERT_TRUE(popup->Lock());
        // Read under the pop-up's lock and kept as a copy, because the item may not be touched
        // once the click has been sent.
        const BRect frame = menu->ItemAt(index)->Frame();
        popup->Unlock();
        // The pop-up goes with the click; its messenger says so without
        // reading the menu while the pop-up's thread hands it back.
        const BMessenger popupAlive(popup);
        ASSERT_TRUE(test::ClickWithoutWaiting(
            popup, BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2)));
        ASSERT_TRUE(WaitUntil([&] { return !popupAlive.IsValid(); }));
        // The pop-up's end alone does not show that the panel has dealt with the choice; waiting
        // for the panel as well lets the caller read the marked item or press a button next.
        ASSERT_TRUE(test::WaitForIdle(window));
    }

    void TypeName(const char* name)
    {
        ASSERT_TRUE(test::Click(window, "text view"));
        // Selects the whole old name so that typing replaces it. Without this, "curve.png" typed
        // after "old.png" would be mixed into the earlier name.
        ASSERT_TRUE(test::PressKey(window, "a", B_COMMAND_KEY));
        ASSERT_TRUE(test::TypeText(window, name));
        ASSERT_TRUE(test::WaitForIdle(window));
    }

    // Takes the window's lock for the lookup and returns a copy. A missing view or a window that
    // cannot be locked gives the default, invalid rectangle.
    BRect FrameOf(BWindow* in, const char* name)
    {
        BRect frame;
        if (in->Lock()) {
            if (BView* view = in->FindView(name))
                frame = view->Frame();
            in->Unlock();
        }
        return frame;
    }

    // Declared first so that it is destroyed last, after the program and the panel that may still
    // show the folder.
    ScratchFolder folder { "savepanel" };
    std::unique_ptr<RunningProgram> program;
    Recorder* recorder = nullptr;
    std::unique_ptr<TranslatorSavePanel> panel;
    BWindow* window = nullptr;
};

// What the panel added to a save message. The flags tell a field that is absent from one that
// holds 0, and idSize keeps the stored length so a test can check it.
struct Reply {
    bool hasId = false;
    translator_id id = 0;
    ssize_t idSize = 0;
    bool hasFormat = false;
    uint32 format = 0;
};

Reply ReadReply(const BMessage& message)
{
    Reply reply;
    const void* data = nullptr;
    if (message.FindData("translator_id", B_RAW_TYPE, &data, &reply.idSize) == B_OK) {
        reply.hasId = true;
        // Copied bytewise because raw message data carries no promise of alignment. The length is
        // not checked here; the reply test compares idSize with 4.
        memcpy(&reply.id, data, sizeof(reply.id));
    }
    int32 format = 0;
    if (message.FindInt32("translator_format", &format) == B_OK) {
        reply.hasFormat = true;
        // The message stores the format as a signed number; the cast brings back the unsigned type
        // code, so it compares equal to constants such as 'TST3'.
        reply.format = uint32(format);
    }
    return reply;
}

} // namespace

TEST_F(SavePanel, AdaptsThePlatformPanelToMakeRoomForTheFormatRow)
{
    // An untouched platform panel as the yardstick: the test checks distances moved, not absolute
    // places, so it does not depend on the platform's own layout.
    BFilePanel plain(B_SAVE_PANEL);
    MakePanel(BMessage('sfpl'));
    EXPECT_STREQ(window->Title(), "Save Image");
    struct Shift {
        const char* name;
        float dTop, dBottom;
    };
    // The horizontal scroll bar goes up by 10 and the name field down by 10, so the gap between
    // them grows by 20 pixels for the new row. The list and the vertical scroll bar keep their top
    // and lose 10 at the bottom. Each entry has a shift other than 0, so a view missing from both
    // panels, with two equal default frames, fails too.
    const Shift shifts[] = {
        { "PoseView", 0, -10 },
        { "cancel button", -10, -10 },
        { "default button", -10, -10 },
        { "HScrollBar", -10, -10 },
        { "VScrollBar", 0, -10 },
        { "CountVw", -10, -10 },
        { "text view", 10, 10 },
    };
    for (const Shift& shift : shifts) {
        const BRect before = FrameOf(plain.Window(), shift.name);
        const BRect after = FrameOf(window, shift.name);
        EXPECT_EQ(after.top - before.top, shift.dTop) << shift.name;
        EXPECT_EQ(after.bottom - before.bottom, shift.dBottom) << shift.name;
        EXPECT_EQ(after.left, before.left) << shift.name;
        EXPECT_EQ(after.right, before.right) << shift.name;
    }

    ASSERT_TRUE(window->Lock());
    BView* background = window->ChildAt(0);
    BView* settings = background->FindView("Settings");
    auto* field = dynamic_cast<BMenuField*>(background->FindView("FormatMenuField"));
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(settings->Parent(), background);
    EXPECT_EQ(field->Parent(), background);
    EXPECT_STREQ(static_cast<BButton*>(settings)->Label(), "Settings...");
    EXPECT_STREQ(field->Label(), "Format:");
    // The field keeps its divider on a whole pixel.
    EXPECT_NEAR(field->Divider(), be_plain_font->StringWidth("Format:") + 7, 1);
    const BRect cancel = background->FindView("cancel button")->Frame();
    const BRect text = background->FindView("text view")->Frame();
    const BRect hscroll = background->FindView("HScrollBar")->Frame();
    EXPECT_EQ(settings->Frame().right, cancel.left - 10);
    EXPECT_EQ(settings->Frame().top, cancel.top);
    EXPECT_EQ(settings->Frame().bottom, cancel.bottom);
    EXPECT_EQ(field->Frame().left, text.left);
    EXPECT_EQ(field->Frame().right, text.right);
    EXPECT_EQ(field->Frame().top, hscroll.bottom + 5);
    // The new row fits between the scroll bar and the name.
    EXPECT_LT(field->Frame().bottom, text.top);

    // Resizing: the button keeps to the right and bottom, the field to the
    // left and bottom; the window cannot shrink below the limits.
    const BRect settingsBefore = settings->Frame();
    const BRect fieldBefore = field->Frame();
    window->ResizeBy(60, 40);
    EXPECT_EQ(settings->Frame(), settingsBefore.OffsetByCopy(60, 40));
    EXPECT_EQ(field->Frame(), fieldBefore.OffsetByCopy(0, 40));
    float minWidth, maxWidth, minHeight, maxHeight;
    window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
    window->Unlock();
    // The room needed right of and including the Settings button, with a gap of 10, plus the room
    // up to the name field's right edge. With a right bound of 499, Settings at 200 and the field
    // ending at 180, that is 499 - 200 + 10 + 180 = 489. The plain panel's bounds are used because
    // this window has just been resized.
    const float expectedMin
        = (plain.Window()->Bounds().right - settingsBefore.left + 10) + text.right;
    EXPECT_EQ(minWidth, expectedMin);
    EXPECT_EQ(minHeight, 250);
    EXPECT_EQ(maxWidth, 10000);
    EXPECT_EQ(maxHeight, 10000);
    // A wide enough window keeps its size.
    EXPECT_EQ(plain.Window()->Bounds().Width(), window->Bounds().Width() - 60);
}

TEST_F(SavePanel, SettingsButtonIsAtLeast75WideAndOtherwiseFitsItsLabel)
{
    // FIXME: the plain font cannot be changed for a test, and in it
    // "Settings..." measures about 45 pixels, so only the 75-pixel minimum
    // is reached here; the label-width side of the rule is not.
    MakePanel(BMessage('sfpl'));
    const float label = be_plain_font->StringWidth("Settings...");
    const BRect frame = FrameOf(window, "Settings");
    const BRect cancel = FrameOf(window, "cancel button");
    EXPECT_EQ(frame.right, cancel.left - 10);
    // Ten pixels of margin on each side of the label, but no less than 75: a label of 45 gives 65
    // and so 75, while one of 60 would give 80.
    EXPECT_EQ(frame.Width(), label + 20 > 75 ? label + 20 : 75);
}

TEST_F(SavePanel, NarrowWindowIsWidenedAndMadeThreeHundredHigh)
{
    struct Case {
        float width, height;
        bool widened;
    };
    for (const Case& c : { Case { 420, 230, true }, Case { 700, 420, false } }) {
        // Applies to the next panel made, so it has to be set again in each round, before
        // MakePanel.
        platform::SetNextFilePanelSize(c.width, c.height);
        MakePanel(BMessage('sfpl'));
        float minWidth, maxWidth, minHeight, maxHeight;
        ASSERT_TRUE(window->Lock());
        window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
        const BRect bounds = window->Bounds();
        window->Unlock();
        // Confirms that the two cases really lie on either side of the minimum: 420 is below it
        // and must be widened, 700 is above it and must be left alone.
        EXPECT_GT(minWidth, 420) << c.width;
        EXPECT_LT(minWidth, 700) << c.width;
        EXPECT_EQ(minHeight, 250) << c.width;
        if (c.widened) {
            EXPECT_EQ(bounds.Width(), minWidth) << c.width;
            // The height goes from 230 to 300, not merely to the lower limit of 250.
            EXPECT_EQ(bounds.Height(), 300) << c.width;
        } else {
            // A BRect's width is right minus left, one less than the pixels covered: a window 700
            // wide has bounds of width 699. The size limits use the same measure as the bounds, so
            // the widened case compares without the 1.
            EXPECT_EQ(bounds.Width() + 1, c.width);
            EXPECT_EQ(bounds.Height() + 1, c.height);
        }
        panel.reset();
    }
}

TEST_F(SavePanel, MenuOffersEachTranslatorsFirstBitmapFormatInRosterOrder)
{
    MakePanel(BMessage('sfpl'));
    ASSERT_TRUE(window->Lock());
    BMenu* menu = FormatMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<TranslatorMenuItem*> items;
    // An item of another class goes in as null and is caught by the ASSERT_NE in the loop below.
    for (int32 i = 0; i < menu->CountItems(); i++)
        items.push_back(dynamic_cast<TranslatorMenuItem*>(menu->ItemAt(i)));
    const std::string shown
        = static_cast<BMenuField*>(window->FindView("FormatMenuField"))->ButtonLabel();
    window->Unlock();

    // Two of the three test translators have an item, so at least six must come from the others.
    ASSERT_GE(items.size(), 8u);
    for (size_t i = 0; i < items.size(); i++) {
        ASSERT_NE(items[i], nullptr);
        if (i > 0) {
            // Strictly rising ids also prove that no translator is listed twice.
            EXPECT_LT(items[i - 1]->id, items[i]->id) << "roster order";
        }
        EXPECT_NE(items[i]->format, uint32(B_TRANSLATOR_BITMAP));
        EXPECT_NE(items[i]->id, Translators().rawOnly) << "raw output only: no item";
        EXPECT_EQ(items[i]->IsMarked(), i == 0);
    }
    // The built-in translators come first, PNG leading.
    EXPECT_EQ(items[0]->id, 1u);
    EXPECT_EQ(items[0]->format, uint32(B_PNG_FORMAT));
    EXPECT_EQ(shown, items[0]->Label());
    const TranslatorMenuItem* second = nullptr;
    const TranslatorMenuItem* several = nullptr;
    for (TranslatorMenuItem* item : items) {
        if (item->id == Translators().rawThenOther)
            second = item;
        if (item->id == Translators().several)
            several = item;
    }
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->Label(), "Second Format");
    EXPECT_EQ(second->format, uint32('TST2'));
    ASSERT_NE(several, nullptr);
    EXPECT_STREQ(several->Label(), "Third A");
    EXPECT_EQ(several->format, uint32('TST3'));
    EXPECT_EQ(panel->GetCurrentMenuItem(), items[0]);
}

TEST_F(SavePanel, ReplyCarriesTheChosenFormatAndOnlyTheCallersCode)
{
    BMessage callers('sfpl');
    // A field of the caller's own, there to show that the panel takes over the message's code and
    // drops its contents.
    callers.AddString("caller", "mine");
    MakePanel(callers);
    panel->SetSaveText("first.png");
    panel->Show();
    ASSERT_TRUE(test::WaitForIdle(window));
    ASSERT_TRUE(test::Click(window, "default button"));
    ASSERT_TRUE(recorder->WaitFor(1));
    BMessage sent = recorder->At(0);
    EXPECT_EQ(sent.what, uint32('sfpl'));
    EXPECT_FALSE(sent.HasString("caller"));
    Reply reply = ReadReply(sent);
    ASSERT_TRUE(reply.hasId);
    EXPECT_EQ(reply.idSize, 4);
    EXPECT_EQ(reply.id, 1u);
    ASSERT_TRUE(reply.hasFormat);
    EXPECT_EQ(reply.format, uint32(B_PNG_FORMAT));
    EXPECT_TRUE(sent.HasRef("directory"));
    EXPECT_TRUE(sent.HasString("name"));
    // translator_id is raw data, not a number.
    int32 asNumber = 0;
    EXPECT_NE(sent.FindInt32("translator_id", &asNumber), B_OK);

    // Choosing "Third A" replaces both fields.
    panel->Show();
    ASSERT_TRUE(test::WaitForIdle(window));
    int32 index = -1;
    ASSERT_TRUE(window->Lock());
    // Looks the item up by translator id, since its place depends on how many translators come
    // before it. The index stays -1 if there is none, which the ASSERT_GE catches before any
    // click.
    for (int32 i = 0; i < FormatMenu()->CountItems(); i++) {
        if (static_cast<TranslatorMenuItem*>(FormatMenu()->ItemAt(i))->id == Translators().several)
            index = i;
    }
    window->Unlock();
    ASSERT_GE(index, 0);
    ChooseFormat(index);
    TypeName("second.tst");
    ASSERT_TRUE(test::Click(window, "default button"));
    // The recorder counts from the start of the test, so the second save is complete at 2 and
    // stands at index 1.
    ASSERT_TRUE(recorder->WaitFor(2));
    reply = ReadReply(recorder->At(1));
    EXPECT_EQ(reply.id, Translators().several);
    EXPECT_EQ(reply.format, uint32('TST3'));
    // The choice stays for the next showing.
    EXPECT_EQ(panel->GetCurrentMenuItem()->id, Translators().several);
}

TEST_F(SavePanel, WithoutATextViewItSaysSoOnceAndWorksAsAPlainPanel)
{
    // Must precede MakePanel, as it acts on the next panel made. Output is captured around
    // MakePanel because the message is printed while the panel is being built.
    platform::OmitViewFromNextFilePanel("text view");
    testing::internal::CaptureStdout();
    MakePanel(BMessage('sfpl'));
    const std::string printed = testing::internal::GetCapturedStdout();
    // The main window traces its own messages on the same output; the line
    // must stand once, on a line of its own.
    const std::string line = "Couldn't find necessary controls.\n";
    const size_t at = printed.find(line);
    ASSERT_NE(at, std::string::npos) << printed;
    EXPECT_TRUE(at == 0 || printed[at - 1] == '\n') << printed;
    EXPECT_EQ(printed.find(line, at + 1), std::string::npos) << printed;
    EXPECT_STREQ(window->Title(), "Save Image");
    EXPECT_EQ(test::FindView(window, "Settings"), nullptr);
    EXPECT_EQ(test::FindView(window, "FormatMenuField"), nullptr);
    EXPECT_EQ(panel->GetCurrentMenuItem(), nullptr);

    panel->SetSaveText("plain.png");
    panel->Show();
    ASSERT_TRUE(test::WaitForIdle(window));
    ASSERT_TRUE(test::Click(window, "default button"));
    ASSERT_TRUE(recorder->WaitFor(1));
    BMessage sent = recorder->At(0);
    EXPECT_EQ(sent.what, uint32('sfpl'));
    EXPECT_TRUE(sent.HasRef("directory"));
    EXPECT_TRUE(sent.HasString("name"));
    // The platform's own fields are there, but neither translator field: with no format menu there
    // is no choice to report.
    EXPECT_FALSE(ReadReply(sent).hasId);
    EXPECT_FALSE(ReadReply(sent).hasFormat);

    panel->Show();
    ASSERT_TRUE(test::WaitForIdle(window));
    ASSERT_TRUE(test::Click(window, "cancel button"));
    ASSERT_TRUE(recorder->WaitFor(2));
    EXPECT_EQ(recorder->At(1).what, uint32(B_CANCEL));
    EXPECT_FALSE(panel->IsShowing());
}

TEST_F(SavePanel, SettingsTwiceLeavesOneWindowSizedToTheTranslatorsView)
{
    MakePanel(BMessage('sfpl'));
    panel->Show();
    ASSERT_TRUE(test::WaitForIdle(window));
    int32 index = -1;
    ASSERT_TRUE(window->Lock());
    for (int32 i = 0; i < FormatMenu()->CountItems(); i++) {
        if (static_cast<TranslatorMenuItem*>(FormatMenu()->ItemAt(i))->id == Translators().several)
            index = i;
    }
    window->Unlock();
    ChooseFormat(index);

    ASSERT_TRUE(test::Click(window, "Settings"));
    ASSERT_TRUE(WaitUntil([&] { return WindowsTitled("Translator Settings").size() == 1; }));
    BWindow* first = WindowsTitled("Translator Settings")[0];
    // The window may be deleted by its own thread at any time after the next press, so its end is
    // watched through a messenger, which turns invalid, and not through the pointer.
    BMessenger firstAlive(nullptr, first);
    ASSERT_TRUE(first->Lock());
    // The view's extent moved to (100, 100): 100 + 199 = 299 on the right and 100 + 99 = 199 at
    // the bottom.
    EXPECT_EQ(first->Frame(), BRect(100, 100, 299, 199));
    EXPECT_EQ(first->Flags() & (B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
        uint32(B_NOT_RESIZABLE | B_NOT_ZOOMABLE));
    ASSERT_EQ(first->CountChildren(), 1);
    EXPECT_EQ(first->ChildAt(0)->Frame(), BRect(0, 0, 199, 99));
    first->Unlock();
    // Opened by the panel's button, it is still a window of its own, where
    // it asked to be, and it stays open when the panel hides.
    platform::HeadlessWindow* native = test::NativeOf(first);
    EXPECT_EQ(native->TransientFor(), nullptr);
    EXPECT_EQ(native->Settings().kind, platform::NativeWindowKind::kNormal);
    EXPECT_EQ(native->Settings().x, 100);
    EXPECT_EQ(native->Settings().y, 100);
    panel->Hide();
    ASSERT_TRUE(test::WaitForIdle(window));
    EXPECT_TRUE(native->IsShown());
    panel->Show();
    ASSERT_TRUE(test::WaitForIdle(window));

    ASSERT_TRUE(test::Click(window, "Settings"));
    // The first window's end is awaited before counting; otherwise the count of 1 could still be
    // the old window, and the pointer fetched next would go stale.
    ASSERT_TRUE(WaitUntil([&] { return !firstAlive.IsValid(); }));
    ASSERT_TRUE(WaitUntil([&] { return WindowsTitled("Translator Settings").size() == 1; }));

    // Closed by hand, the window is gone; the next press opens a new one.
    BWindow* second = WindowsTitled("Translator Settings")[0];
    BMessenger secondAlive(nullptr, second);
    test::CloseBox(second);
    ASSERT_TRUE(WaitUntil([&] { return !secondAlive.IsValid(); }));
    ASSERT_TRUE(test::Click(window, "Settings"));
    EXPECT_TRUE(WaitUntil([&] { return WindowsTitled("Translator Settings").size() == 1; }));
}

TEST_F(SavePanel, TranslatorWithoutAViewShowsItsStatusAndOpensNoWindow)
{
    MakePanel(BMessage('sfpl'));
    panel->Show();
    ASSERT_TRUE(test::WaitForIdle(window));
    int32 index = -1;
    ASSERT_TRUE(window->Lock());
    for (int32 i = 0; i < FormatMenu()->CountItems(); i++) {
        if (static_cast<TranslatorMenuItem*>(FormatMenu()->ItemAt(i))->id
            == Translators().rawThenOther)
            index = i;
    }
    window->Unlock();
    ChooseFormat(index);
    // The panel waits for the modal alert the button opens: no wait for it.
    ASSERT_TRUE(test::ClickWithoutWaiting(window, test::CenterOf(window, "Settings")));
    BAlert* alert = WaitForAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(AlertText(alert), strerror(B_NOT_SUPPORTED));
    // The comparison with strerror would also pass if the platform had no real text for this
    // status, so these two checks rule out a blank and an "Unknown error" message.
    EXPECT_NE(AlertText(alert).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(AlertText(alert).find("Unknown error"), std::string::npos);
    ASSERT_EQ(alert->CountButtons(), 1);
    EXPECT_STREQ(alert->ButtonAt(0)->Label(), "OK");
    EXPECT_EQ(alert->Type(), B_INFO_ALERT);
    ClickAlertButton(alert, 0);
    EXPECT_TRUE(WindowsTitled("Translator Settings").empty());
    // The panel answers again once the alert is gone.
    EXPECT_TRUE(test::WaitForIdle(window));
}

TEST_F(SavePanel, SaveAsDrivenByInputWritesThePngIntoTheChosenFolder)
{
    // Here the fixture's own panel stays null. The save goes through the main window's panel, so
    // the main window itself handles the reply and writes the file.
    folder.AddFolder("shots");
    folder.AddFile("shots/old.png");
    TranslatorSavePanel* programPanel = program->window->savepanel;
    ASSERT_NE(programPanel, nullptr);
    programPanel->SetPanelDirectory(folder.Path().c_str());
    program->Handle(MENU_FILE_SAVEAS);
    window = programPanel->Window();
    ASSERT_TRUE(WaitUntil([&] { return programPanel->IsShowing(); }));
    ASSERT_TRUE(test::WaitForIdle(window));
    test::WritePNG(WHIRLIGRAM_BINARY_DIR "/savepanel.png", window);

    // Into "shots" by a double click on its row (the first: folders lead).
    const BPoint row = test::InWindow(test::FindView(window, "PoseView"), BPoint(40, 8));
    ASSERT_TRUE(test::ClickAt(window, row));
    // The second press carries a click count of 2, which together with the single click before it
    // makes the double click that opens the folder.
    ASSERT_TRUE(test::ClickAt(window, row, B_PRIMARY_MOUSE_BUTTON, 2));
    ASSERT_TRUE(WaitUntil([&] {
        entry_ref shown;
        programPanel->GetPanelDirectory(&shown);
        return shown == entry_ref(folder.Path(), "shots");
    }));

    // Another format first, then back to PNG by the menu.
    ChooseFormat(1);
    ChooseFormat(0);
    EXPECT_EQ(programPanel->GetCurrentMenuItem()->format, uint32(B_PNG_FORMAT));
    TypeName("old.png");
    ASSERT_TRUE(test::Click(window, "default button"));
    BAlert* alert = WaitForAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_NE(AlertText(alert).find("\"old.png\" already exists"), std::string::npos);
    ClickAlertButton(alert, 0); // "Cancel": nothing is written
    // Still the single byte AddFile put there, so declining the replacement left the old file
    // alone.
    EXPECT_EQ(std::filesystem::file_size(folder / "shots/old.png"), 1u);

    TypeName("curve.png");
    ASSERT_TRUE(test::Click(window, "default button"));
    const std::string path = folder / "shots/curve.png";
    // The file appears some time after the click, and a read may find it missing or without a full
    // header; such a try counts as not yet and is repeated. The image is freed on each try, failed
    // ones included, so that polling does not leave files open.
    ASSERT_TRUE(WaitUntil([&] {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        const bool read = png_image_begin_read_from_file(&image, path.c_str()) != 0;
        const bool whole = read && image.width == 501 && image.height == 504;
        png_image_free(&image);
        return whole;
    }));
    EXPECT_TRUE(WaitUntil([&] { return !programPanel->IsShowing(); }));

    // "Cancel" hides the panel and writes nothing.
    program->Handle(MENU_FILE_SAVEAS);
    ASSERT_TRUE(WaitUntil([&] { return programPanel->IsShowing(); }));
    ASSERT_TRUE(test::WaitForIdle(window));
    TypeName("never.png");
    ASSERT_TRUE(test::Click(window, "cancel button"));
    EXPECT_TRUE(WaitUntil([&] { return !programPanel->IsShowing(); }));
    // A file that must not appear gives nothing to wait for, so a save started by mistake gets 0.2
    // seconds to show itself before the check.
    snooze(200000);
    EXPECT_FALSE(std::filesystem::exists(folder / "shots/never.png"));
}
