// The PNG icons installed for the desktop show the same pixels as the icons
// the executable carries.
#include <GraphicsDefs.h>
#include <Resources.h>

#include "kernel/SystemColorMap.h"
#include "storage/ResourcesOwnIcon.h"

#include <png.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(IconFiles, PngIconsMatchTheCarriedIcons)
{
    BResources resources;
    ASSERT_EQ(resources.SetTo(WHIRLIGRAM_BINARY_DIR "/tests/resource_carrier"), B_OK);
    const rgb_color* map = platform::SystemColorMap();
    for (int edge : { 32, 16 }) {
        SCOPED_TRACE(edge);
        size_t size = 0;
        const uint8* icon = static_cast<const uint8*>(
            resources.LoadResource(edge == 32 ? 'ICON' : 'MICN', 101, &size));
        ASSERT_EQ(size, size_t(edge * edge));

        std::string path
            = WHIRLIGRAM_BINARY_DIR "/resources/whirligram-" + std::to_string(edge) + ".png";
        png_image image {};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << path;
        image.format = PNG_FORMAT_RGBA;
        ASSERT_EQ(int(image.width), edge);
        ASSERT_EQ(int(image.height), edge);
        std::vector<uint8> rgba(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));

        for (size_t i = 0; i < size; i++) {
            const uint8* p = &rgba[4 * i];
            if (icon[i] == B_TRANSPARENT_MAGIC_CMAP8) {
                ASSERT_EQ(p[3], 0) << i;
                continue;
            }
            rgb_color c = map[icon[i]];
            ASSERT_EQ(p[3], 255) << i;
            ASSERT_EQ(p[0], c.red) << i;
            ASSERT_EQ(p[1], c.green) << i;
            ASSERT_EQ(p[2], c.blue) << i;
        }
    }
}

// The icons drawn from the SVG have the size their name says and are round
// (clear corners, an opaque ring). The 48-pixel one is also built into the
// executable; the resource tests check that it is this file's.
TEST(IconFiles, DrawnIconsAreRound)
{
    for (int edge : { 48, 64, 128, 256 }) {
        SCOPED_TRACE(edge);
        const std::string path
            = WHIRLIGRAM_BINARY_DIR "/icons/whirligram-" + std::to_string(edge) + ".png";
        png_image image {};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << path;
        image.format = PNG_FORMAT_BGRA;
        ASSERT_EQ(int(image.width), edge);
        ASSERT_EQ(int(image.height), edge);
        std::vector<uint32> argb(size_t(edge) * edge);
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, argb.data(), 0, nullptr));
        EXPECT_EQ(argb.front() >> 24, 0u);
        EXPECT_EQ(argb.back() >> 24, 0u);
        // The ring's band at the top, in the middle.
        EXPECT_EQ(argb[size_t(edge * 14 / 256) * edge + edge / 2] >> 24, 0xffu);
    }
}
