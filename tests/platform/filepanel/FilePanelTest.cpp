// The save panel as a user meets it: its views, the list of a folder,
// moving between folders, typing a name and confirming or cancelling.
#include "PanelFixture.h"

#include <AppDefs.h>
#include <FilePanel.h>
#include <ScrollBar.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>

#include "filepanel/FilePanelPoseView.h"

using namespace paneltest;

namespace {

// Runs a save panel in a headless application and uses it as a person would, through clicks and
// keys aimed at its named views. The fixture fills a scratch folder, makes a panel that starts
// there, and gives it a recorder as its target. A test shows the panel, acts on it, waits until
// the window is idle, and then checks the views or the recorded messages. Views are read with the
// window locked, and the helpers take that lock themselves.
class FilePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::StartHeadlessApp("application/x-vnd.whirligram-filepanel-test");
        folder.AddFile("b.txt");
        folder.AddFile("A.png");
        folder.AddFile(".hidden");
        folder.AddFolder("zeta");
        folder.AddFolder("Alpha");
        folder.AddFile("Alpha/inside.txt");
        recorder = StartRecorder();
        // The messenger, the message and the start folder are locals that end with SetUp, so the
        // panel has to keep copies of what it needs later. The "caller" field is there to show
        // that the whole message is copied, not just its code.
        BMessenger target(nullptr, recorder);
        BMessage message('sfpl');
        message.AddString("caller", "kept");
        entry_ref start(folder.Path(), ".");
        // The last two arguments make the panel not modal and let it hide once the user has
        // confirmed.
        panel = std::make_unique<BFilePanel>(
            B_SAVE_PANEL, &target, &start, 0, false, &message, nullptr, false, true);
        window = panel->Window();
    }

    void TearDown() override
    {
        // A test that stopped early may leave an alert open. It is answered before the panel goes,
        // and the panel goes before the recorder it sends to.
        if (BAlert* alert = FindAlert())
            ClickAlertButton(alert, 0);
        panel.reset();
        StopRecorder(recorder);
    }

    // The ASSERT macros return from the function they stand in, which is why helpers that use them
    // return void and pass their results on in other ways.
    void ShowPanel()
    {
        panel->Show();
        ASSERT_TRUE(test::WaitForIdle(window));
    }

    // Copies the names out under the lock, so a test can compare them without holding the window.
    std::vector<std::string> Listed()
    {
        std::vector<std::string> names;
        if (window->Lock()) {
            auto* poses = static_cast<platform::FilePanelPoseView*>(window->FindView("PoseView"));
            for (const platform::PoseEntry& entry : poses->Entries())
                names.push_back(entry.name);
            window->Unlock();
        }
        return names;
    }

    // Reads a text control or a string view by name. A missing view or one of another type gives
    // an empty string, the same as an empty label.
    std::string TextOf(const char* viewName)
    {
        std::string text;
        if (window->Lock()) {
            BView* view = window->FindView(viewName);
            if (auto* control = dynamic_cast<BTextControl*>(view))
                text = control->Text();
            else if (auto* label = dynamic_cast<BStringView*>(view))
                text = label->Text();
            window->Unlock();
        }
        return text;
    }

    // Replaces the name: the click gives the field the focus, Command+A selects the old text, and
    // typing overwrites it. An empty name types nothing, so the old text is then left selected and
    // not removed.
    void TypeName(const char* name)
    {
        ASSERT_TRUE(test::Click(window, "text view"));
        ASSERT_TRUE(test::PressKey(window, "a", B_COMMAND_KEY));
        ASSERT_TRUE(test::TypeText(window, name));
        ASSERT_TRUE(test::WaitForIdle(window));
    }

    // A double click on the row of the list that shows name.
    void OpenRow(const std::string& name)
    {
        const std::vector<std::string> names = Listed();
        // The list shows its entries in the order of Listed, so the position of a name there is
        // also its row.
        const auto at = std::find(names.begin(), names.end(), name);
        ASSERT_NE(at, names.end()) << name;
        BPoint where;
        ASSERT_TRUE(window->Lock());
        auto* poses = static_cast<platform::FilePanelPoseView*>(window->FindView("PoseView"));
        BRect row = poses->RowFrame(int32(at - names.begin()));
        where = test::InWindow(poses, BPoint(40, (row.top + row.bottom) / 2));
        window->Unlock();
        // A double click arrives as two clicks, the second with a click count of 2.
        ASSERT_TRUE(test::ClickAt(window, where));
        ASSERT_TRUE(test::ClickAt(window, where, B_PRIMARY_MOUSE_BUTTON, 2));
    }

    // Declared before the panel and so destroyed after it: the folder is there for as long as a
    // panel might read it.
    ScratchFolder folder { "filepanel" };
    Recorder* recorder = nullptr;
    std::unique_ptr<BFilePanel> panel;
    BWindow* window = nullptr;
};

} // namespace

