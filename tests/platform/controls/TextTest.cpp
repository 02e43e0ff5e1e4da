// Editing a text field with the keys and the mouse.
#include "ControlsFixture.h"

#include "display/headless/HeadlessDisplay.h"

#include <TextControl.h>
#include <TextView.h>

namespace {

// One row of the table below: the field starts with one text, gets the key presses in order from a
// caret at its end, and must then hold another.
struct EditCase {
    // GoogleTest finds this friend by the argument's type and calls it to print a parameter, so a
    // failed row shows its name instead of raw bytes.
    friend void PrintTo(const EditCase& edit, std::ostream* out) { *out << edit.name; }

    // Also becomes the suffix of the test's name, so two rows must still differ once their spaces
    // and signs have turned into underscores.
    const char* name;
    const char* start;
    // Key presses: a character, or one of the key codes, with modifiers.
    std::vector<std::pair<std::string, uint32>> keys;
    const char* expected;
};

std::string C(char code)
{
    return std::string(1, code);
}

} // namespace

// Adds a row as parameter to the shared fixture. WithParamInterface is the half without a test
// base; TestWithParam would bring in a second ::testing::Test beside the one ControlsTest already
// has.
class TextEditingTest : public ControlsTest, public ::testing::WithParamInterface<EditCase> { };

TEST_P(TextEditingTest, KeysEditTheField)
{
    const EditCase& edit = GetParam();
    auto* field = new BTextControl(BRect(10, 10, 200, 30), "field", "Label", edit.start, nullptr);
    field->SetDivider(50);
    fBackground->AddChild(field);
    Show();
    ClickView(field->TextView());
    // The click put the caret where it landed; start from the end.
    Key(C(B_END));
    for (const auto& [bytes, modifiers] : edit.keys)
        Key(bytes, modifiers);
    Sync();
    // Between Lock and Unlock the checks are EXPECT ones, which carry on after a failure; an
    // ASSERT would return from the test with the window still locked.
    fWindow->Lock();
    EXPECT_STREQ(field->Text(), edit.expected) << edit.name;
    fWindow->Unlock();
}

// In "250" the caret starts at 3: two shifted lefts select offsets 1 to 3, and typing 9 over "50"
// gives "29". In the cut row, shift+home selects everything, the cut empties the field, 1 is typed
// and the paste lands behind it: "1250". The last row ends in a two-byte character, and one
// backspace must take both bytes.
INSTANTIATE_TEST_SUITE_P(Keys, TextEditingTest,
    ::testing::Values(EditCase { "typing appends", "25", { { "0", 0 } }, "250" },
        EditCase { "backspace deletes before the caret", "250", { { C(B_BACKSPACE), 0 } }, "25" },
        EditCase { "delete at the end does nothing", "250", { { C(B_DELETE), 0 } }, "250" },
        EditCase { "home then delete", "250", { { C(B_HOME), 0 }, { C(B_DELETE), 0 } }, "50" },
        EditCase { "left then type inserts", "20", { { C(B_LEFT_ARROW), 0 }, { "5", 0 } }, "250" },
        EditCase { "shift+left selects, typing replaces", "250",
            { { C(B_LEFT_ARROW), B_SHIFT_KEY }, { C(B_LEFT_ARROW), B_SHIFT_KEY }, { "9", 0 } },
            "29" },
        EditCase { "shift+home selects to the start", "250",
            { { C(B_HOME), B_SHIFT_KEY }, { C(B_BACKSPACE), 0 } }, "" },
        EditCase { "ctrl+a selects all", "250",
            { { "a", B_COMMAND_KEY | B_CONTROL_KEY }, { "7", 0 } }, "7" },
        EditCase { "right at the end stays", "25", { { C(B_RIGHT_ARROW), 0 }, { "0", 0 } }, "250" },
        EditCase { "cut and paste move text", "250",
            { { C(B_HOME), B_SHIFT_KEY }, { "x", B_COMMAND_KEY }, { "1", 0 },
                { "v", B_COMMAND_KEY } },
            "1250" },
        EditCase {
            "multi-byte characters delete whole", "a\xc3\xa9", { { C(B_BACKSPACE), 0 } }, "a" }),
    [](const ::testing::TestParamInfo<EditCase>& info) {
        // GoogleTest takes only letters, digits and underscores here, so "left then type inserts"
        // becomes left_then_type_inserts. The uint8 cast keeps a byte above 127 from reaching
        // isalnum as a negative number, which is undefined.
        std::string name;
        for (const char* c = info.param.name; *c != '\0'; c++)
            name += isalnum(uint8(*c)) ? *c : '_';
        return name;
    });

