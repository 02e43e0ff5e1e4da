// Input as the X server delivers it (driven by xdotool) reaching a window
// in the kit's terms.
#include "X11Fixture.h"

#include "display/x11/X11KitCodes.h"

using platform::x11::KeyInput;
using platform::x11::PointerInput;
using platform::x11::WindowKind;
using platform::x11::WindowSettings;
using platform::x11::X11Window;

namespace test {
namespace {

class X11InputTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (HasFatalFailure())
            return;
        WindowSettings settings;
        settings.x = 100;
        settings.y = 100;
        settings.width = 400;
        settings.height = 300;
        settings.title = "input";
        fWindow = MakeWindow(settings, &fSink);
        fId = WindowIdText(*fWindow);
        // No window manager: give the window the keyboard focus ourselves.
        fConnection->Call([this] { fWindow->Activate(); });
        ASSERT_TRUE(fSink.WaitFor([this] { return !fSink.activations.empty(); }));
    }

    // Key-downs seen so far, as their bytes.
    std::vector<std::string> TypedBytes()
    {
        std::vector<std::string> typed;
        for (const KeyInput& key : fSink.keys) {
            if (key.down)
                typed.push_back(key.bytes);
        }
        return typed;
    }

    RecordingSink fSink;
    X11Window* fWindow = nullptr;
    std::string fId;
};

TEST_F(X11InputTest, ClickArrivesAtItsPlaceWithButtonsAndClickCount)
{
    Run("xdotool mousemove --window " + fId + " 30 40 click 1 click 1");
    ASSERT_TRUE(fSink.WaitFor([this] {
        int ups = 0;
        for (const PointerInput& p : fSink.pointer)
            ups += p.kind == PointerInput::kUp;
        return ups == 2;
    }));
    std::vector<PointerInput> presses, releases;
    for (const PointerInput& p : fSink.pointer) {
        if (p.kind == PointerInput::kDown)
            presses.push_back(p);
        if (p.kind == PointerInput::kUp)
            releases.push_back(p);
    }
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].x, 30);
    EXPECT_EQ(presses[0].y, 40);
    EXPECT_EQ(presses[0].screenX, 130);
    EXPECT_EQ(presses[0].screenY, 140);
    EXPECT_EQ(presses[0].buttons, uint32(B_PRIMARY_MOUSE_BUTTON));
    EXPECT_EQ(presses[0].clicks, 1);
    EXPECT_EQ(presses[1].clicks, 2);
    EXPECT_EQ(releases[0].buttons, 0u);
}

TEST_F(X11InputTest, DragReportsMotionWithTheButtonHeld)
{
    Run("xdotool mousemove --window " + fId + " 10 10 mousedown 3 mousemove --window " + fId
        + " 60 70 mouseup 3");
    ASSERT_TRUE(fSink.WaitFor([this] {
        return !fSink.pointer.empty() && fSink.pointer.back().kind == PointerInput::kUp;
    }));
    bool sawHeldMotion = false;
    for (const PointerInput& p : fSink.pointer) {
        if (p.kind == PointerInput::kMoved && p.x == 60 && p.y == 70)
            sawHeldMotion = p.buttons == uint32(B_SECONDARY_MOUSE_BUTTON);
    }
    EXPECT_TRUE(sawHeldMotion);
}

TEST_F(X11InputTest, TypedTextArrivesAsUtf8)
{
    Run("xdotool type --delay 20 'a Z7' && xdotool key eacute");
    ASSERT_TRUE(fSink.WaitFor([this] { return TypedBytes().size() == 5; }));
    std::vector<std::string> expected = { "a", " ", "Z", "7", "\xc3\xa9" };
    EXPECT_EQ(TypedBytes(), expected);
    // Every key-down has its key-up.
    EXPECT_TRUE(fSink.WaitFor([this] { return fSink.keys.size() == 10; }));
}