TEST_F(FilePanelTest, BackgroundViewHoldsTheNamedViewsInItsOwnCoordinates)
{
    ShowPanel();
    ASSERT_TRUE(window->Lock());
    // The background fills the window from its corner, and the named views must be its direct
    // children. Their frames can then be compared with each other without conversion.
    BView* background = window->ChildAt(0);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->Frame(), window->Bounds());
    for (const char* name : { "PoseView", "VScrollBar", "HScrollBar", "CountVw", "text view",
             "default button", "cancel button", "ParentButton", "HomeButton", "PathView" }) {
        BView* view = background->FindView(name);
        ASSERT_NE(view, nullptr) << name;
        EXPECT_EQ(view->Parent(), background) << name;
    }
    EXPECT_NE(dynamic_cast<BScrollBar*>(background->FindView("HScrollBar")), nullptr);
    EXPECT_NE(dynamic_cast<BScrollBar*>(background->FindView("VScrollBar")), nullptr);
    auto* save = dynamic_cast<BButton*>(background->FindView("default button"));
    auto* cancel = dynamic_cast<BButton*>(background->FindView("cancel button"));
    EXPECT_STREQ(save->Label(), "Save");
    EXPECT_STREQ(cancel->Label(), "Cancel");
    EXPECT_EQ(window->DefaultButton(), save);
    // The name sits below the scroll bar, the buttons at the right of it.
    const BRect name = background->FindView("text view")->Frame();
    EXPECT_GT(name.top, background->FindView("HScrollBar")->Frame().bottom);
    EXPECT_LT(name.right, cancel->Frame().left);
    window->Unlock();

    // The fixture made five entries. ".hidden" is left out, folders come before files, and case is
    // ignored in sorting, which puts "A.png" before "b.txt".
    EXPECT_EQ(Listed(), (std::vector<std::string> { "Alpha", "zeta", "A.png", "b.txt" }));
    EXPECT_EQ(TextOf("CountVw"), "4 items");
    EXPECT_EQ(TextOf("PathView"), folder.Path());
    test::WritePNG(WHIRLIGRAM_BINARY_DIR "/filepanel.png", window);
}

TEST_F(FilePanelTest, ViewsFollowTheWindowsEdgesWhenItIsResized)
{
    ShowPanel();
    struct Follow {
        const char* name;
        float dLeft, dTop, dRight, dBottom;
    };
    // The changes expected when the window grows by 80 across and 60 down. Equal left and right
    // values mean the view moves, different ones mean it stretches: the list keeps its corner and
    // grows both ways, the buttons move with the lower right corner, and the name field moves down
    // without getting wider.
    const Follow follows[] = {
        { "PoseView", 0, 0, 80, 60 },
        { "VScrollBar", 80, 0, 80, 60 },
        { "HScrollBar", 0, 60, 80, 60 },
        { "CountVw", 0, 60, 0, 60 },
        { "text view", 0, 60, 0, 60 },
        { "default button", 80, 60, 80, 60 },
        { "cancel button", 80, 60, 80, 60 },
        { "PathView", 0, 0, 80, 0 },
    };
    std::vector<BRect> before;
    ASSERT_TRUE(window->Lock());
    for (const Follow& f : follows)
        before.push_back(window->FindView(f.name)->Frame());
    // The frames are read again under the same lock, so the views must have followed by the time
    // ResizeBy returns.
    window->ResizeBy(80, 60);
    for (size_t i = 0; i < std::size(follows); i++) {
        const BRect after = window->FindView(follows[i].name)->Frame();
        EXPECT_EQ(after.left - before[i].left, follows[i].dLeft) << follows[i].name;
        EXPECT_EQ(after.top - before[i].top, follows[i].dTop) << follows[i].name;
        EXPECT_EQ(after.right - before[i].right, follows[i].dRight) << follows[i].name;
        EXPECT_EQ(after.bottom - before[i].bottom, follows[i].dBottom) << follows[i].name;
    }
    window->Unlock();
}

