// The window's one kind of alert: a note with a single button.
#pragma once

#include <Alert.h>

// Shows text in an information alert of its own and returns without waiting
// for the button; the alert deletes itself when closed.
inline void ShowInfoAlert(const char* title, const char* text, const char* button)
{
    BAlert* alert
        = new BAlert(title, text, button, nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
    alert->Go();
}
