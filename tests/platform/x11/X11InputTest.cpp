// Input as the X server delivers it (driven by xdotool) reaching a window
// as the kit's messages.
#include "X11Fixture.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>

#include <X11/keysym.h>

using platform::NativeWindowKind;
using platform::NativeWindowSettings;
using platform::x11::X11NativeWindow;

namespace test {
namespace {

// Drops the status of the lookup, so callers compare the value alone; a test that must know the
// field is there calls the Find method itself.
int32 Int32(const BMessage& message, const char* name)
{
    int32 value = -1;
    message.FindInt32(name, &value);
    return value;
}

BPoint Point(const BMessage& message, const char* name)
{
    BPoint point(-1, -1);
    message.FindPoint(name, &point);
    return point;
}

std::string Bytes(const BMessage& message)
{
    std::string bytes;
    message.FindString("bytes", &bytes);
    return bytes;
}

// Serves both the predicates given to WaitFor, which see the messages recorded so far, and the
// copies that Messages returns.
size_t Count(const std::vector<BMessage>& messages, uint32 what)
{
    size_t count = 0;
    for (const BMessage& message : messages)
        count += message.what == what;
    return count;
}

// Starts each test with a 400 by 300 window at (100, 100) that already has the keyboard focus. It
// covers 100 to 499 across and 100 to 399 down on the screen, so a window position plus 100 on
// each axis is the screen position.
class X11InputTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function. Without this check
        // MakeWindow would go on to use a null fDisplay.
        if (HasFatalFailure())
            return;
        NativeWindowSettings settings;
        settings.x = 100;
        settings.y = 100;
        settings.width = 400;
        settings.height = 300;
        settings.title = "input";
        fWindow = MakeWindow(settings, &fLooper);
        fId = IdText(*fWindow);
        // No window manager: give the window the keyboard focus ourselves.
        fWindow->Activate();
        // Keys sent before the focus has arrived could miss the window, so setup ends only when
        // the activation is recorded. It also means that the looper already holds one
        // B_WINDOW_ACTIVATED when a test body starts.
        ASSERT_TRUE(fLooper->WaitFor([](auto& m) { return Count(m, B_WINDOW_ACTIVATED) > 0; }));
    }

    // The key-downs seen so far, once there are count of them.
    std::vector<BMessage> KeyDowns(size_t count)
    {
        // ASSERT cannot be used in a function that returns a value, so after a timeout the caller
        // still gets a list, possibly shorter than count. The list can be longer too, as the wait
        // ends at count or more.
        EXPECT_TRUE(fLooper->WaitFor([count](auto& m) { return Count(m, B_KEY_DOWN) >= count; }));
        return fLooper->Messages(B_KEY_DOWN);
    }

    RecordingLooper* fLooper = nullptr;
    X11NativeWindow* fWindow = nullptr;
    std::string fId;
};

TEST_F(X11InputTest, ClickArrivesAtItsPlaceWithButtonsAndClickCount)
{
    Run("xdotool mousemove --window " + fId + " 30 40 click 1 click 1");
    // The second release is the last event the command causes, so both presses have been recorded
    // by then.
    ASSERT_TRUE(fLooper->WaitFor([](auto& m) { return Count(m, B_MOUSE_UP) == 2; }));
    std::vector<BMessage> downs = fLooper->Messages(B_MOUSE_DOWN);
    std::vector<BMessage> ups = fLooper->Messages(B_MOUSE_UP);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(Point(downs[0], "where"), BPoint(30, 40));
    // The window's corner is at (100, 100), so (30, 40) inside it is (130, 140) on the screen.
    EXPECT_EQ(Point(downs[0], "screen_where"), BPoint(130, 140));
    EXPECT_EQ(Int32(downs[0], "buttons"), B_PRIMARY_MOUSE_BUTTON);
    EXPECT_EQ(Int32(downs[0], "clicks"), 1);
    // The second press follows quickly at the same place, so it continues the first as a double
    // click.
    EXPECT_EQ(Int32(downs[1], "clicks"), 2);
    EXPECT_EQ(Int32(ups[0], "buttons"), 0);
    int64 when = 0;
    EXPECT_EQ(downs[0].FindInt64("when", &when), B_OK);
    EXPECT_GT(when, 0);

    // The pointer as the display last saw it: where the latest message says.
    EXPECT_TRUE(Eventually([this] {
        BPoint where;
        // Starts at a value that is not the expected 0, so a call that leaves it alone cannot
        // pass.
        uint32 buttons = 99;
        fWindow->GetPointer(&where, &buttons);
        BPoint last(-1, -1);
        for (const BMessage& message : fLooper->Messages()) {
            if (message.what == B_MOUSE_MOVED || message.what == B_MOUSE_UP)
                last = Point(message, "where");
        }
        return where == last && buttons == 0;
    }));
}

