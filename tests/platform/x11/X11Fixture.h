// A private X server and the X11 display on it, for the tests of the X11
// display. Windows are made through the seam, with a looper standing in for
// the BWindow that would receive their messages.
#pragma once

// gtest first: Xlib's macros (None, Bool, Status) would break its headers.
#include <gtest/gtest.h>

#include "display/x11/X11Display.h"
#include "MessageRecorder.h"
#include "Wait.h"
#include "Xvfb.h"

#include <Looper.h>
#include <Message.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace test {

// Keeps a copy of every message the display posts to a window.
using RecordingLooper = MessageRecorder;

class X11Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual XvfbServer::Options ServerOptions() const { return {}; }

    // Runs a command against the test's server; fails the test when it fails.
    std::string Run(const std::string& command);
    std::string IdText(const platform::x11::X11NativeWindow& window) const;
    // Makes a window aimed at a new looper; shows it and waits until the
    // server has mapped it.
    platform::x11::X11NativeWindow* MakeWindow(
        const platform::NativeWindowSettings& settings, RecordingLooper** looper, bool show = true);
    void DestroyWindow(platform::x11::X11NativeWindow* window);
    bool IsOnScreen(const platform::x11::X11NativeWindow& window);
    // Screenshot of a window (or "root") as B, G, R, A bytes.
    std::vector<uint8> Screenshot(const std::string& windowId, int* width, int* height);

    std::unique_ptr<XvfbServer> fServer;
    std::unique_ptr<platform::x11::X11Display> fDisplay;
    platform::x11::Connection* fConnection = nullptr;
    std::vector<std::unique_ptr<platform::x11::X11NativeWindow>> fWindows;
    std::vector<RecordingLooper*> fLoopers;
};

// The main window's settings: frame (100, 100, 700, 630), fixed size.
platform::NativeWindowSettings MainWindowSettings();

} // namespace test