TEST_F(FilePanelTest, ShowingSelectsTheSaveTextInFull)
{
    panel->SetSaveText("curve.png");
    ShowPanel();
    ASSERT_TRUE(window->Lock());
    auto* name = static_cast<BTextControl*>(window->FindView("text view"));
    // Neither -1 can be a real offset, so a selection that was never filled in fails the checks
    // below, where "curve.png" must give 0 to 9.
    int32 start = -1, end = -1;
    name->TextView()->GetSelection(&start, &end);
    EXPECT_TRUE(name->TextView()->IsFocus());
    window->Unlock();
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 9);
    // Typing replaces the whole name.
    ASSERT_TRUE(test::TypeText(window, "x"));
    ASSERT_TRUE(test::WaitForIdle(window));
    EXPECT_EQ(TextOf("text view"), "x");
}

TEST_F(FilePanelTest, GoingIntoAFolderAndSavingSendsTheMessageWithDirectoryAndName)
{
    ShowPanel();
    OpenRow("Alpha");
    ASSERT_TRUE(test::WaitForIdle(window));
    EXPECT_EQ(Listed(), std::vector<std::string> { "inside.txt" });
    EXPECT_EQ(TextOf("PathView"), folder / "Alpha");
    TypeName("new.png");
    ASSERT_TRUE(test::Click(window, "default button"));
    ASSERT_TRUE(recorder->WaitFor(1));
    // The local copy has to outlive name and caller, because FindString hands out pointers into
    // the message.
    BMessage sent = recorder->At(0);
    EXPECT_EQ(sent.what, uint32('sfpl'));
    entry_ref directory;
    const char* name = nullptr;
    const char* caller = nullptr;
    ASSERT_EQ(sent.FindRef("directory", &directory), B_OK);
    ASSERT_EQ(sent.FindString("name", &name), B_OK);
    // The directory is the folder the user moved to, not the one the panel started in.
    EXPECT_EQ(directory, entry_ref(folder.Path(), "Alpha"));
    EXPECT_STREQ(name, "new.png");
    // The panel sends a copy of the message it was given, fields and all.
    EXPECT_EQ(sent.FindString("caller", &caller), B_OK);
    // The message may arrive before the panel has finished hiding, so the test polls for the
    // change.
    EXPECT_TRUE(WaitUntil([&] { return !panel->IsShowing(); }));
}

TEST_F(FilePanelTest, EnterInTheNameSavesAsTheSaveButtonDoes)
{
    ShowPanel();
    TypeName("typed.png");
    // TypeName leaves the focus in the name field, so Enter goes there and not to the list.
    ASSERT_TRUE(test::PressKey(window, std::string(1, B_ENTER).c_str()));
    ASSERT_TRUE(recorder->WaitFor(1));
    BMessage sent = recorder->At(0);
    const char* name = nullptr;
    EXPECT_EQ(sent.what, uint32('sfpl'));
    ASSERT_EQ(sent.FindString("name", &name), B_OK);
    EXPECT_STREQ(name, "typed.png");
    EXPECT_TRUE(WaitUntil([&] { return !panel->IsShowing(); }));
}

