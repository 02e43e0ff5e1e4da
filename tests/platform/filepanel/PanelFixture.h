// Shared by the file panel's tests and the program's save panel tests: a
// looper that records what it is sent (test::MessageRecorder), a scratch folder, and a way to find
// the alert a panel puts up and press its buttons as a user would.
#pragma once

#include "Headless.h"
#include "MessageRecorder.h"
#include "Scratch.h"

#include <Alert.h>
#include <Application.h>
#include <Button.h>
#include <Directory.h>
#include <File.h>
#include <Looper.h>
#include <Message.h>
#include <OS.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace paneltest {

using Recorder = test::MessageRecorder;
using test::WaitUntil;

inline Recorder* StartRecorder()
{
    return Recorder::Start();
}

inline void StopRecorder(Recorder* recorder)
{
    recorder->Stop();
}

// The first alert on screen, or null.
inline BAlert* FindAlert()
{
    for (int32 i = 0; i < be_app->CountWindows(); i++) {
        if (auto* alert = dynamic_cast<BAlert*>(be_app->WindowAt(i))) {
            if (!alert->IsHidden())
                return alert;
        }
    }
    return nullptr;
}

inline BAlert* WaitForAlert()
{
    BAlert* alert = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (alert = FindAlert()) != nullptr; }));
    return alert;
}

// The windows titled title that show.
inline std::vector<BWindow*> WindowsTitled(const char* title)
{
    std::vector<BWindow*> found;
    for (int32 i = 0; i < be_app->CountWindows(); i++) {
        BWindow* window = be_app->WindowAt(i);
        if (window != nullptr && std::string(window->Title()) == title && !window->IsHidden())
            found.push_back(window);
    }
    return found;
}

// Clicks the alert's button with that label; the alert then closes.
inline void ClickAlertButton(BAlert* alert, int32 index)
{
    BButton* button = alert->ButtonAt(index);
    ASSERT_NE(button, nullptr);
    BPoint where;
    if (alert->Lock()) {
        const BRect frame = button->ConvertToScreen(button->Bounds());
        where = alert->ConvertFromScreen(
            BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
        alert->Unlock();
    }
    // The alert goes with the click, so nothing is left to wait for idle.
    BMessenger gone(alert);
    ASSERT_TRUE(test::ClickWithoutWaiting(alert, where));
    ASSERT_TRUE(WaitUntil([&] { return !gone.IsValid(); }));
}

inline std::string AlertText(BAlert* alert)
{
    std::string text;
    if (alert->Lock()) {
        text = alert->Text();
        alert->Unlock();
    }
    return text;
}

// A fresh folder under the build's temporary area, removed at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
    {
        fPath = std::filesystem::temp_directory_path()
            / ("whirligram-" + name + "-" + std::to_string(getpid()));
        test::RemoveTree(fPath.string());
        std::filesystem::create_directories(fPath);
    }
    ~ScratchFolder() { test::RemoveTree(fPath.string()); }
    std::string Path() const { return fPath.string(); }
    std::string operator/(const std::string& name) const { return (fPath / name).string(); }
    void AddFile(const std::string& name, const std::string& content = "x") const
    {
        FILE* file = fopen((fPath / name).c_str(), "w");
        fputs(content.c_str(), file);
        fclose(file);
    }
    void AddFolder(const std::string& name) const
    {
        std::filesystem::create_directories(fPath / name);
    }

private:
    std::filesystem::path fPath;
};

} // namespace paneltest
