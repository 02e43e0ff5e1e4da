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

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

// What a target looper received: the code and the message itself.
class Recorder : public BLooper {
public:
    Recorder()
        : BLooper("recorder")
    {
    }

    void MessageReceived(BMessage* message) override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fMessages.push_back(*message);
        fChanged.notify_all();
    }

    // Waits until count messages came; false after a few seconds.
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(fMutex);
        return fChanged.wait_for(
            lock, std::chrono::seconds(5), [&] { return fMessages.size() >= count; });
    }

    std::vector<uint32> Codes()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        std::vector<uint32> codes;
        for (const BMessage& message : fMessages)
            codes.push_back(message.what);
        return codes;
    }

    BMessage At(size_t index)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fMessages.at(index);
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<BMessage> fMessages;
};

// The application every window needs, made once for the whole run.
class HeadlessApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("WHIRLIGRAM_DISPLAY", "headless", 0);
        if (be_app == nullptr)
            new BApplication("application/x-vnd.whirligram-controls-test");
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
    void Sync()
    {
        BMessage reply;
        BMessenger(fWindow).SendMessage('sync', &reply);
    }

    // Input as the display posts it; where is in window coordinates.
    void Mouse(uint32 what, BPoint where, uint32 buttons, uint32 modifiers = 0)
    {
        BMessage message(what);
        message.AddInt64("when", system_time());
        message.AddPoint("where", where);
        message.AddPoint("screen_where", fWindow->ConvertToScreen(where));
        message.AddInt32("buttons", int32(buttons));
        message.AddInt32("modifiers", int32(modifiers));
        if (what == B_MOUSE_DOWN)
            message.AddInt32("clicks", 1);
        if (what == B_MOUSE_MOVED)
            message.AddInt32("be:transit", B_INSIDE_VIEW);
        fWindow->PostMessage(&message);
    }

    void Click(BPoint where)
    {
        Mouse(B_MOUSE_DOWN, where, B_PRIMARY_MOUSE_BUTTON);
        Mouse(B_MOUSE_UP, where, 0);
        Sync();
    }

    // Clicks the middle of view (window coordinates of its frame).
    void ClickView(BView* view)
    {
        fWindow->Lock();
        const BRect frame = view->ConvertToParent(view->Bounds());
        BPoint centre((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
        if (view->Parent() != nullptr)
            centre = view->Parent()->ConvertToScreen(centre);
        centre = fWindow->ConvertFromScreen(centre);
        fWindow->Unlock();
        Click(centre);
    }

    // One key press: bytes as typed (a character or a key code).
    void Key(const std::string& bytes, uint32 modifiers = 0)
    {
        BMessage message(B_KEY_DOWN);
        message.AddInt64("when", system_time());
        message.AddString("bytes", bytes.c_str());
        message.AddInt8("byte", int8(bytes[0]));
        message.AddInt32("key", 0);
        const uint8 first = uint8(bytes[0]);
        message.AddInt32("raw_char", int32(first >= 'A' && first <= 'Z' ? first + 32 : first));
        message.AddInt32("modifiers", int32(modifiers));
        fWindow->PostMessage(&message);
        BMessage up(B_KEY_UP);
        up.AddString("bytes", bytes.c_str());
        up.AddInt32("modifiers", int32(modifiers));
        fWindow->PostMessage(&up);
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
