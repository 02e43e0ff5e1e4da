// A private X server and a connection to it, for the tests of the X11 display.
#pragma once

// gtest first: Xlib's macros (None, Bool, Status) would break its headers.
#include <gtest/gtest.h>

#include "display/x11/X11Connection.h"
#include "display/x11/X11Window.h"
#include "Xvfb.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace test {

// Records what windows report, for tests to wait on.
class RecordingSink : public platform::x11::WindowSink {
public:
    void Pointer(const platform::x11::PointerInput& input) override;
    void Key(const platform::x11::KeyInput& input) override;
    void Activated(bool active) override;
    void CloseRequested() override;
    void FrameChanged(int x, int y, int width, int height) override;
    void PopupDismissed() override;

    // Waits up to timeoutMs until check() (called with the lock held) holds.
    bool WaitFor(const std::function<bool()>& check, int timeoutMs = 5000);

    std::mutex lock;
    std::condition_variable changed;
    std::vector<platform::x11::PointerInput> pointer;
    std::vector<platform::x11::KeyInput> keys;
    std::vector<bool> activations;
    int closeRequests = 0;
    int dismissals = 0;
    int frameX = 0, frameY = 0, frameWidth = 0, frameHeight = 0;
};

// Waits up to timeoutMs for check() to hold, polling.
bool Eventually(const std::function<bool()>& check, int timeoutMs = 5000);

class X11Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual XvfbServer::Options ServerOptions() const { return {}; }

    // Runs a command against the test's server; fails the test when it fails.
    std::string Run(const std::string& command);
    std::string WindowIdText(const platform::x11::X11Window& window) const;
    // Creates and shows a window on the display thread; waits until mapped.
    platform::x11::X11Window* MakeWindow(
        const platform::x11::WindowSettings& settings, RecordingSink* sink, bool show = true);
    void DestroyWindow(platform::x11::X11Window* window);
    // Screenshot of a window as B, G, R, A bytes.
    std::vector<uint8> Screenshot(const std::string& windowId, int* width, int* height);

    std::unique_ptr<XvfbServer> fServer;
    std::unique_ptr<platform::x11::Connection> fConnection;
    std::vector<platform::x11::X11Window*> fWindows;
};

} // namespace test