TEST_F(X11InputTest, WheelTurnsArriveAsWheelMessages)
{
    // X reports wheel turns as presses of button 5 for down and button 4 for up. Down must come
    // out as +1 and up as -1, in the order sent.
    Run("xdotool mousemove --window " + fId + " 50 50 click 5 click 4");
    ASSERT_TRUE(fLooper->WaitFor([](auto& m) { return Count(m, B_MOUSE_WHEEL_CHANGED) == 2; }));
    std::vector<BMessage> turns = fLooper->Messages(B_MOUSE_WHEEL_CHANGED);
    float deltaY = 0;
    EXPECT_EQ(turns[0].FindFloat("be:wheel_delta_y", &deltaY), B_OK);
    EXPECT_EQ(deltaY, 1);
    turns[1].FindFloat("be:wheel_delta_y", &deltaY);
    EXPECT_EQ(deltaY, -1);
    // The wheel is no button.
    EXPECT_EQ(Count(fLooper->Messages(), B_MOUSE_DOWN), 0u);
}

TEST_F(X11InputTest, DragReportsMotionWithTheButtonHeld)
{
    // X button 3 is the right one, which the kit calls the secondary button. It goes down at (10,
    // 10) and is released only after the move to (60, 70).
    Run("xdotool mousemove --window " + fId + " 10 10 mousedown 3 mousemove --window " + fId
        + " 60 70 mouseup 3");
    ASSERT_TRUE(fLooper->WaitFor([](auto& m) { return Count(m, B_MOUSE_UP) == 1; }));
    bool sawHeldMotion = false;
    for (const BMessage& moved : fLooper->Messages(B_MOUSE_MOVED)) {
        // The drag may be reported in several motions, and more than one may name the end point.
        // One of them with the button held and the pointer inside is enough, so the results are
        // gathered with "or" instead of checking each message.
        if (Point(moved, "where") == BPoint(60, 70)) {
            sawHeldMotion = sawHeldMotion
                || (Int32(moved, "buttons") == B_SECONDARY_MOUSE_BUTTON
                    && Int32(moved, "be:transit") == B_INSIDE_VIEW);
        }
    }
    EXPECT_TRUE(sawHeldMotion);
}

TEST_F(X11InputTest, PointerCrossingTheEdgeSaysSo)
{
    // Parks the pointer outside the window first, since (600, 600) lies beyond its right and
    // bottom edges. The next move is then sure to cross the edge inwards, and the last one crosses
    // it outwards.
    Run("xdotool mousemove 600 600 mousemove --window " + fId + " 50 50 mousemove 600 600");
    ASSERT_TRUE(fLooper->WaitFor([](auto& m) {
        for (const BMessage& message : m) {
            if (message.what == B_MOUSE_MOVED && Int32(message, "be:transit") == B_EXITED_VIEW)
                return true;
        }
        return false;
    }));
    std::vector<int32> transits;
    for (const BMessage& moved : fLooper->Messages(B_MOUSE_MOVED))
        transits.push_back(Int32(moved, "be:transit"));
    ASSERT_FALSE(transits.empty());
    // Just the two ends are checked, because any number of motions inside the window may lie
    // between them.
    EXPECT_EQ(transits.front(), B_ENTERED_VIEW);
    EXPECT_EQ(transits.back(), B_EXITED_VIEW);
}

// Gives a key symbol a key of its own in the server's keyboard map. Without
// it xdotool borrows a key for the symbol and gives it back at once, and a
// client that looks the key up a little later finds nothing there.
void MapKeySymbol(const std::string& displayName, KeySym symbol)
{
    ::Display* display = XOpenDisplay(displayName.c_str());
    ASSERT_TRUE(display);
    int first, last, perKey;
    XDisplayKeycodes(display, &first, &last);
    // The map is one flat array with perKey symbols for each key code, so the row of a code starts
    // at (code - first) * perKey. With first = 8 and perKey = 7, code 10 starts at index 14.
    KeySym* map = XGetKeyboardMapping(display, KeyCode(first), last - first + 1, &perKey);
    for (int code = last; code >= first; code--) {
        bool unused = true;
        for (int i = 0; i < perKey; i++)
            unused = unused && map[(code - first) * perKey + i] == NoSymbol;
        // Takes the highest code whose whole row is empty and stops there, so no key in use loses
        // its symbols. If no row is empty, the map stays as it was.
        if (unused) {
            // The first symbol is for the plain key and the second for the key with Shift, so the
            // result is the same either way.
            KeySym symbols[2] = { symbol, symbol };
            XChangeKeyboardMapping(display, code, 2, symbols, 1);
            break;
        }
    }
    XFree(map);
    // Waits until the server has handled the change, so a command started after this function
    // returns finds the new key.
    XSync(display, False);
    XCloseDisplay(display);
}

