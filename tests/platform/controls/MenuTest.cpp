// Menus opened in their pop-up windows, chosen by click and by shortcut.
#include "ControlsFixture.h"

#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <PopUpMenu.h>

#include <thread>

namespace {

// Clicks item in the pop-up window its menu is shown in.
void ClickItem(BMenu* menu, int32 index)
{
    // PopupOf() gives null while the menu is not shown, so callers first wait for it to open. A
    // failed ASSERT leaves this function, not the test.
    BWindow* popup = PopupOf(menu);
    ASSERT_NE(popup, nullptr);
    BRect frame;
    {
        popup->Lock();
        // The menu is the first child of its pop-up window, and the item's frame is used as a
        // position in that window.
        frame = menu->ItemAt(index)->Frame();
        popup->Unlock();
    }
    // The click may close the window, so nothing here waits for it or touches it afterwards.
    ClickClosing(popup, BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
}

} // namespace

class MenuBarTest : public ControlsTest {
protected:
    void SetUp() override
    {
        // The base makes the recorder and the window, which the lines below use. Its TearDown()
        // also serves this class: the bar and its menus go with the window.
        ControlsTest::SetUp();
        fBar = new BMenuBar(BRect(0, 0, 299, 20), "menubar");
        fFile = new BMenu("File");
        fFile->AddItem(new BMenuItem("Clear", new BMessage('MFnw'), 'N'));
        fFile->AddItem(new BMenuItem("Save As...", new BMessage('MFsa'), 'S'));
        fFile->AddSeparatorItem();
        auto* print = new BMenuItem("Print...", new BMessage('MFpr'), 'P');
        print->SetEnabled(false);
        fFile->AddItem(print);
        // Sets the target of the items the menu holds now, so it comes after the last AddItem().
        fFile->SetTargetForItems(fRecorder);
        fBar->AddItem(fFile);
        fWindow->AddChild(fBar);
        // Every test of this class therefore starts with a running window and has to lock it to
        // touch the bar or its menus.
        Show();
    }

    void OpenFile()
    {
        fWindow->Lock();
        const BRect title = fBar->ItemAt(0)->Frame();
        fWindow->Unlock();
        // A press and release on the title leave the menu open, so an item is then chosen with a
        // second click.
        Mouse(B_MOUSE_DOWN, BPoint(title.left + 5, title.top + 5), B_PRIMARY_MOUSE_BUTTON);
        Mouse(B_MOUSE_UP, BPoint(title.left + 5, title.top + 5), 0);
        Sync();
        ASSERT_TRUE(WaitOpen(fFile, true));
    }

