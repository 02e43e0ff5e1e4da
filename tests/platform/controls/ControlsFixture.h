// A window on the in-memory display, input posted to it as the display
// would post it, and a looper that records what the controls send.
#pragma once

#include <AppDefs.h>
#include <Application.h>
#include <InterfaceDefs.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <View.h>
#include <Window.h>

#include "Headless.h"
#include "MessageRecorder.h"
#include "Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

// What a target looper received: the code and the message itself.
using Recorder = test::MessageRecorder;

// Input for a window that may go away because of it (a menu's pop-up
// window, an alert): posted through its native window without waiting for
// the window afterwards, since it may be gone by then.
inline void ClickClosing(BWindow* window, BPoint where)
{
    ASSERT_TRUE(test::ClickWithoutWaiting(window, where));
}

inline void KeyClosing(BWindow* window, const std::string& bytes)
{
    platform::HeadlessWindow* native = test::NativeOf(window);
    ASSERT_NE(native, nullptr);
    // Only the press: the window may be gone before a release could reach it.
    native->PressKey(bytes);
}

// The pop-up window that shows menu now, or null. Looked for among the
// application's windows, each locked while it is looked at, since the
// menu moves between threads.
inline BWindow* PopupOf(const BView* menu)
{
    for (int32 i = 0; i < be_app->CountWindows(); i++) {
        BWindow* window = be_app->WindowAt(i);
        if (window == nullptr || window->LockWithTimeout(100000) != B_OK)
            continue;
        const bool shows = window->Feel() == B_POPUP_MENU_WINDOW_FEEL && window->ChildAt(0) == menu;
        window->Unlock();
        if (shows)
            return window;
    }
    return nullptr;
}

// Waits until menu is shown in a pop-up window (open) or in none.
[[nodiscard]] inline bool WaitOpen(const BView* menu, bool open)
{
    return test::Eventually([&] { return (PopupOf(menu) != nullptr) == open; }, 2500, 5);
}

// The application every window needs, on the in-memory display unless
// WHIRLIGRAM_DISPLAY names another, made once for the whole run.
class HeadlessApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (getenv("WHIRLIGRAM_DISPLAY") == nullptr)
            test::UseHeadlessDisplay();
        test::StartHeadlessApp("application/x-vnd.whirligram-controls-test");
    }
};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fRecorder = new Recorder();
        fRecorder->Run();
        fWindow = new BWindow(BRect(100, 100, 399, 299), "controls", B_TITLED_WINDOW, 0);
        fBackground = new BView(fWindow->Bounds(), "background", B_FOLLOW_ALL, B_WILL_DRAW);
        fBackground->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        fWindow->AddChild(fBackground);
    }

    void TearDown() override
    {
        if (fWindow != nullptr) {
            if (fWindow->Lock())
                fWindow->Quit();
        }
        if (fRecorder->Lock())
            fRecorder->Quit();
    }

    // Shows the window and waits until its thread runs.
    void Show()
    {
        fWindow->Show();
        Sync();
    }

    // Waits until the window has handled everything posted to it so far.
    void Sync() { ASSERT_TRUE(test::WaitForIdle(fWindow)); }

    // Input through the display's input path; where is in window
    // coordinates.
    void Mouse(uint32 what, BPoint where, uint32 buttons)
    {
        if (what == B_MOUSE_DOWN)
            test::PressMouse(fWindow, where, buttons);
        else if (what == B_MOUSE_UP)
            test::ReleaseMouse(fWindow, where);
        else
            test::MoveMouse(fWindow, where);
    }

    void Click(BPoint where)
    {
        ASSERT_TRUE(test::ClickAt(fWindow, where));
        Sync();
    }

    // Clicks the middle of view.
    void ClickView(BView* view)
    {
        fWindow->Lock();
        const BRect bounds = view->Bounds();
        const BPoint centre = test::InWindow(
            view, BPoint((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2));
        fWindow->Unlock();
        Click(centre);
    }

    // One key press: bytes as typed (a character or a key code).
    void Key(const std::string& bytes, uint32 modifiers = 0)
    {
        ASSERT_TRUE(test::PressKey(fWindow, bytes.c_str(), modifiers));
    }

    void Type(const std::string& text)
    {
        for (char c : text)
            Key(std::string(1, c));
        Sync();
    }

    static std::string K(char code) { return std::string(1, code); }

    Recorder* fRecorder = nullptr;
    BWindow* fWindow = nullptr;
    BView* fBackground = nullptr;
};