TEST_F(ControlsTest, DisabledFieldRefusesFocusAndKeys)
{
    auto* field = new BTextControl(BRect(10, 10, 105, 30), "sub_rad", "3rd Gear", "225", nullptr);
    field->SetDivider(60);
    fBackground->AddChild(field);
    field->SetEnabled(false);
    Show();

    ClickView(field->TextView());
    Type("9");
    Key(C(B_BACKSPACE));
    Sync();
    fWindow->Lock();
    EXPECT_STREQ(field->Text(), "225");
    // A field that took both keys would show "225" as well, since the backspace removes the 9, so
    // the focus is what tells refusal from editing.
    EXPECT_FALSE(field->TextView()->IsFocus());
    EXPECT_EQ(field->TextView()->Flags() & B_NAVIGABLE, 0u);
    // Enabled again, it takes the focus and edits.
    field->SetEnabled(true);
    fWindow->Unlock();
    ClickView(field->TextView());
    Key(C(B_END));
    Type("9");
    fWindow->Lock();
    EXPECT_STREQ(field->Text(), "2259");
    EXPECT_TRUE(field->TextView()->IsFocus());
    fWindow->Unlock();
}

TEST_F(ControlsTest, TextViewSelectionCanBeSetAndRead)
{
    auto* view = new BTextView(
        BRect(10, 10, 200, 30), "text view", BRect(2, 0, 188, 20), B_FOLLOW_LEFT | B_FOLLOW_TOP);
    fBackground->AddChild(view);
    view->SetText("curve.png");
    int32 start, finish;
    view->SelectAll();
    view->GetSelection(&start, &finish);
    // Offsets count from 0 and the finish is exclusive: "curve.png" has nine characters, so
    // everything is 0 to 9, and 0 to 5 below is "curve".
    EXPECT_EQ(start, 0);
    EXPECT_EQ(finish, 9);
    view->Select(0, 5);
    view->GetSelection(&start, &finish);
    EXPECT_EQ(finish, 5);
    // Out of range offsets are kept inside the text.
    view->Select(-3, 40);
    view->GetSelection(&start, &finish);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(finish, 9);
    // Line breaks do not belong in a line.
    view->SetText("a\nb");
    EXPECT_STREQ(view->Text(), "ab");
}

TEST_F(ControlsTest, TabSkipsADisabledFieldAndSelectsTheNextFieldsText)
{
    const char* names[3] = { "main_rad", "sub_rad", "int_rad" };
    BTextControl* fields[3];
    for (int i = 0; i < 3; i++) {
        fields[i] = new BTextControl(
            BRect(3, 10 + 20 * i, 98, 28 + 20 * i), names[i], "Radius", "250", nullptr);
        fields[i]->SetDivider(60);
        fBackground->AddChild(fields[i]);
    }
    // The disabled field sits between the other two, so a Tab that failed to skip it would stop
    // there instead of at fields[2].
    fields[1]->SetEnabled(false);
    Show();
    ClickView(fields[0]->TextView());
    Key(std::string(1, B_TAB));
    Sync();
    fWindow->Lock();
    EXPECT_TRUE(fields[2]->TextView()->IsFocus());
    int32 start, finish;
    fields[2]->TextView()->GetSelection(&start, &finish);
    // Arriving by Tab selects all of "250", which is why the 7 below leaves "7" and not "2507".
    EXPECT_EQ(start, 0);
    EXPECT_EQ(finish, 3);
    fWindow->Unlock();
    // Typing replaces the selected text.
    Type("7");
    fWindow->Lock();
    EXPECT_STREQ(fields[2]->Text(), "7");
    EXPECT_STREQ(fields[1]->Text(), "250");
    fWindow->Unlock();
}

