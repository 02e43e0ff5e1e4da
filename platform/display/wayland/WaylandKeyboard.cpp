/*
 * Turns the compositor's key codes into the kit's key events, with the keymap, modifier state and
 * compose sequences held by xkbcommon. A keymap has to be set before keys translate, and the
 * compositor's modifier updates are fed into the state that later lookups read. A press passes
 * through the compose state, then becomes either a special key or text, and is remembered under
 * its code. Releases and repeats are answered from that memory, not from the keymap.
 */
#include "display/wayland/WaylandKeyboard.h"

#include "display/wayland/WaylandKeys.h"

#include <InterfaceDefs.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace platform::wayland {

namespace {

// The locale whose compose table applies, as the C library picks it.
std::string ComposeLocale(const char* locale)
{
    if (locale && *locale)
        return locale;
    for (const char* name : { "LC_ALL", "LC_CTYPE", "LANG" }) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return "C";
}

// The Unicode text of a symbol: what the key types without Control, which
// would otherwise turn letters into control codes.
std::string TextOf(xkb_keysym_t symbol)
{
    // xkbcommon counts the terminating zero: "a" gives a length of 2 and one byte of text. A
    // symbol without text gives 0, which ends as an empty string.
    char buffer[16];
    int length = xkb_keysym_to_utf8(symbol, buffer, sizeof buffer);
    return length > 1 ? std::string(buffer, size_t(length - 1)) : std::string();
}

} // namespace

