// Runs the program in the test process on the headless display, as main()
// does: the application object is made, run and deleted in a thread of its
// own, and the main window runs in its thread. Tests reach the window's
// fields under its lock.
#pragma once

#include "clsApp.h"
#include "clsMainWindow.h"
#include "Wait.h"

#include <Application.h>
#include <Button.h>
#include <Messenger.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

extern int AppReturnValue;

namespace programtest {

// Polls until condition() holds, at most timeoutMs.
[[nodiscard]] inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    return test::Eventually(condition, timeoutMs, 2);
}

class RunningProgram {
public:
    RunningProgram()
    {
        setenv("WHIRLIGRAM_DISPLAY", "headless", 1);
        AppReturnValue = 0;
        fLoop = std::thread([this] {
            new clsApp();
            fStarted = true;
            be_app->Run();
            delete be_app;
            fEnded = true;
        });
        EXPECT_TRUE(WaitFor([this] { return fStarted.load(); })) << "the application did not start";
        EXPECT_TRUE(WaitFor([this] { return FindWindow() != nullptr; })) << "no main window";
        window = FindWindow();
    }

    ~RunningProgram() { Quit(); }

    // Asks the application to quit, as the close box does, and waits until
    // the run has ended and the application object is gone.
    void Quit()
    {
        if (!fLoop.joinable())
            return;
        if (!fEnded)
            be_app_messenger.SendMessage(B_QUIT_REQUESTED);
        fLoop.join();
        window = nullptr;
    }
    bool Ended() const { return fEnded; }
    void Join()
    {
        if (fLoop.joinable())
            fLoop.join();
    }

    // Sends to the window and waits until it has handled the message (and
    // with it everything posted before).
    void Handle(uint32 what) { Handle(BMessage(what)); }
    void Handle(const BMessage& message)
    {
        BMessage copy(message);
        BMessage reply;
        BMessenger(window).SendMessage(&copy, &reply);
    }
    // Posts without waiting (for messages whose handling waits for a user).
    void Post(const BMessage& message)
    {
        BMessage copy(message);
        window->PostMessage(&copy);
    }

    // Runs body with the window locked.
    template<typename Body>
    auto Locked(Body body)
    {
        struct Guard {
            BWindow* w;
            ~Guard() { w->Unlock(); }
        };
        window->Lock();
        Guard guard { window };
        return body(window);
    }

    std::string DrawLabel()
    {
        return Locked([](clsMainWindow* w) { return std::string(w->drawB->Label()); });
    }
    // Presses "Draw!" and waits until the drawing has finished.
    bool DrawAndWait(int timeoutMs = 60000)
    {
        Handle(DRAW_BUTTON);
        return WaitFor([this] { return Locked([](clsMainWindow* w) { return w->threadID == 0; }); },
            timeoutMs);
    }

    // Waits until the drawing thread holds the image's lock, that is, until
    // it is tracing the curve.
    bool WaitUntilTracing()
    {
        return WaitFor([this] {
            BView* view = window->im_bit;
            if (view->LockLooperWithTimeout(0) != B_OK)
                return true;
            view->UnlockLooper();
            return false;
        });
    }

    clsMainWindow* window = nullptr;

private:
    clsMainWindow* FindWindow()
    {
        if (be_app == nullptr)
            return nullptr;
        for (int32 i = 0; i < be_app->CountWindows(); i++) {
            if (auto* w = dynamic_cast<clsMainWindow*>(be_app->WindowAt(i)))
                return w;
        }
        return nullptr;
    }

    std::thread fLoop;
    std::atomic<bool> fStarted { false };
    std::atomic<bool> fEnded { false };
};

} // namespace programtest