// No copy command is given here: the drag alone has to offer the selected text, and the middle
// button fetches it.
TEST_F(ControlsTest, MouseSelectionIsPastedByTheMiddleButton)
{
    auto* from = new BTextControl(BRect(10, 10, 200, 28), "from", "From", "hypotrochoid", nullptr);
    auto* to = new BTextControl(BRect(10, 40, 200, 58), "to", "To", "", nullptr);
    from->SetDivider(40);
    to->SetDivider(40);
    fBackground->AddChild(from);
    fBackground->AddChild(to);
    Show();
    fWindow->Lock();
    BTextView* text = from->TextView();
    // Close to the left edge, so that the drag starts before the first letter's middle and the
    // selection begins at offset 0.
    const BPoint start = test::InWindow(text, BPoint(1, 6));
    const BPoint end = test::InWindow(text, BPoint(text->Bounds().right - 2, 6));
    const BPoint target = test::InWindow(to->TextView(), BPoint(5, 6));
    fWindow->Unlock();
    ASSERT_TRUE(test::DragMouse(fWindow, start, end));
    Sync();
    ASSERT_TRUE(test::ClickAt(fWindow, target, B_TERTIARY_MOUSE_BUTTON));
    Sync();
    fWindow->Lock();
    EXPECT_STREQ(to->Text(), "hypotrochoid");
    EXPECT_TRUE(to->TextView()->IsFocus());
    fWindow->Unlock();
}

// A paste brings in no more than a field can use, and never half a
// character, whatever the clipboard holds.
TEST_F(ControlsTest, PasteIsBoundedToWholeCharacters)
{
    const size_t bound = 64 * 1024;
    const std::string euro = "\xe2\x82\xac"; // three bytes
    // With the bound at 65536 bytes, the third row has 65535 letters and a three-byte sign; a
    // plain cut would keep one byte of it, so the whole sign goes. In the last row 65533 + 3 is
    // exactly 65536: the sign stays and "tail" is dropped.
    const struct {
        const char* what;
        std::string clipboard;
        std::string pasted;
    } cases[] = {
        { "a short text", "123", "123" },
        { "sixteen megabytes", std::string(16 << 20, '7'), std::string(bound, '7') },
        { "a character across the bound", std::string(bound - 1, 'a') + euro,
            std::string(bound - 1, 'a') },
        { "a character ending at the bound", std::string(bound - 3, 'a') + euro + "tail",
            std::string(bound - 3, 'a') + euro },
    };
    auto* field = new BTextControl(BRect(10, 10, 200, 30), "field", "Label", "", nullptr);
    fBackground->AddChild(field);
    Show();
    ClickView(field->TextView());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(
            test::Display()->SetClipboardText(platform::Selection::kClipboard, c.clipboard), B_OK);
        // Selecting everything first makes each paste replace the text of the row before;
        // otherwise the rows would add up.
        Key("a", B_COMMAND_KEY);
        Key("v", B_COMMAND_KEY);
        Sync();
        fWindow->Lock();
        const std::string text = field->Text();
        fWindow->Unlock();
        EXPECT_EQ(text.size(), c.pasted.size());
        // A plain bool check: EXPECT_EQ on the strings would print both long texts on a failure.
        EXPECT_TRUE(text == c.pasted);
    }
}

