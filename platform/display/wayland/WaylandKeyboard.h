// The keyboard as the compositor describes it: its keymap (xkbcommon), the
// modifier state it reports, and compose sequences (dead keys) from the
// locale's compose table, turned into the kit's key events.
//
// Used on the display thread only.
#pragma once

#include "display/InputMessages.h"

#include <SupportDefs.h>

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <string>
#include <unordered_map>

namespace platform::wayland {

class Keyboard {
public:
    // The compose table is the one of locale ("en_US.UTF-8"); null or ""
    // takes it from the environment as the C library does.
    explicit Keyboard(const char* locale = nullptr);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // A keymap in xkbcommon's text form; false when it does not compile
    // (the old one stays).
    bool SetKeymap(const char* text, size_t length);
    // A keymap from rule names ("us", "intl"), for tests and as a fallback.
    bool SetKeymapFromNames(const char* layout, const char* variant);
    bool HasKeymap() const { return fKeymap != nullptr; }

    void UpdateModifiers(uint32 depressed, uint32 latched, uint32 locked, uint32 group);
    // The kit's modifier mask now.
    uint32 Modifiers() const;

    // A press or release of a Linux key code (KEY_A ...). True with the
    // kit's event in *input; false when the key types nothing the kit
    // wants: a modifier, a dead key waiting for its letter, a release whose
    // press gave nothing.
    bool Translate(uint32 code, bool down, KeyInput* input);
    // Whether the keymap says the key repeats while held.
    bool Repeats(uint32 code) const;
    // The press of a held key again, marked as a repeat; false when the key
    // is not held or typed nothing.
    bool RepeatOf(uint32 code, KeyInput* input) const;
    // Forgets the held keys (the window lost the keyboard).
    void ReleaseAll();

private:
    xkb_context* fContext = nullptr;
    xkb_keymap* fKeymap = nullptr;
    xkb_state* fState = nullptr;
    xkb_compose_table* fComposeTable = nullptr;
    xkb_compose_state* fCompose = nullptr;
    std::unordered_map<uint32, KeyInput> fPressed; // by key code
};

} // namespace platform::wayland
