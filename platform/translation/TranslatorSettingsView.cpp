/*
 * Builds a column of controls from a list of specs and writes each change back to the settings at
 * once. The constructor loads the settings, makes one control per spec and works out the view's
 * size; AttachedToWindow then points the controls at the view. A change arrives in MessageReceived
 * with its key and goes to SetValue, whose status decides whether an alert is shown. fSpecs and
 * fControls run in parallel: the spec's kind tells which class the control at the same index may
 * be cast to.
 */
#include "translation/TranslatorSettingsView.h"

#include <Alert.h>
#include <CheckBox.h>
#include <Font.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <Slider.h>
#include <StatusText.h>
#include <StringView.h>

#include <atomic>
#include <cstring>
#include <new>
#include <string>

namespace platform {

namespace {

constexpr float kWidth = 300;
constexpr float kMargin = 10;
constexpr float kGap = 8;
constexpr float kLineHeight = 20;
constexpr float kCheckBoxHeight = 20;
constexpr float kSliderHeight = 50;
constexpr float kMenuFieldHeight = 24;

float HeightOf(SettingControl::Kind kind)
{
    switch (kind) {
    case SettingControl::kCheckBox:
        return kCheckBoxHeight;
    case SettingControl::kSlider:
        return kSliderHeight;
    case SettingControl::kPopUp:
        return kMenuFieldHeight;
    }
    return kLineHeight;
}

// A slider shows its value in its label: "Quality: 90".
std::string SliderLabel(const char* label, int32 value)
{
    return std::string(label) + ": " + std::to_string(value);
}

// The key is how MessageReceived knows which setting changed. The message is allocated here and
// then owned by the control or menu item it is given to.
BMessage* ChangeMessage(const char* key)
{
    BMessage* message = new BMessage(TranslatorSettingsView::kSettingChanged);
    message->AddString("key", key);
    return message;
}

// Whether the user has been told that settings could not be kept, since
// they were last written: one alert for a spell of failures, whichever
// translator's settings they were, not one for every step of a slider.
std::atomic<bool> sToldNotKept { false };

// Tells the user, in an alert like the program's others (no title, one
// "OK", the information icon), that a setting could not be written. The
// alert runs on its own rather than waiting in Go(): the change came from
// a control that may still be tracking the mouse in this window.
void TellIfNotKept(status_t status)
{
    if (status == B_OK) {
        sToldNotKept.store(false);
        return;
    }
    // A refused value is tested first, so that it neither alerts nor uses up the one alert. The
    // exchange tests and sets the flag in one step: if the threads of two windows fail together,
    // only one of them sees false and goes on.
    if (status == B_BAD_VALUE || sToldNotKept.exchange(true))
        return;
    const std::string text = std::string("The translator settings could not be kept (")
        + strerror(status) + "). The change holds until you quit.";
    BAlert* alert = new (std::nothrow)
        BAlert(nullptr, text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
    if (alert != nullptr)
        alert->Go(nullptr);
}

} // namespace

TranslatorSettingsView::TranslatorSettingsView(const char* title, const char* description,
    TranslatorSettings& settings, std::vector<SettingControl> controls)
    : BView(BRect(0, 0, kWidth, 10), "TranslatorSettings", B_FOLLOW_ALL, B_WILL_DRAW)
    , fSettings(settings)
    , fSpecs(std::move(controls))
{
    SetViewColor(make_color(216, 216, 216));
    // Must come before the controls are made, since they take their starting values from memory.
    fSettings.Load();

    float y = kMargin;
    BStringView* heading
        = new BStringView(BRect(kMargin, y, kWidth - kMargin, y + kLineHeight - 1), "title", title);
    heading->SetFont(be_bold_font);
    AddChild(heading);
    y += kLineHeight;
    AddChild(new BStringView(
        BRect(kMargin, y, kWidth - kMargin, y + kLineHeight - 1), "description", description));
    y += kLineHeight + kGap;

    for (const SettingControl& spec : fSpecs) {
        // A BRect includes both edges, hence the - 1: a check box at y = 58 spans 58 to 77, which
        // is 20 rows.
        BRect frame(kMargin, y, kWidth - kMargin, y + HeightOf(spec.kind) - 1);
        int32 value = fSettings.Value(spec.key);
        BView* control = nullptr;
        switch (spec.kind) {
        case SettingControl::kCheckBox: {
            BCheckBox* box = new BCheckBox(frame, spec.key, spec.label, ChangeMessage(spec.key));
            box->SetValue(value != 0 ? B_CONTROL_ON : B_CONTROL_OFF);
            control = box;
            break;
        }
        case SettingControl::kSlider: {
            int32 minimum = 0, maximum = 100;
            fSettings.GetRange(spec.key, &minimum, &maximum);
            BSlider* slider = new BSlider(frame, spec.key, SliderLabel(spec.label, value).c_str(),
                ChangeMessage(spec.key), minimum, maximum);
            if (spec.choices.size() == 2)
                slider->SetLimitLabels(spec.choices[0], spec.choices[1]);
            slider->SetValue(value);
            control = slider;
            break;
        }
        case SettingControl::kPopUp: {
            int32 minimum = 0, maximum = 0;
            fSettings.GetRange(spec.key, &minimum, &maximum);
            BPopUpMenu* menu = new BPopUpMenu(spec.key);
            for (size_t i = 0; i < spec.choices.size(); i++) {
                BMessage* message = ChangeMessage(spec.key);
                // The item carries its value, counted up from the minimum: with a minimum of 1,
                // the third choice sends 3. So the choices must be in value order without gaps.
                message->AddInt32("value", minimum + int32(i));
                BMenuItem* item = new BMenuItem(spec.choices[i], message);
                item->SetMarked(minimum + int32(i) == value);
                menu->AddItem(item);
            }
            BMenuField* field = new BMenuField(frame, spec.key, spec.label, menu);
            field->SetDivider(110);
            control = field;
            break;
        }
        }
        AddChild(control);
        fControls.push_back(control);
        y += HeightOf(spec.kind) + kGap;
    }
    // Takes off the gap after the last control and adds the bottom margin. For a slider and a
    // check box, y goes 58, 116, 144, so the height is 144 - 8 + 10 = 146.
    fExtent = BRect(0, 0, kWidth, y - kGap + kMargin);
    ResizeTo(fExtent.Width(), fExtent.Height());
}

TranslatorSettingsView::~TranslatorSettingsView() = default;

void TranslatorSettingsView::AttachedToWindow()
{
    BView::AttachedToWindow();
    // Targets are set here and not in the constructor because a handler can be a target only once
    // it belongs to a looper, which comes with the window. A BMenuField is no BControl; its menu
    // items send the messages, so they get the target instead.
    for (size_t i = 0; i < fSpecs.size(); i++) {
        if (fSpecs[i].kind == SettingControl::kPopUp) {
            static_cast<BMenuField*>(fControls[i])->Menu()->SetTargetForItems(this);
        } else {
            static_cast<BControl*>(fControls[i])->SetTarget(this);
        }
    }
}

void TranslatorSettingsView::MessageReceived(BMessage* message)
{
    if (message->what != kSettingChanged) {
        BView::MessageReceived(message);
        return;
    }
    const char* key = nullptr;
    if (message->FindString("key", &key) != B_OK)
        return;
    int32 value = 0;
    // Only pop-up items carry a value; for a check box or slider it is read from the control with
    // the same key. Pop-ups are skipped in the loop since a BMenuField must not be cast to
    // BControl.
    if (message->FindInt32("value", &value) != B_OK) {
        for (size_t i = 0; i < fSpecs.size(); i++) {
            if (strcmp(fSpecs[i].key, key) != 0 || fSpecs[i].kind == SettingControl::kPopUp)
                continue;
            BControl* control = static_cast<BControl*>(fControls[i]);
            value = control->Value();
            if (fSpecs[i].kind == SettingControl::kSlider)
                control->SetLabel(SliderLabel(fSpecs[i].label, value).c_str());
        }
    }
    // A change that cannot be written still holds for the session (the
    // settings keep it); the user hears that it will not be kept.
    TellIfNotKept(fSettings.SetValue(key, value));
}

// On failure neither output is written. The specs hold bare pointers, so the key and label strings
// must outlive the view, as must the settings, kept by reference.
status_t MakeSettingsView(const char* title, const char* description, TranslatorSettings& settings,
    std::vector<SettingControl> controls, BView** outView, BRect* outExtent)
{
    if (outView == nullptr || outExtent == nullptr)
        return B_BAD_VALUE;
    TranslatorSettingsView* view = new (std::nothrow)
        TranslatorSettingsView(title, description, settings, std::move(controls));
    if (view == nullptr)
        return B_NO_MEMORY;
    *outView = view;
    *outExtent = view->PreferredExtent();
    return B_OK;
}

} // namespace platform