TEST_F(ControlsTest, DraggingPutsTheCaretAtTheCharacterWhoseMiddleIsPassed)
{
    // Characters of one to four bytes and of different widths.
    const std::string text = "Wié€i𝄞mÿ.W€éi";
    auto* field = new BTextControl(BRect(10, 10, 290, 30), "field", nullptr, text.c_str(), nullptr);
    fBackground->AddChild(field);
    Show();
    BTextView* view = field->TextView();
    fWindow->Lock();
    const float left = view->TextRect().left;
    const float end = left + view->StringWidth(text.c_str()) + 10;
    const BPoint origin = test::InWindow(view, BPoint(0, 6));
    // The offset a click at x gives, measured from the start for each
    // character as a reference.
    auto expected = [&](float x) {
        // The middle of a character is the mean of the widths up to its start and up to its end:
        // with 20 units before it and 30 including it, the middle lies at left + 25, so x = left +
        // 24.5 returns its start and left + 25 moves on to the next.
        int32 offset = 0;
        while (offset < int32(text.size())) {
            int32 next = offset + 1;
            // Bytes of the form 10xxxxxx continue a UTF-8 character. For the é at offset 2, byte 3
            // is one, so next becomes 4.
            while (next < int32(text.size()) && (uint8(text[size_t(next)]) & 0xC0) == 0x80)
                next++;
            const float middle = left
                + (view->StringWidth(text.c_str(), offset) + view->StringWidth(text.c_str(), next))
                    / 2;
            if (x < middle)
                return offset;
            offset = next;
        }
        return offset;
    };
    fWindow->Unlock();

    // Pressed at the left edge, the selection runs from the start to the
    // caret wherever the pointer goes.
    test::PressMouse(fWindow, origin);
    // Half units are exact in a float, so the steps add up without drift, and x stays the
    // pointer's distance from the view's left edge.
    for (float x = 0; x < end; x += 0.5f) {
        test::MoveMouse(fWindow, origin + BPoint(x, 0));
        Sync();
        fWindow->Lock();
        int32 start, finish;
        view->GetSelection(&start, &finish);
        fWindow->Unlock();
        EXPECT_EQ(finish, expected(x)) << "at x " << x;
    }
    test::ReleaseMouse(fWindow, origin);
}

TEST_F(ControlsTest, LongTextIsClickedAndEditedWithoutDelay)
{
    // As much as one paste from another program may bring.
    std::string text;
    for (int i = 0; i < 100000; i++)
        text += char('a' + i % 26);
    auto* field = new BTextControl(BRect(10, 10, 290, 30), "field", nullptr, "", nullptr);
    fBackground->AddChild(field);
    Show();
    BTextView* view = field->TextView();
    fWindow->Lock();
    view->SetText(text.c_str());
    view->MakeFocus(true);
    // With the caret in the middle the view shows that part, so the click below hits text near
    // offset 50000 and not the start.
    view->Select(50000, 50000);
    const BPoint middle = test::InWindow(view, BPoint(view->Bounds().Width() / 2, 6));
    fWindow->Unlock();
    Sync();

    // Generous bounds for a loaded machine; measuring from the start for
    // every character took over a minute a click.
    using Clock = std::chrono::steady_clock;
    const auto clicked = Clock::now();
    Click(middle);
    EXPECT_LT(Clock::now() - clicked, std::chrono::seconds(1)) << "a click";
    const auto stepped = Clock::now();
    Key(std::string(1, B_LEFT_ARROW));
    Sync();
    EXPECT_LT(Clock::now() - stepped, std::chrono::seconds(1)) << "a caret step";
    const auto typed = Clock::now();
    Key("#");
    Sync();
    EXPECT_LT(Clock::now() - typed, std::chrono::seconds(1)) << "a typed character";

    // The click landed in the part that shows, around the caret placed in
    // the middle, and the character went in there.
    fWindow->Lock();
    int32 start, finish;
    view->GetSelection(&start, &finish);
    EXPECT_EQ(start, finish);
    EXPECT_GT(start, 49900);
    EXPECT_LT(start, 50100);
    // The left arrow steps back one and the typed character moves forward one, so the caret ends
    // where the click put it: clicked at 50003, stepped to 50002, "#" stored at 50002, caret at
    // 50003.
    EXPECT_EQ(view->Text()[start - 1], '#');
    EXPECT_EQ(view->TextLength(), 100001);
    fWindow->Unlock();
}