TEST_F(X11InputTest, SpecialKeysArriveAsTheKitsCodes)
{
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
    };
    std::string command = "xdotool key --delay 10";
    for (const Case& c : cases)
        command += std::string(" ") + c.keysym;
    Run(command);
    size_t count = sizeof cases / sizeof cases[0];
    ASSERT_TRUE(fSink.WaitFor([&] { return TypedBytes().size() == count; })) << TypedBytes().size();
    std::vector<std::string> typed = TypedBytes();
    for (size_t i = 0; i < count; i++)
        EXPECT_EQ(typed[i], std::string(1, cases[i].code)) << cases[i].keysym;
}

TEST_F(X11InputTest, ControlIsTheCommandKeyAndKeepsTheLetter)
{
    Run("xdotool key ctrl+c shift+Tab alt+x");
    ASSERT_TRUE(fSink.WaitFor([this] { return TypedBytes().size() == 3; }));
    std::vector<KeyInput> downs;
    for (const KeyInput& key : fSink.keys) {
        if (key.down)
            downs.push_back(key);
    }
    EXPECT_EQ(downs[0].bytes, "c");
    EXPECT_EQ(downs[0].rawChar, 'c');
    EXPECT_EQ(downs[0].modifiers & (B_COMMAND_KEY | B_CONTROL_KEY),
        uint32(B_COMMAND_KEY | B_CONTROL_KEY));
    EXPECT_EQ(downs[1].bytes, std::string(1, B_TAB));
    EXPECT_TRUE(downs[1].modifiers & B_SHIFT_KEY);
    EXPECT_EQ(downs[2].bytes, "x");
    EXPECT_TRUE(downs[2].modifiers & B_OPTION_KEY);
    EXPECT_FALSE(downs[2].modifiers & B_COMMAND_KEY);
}

TEST_F(X11InputTest, CloseBoxAsksTheWindowToQuit)
{
    // What a window manager sends when its close box is pressed.
    fConnection->Call([this] {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = fWindow->Id();
        event.xclient.message_type = fConnection->atoms().WM_PROTOCOLS;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(fConnection->atoms().WM_DELETE_WINDOW);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(fConnection->X(), fWindow->Id(), False, NoEventMask, &event);
    });
    EXPECT_TRUE(fSink.WaitFor([this] { return fSink.closeRequests == 1; }));
}

TEST_F(X11InputTest, PopupClosesOnAClickOutsideAndHearsEscape)
{
    RecordingSink popupSink;
    WindowSettings settings;
    settings.kind = WindowKind::kPopup;
    settings.x = 150;
    settings.y = 150;
    settings.width = 80;
    settings.height = 60;
    X11Window* popup = MakeWindow(settings, &popupSink);

    // Keys go to the open popup, wherever the focus was.
    Run("xdotool key Escape");
    ASSERT_TRUE(popupSink.WaitFor([&] { return !popupSink.keys.empty(); }));
    EXPECT_EQ(popupSink.keys[0].bytes, std::string(1, B_ESCAPE));

    // A click inside reaches the popup.
    Run("xdotool mousemove 160 160 click 1");
    ASSERT_TRUE(popupSink.WaitFor([&] { return popupSink.pointer.size() >= 2; }));
    EXPECT_EQ(popupSink.dismissals, 0);

    // A click on the window beneath closes it and goes no further.
    size_t before = fSink.pointer.size();
    Run("xdotool mousemove 350 350 click 1");
    ASSERT_TRUE(popupSink.WaitFor([&] { return popupSink.dismissals == 1; }));
    bool pressReachedWindow = false;
    for (size_t i = before; i < fSink.pointer.size(); i++)
        pressReachedWindow = pressReachedWindow || fSink.pointer[i].kind == PointerInput::kDown;
    EXPECT_FALSE(pressReachedWindow);
    fConnection->Call([popup] { popup->Hide(); });
}

} // namespace
} // namespace test