TEST_F(X11InputTest, TypedTextArrivesAsUtf8)
{
    // Has to come before the typing, so that the key is still mapped when the display looks it up.
    MapKeySymbol(fServer->DisplayName(), XK_eacute);
    Run("xdotool type --delay 20 'a Z7' && xdotool key eacute");
    std::vector<BMessage> downs = KeyDowns(5);
    std::vector<std::string> typed;
    for (const BMessage& down : downs)
        typed.push_back(Bytes(down));
    // Z is typed with Shift held, yet the list has exactly five entries: pressing a modifier must
    // not count as a key-down. The last entry is U+00E9, which UTF-8 writes as the two bytes C3 A9
    // within one message.
    std::vector<std::string> expected = { "a", " ", "Z", "7", "\xc3\xa9" };
    EXPECT_EQ(typed, expected);
    int8 byte = 0;
    EXPECT_EQ(downs[2].FindInt8("byte", &byte), B_OK);
    EXPECT_EQ(byte, 'Z');
    // Every key-down has its key-up.
    EXPECT_TRUE(fLooper->WaitFor([](auto& m) { return Count(m, B_KEY_UP) == 5; }));
}

TEST_F(X11InputTest, SpecialKeysArriveAsTheKitsCodes)
{
    // Each row pairs an X key name, as xdotool takes it, with the single byte the kit uses for
    // that key. The F3 row must stay last, because the check after the loop reads its key code
    // from the final message.
    struct Case {
        const char* keysym;
        char code;
    } cases[] = {
        { "Return", B_ENTER },
        { "KP_Enter", B_ENTER },
        { "Tab", B_TAB },
        { "Escape", B_ESCAPE },
        { "BackSpace", B_BACKSPACE },
        { "Delete", B_DELETE },
        { "Left", B_LEFT_ARROW },
        { "Right", B_RIGHT_ARROW },
        { "Up", B_UP_ARROW },
        { "Down", B_DOWN_ARROW },
        { "Home", B_HOME },
        { "End", B_END },
        { "Prior", B_PAGE_UP },
        { "Next", B_PAGE_DOWN },
        { "F3", B_FUNCTION_KEY },
    };
    std::string command = "xdotool key --delay 10";
    for (const Case& c : cases)
        command += std::string(" ") + c.keysym;
    Run(command);
    size_t count = sizeof cases / sizeof cases[0];
    std::vector<BMessage> downs = KeyDowns(count);
    // Message i is compared with row i, so a lost or extra key-down would shift all the pairs
    // after it.
    ASSERT_EQ(downs.size(), count);
    for (size_t i = 0; i < count; i++) {
        EXPECT_EQ(Bytes(downs[i]), std::string(1, cases[i].code)) << cases[i].keysym;
        EXPECT_EQ(Int32(downs[i], "raw_char"), cases[i].code) << cases[i].keysym;
    }
    // Function keys share the one byte B_FUNCTION_KEY, so only the "key" field tells F3 from the
    // others.
    EXPECT_EQ(Int32(downs.back(), "key"), B_F3_KEY);
}

TEST_F(X11InputTest, ControlIsTheCommandKeyAndKeepsTheLetter)
{
    Run("xdotool key ctrl+c shift+Tab alt+x");
    std::vector<BMessage> downs = KeyDowns(3);
    ASSERT_EQ(downs.size(), 3u);
    // Control with c commonly turns into the control character 0x03; here the plain letter must
    // survive, so that it can be matched as a shortcut.
    EXPECT_EQ(Bytes(downs[0]), "c");
    EXPECT_EQ(Int32(downs[0], "raw_char"), 'c');
    // Masks out other modifiers, such as lock keys, and then requires both bits, since a plain
    // test for non-zero would pass with just one of them.
    EXPECT_EQ(Int32(downs[0], "modifiers") & (B_COMMAND_KEY | B_CONTROL_KEY),
        B_COMMAND_KEY | B_CONTROL_KEY);
    // X usually gives Tab a different symbol when Shift is held, but the kit's byte must still be
    // B_TAB, with Shift shown in the modifiers.
    EXPECT_EQ(Bytes(downs[1]), std::string(1, B_TAB));
    EXPECT_TRUE(Int32(downs[1], "modifiers") & B_SHIFT_KEY);
    EXPECT_EQ(Bytes(downs[2]), "x");
    EXPECT_TRUE(Int32(downs[2], "modifiers") & B_OPTION_KEY);
    // Alt must set the option bit alone of these two, or Alt+X would look like a command shortcut.
    EXPECT_FALSE(Int32(downs[2], "modifiers") & B_COMMAND_KEY);
}

