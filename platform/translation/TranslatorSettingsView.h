// platform::TranslatorSettingsView: the settings view of a built-in
// translator: its name and a line about it, then one control per setting
// (a check box, a slider or a pop-up menu), each of which writes its
// setting at once when the user changes it. A change that cannot be
// written holds for the session, and an alert tells the user so, once for
// a spell of such failures.
//
// The view is made by the translator's MakeConfigurationView and then
// belongs to the caller (normally a window, which deletes it). Its controls
// send to the view itself, so it runs in the thread of the window that
// holds it; the settings object it writes is the translator's, which has a
// lock of its own and outlives the view.
#pragma once

#include <View.h>

#include "translation/TranslatorSettings.h"

#include <vector>

class BControl;

namespace platform {

struct SettingControl {
    enum Kind { kCheckBox, kSlider, kPopUp };
    Kind kind;
    const char* key; // the setting, also the control's view name
    const char* label;
    // Pop-up: one label per value, from the setting's minimum up.
    // Slider: the labels under its two ends.
    std::vector<const char*> choices;
};

class TranslatorSettingsView : public BView {
public:
    TranslatorSettingsView(const char* title, const char* description, TranslatorSettings& settings,
        std::vector<SettingControl> controls);
    ~TranslatorSettingsView() override;

    // The size the view wants, left and top 0.
    BRect PreferredExtent() const { return fExtent; }

    void AttachedToWindow() override;
    void MessageReceived(BMessage* message) override;

    // The message code the controls send.
    enum { kSettingChanged = 'tsch' };

private:
    TranslatorSettings& fSettings;
    std::vector<SettingControl> fSpecs;
    std::vector<BView*> fControls; // children, owned as children
    BRect fExtent;
};

// Makes the view for MakeConfigurationView: B_OK with the view and its
// extent, or B_BAD_VALUE / B_NO_MEMORY.
status_t MakeSettingsView(const char* title, const char* description, TranslatorSettings& settings,
    std::vector<SettingControl> controls, BView** outView, BRect* outExtent);

} // namespace platform
