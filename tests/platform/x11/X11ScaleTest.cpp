// A display at scale 2 (WHIRLIGRAM_SCALE, as Xft.dpi 192 gives): windows are
// made, moved and limited at twice their units on the server, and what the
// server reports comes back in units.
#include "X11Fixture.h"

#include <AppDefs.h>

#include <cstdlib>

using platform::NativeWindowSettings;
using platform::x11::X11NativeWindow;

namespace test {
namespace {

class X11ScaleTest : public X11Test {
protected:
    void SetUp() override
    {
        // The display reads the variable once, when it opens.
        setenv("WHIRLIGRAM_SCALE", "2", 1);
        X11Test::SetUp();
        unsetenv("WHIRLIGRAM_SCALE");
    }
    XvfbServer::Options ServerOptions() const override
    {
        XvfbServer::Options options;
        options.width = 2000;
        options.height = 1600;
        return options;
    }
};

BPoint Point(const BMessage& message, const char* name)
{
    BPoint point(-1, -1);
    message.FindPoint(name, &point);
    return point;
}

TEST_F(X11ScaleTest, WindowsAreTwiceTheirUnitsOnTheServerAndInputComesBackInUnits)
{
    EXPECT_EQ(fDisplay->Scale(), 2);
    EXPECT_EQ(fDisplay->ScreenFrame(), BRect(0, 0, 999, 799));

    NativeWindowSettings settings;
    settings.x = 100;
    settings.y = 50;
    settings.width = 300;
    settings.height = 200;
    settings.title = "scaled";
    RecordingLooper* looper = nullptr;
    X11NativeWindow* window = MakeWindow(settings, &looper);
    const std::string id = IdText(*window);

    std::string info = Run("xwininfo -id " + id);
    EXPECT_NE(info.find("Width: 600"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 400"), std::string::npos) << info;
    EXPECT_NE(info.find("Absolute upper-left X:  200"), std::string::npos) << info;
    EXPECT_NE(info.find("Absolute upper-left Y:  100"), std::string::npos) << info;
    window->SetSizeLimits(150, 400, 100, 300);
    std::string props;
    EXPECT_TRUE(Eventually([&] {
        props = Run("xprop -id " + id + " WM_NORMAL_HINTS");
        return props.find("program specified minimum size: 300 by 200") != std::string::npos
            && props.find("program specified maximum size: 800 by 600") != std::string::npos;
    })) << props;

    // Both pixels of a unit are that unit.
    Run("xdotool mousemove --window " + id + " 61 81 click 1");
    ASSERT_TRUE(looper->WaitFor([](auto& m) {
        for (const BMessage& message : m) {
            if (message.what == B_MOUSE_UP)
                return true;
        }
        return false;
    }));
    const std::vector<BMessage> downs = looper->Messages(B_MOUSE_DOWN);
    ASSERT_FALSE(downs.empty());
    EXPECT_EQ(Point(downs[0], "where"), BPoint(30, 40));
    EXPECT_EQ(Point(downs[0], "screen_where"), BPoint(130, 90));

    // A move and a resize asked for in units arrive in pixels, and the
    // server's report of them comes back in units.
    window->ResizeTo(250, 150);
    window->MoveTo(120, 60);
    EXPECT_TRUE(Eventually([&] {
        info = Run("xwininfo -id " + id);
        return info.find("Width: 500") != std::string::npos
            && info.find("Height: 300") != std::string::npos
            && info.find("Absolute upper-left X:  240") != std::string::npos;
    })) << info;
}

} // namespace
} // namespace test
