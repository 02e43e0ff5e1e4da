// What the window needs of its default button without the class itself.
//
// BWindow keeps its default button as a BButton* but only the controls
// know that a BButton is a BView. controls/Button.cpp defines these two
// functions; the controls are part of the interface kit's own target, so
// every program with windows links them.
//
// ButtonMakeDefault must only change the button's own state and redraw it:
// BWindow::SetDefaultButton calls it for the old button (false) and the new
// one (true), so it must not call SetDefaultButton again. BButton's public
// MakeDefault(true) is expected to call Window()->SetDefaultButton(this).
#pragma once

class BButton;
class BView;

namespace platform {

BView* ButtonView(BButton* button);
void ButtonMakeDefault(BButton* button, bool isDefault);

} // namespace platform