TEST_F(FilePanelTest, ParentAndHomeButtonsAndTheKeyboardMoveBetweenFolders)
{
    const char* oldHome = getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    // HOME is set before the Home button is clicked, so that the button leads into the scratch
    // folder and not to the user's own home. The old value was copied first because setenv may
    // invalidate the pointer from getenv.
    setenv("HOME", (folder / "zeta").c_str(), 1);
    panel->SetPanelDirectory((folder / "Alpha").c_str());
    ShowPanel();
    EXPECT_EQ(TextOf("PathView"), folder / "Alpha");
    // The path goes from "Alpha" up to the scratch folder, by Home to "zeta", and up again.
    ASSERT_TRUE(test::Click(window, "ParentButton"));
    EXPECT_EQ(TextOf("PathView"), folder.Path());
    ASSERT_TRUE(test::Click(window, "HomeButton"));
    EXPECT_EQ(TextOf("PathView"), folder / "zeta");
    ASSERT_TRUE(test::Click(window, "ParentButton"));
    // Down selects the first row (the folder "Alpha"), Enter opens it.
    ASSERT_TRUE(test::Click(window, "PoseView"));
    // The Home key selects the first row, whatever the click on the list selected.
    ASSERT_TRUE(test::PressKey(window, std::string(1, B_HOME).c_str()));
    ASSERT_TRUE(test::PressKey(window, std::string(1, B_ENTER).c_str()));
    ASSERT_TRUE(test::WaitForIdle(window));
    EXPECT_EQ(TextOf("PathView"), folder / "Alpha");
    // A click on a file puts its name into the name field.
    ASSERT_TRUE(test::PressKey(window, std::string(1, B_DOWN_ARROW).c_str()));
    ASSERT_TRUE(test::WaitForIdle(window));
    EXPECT_EQ(TextOf("text view"), "inside.txt");
    EXPECT_EQ(recorder->Count(), 0u);
    setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(FilePanelTest, BadNamesAreRefusedWithAnAlertAndNothingIsSent)
{
    ShowPanel();
    // An empty name, the two names that mean folders, and a name with a separator cannot name a
    // new file in the folder shown.
    for (const char* bad : { "", ".", "..", "a/b" }) {
        TypeName(bad);
        // For the empty name TypeName only selects the old text, and Backspace then removes it.
        if (bad[0] == 0) {
            ASSERT_TRUE(test::PressKey(window, std::string(1, B_BACKSPACE).c_str()));
            ASSERT_TRUE(test::WaitForIdle(window));
        }
        ASSERT_TRUE(test::Click(window, "default button"));
        BAlert* alert = WaitForAlert();
        ASSERT_NE(alert, nullptr) << bad;
        EXPECT_EQ(alert->CountButtons(), 1) << bad;
        ClickAlertButton(alert, 0);
        EXPECT_TRUE(panel->IsShowing()) << bad;
    }
    // A tenth of a second in which a message sent by mistake could still arrive; without it a
    // count of 0 might only mean that it was read too early.
    snooze(100000);
    EXPECT_EQ(recorder->Count(), 0u);
}

TEST_F(FilePanelTest, AnExistingNameIsReplacedOnlyWhenTheUserAgrees)
{
    ShowPanel();
    TypeName("b.txt");
    ASSERT_TRUE(test::Click(window, "default button"));
    BAlert* alert = WaitForAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(
        AlertText(alert), "A file named \"b.txt\" already exists. Do you want to replace it?");
    ASSERT_EQ(alert->CountButtons(), 2);
    EXPECT_STREQ(alert->ButtonAt(0)->Label(), "Cancel");
    EXPECT_STREQ(alert->ButtonAt(1)->Label(), "Replace");
    // Cancel returns to the panel with the name still in the field, so the next click on Save asks
    // the same question again without new typing.
    ClickAlertButton(alert, 0);
    ASSERT_TRUE(test::WaitForIdle(window));
    EXPECT_EQ(recorder->Count(), 0u);
    EXPECT_TRUE(panel->IsShowing());

    ASSERT_TRUE(test::Click(window, "default button"));
    alert = WaitForAlert();
    ASSERT_NE(alert, nullptr);
    // Button 1 is Replace, and only this answer lets the message go out.
    ClickAlertButton(alert, 1);
    ASSERT_TRUE(recorder->WaitFor(1));
    const BMessage sent = recorder->At(0);
    const char* name = nullptr;
    EXPECT_EQ(sent.FindString("name", &name), B_OK);
    EXPECT_STREQ(name, "b.txt");
}

TEST_F(FilePanelTest, ConfirmingAFoldersNameOpensTheFolder)
{
    ShowPanel();
    // "zeta" exists as a folder, so there is nothing to replace: no alert comes up, nothing is
    // sent, and the empty folder is shown instead.
    TypeName("zeta");
    ASSERT_TRUE(test::Click(window, "default button"));
    ASSERT_TRUE(test::WaitForIdle(window));
    EXPECT_EQ(TextOf("PathView"), folder / "zeta");
    EXPECT_EQ(TextOf("CountVw"), "0 items");
    EXPECT_TRUE(panel->IsShowing());
    EXPECT_EQ(recorder->Count(), 0u);
}

TEST_F(FilePanelTest, CancelAndEscapeHideThePanelAndSendOnlyCancel)
{
    // The three ways are the button, the Escape key and the window's close box. Showing the panel
    // again in the next round also proves that closing it only hides it.
    for (int way = 0; way < 3; way++) {
        ShowPanel();
        TypeName("never.png");
        if (way == 0)
            ASSERT_TRUE(test::Click(window, "cancel button"));
        else if (way == 1)
            ASSERT_TRUE(test::PressKey(window, std::string(1, B_ESCAPE).c_str()));
        else
            test::CloseBox(window);
        ASSERT_TRUE(WaitUntil([&] { return !panel->IsShowing(); })) << way;
        // Messages add up over the rounds, so round way waits for way + 1 of them and reads the
        // one at index way.
        ASSERT_TRUE(recorder->WaitFor(size_t(way + 1)));
        BMessage sent = recorder->At(size_t(way));
        EXPECT_EQ(sent.what, uint32(B_CANCEL));
        // The code of a cancel message is B_CANCEL, and the code a save would have sent travels in
        // old_what. It is stored as int32 and converted back for the comparison.
        int32 oldWhat = 0;
        EXPECT_EQ(sent.FindInt32("old_what", &oldWhat), B_OK);
        EXPECT_EQ(uint32(oldWhat), uint32('sfpl'));
        EXPECT_FALSE(sent.HasString("name"));
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "never.png"));
}

