#include "X11Fixture.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace test {

using platform::x11::KeyInput;
using platform::x11::PointerInput;
using platform::x11::WindowSettings;
using platform::x11::X11Window;

void RecordingSink::Pointer(const PointerInput& input)
{
    std::lock_guard<std::mutex> guard(lock);
    pointer.push_back(input);
    changed.notify_all();
}

void RecordingSink::Key(const KeyInput& input)
{
    std::lock_guard<std::mutex> guard(lock);
    keys.push_back(input);
    changed.notify_all();
}

void RecordingSink::Activated(bool active)
{
    std::lock_guard<std::mutex> guard(lock);
    activations.push_back(active);
    changed.notify_all();
}

void RecordingSink::CloseRequested()
{
    std::lock_guard<std::mutex> guard(lock);
    closeRequests++;
    changed.notify_all();
}

void RecordingSink::FrameChanged(int x, int y, int width, int height)
{
    std::lock_guard<std::mutex> guard(lock);
    frameX = x;
    frameY = y;
    frameWidth = width;
    frameHeight = height;
    changed.notify_all();
}

void RecordingSink::PopupDismissed()
{
    std::lock_guard<std::mutex> guard(lock);
    dismissals++;
    changed.notify_all();
}

bool RecordingSink::WaitFor(const std::function<bool()>& check, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), check);
}

bool Eventually(const std::function<bool()>& check, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void X11Test::SetUp()
{
    fServer = std::make_unique<XvfbServer>(ServerOptions());
    ASSERT_TRUE(fServer->IsRunning()) << fServer->Error();
    fServer->ExportDisplay();
    std::string why;
    fConnection = platform::x11::Connection::Open(&why);
    ASSERT_TRUE(fConnection) << why;
}

void X11Test::TearDown()
{
    for (X11Window* window : fWindows)
        fConnection->Call([window] { delete window; });
    fWindows.clear();
    fConnection.reset();
    fServer.reset();
}

std::string X11Test::Run(const std::string& command)
{
    int status = 0;
    std::string output = RunWithDisplay(fServer->DisplayName(), command, &status);
    EXPECT_EQ(status, 0) << command << "\n" << output;
    return output;
}

std::string X11Test::WindowIdText(const X11Window& window) const
{
    char text[32];
    snprintf(text, sizeof text, "0x%lx", window.Id());
    return text;
}

X11Window* X11Test::MakeWindow(const WindowSettings& settings, RecordingSink* sink, bool show)
{
    X11Window* window = nullptr;
    fConnection->Call([&] {
        window = new X11Window(*fConnection, settings, sink);
        if (show)
            window->Show();
    });
    fWindows.push_back(window);
    if (show) {
        bool viewable = Eventually([&] {
            int state = IsUnmapped;
            fConnection->Call([&] {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(fConnection->X(), window->Id(), &attributes))
                    state = attributes.map_state;
            });
            return state == IsViewable;
        });
        EXPECT_TRUE(viewable);
    }
    return window;
}

void X11Test::DestroyWindow(X11Window* window)
{
    fConnection->Call([window] { delete window; });
    std::erase(fWindows, window);
}

std::vector<uint8> X11Test::Screenshot(const std::string& windowId, int* width, int* height)
{
    std::string ppm = Run("import -window " + windowId + " -depth 8 ppm:-");
    // P6\n<width> <height>\n255\n<rgb bytes>
    std::istringstream header(ppm);
    std::string magic;
    int maxValue = 0;
    header >> magic >> *width >> *height >> maxValue;
    header.get();
    size_t offset = size_t(header.tellg());
    std::vector<uint8> pixels;
    if (magic != "P6" || maxValue != 255 || header.fail())
        return pixels;
    size_t count = size_t(*width) * *height;
    if (ppm.size() < offset + count * 3)
        return pixels;
    pixels.resize(count * 4);
    for (size_t i = 0; i < count; i++) {
        pixels[i * 4 + 0] = uint8(ppm[offset + i * 3 + 2]);
        pixels[i * 4 + 1] = uint8(ppm[offset + i * 3 + 1]);
        pixels[i * 4 + 2] = uint8(ppm[offset + i * 3 + 0]);
        pixels[i * 4 + 3] = 255;
    }
    return pixels;
}

} // namespace test
