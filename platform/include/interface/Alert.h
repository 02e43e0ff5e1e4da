// BAlert: a modal window with an icon, a text and one to three buttons.
// The buttons stand at the bottom right in the order given; the last one is
// the default (Enter presses it) and Escape presses the first when there
// are several (the usual place of "Cancel"), or the only one.
//
// Go() shows the alert, waits until a button is pressed and returns its
// index (0 to 2), then the alert deletes itself. It may be called from any
// thread but the alert's own, including another window's thread, which then
// stops answering until the alert is dismissed. A thread killed while it
// waits in Go() ends there and the alert closes. Go(BInvoker*) returns at
// once and later sends the invoker's message with "which" (int32) added.
//
// The alert is a dialog of the window whose thread calls Go() (or else of
// the window the user was in); it takes the keyboard when it comes up and
// gives it back to the window that had it when it closes.
#pragma once

#include <InterfaceDefs.h>
#include <Window.h>

#include <memory>

class BInvoker;
class BButton;
class BMessageRunner;

namespace platform {
struct AlertResult;
class AlertView;
} // namespace platform

class BAlert : public BWindow {
public:
    BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
        const char* button2 = nullptr, button_width widthStyle = B_WIDTH_AS_USUAL,
        alert_type type = B_INFO_ALERT);
    ~BAlert() override;

    int32 Go();
    status_t Go(BInvoker* invoker);

    void SetShortcut(int32 index, char key);
    char Shortcut(int32 index) const;
    BButton* ButtonAt(int32 index) const;
    int32 CountButtons() const { return fButtonCount; }
    const char* Text() const;
    alert_type Type() const { return fType; }

    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* handler) override;

private:
    void _Press(int32 index);
    void _TakeFocus();
    // Gives the keyboard back and quits.
    void _Close();

    platform::AlertView* fView = nullptr;
    BButton* fButtons[3] = {};
    char fShortcuts[3] = {};
    int32 fButtonCount = 0;
    alert_type fType;
    std::shared_ptr<platform::AlertResult> fResult;
    BInvoker* fInvoker = nullptr;
    // Looks now and then whether the thread in Go() was killed.
    std::unique_ptr<BMessageRunner> fWatch;
};