Keyboard::Keyboard(const char* locale)
{
    // Without a context the members stay null and both ways of setting a keymap return false, so
    // no key is translated.
    fContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!fContext)
        return;
    std::string name = ComposeLocale(locale);
    fComposeTable
        = xkb_compose_table_new_from_locale(fContext, name.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    // The plain C locale has no table of its own; the UTF-8 one of English
    // holds the dead keys every layout uses.
    if (!fComposeTable)
        fComposeTable = xkb_compose_table_new_from_locale(
            fContext, "en_US.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS);
    // With no compose table at all fCompose stays null, and Translate takes each symbol as it is.
    if (fComposeTable)
        fCompose = xkb_compose_state_new(fComposeTable, XKB_COMPOSE_STATE_NO_FLAGS);
}

Keyboard::~Keyboard()
{
    // The unref calls accept null, so a keyboard that was set up halfway is taken down the same
    // way.
    xkb_compose_state_unref(fCompose);
    xkb_compose_table_unref(fComposeTable);
    xkb_state_unref(fState);
    xkb_keymap_unref(fKeymap);
    xkb_context_unref(fContext);
}

bool Keyboard::SetKeymap(const char* text, size_t length)
{
    if (!fContext)
        return false;
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(
        fContext, text, length, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return false;
    // The new keymap and state are both made before the old ones are let go, so a failure leaves
    // the keyboard working as before.
    xkb_state* state = xkb_state_new(keymap);
    if (!state) {
        xkb_keymap_unref(keymap);
        return false;
    }
    xkb_state_unref(fState);
    xkb_keymap_unref(fKeymap);
    fKeymap = keymap;
    fState = state;
    // Remembered presses belong to the old keymap. A key held across the change gives no release
    // event.
    fPressed.clear();
    return true;
}

bool Keyboard::SetKeymapFromNames(const char* layout, const char* variant)
{
    if (!fContext)
        return false;
    xkb_rule_names names {};
    names.layout = layout;
    names.variant = variant;
    xkb_keymap* keymap = xkb_keymap_new_from_names(fContext, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return false;
    // The keymap goes through its text form so that SetKeymap stays the one place that replaces
    // the state and clears the held keys.
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    xkb_keymap_unref(keymap);
    if (!text)
        return false;
    bool ok = SetKeymap(text, std::strlen(text));
    std::free(text);
    return ok;
}

void Keyboard::UpdateModifiers(uint32 depressed, uint32 latched, uint32 locked, uint32 group)
{
    // The masks replace the whole modifier state. The compositor reports one effective layout,
    // passed as the locked group with the other two at 0.
    if (fState)
        xkb_state_update_mask(fState, depressed, latched, locked, 0, 0, group);
}

uint32 Keyboard::Modifiers() const
{
    if (!fState)
        return 0;
    auto active = [this](const char* name) {
        // The answer is -1 for a modifier the keymap does not name; that counts as not held.
        return xkb_state_mod_name_is_active(fState, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    HeldModifiers held;
    held.shift = active(XKB_MOD_NAME_SHIFT);
    held.control = active(XKB_MOD_NAME_CTRL);
    held.alt = active(XKB_MOD_NAME_ALT);
    held.logo = active(XKB_MOD_NAME_LOGO);
    held.capsLock = active(XKB_MOD_NAME_CAPS);
    held.numLock = active(XKB_MOD_NAME_NUM);
    return ModifiersFromHeld(held);
}

bool Keyboard::Translate(uint32 code, bool down, KeyInput* input)
{
    if (!fState)
        return false;
    // The keymap numbers keys as X does: the Linux code plus 8.
    const xkb_keycode_t keycode = code + 8;
    if (!down) {
        // A release says what its press said: compose sequences and the
        // keymap may have changed in between.
        auto pressed = fPressed.find(code);
        if (pressed == fPressed.end())
            return false;
        *input = pressed->second;
        input->down = false;
        input->repeat = false;
        input->modifiers = Modifiers();
        fPressed.erase(pressed);
        return true;
    }

    // The symbol already reflects Shift and the layout, so it depends on the last UpdateModifiers.
    xkb_keysym_t symbol = xkb_state_key_get_one_sym(fState, keycode);
    if (symbol == XKB_KEY_NoSymbol)
        return false;
    std::string text;
    bool composed = false;
    // Modifier symbols are ignored by the compose state, so pressing Shift between a dead key and
    // its letter does not break the sequence.
    if (fCompose && xkb_compose_state_feed(fCompose, symbol) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(fCompose)) {
        case XKB_COMPOSE_COMPOSING:
            return false;
        // The key that breaks a sequence is swallowed along with the dead key before it.
        case XKB_COMPOSE_CANCELLED:
            xkb_compose_state_reset(fCompose);
            return false;
        // A dead acute followed by e arrives here as the text "é", with the symbol replaced to
        // match.
        case XKB_COMPOSE_COMPOSED: {
            char buffer[64];
            int length = xkb_compose_state_get_utf8(fCompose, buffer, sizeof buffer);
            text.assign(buffer, size_t(length > 0 ? std::min<int>(length, sizeof buffer - 1) : 0));
            xkb_keysym_t result = xkb_compose_state_get_one_sym(fCompose);
            if (result != XKB_KEY_NoSymbol)
                symbol = result;
            xkb_compose_state_reset(fCompose);
            composed = true;
            break;
        }
        case XKB_COMPOSE_NOTHING:
            break;
        }
    }

    KeyInput key;
    key.down = true;
    key.key = int32(keycode);
    key.modifiers = Modifiers();
    const int32 special = SpecialKeyCode(symbol);
    if (special) {
        key.bytes = std::string(1, char(special));
        key.rawChar = special;
        // The function keys share one byte code and are told apart by key.key: F5 gives B_F1_KEY +
        // 4.
        if (special == B_FUNCTION_KEY)
            key.key = int32(B_F1_KEY + (symbol - XKB_KEY_F1));
    } else {
        key.bytes = composed ? text : TextOf(symbol);
        if (key.bytes.empty())
            return false;
        // The shortcut's letter is the key's own, unshifted.
        const xkb_layout_index_t layout = xkb_state_key_get_layout(fState, keycode);
        const xkb_keysym_t* base = nullptr;
        // Level 0 is the key without Shift: Shift+A types "A" but has the rawChar 'a'. Where the
        // base symbol is not ASCII, the first byte of the text stands in.
        int count = xkb_keymap_key_get_syms_by_level(fKeymap, keycode, layout, 0, &base);
        if (count > 0 && base[0] > 0 && base[0] < 0x80)
            key.rawChar = int32(base[0]);
        else
            key.rawChar = int32(uint8(key.bytes[0]));
        // Control characters that are not among the special keys are dropped before the press is
        // remembered, so their release is dropped too.
        if (uint8(key.bytes[0]) < 0x20 || key.bytes == "\x7f")
            return false;
    }
    fPressed[code] = key;
    *input = key;
    return true;
}

bool Keyboard::Repeats(uint32 code) const
{
    return fKeymap && xkb_keymap_key_repeats(fKeymap, code + 8);
}

bool Keyboard::RepeatOf(uint32 code, KeyInput* input) const
{
    // The stored press stays unmarked; only the copy handed out becomes a repeat, with the
    // modifiers held now.
    auto pressed = fPressed.find(code);
    if (pressed == fPressed.end())
        return false;
    *input = pressed->second;
    input->repeat = true;
    input->modifiers = Modifiers();
    return true;
}

void Keyboard::ReleaseAll()
{
    // Releases that arrive later find no press and give nothing. A half-typed compose sequence is
    // dropped as well.
    fPressed.clear();
    if (fCompose)
        xkb_compose_state_reset(fCompose);
}

} // namespace platform::wayland
