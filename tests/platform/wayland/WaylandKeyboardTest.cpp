// The keyboard of the Wayland display without a compositor: xkbcommon
// keymaps made from rule names, as a compositor would send them.
#include "display/wayland/WaylandKeyboard.h"

#include <InterfaceDefs.h>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <string>
#include <vector>

using platform::KeyInput;
using platform::wayland::Keyboard;

namespace {

// What a run of presses and releases types, one string a press that types.
std::vector<std::string> Typed(Keyboard& keyboard, const std::vector<uint32>& codes)
{
    std::vector<std::string> typed;
    for (uint32 code : codes) {
        KeyInput input;
        if (keyboard.Translate(code, true, &input))
            typed.push_back(input.bytes);
        keyboard.Translate(code, false, &input);
    }
    return typed;
}

TEST(WaylandKeyboard, TypesLettersSpecialKeysAndComposesDeadKeys)
{
    Keyboard keyboard("en_US.UTF-8");
    ASSERT_TRUE(keyboard.SetKeymapFromNames("us", "intl"));
    struct Case {
        const char* what;
        std::vector<uint32> codes;
        std::vector<std::string> typed;
    };
    const Case cases[] = {
        { "letters and digits", { KEY_A, KEY_1, KEY_DOT }, { "a", "1", "." } },
        { "special keys", { KEY_ENTER, KEY_LEFT, KEY_BACKSPACE },
            { std::string(1, B_ENTER), std::string(1, B_LEFT_ARROW),
                std::string(1, B_BACKSPACE) } },
        // The international layout's apostrophe is a dead acute.
        { "a dead key and its letter", { KEY_APOSTROPHE, KEY_E, KEY_DOT }, { "\xc3\xa9", "." } },
        { "a dead key twice", { KEY_APOSTROPHE, KEY_APOSTROPHE }, { "\xc2\xb4" } },
        { "a dead key before a space", { KEY_APOSTROPHE, KEY_SPACE, KEY_X }, { "'", "x" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Typed(keyboard, c.codes), c.typed) << c.what;
}

TEST(WaylandKeyboard, ShortcutsCarryTheUnshiftedLetterAndReleasesMatchTheirPress)
{
    Keyboard keyboard("C");
    ASSERT_TRUE(keyboard.SetKeymapFromNames("us", ""));
    // Shift held (the compositor's mask: Shift is modifier 0).
    keyboard.UpdateModifiers(1, 0, 0, 0);
    KeyInput down, up;
    ASSERT_TRUE(keyboard.Translate(KEY_S, true, &down));
    EXPECT_EQ(down.bytes, "S");
    EXPECT_EQ(down.rawChar, 's');
    EXPECT_TRUE(down.modifiers & B_SHIFT_KEY);
    keyboard.UpdateModifiers(0, 0, 0, 0);
    ASSERT_TRUE(keyboard.Translate(KEY_S, false, &up));
    EXPECT_FALSE(up.down);
    EXPECT_EQ(up.bytes, "S");
    // A modifier alone types nothing; a release without its press neither.
    EXPECT_FALSE(keyboard.Translate(KEY_LEFTSHIFT, true, &down));
    EXPECT_FALSE(keyboard.Translate(KEY_Q, false, &up));
    // A key held repeats what it typed, marked so.
    ASSERT_TRUE(keyboard.Translate(KEY_Z, true, &down));
    KeyInput again;
    ASSERT_TRUE(keyboard.RepeatOf(KEY_Z, &again));
    EXPECT_EQ(again.bytes, "z");
    EXPECT_TRUE(again.repeat);
}

TEST(WaylandKeyboard, AKeymapThatDoesNotCompileLeavesTheOldOne)
{
    Keyboard keyboard("C");
    ASSERT_TRUE(keyboard.SetKeymapFromNames("us", ""));
    const std::string garbage = "xkb_keymap { this is not a keymap";
    EXPECT_FALSE(keyboard.SetKeymap(garbage.data(), garbage.size()));
    KeyInput input;
    ASSERT_TRUE(keyboard.Translate(KEY_B, true, &input));
    EXPECT_EQ(input.bytes, "b");
}

} // namespace