TEST_F(X11InputTest, HeldModifierShowsInTheDisplaysState)
{
    // The key stays down in the server after xdotool exits, until the keyup below. Run returning
    // does not mean the display has handled the event yet, hence the polling.
    Run("xdotool keydown shift");
    EXPECT_TRUE(Eventually([this] { return fDisplay->Modifiers() & B_SHIFT_KEY; }));
    Run("xdotool keyup shift");
    EXPECT_TRUE(Eventually([this] { return !(fDisplay->Modifiers() & B_SHIFT_KEY); }));
}

TEST_F(X11InputTest, MovesAndResizesByOthersAreReportedButNotTheProgramsOwn)
{
    // These two requests must leave no message behind. If they were reported, the list of moves
    // would also hold (120, 110) and its size would not be 1.
    fWindow->MoveTo(120, 110);
    fWindow->ResizeTo(410, 310);
    // A round trip: the server has seen the program's requests.
    ASSERT_TRUE(IsOnScreen(*fWindow));
    Run("xdotool windowmove " + fId + " 200 150 windowsize " + fId + " 300 200");
    ASSERT_TRUE(fLooper->WaitFor(
        [](auto& m) { return Count(m, B_WINDOW_MOVED) >= 1 && Count(m, B_WINDOW_RESIZED) >= 1; }));
    std::vector<BMessage> moves = fLooper->Messages(B_WINDOW_MOVED);
    std::vector<BMessage> sizes = fLooper->Messages(B_WINDOW_RESIZED);
    EXPECT_EQ(moves.size(), 1u);
    EXPECT_EQ(Point(moves.back(), "where"), BPoint(200, 150));
    EXPECT_EQ(sizes.size(), 1u);
    // The kit gives a size as the distance between the first and last pixel, so 300 by 200 pixels
    // are reported as 299 by 199.
    EXPECT_EQ(Int32(sizes.back(), "width"), 299);
    EXPECT_EQ(Int32(sizes.back(), "height"), 199);
}

TEST_F(X11InputTest, ActivationFollowsTheKeyboardFocus)
{
    RecordingLooper* otherLooper = nullptr;
    NativeWindowSettings settings;
    settings.x = 600;
    settings.y = 100;
    settings.width = 100;
    settings.height = 100;
    X11NativeWindow* other = MakeWindow(settings, &otherLooper);
    other->Activate();
    // The first activation message dates from SetUp; the second, at index 1, is the loss of focus
    // that this test causes.
    ASSERT_TRUE(fLooper->WaitFor([](auto& m) { return Count(m, B_WINDOW_ACTIVATED) == 2; }));
    bool active = true;
    EXPECT_EQ(fLooper->Messages(B_WINDOW_ACTIVATED)[1].FindBool("active", &active), B_OK);
    EXPECT_FALSE(active);
    ASSERT_TRUE(otherLooper->WaitFor([](auto& m) { return Count(m, B_WINDOW_ACTIVATED) == 1; }));
    otherLooper->Messages(B_WINDOW_ACTIVATED)[0].FindBool("active", &active);
    EXPECT_TRUE(active);
}