TEST_F(FilePanelTest, AFolderThatCannotBeReadShowsNoEntriesAndSaysSo)
{
    ShowPanel();
    folder.AddFolder("gone");
    panel->SetPanelDirectory((folder / "gone").c_str());
    // The folder must exist when the panel is sent there. It is removed only afterwards, so that
    // reading it again is what fails.
    std::filesystem::remove(folder / "gone");
    panel->Refresh();
    ASSERT_TRUE(test::WaitForIdle(window));
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(TextOf("CountVw"), "Cannot read folder");
    // The panel still answers.
    ASSERT_TRUE(test::Click(window, "ParentButton"));
    EXPECT_EQ(TextOf("PathView"), folder.Path());
}

TEST_F(FilePanelTest, SetMessageKeepsACopySoTheCallerMayDeleteItsOwn)
{
    auto* message = new BMessage('repl');
    panel->SetMessage(message);
    // Deleted before the panel is shown, so the send below cannot depend on the caller's object.
    // The code must be 'repl' and no longer the one given to the constructor.
    delete message;
    panel->SetSaveText("copy.png");
    ShowPanel();
    ASSERT_TRUE(test::Click(window, "default button"));
    ASSERT_TRUE(recorder->WaitFor(1));
    EXPECT_EQ(recorder->At(0).what, uint32('repl'));
}

TEST_F(FilePanelTest, ScrollBarsFollowTheListAndKeepTheSelectionInSight)
{
    // Sixty names from "file100" to "file159", all with three digits so that they sort in number
    // order. With the long name below and the four entries of the fixture the list holds 65.
    for (int i = 0; i < 60; i++)
        folder.AddFile("file" + std::to_string(100 + i));
    // 120 letters make a row wider than the list, and 'w' sorts after "file", so this is the last
    // row, which End selects.
    folder.AddFile(std::string(120, 'w'));
    ShowPanel();
    ASSERT_TRUE(test::Click(window, "PoseView"));
    ASSERT_TRUE(test::PressKey(window, std::string(1, B_END).c_str()));
    ASSERT_TRUE(test::WaitForIdle(window));
    ASSERT_TRUE(window->Lock());
    auto* poses = static_cast<platform::FilePanelPoseView*>(window->FindView("PoseView"));
    auto* vertical = static_cast<BScrollBar*>(window->FindView("VScrollBar"));
    auto* horizontal = static_cast<BScrollBar*>(window->FindView("HScrollBar"));
    float vMin, vMax, hMin, hMax;
    vertical->GetRange(&vMin, &vMax);
    horizontal->GetRange(&hMin, &hMax);
    // RowFrame and Bounds use the same coordinates, and Bounds moves with scrolling, so comparing
    // them tells whether the row is in sight.
    const BRect last = poses->RowFrame(poses->CountEntries() - 1);
    const BRect visible = poses->Bounds();
    const int32 selected = poses->Selection();
    window->Unlock();
    EXPECT_EQ(selected, 65 - 1);
    EXPECT_GT(vMax, 0);
    EXPECT_GT(hMax, 0) << "the long name needs sideways scrolling";
    EXPECT_GE(last.top, visible.top);
    EXPECT_LE(last.bottom, visible.bottom);
    EXPECT_EQ(TextOf("CountVw"), "65 items");
    test::WritePNG(WHIRLIGRAM_BINARY_DIR "/filepanel_scrolled.png", window);
}

