// What a drag takes from the program's request, for the X11 and the Wayland
// drags alike: without a display.
#include "display/DragSetup.h"
#include "display/Display.h"

#include <gtest/gtest.h>

#include <string>

using platform::DragRequest;
using platform::DragSetup;
using platform::FillFromRequest;

namespace {

TEST(DragSetupTest, TakesTheImageOnlyWhenItsSizeIsPositiveAndAllItsPixelsAreThere)
{
    struct Case {
        int32 width, height;
        size_t bytes;
        bool taken;
    } const cases[] = {
        { 2, 3, 24, true },
        { 2, 3, 32, true }, // more than enough
        { 2, 3, 23, false },
        { 0, 3, 24, false },
        { -1, -1, 16, false }, // whose product alone would look small enough
        { -2, 3, 24, false },
    };
    for (const Case& c : cases) {
        DragRequest request;
        request.imageWidth = c.width;
        request.imageHeight = c.height;
        request.imagePixels.assign(c.bytes, 7);
        DragSetup setup;
        FillFromRequest(request, &setup);
        EXPECT_EQ(setup.imagePixels.size(), c.taken ? c.bytes : 0)
            << c.width << " x " << c.height << ", " << c.bytes << " bytes";
        EXPECT_EQ(setup.width, c.width);
        EXPECT_EQ(setup.height, c.height);
    }
}

TEST(DragSetupTest, ProposesTheClipsNameWithoutSlashesOrUntitled)
{
    struct Case {
        const char* clipName; // null: none in the message
        std::string fileName;
    } const cases[] = {
        { "Curve 1", "Curve 1" },
        { "../a/b/", "..-a-b-" },
        { "", "untitled" },
        { nullptr, "untitled" },
    };
    for (const Case& c : cases) {
        DragRequest request;
        if (c.clipName)
            request.message.AddString("be:clip_name", c.clipName);
        DragSetup setup;
        FillFromRequest(request, &setup);
        EXPECT_EQ(setup.fileName, c.fileName) << (c.clipName ? c.clipName : "(none)");
    }
}

} // namespace
