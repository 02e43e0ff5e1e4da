/*
 * Gives each test an X server of its own, the display under test connected to it, and helpers that
 * make windows, run commands and read pixels back. SetUp must have succeeded first, since the
 * helpers go through fServer, fDisplay and fConnection. MakeWindow files each window in fWindows
 * and its looper in fLoopers; TearDown then takes things apart so that nothing outlives what it
 * depends on: windows, loopers, display, server.
 */
#include "X11Fixture.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace test {

using platform::NativeWindowSettings;
using platform::x11::X11NativeWindow;

NativeWindowSettings MainWindowSettings()
{
    NativeWindowSettings settings;
    settings.x = 100;
    settings.y = 100;
    // A kit frame includes both edges, so 100 to 700 is 700 - 100 + 1 = 601 pixels wide, and 100
    // to 630 is 531 high.
    settings.width = 601;
    settings.height = 531;
    settings.title = "Whirligram v1.2";
    settings.resizable = false;
    settings.zoomable = false;
    return settings;
}

void X11Test::SetUp()
{
    XvfbServer::Options options = ServerOptions();
    // A test that crashes leaves no server behind: it goes with its clients.
    options.endWithLastClient = true;
    fServer = std::make_unique<XvfbServer>(options);
    ASSERT_TRUE(fServer->IsRunning()) << fServer->Error();
    // Open below is given no display name, so the server's name has to be exported first.
    fServer->ExportDisplay();
    std::string why;
    fDisplay = platform::x11::X11Display::Open(&why);
    ASSERT_TRUE(fDisplay) << why;
    fConnection = &fDisplay->connection();
}

void X11Test::TearDown()
{
    fWindows.clear();
    for (RecordingLooper* looper : fLoopers) {
        // Quit needs the lock and deletes the looper, so neither Unlock nor delete follows.
        if (looper->Lock())
            looper->Quit();
    }
    fLoopers.clear();
    fDisplay.reset();
    fServer.reset();
}

std::string X11Test::Run(const std::string& command)
{
    int status = 0;
    std::string output = RunWithDisplay(fServer->DisplayName(), command, &status);
    EXPECT_EQ(status, 0) << command << "\n" << output;
    return output;
}

std::string X11Test::IdText(const X11NativeWindow& window) const
{
    char text[32];
    snprintf(text, sizeof text, "0x%lx", window.Id());
    return text;
}

bool X11Test::IsOnScreen(const X11NativeWindow& window)
{
    int state = IsUnmapped;
    fConnection->Call([&] {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(fConnection->X(), window.Id(), &attributes))
            state = attributes.map_state;
    });
    return state == IsViewable;
}

X11NativeWindow* X11Test::MakeWindow(
    const NativeWindowSettings& settings, RecordingLooper** looperOut, bool show)
{
    RecordingLooper* looper = new RecordingLooper();
    looper->Run();
    fLoopers.push_back(looper);
    if (looperOut)
        *looperOut = looper;
    // As a BWindow does it: the place and title first, the kind and flags
    // once they are known.
    NativeWindowSettings first;
    first.x = settings.x;
    first.y = settings.y;
    first.width = settings.width;
    first.height = settings.height;
    first.title = settings.title;
    std::unique_ptr<platform::NativeWindow> made
        = fDisplay->CreateWindow(first, BMessenger(looper));
    made->SetFlags(settings);
    // Ownership passes to fWindows; the returned pointer is good until DestroyWindow or TearDown.
    auto* window = static_cast<X11NativeWindow*>(made.release());
    fWindows.emplace_back(window);
    if (show) {
        window->Show();
        EXPECT_TRUE(Eventually([&] { return IsOnScreen(*window); }));
    }
    return window;
}

void X11Test::DestroyWindow(X11NativeWindow* window)
{
    std::erase_if(fWindows, [window](const auto& w) { return w.get() == window; });
}

std::vector<uint8> X11Test::Screenshot(const std::string& windowId, int* width, int* height)
{
    std::string ppm = Run("import -window " + windowId + " -depth 8 ppm:-");
    // P6\n<width> <height>\n255\n<rgb bytes>
    std::istringstream header(ppm);
    std::string magic;
    int maxValue = 0;
    header >> magic >> *width >> *height >> maxValue;
    // Skips the single newline after 255, which makes offset the first pixel byte: 15 for a 601 by
    // 531 image.
    header.get();
    size_t offset = size_t(header.tellg());
    std::vector<uint8> pixels;
    // A failed read makes tellg return -1, so offset means something only once this check has
    // passed.
    if (magic != "P6" || maxValue != 255 || header.fail())
        return pixels;
    size_t count = size_t(*width) * *height;
    if (ppm.size() < offset + count * 3)
        return pixels;
    pixels.resize(count * 4);
    for (size_t i = 0; i < count; i++) {
        // PPM stores R, G, B; the copy swaps red and blue and adds an opaque alpha.
        pixels[i * 4 + 0] = uint8(ppm[offset + i * 3 + 2]);
        pixels[i * 4 + 1] = uint8(ppm[offset + i * 3 + 1]);
        pixels[i * 4 + 2] = uint8(ppm[offset + i * 3 + 0]);
        pixels[i * 4 + 3] = 255;
    }
    return pixels;
}

} // namespace test