// The folder is read when the panel shows, not when it is made (the
// program makes its panel at start), and links count as what they lead to.
TEST_F(FilePanelTest, TheFolderIsListedWhenShownAndLinksCountAsWhatTheyLeadTo)
{
    // The fixture has already given the panel a folder with files in it, yet nothing is listed
    // before the first Show. The links made now must therefore appear when it is shown.
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(TextOf("CountVw"), "");
    std::filesystem::create_directory_symlink(folder / "zeta", folder / "to-folder");
    std::filesystem::create_symlink(folder / "b.txt", folder / "to-file");
    // A link that leads nowhere is still listed, and it is sorted among the files.
    std::filesystem::create_symlink(folder / "missing", folder / "dangling");
    // A failed ASSERT inside ShowPanel would end only ShowPanel; this macro ends the test as well.
    ASSERT_NO_FATAL_FAILURE(ShowPanel());
    // Folders first, then files, each sorted without regard to case.
    EXPECT_EQ(Listed(),
        (std::vector<std::string> {
            "Alpha", "to-folder", "zeta", "A.png", "b.txt", "dangling", "to-file" }));
    EXPECT_EQ(TextOf("CountVw"), "7 items");
}

// A panel that answers a window is that window's dialog: above it, centred
// over it, and brought to the front with the keyboard when it is shown
// again while it shows.
TEST(FilePanelOfAWindow, IsItsDialogCentredOverItAndComesToTheFrontWhenShownAgain)
{
    test::StartHeadlessApp("application/x-vnd.whirligram-filepanel-test");
    BWindow* owner = new BWindow(BRect(100, 100, 700, 630), "Owner", B_TITLED_WINDOW, 0);
    // Made while the owner is alive, so that the end of the test can ask whether it still is.
    BMessenger ownerMessenger(owner);
    owner->Show();
    ASSERT_TRUE(test::WaitForIdle(owner));
    {
        BMessenger target(owner);
        // The panel lives in this block, so it is gone before its owner quits.
        BFilePanel panel(B_SAVE_PANEL, &target);
        BWindow* window = panel.Window();
        panel.Show();
        ASSERT_TRUE(test::WaitForIdle(window));
        platform::HeadlessWindow* native = test::NativeOf(window);
        EXPECT_EQ(native->TransientFor(), owner->NativeWindow());
        EXPECT_EQ(native->Settings().kind, platform::NativeWindowKind::kDialog);
        // 560 x 390 over 601 x 531 at (100, 100).
        EXPECT_EQ(native->Settings().x, 120);
        // Half of the room left over is added to the owner's corner and rounded down: 100 + (601 -
        // 560) / 2 is 120.5 and gives 120, and 100 + (531 - 390) / 2 is 170.5 and gives 170.
        EXPECT_EQ(native->Settings().y, 170);
        EXPECT_TRUE(native->IsActive());

        // The owner takes the keyboard while the panel goes on showing, so the second Show has
        // nothing to open and must bring the panel to the front.
        owner->Activate();
        ASSERT_TRUE(WaitUntil([&] { return test::NativeOf(owner)->IsActive(); }));
        EXPECT_FALSE(native->IsActive());
        panel.Show();
        EXPECT_TRUE(WaitUntil([&] { return native->IsActive(); }));
    }
    // LockTarget fails if the window is already gone. Quit needs the lock and deletes the window
    // itself, so no delete follows.
    if (ownerMessenger.LockTarget())
        owner->Quit();
}