    BMenuBar* fBar = nullptr;
    BMenu* fFile = nullptr;
};

TEST_F(MenuBarTest, BarFitsItsItemsAndIsTheKeyMenuBar)
{
    fWindow->Lock();
    EXPECT_EQ(fWindow->KeyMenuBar(), fBar);
    // The bar may settle on any height from 17 to 22 pixels; it was given 21.
    EXPECT_GE(fBar->Frame().Height() + 1, 17);
    EXPECT_LE(fBar->Frame().Height() + 1, 22);
    EXPECT_EQ(fFile->Superitem(), fBar->ItemAt(0));
    EXPECT_STREQ(fBar->ItemAt(0)->Label(), "File");
    EXPECT_EQ(fFile->ItemAt(0)->ShortcutText(), "Ctrl+N");
    EXPECT_EQ(fFile->FindItem('MFsa'), fFile->ItemAt(1));
    // The separator counts as an item: Clear is 0, Save As... is 1, the separator 2 and Print...
    // 3.
    EXPECT_EQ(fFile->FindItem("Print..."), fFile->ItemAt(3));
    fWindow->Unlock();
}

TEST_F(MenuBarTest, ClickOpensTheMenuAndAClickOnAnItemInvokesIt)
{
    OpenFile();
    ClickItem(fFile, 1);
    ASSERT_TRUE(WaitOpen(fFile, false));
    // The closing of the menu and the arrival of the message happen in different threads, so each
    // is waited for.
    ASSERT_TRUE(fRecorder->WaitFor(1));
    EXPECT_EQ(fRecorder->Codes(), std::vector<uint32>({ 'MFsa' }));
    void* source = nullptr;
    EXPECT_EQ(fRecorder->At(0).FindPointer("source", &source), B_OK);
    EXPECT_EQ(source, fFile->ItemAt(1));
}

TEST_F(MenuBarTest, DisabledItemDoesNothingByClickOrShortcut)
{
    OpenFile();
    ClickItem(fFile, 3);
    // The menu stays open on a disabled item; Escape closes it.
    snooze(50000);
    // Still finding the pop-up window after the pause shows that the click on the disabled item
    // did not close it.
    BWindow* popup = PopupOf(fFile);
    ASSERT_NE(popup, nullptr);
    KeyClosing(popup, std::string(1, B_ESCAPE));
    ASSERT_TRUE(WaitOpen(fFile, false));

    Key("p", B_COMMAND_KEY | B_CONTROL_KEY);
    Sync();
    // A message that should not come cannot be waited for, so 50 ms pass before the recorder is
    // checked.
    snooze(50000);
    EXPECT_TRUE(fRecorder->Codes().empty());
}

TEST_F(MenuBarTest, ShortcutInvokesAnEnabledItem)
{
    // The lower-case letter matches the item's shortcut 'N', and the menu does not have to be
    // open.
    Key("n", B_COMMAND_KEY | B_CONTROL_KEY);
    Sync();
    ASSERT_TRUE(fRecorder->WaitFor(1));
    EXPECT_EQ(fRecorder->Codes(), std::vector<uint32>({ 'MFnw' }));
}

TEST_F(MenuBarTest, DismissedMenuClosesWithoutChoosing)
{
    OpenFile();
    PopupOf(fFile)->PostMessage('_PDM');
    ASSERT_TRUE(WaitOpen(fFile, false));
    Sync();
    EXPECT_TRUE(fRecorder->Codes().empty());
}

TEST_F(ControlsTest, MenuFieldShowsTheMarkedItemAndChangesIt)
{
    auto* menu = new BPopUpMenu("FormatPopUpMenu");
    menu->AddItem(new BMenuItem("PNG image", new BMessage('sfpf')));
    menu->AddItem(new BMenuItem("JPEG image", new BMessage('sfpf')));
    menu->AddItem(new BMenuItem("TIFF image", new BMessage('sfpf')));
    menu->SetTargetForItems(fRecorder);
    menu->ItemAt(0)->SetMarked(true);
    auto* field = new BMenuField(BRect(10, 40, 250, 50), "FormatMenuField", "Format:", menu);
    field->SetDivider(be_plain_font->StringWidth("Format:") + 7);
    fBackground->AddChild(field);
    Show();

    fWindow->Lock();
    EXPECT_STREQ(field->ButtonLabel(), "PNG image");
    // The field is as high as its font needs, not the 11 pixels it was given.
    EXPECT_GE(field->Frame().Height() + 1, 16);
    // The button's frame is relative to the field. Its parent fBackground starts at the window's
    // origin, so converting to the parent gives window coordinates.
    const BRect button = field->ConvertToParent(field->ButtonFrame());
    fWindow->Unlock();

    Mouse(B_MOUSE_DOWN, BPoint(button.left + 10, button.top + 5), B_PRIMARY_MOUSE_BUTTON);
    Mouse(B_MOUSE_UP, BPoint(button.left + 10, button.top + 5), 0);
    Sync();
    ASSERT_TRUE(WaitOpen(menu, true));
    ClickItem(menu, 2);
    ASSERT_TRUE(WaitOpen(menu, false));
    ASSERT_TRUE(fRecorder->WaitFor(1));
    // Lets the field's window finish its work before the new label is read.
    Sync();
    fWindow->Lock();
    EXPECT_STREQ(field->ButtonLabel(), "TIFF image");
    // Choosing an item moves the mark: the third has it now and the first has lost it.
    EXPECT_EQ(menu->FindMarked(), menu->ItemAt(2));
    EXPECT_FALSE(menu->ItemAt(0)->IsMarked());
    fWindow->Unlock();
    // All three items send the same code, so this proves one delivery; the label and the mark tell
    // which item it was.
    EXPECT_EQ(fRecorder->Codes(), std::vector<uint32>({ 'sfpf' }));
}

TEST_F(ControlsTest, PopUpMenuGoReturnsTheChosenItemAndDeliversIt)
{
    auto* menu = new BPopUpMenu("choices");
    menu->AddItem(new BMenuItem("One", new BMessage('one')));
    menu->AddItem(new BMenuItem("Two", new BMessage('two')));
    menu->SetTargetForItems(fRecorder);
    // Go() holds the calling thread until the menu is done, so the choice is made by a thread
    // started before it. The click waits until the menu is really open.
    std::thread chooser([menu] {
        if (WaitOpen(menu, true))
            ClickItem(menu, 1);
    });
    // The point is on the screen, as this menu belongs to no window. The second argument asks for
    // the chosen item's message to be sent as well as the item returned.
    BMenuItem* chosen = menu->Go(BPoint(200, 200), true);
    chooser.join();
    EXPECT_EQ(chosen, menu->ItemAt(1));
    EXPECT_TRUE(menu->ItemAt(1)->IsMarked());
    ASSERT_TRUE(fRecorder->WaitFor(1));
    EXPECT_EQ(fRecorder->Codes(), std::vector<uint32>({ 'two' }));
    ASSERT_TRUE(WaitOpen(menu, false));
    // The menu was never added to a parent, so the test deletes it, and does so after it has left
    // its pop-up window.
    delete menu;
}

TEST_F(MenuBarTest, MovingOntoAnotherTitleWhileAMenuIsOpenOpensThatMenu)
{
    auto* edit = new BMenu("Edit");
    edit->AddItem(new BMenuItem("Copy", new BMessage('copy'), 'C'));
    edit->SetTargetForItems(fRecorder);
    fWindow->Lock();
    // The window already runs, so the bar is changed under its lock. The title's frame is read
    // after the item is added, when it has its place.
    fBar->AddItem(edit);
    const BRect editTitle = fBar->ItemAt(1)->Frame();
    fWindow->Unlock();
    OpenFile();
    BWindow* popup = PopupOf(fFile);
    ASSERT_NE(popup, nullptr);
    // The move is sent through the open menu's pop-up window, so the title's position goes from
    // fWindow to the screen and into that window's coordinates. It may lie outside the pop-up
    // window's bounds.
    const BPoint onEdit = popup->ConvertFromScreen(
        fWindow->ConvertToScreen(BPoint(editTitle.left + 5, editTitle.top + 5)));
    test::MoveMouse(popup, onEdit);
    // The first menu has to close and the second to open from the move alone, without another
    // press.
    ASSERT_TRUE(WaitOpen(fFile, false));
    ASSERT_TRUE(WaitOpen(edit, true));
    ClickItem(edit, 0);
    ASSERT_TRUE(fRecorder->WaitFor(1));
    EXPECT_EQ(fRecorder->Codes(), std::vector<uint32>({ 'copy' }));
}