// With no window manager and nobody setting the focus, the keys go to the
// window under the pointer; that window is the active one.
TEST_F(X11Test, WithoutWindowManagerTheWindowUnderThePointerIsActive)
{
    // This test uses the plain fixture because X11InputTest gives its window the focus in SetUp,
    // which would hide the rule being tested.
    RecordingLooper* looper = nullptr;
    NativeWindowSettings settings;
    settings.x = 100;
    settings.y = 100;
    settings.width = 200;
    settings.height = 200;
    X11NativeWindow* window = MakeWindow(settings, &looper);
    Run("xdotool mousemove 150 150");
    ASSERT_TRUE(looper->WaitFor([](auto& m) { return Count(m, B_WINDOW_ACTIVATED) == 1; }));
    // The window ends at 299 on both axes, so this takes the pointer off it and must bring the
    // second message, with "active" false.
    Run("xdotool mousemove 600 600");
    ASSERT_TRUE(looper->WaitFor([](auto& m) { return Count(m, B_WINDOW_ACTIVATED) == 2; }));
    std::vector<BMessage> activations = looper->Messages(B_WINDOW_ACTIVATED);
    bool active = false;
    activations[0].FindBool("active", &active);
    EXPECT_TRUE(active);
    activations[1].FindBool("active", &active);
    EXPECT_FALSE(active);

    // The pointer going from the window into its menu closes nothing.
    Run("xdotool mousemove 150 150");
    RecordingLooper* menuLooper = nullptr;
    NativeWindowSettings menu;
    menu.kind = NativeWindowKind::kPopup;
    // The popup starts at (250, 250) and overlaps the window's lower right corner, so the pointer
    // can pass straight from one to the other.
    menu.x = 250;
    menu.y = 250;
    menu.width = 80;
    menu.height = 60;
    X11NativeWindow* popup = MakeWindow(menu, &menuLooper);
    Run("xdotool mousemove 280 280 mousemove 290 290");
    ASSERT_TRUE(menuLooper->WaitFor([](auto& m) {
        for (const BMessage& message : m) {
            // (290, 290) on the screen is 290 - 250 = 40 on each axis in the popup. Waiting for
            // this last move means that the crossing into the popup came earlier, so a dismissal
            // caused by it would show in the count below.
            if (message.what == B_MOUSE_MOVED && Point(message, "where") == BPoint(40, 40))
                return true;
        }
        return false;
    }));
    EXPECT_EQ(Count(menuLooper->Messages(), platform::kMsgPopupDismissed), 0u);
    popup->Hide();
    (void)window;
}

TEST_F(X11InputTest, CloseBoxAsksTheWindowToQuit)
{
    // What a window manager sends when its close box is pressed.
    fConnection->Call([this] {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = fWindow->Id();
        // The protocol message carries its meaning in the data: format 32 makes data.l the valid
        // member, with the request's atom first and a time second.
        event.xclient.message_type = fConnection->atoms().WM_PROTOCOLS;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(fConnection->atoms().WM_DELETE_WINDOW);
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server sends the event to the client that created the
        // window, which is the display under test.
        XSendEvent(fConnection->X(), fWindow->Id(), False, NoEventMask, &event);
    });
    EXPECT_TRUE(fLooper->WaitFor([](auto& m) { return Count(m, B_QUIT_REQUESTED) == 1; }));
}

TEST_F(X11InputTest, PopupClosesOnAClickOutsideAndHearsEscape)
{
    // The popup covers 150 to 229 across and 150 to 209 down, wholly inside the fixture's window,
    // which had the focus until now.
    RecordingLooper* popupLooper = nullptr;
    NativeWindowSettings settings;
    settings.kind = NativeWindowKind::kPopup;
    settings.x = 150;
    settings.y = 150;
    settings.width = 80;
    settings.height = 60;
    X11NativeWindow* popup = MakeWindow(settings, &popupLooper);

    // Keys go to the open popup, wherever the focus was.
    Run("xdotool key Escape");
    ASSERT_TRUE(popupLooper->WaitFor([](auto& m) { return Count(m, B_KEY_DOWN) == 1; }));
    EXPECT_EQ(Bytes(popupLooper->Messages(B_KEY_DOWN)[0]), std::string(1, B_ESCAPE));

    // A click inside reaches the popup.
    Run("xdotool mousemove 160 160 click 1");
    ASSERT_TRUE(popupLooper->WaitFor([](auto& m) { return Count(m, B_MOUSE_UP) == 1; }));
    // The popup's corner is at (150, 150), so the click at (160, 160) is (10, 10) inside it.
    EXPECT_EQ(Point(popupLooper->Messages(B_MOUSE_DOWN)[0], "where"), BPoint(10, 10));

    // A click on the window beneath closes it and goes no further.
    Run("xdotool mousemove 350 350 click 1");
    ASSERT_TRUE(
        popupLooper->WaitFor([](auto& m) { return Count(m, platform::kMsgPopupDismissed) == 1; }));
    // (350, 350) lies in the fixture's window but outside the popup. Zero presses over the whole
    // test shows that neither this click nor the one inside the popup reached the window beneath.
    EXPECT_EQ(Count(fLooper->Messages(), B_MOUSE_DOWN), 0u);
    popup->Hide();
}

} // namespace
} // namespace test
