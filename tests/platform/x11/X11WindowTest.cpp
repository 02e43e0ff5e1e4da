// Native windows: their properties as a window manager reads them, and
// pixels that reach the screen unchanged and survive being covered.
#include "X11Fixture.h"

#include <AppDefs.h>

#include <cstdlib>

using platform::DirtyPixels;
using platform::NativeWindowKind;
using platform::NativeWindowSettings;
using platform::x11::X11NativeWindow;

namespace test {
namespace {

// A pattern no two neighbouring pixels share, so a shifted or swapped
// channel shows.
std::vector<uint8> Pattern(int width, int height, int seed)
{
    std::vector<uint8> bits(size_t(width) * height * 4);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            // Bytes are blue, green, red, alpha, and the sums wrap at 256. With seed 0, pixel (1,
            // 2) is 3, 10, 3, 255. Another seed shifts all three colours of a pixel, so pictures
            // made with seeds 0 and 77 differ everywhere.
            uint8* p = &bits[(size_t(y) * width + x) * 4];
            p[0] = uint8(x * 3 + seed);
            p[1] = uint8(y * 5 + seed);
            p[2] = uint8((x ^ y) + seed);
            p[3] = 255;
        }
    }
    return bits;
}

// Describes tightly packed rows, 601 * 4 = 2404 bytes for the main window. The result points into
// the caller's vector, which therefore has to outlive its use; don't pass a temporary that ends
// sooner.
DirtyPixels Dirty(
    const std::vector<uint8>& bits, int width, int height, std::vector<DirtyPixels::Area> areas)
{
    DirtyPixels pixels;
    pixels.bits = bits.data();
    pixels.width = width;
    pixels.height = height;
    pixels.bytesPerRow = width * 4;
    pixels.areas = std::move(areas);
    return pixels;
}

TEST_F(X11Test, WindowCarriesTitleClassSizeAndFixedSizeHints)
{
    NativeWindowSettings settings = MainWindowSettings();
    settings.title = "Whirligram v1.2 \xc3\xa9"; // with a non-ASCII letter
    X11NativeWindow* window = MakeWindow(settings, nullptr);
    std::string id = IdText(*window);

    std::string info = Run("xwininfo -id " + id);
    // Both edges of a BRect belong to it: 700 - 100 + 1 = 601 wide and 630 - 100 + 1 = 531 high.
    EXPECT_NE(info.find("Width: 601"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 531"), std::string::npos) << info;
    EXPECT_NE(info.find("Absolute upper-left X:  100"), std::string::npos) << info;
    EXPECT_NE(info.find("Absolute upper-left Y:  100"), std::string::npos) << info;

    std::string props = Run("xprop -id " + id);
    EXPECT_NE(
        props.find("_NET_WM_NAME(UTF8_STRING) = \"Whirligram v1.2 \xc3\xa9\""), std::string::npos)
        << props;
    EXPECT_NE(props.find("WM_NAME"), std::string::npos) << props;
    // Named after the executable, as the program's windows are after theirs.
    EXPECT_NE(props.find("WM_CLASS(STRING) = \"test_x11\", \"Test_x11\""), std::string::npos)
        << props;
    EXPECT_NE(props.find("program specified minimum size: 601 by 531"), std::string::npos) << props;
    EXPECT_NE(props.find("program specified maximum size: 601 by 531"), std::string::npos) << props;
    EXPECT_NE(props.find("WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW"), std::string::npos)
        << props;
    EXPECT_NE(props.find("_NET_WM_PID(CARDINAL) = " + std::to_string(getpid())), std::string::npos)
        << props;
    EXPECT_NE(
        props.find("_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL"), std::string::npos)
        << props;
    // Motif hints: functions move, minimise and close (4 | 8 | 32), no
    // resize and no maximise.
    EXPECT_NE(props.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x2c"), std::string::npos)
        << props;
}

TEST_F(X11Test, DialogIsTransientForItsParentAndSaysSo)
{
    X11NativeWindow* parent = MakeWindow(MainWindowSettings(), nullptr);
    NativeWindowSettings settings;
    settings.kind = NativeWindowKind::kDialog;
    settings.x = 200;
    settings.y = 200;
    settings.width = 300;
    settings.height = 100;
    // Made hidden, so that the parent and the limits are already set when the window is mapped,
    // which is when a window manager reads them.
    X11NativeWindow* dialog = MakeWindow(settings, nullptr, false);
    dialog->SetTransientFor(parent);
    // The order is minimum and maximum width, then minimum and maximum height: 200 by 80 up to 400
    // by 150.
    dialog->SetSizeLimits(200, 400, 80, 150);
    dialog->Show();
    ASSERT_TRUE(Eventually([&] { return IsOnScreen(*dialog); }));

    std::string props = Run("xprop -id " + IdText(*dialog));
    EXPECT_NE(
        props.find("WM_TRANSIENT_FOR(WINDOW): window id # " + IdText(*parent)), std::string::npos)
        << props;
    EXPECT_NE(props.find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos) << props;
    EXPECT_NE(props.find("program specified minimum size: 200 by 80"), std::string::npos) << props;
    EXPECT_NE(props.find("program specified maximum size: 400 by 150"), std::string::npos) << props;
}

TEST_F(X11Test, IconsArePublishedAsArgbPixelsOneSizeAfterAnother)
{
    // A property can be read from a window that was never mapped, so this one stays hidden.
    X11NativeWindow* window = MakeWindow(MainWindowSettings(), nullptr, false);
    std::vector<platform::NativeIcon> icons(2);
    icons[0] = { 16, 16, std::vector<uint32>(16 * 16, 0xff336699u) };
    // One odd pixel at the start of the first icon and one at the end of the second show up any
    // shift in the data. The partial and zero alphas show that alpha is passed on as it is.
    icons[0].argb[0] = 0x80ff0000u;
    icons[1] = { 48, 48, std::vector<uint32>(48 * 48, 0x00000000u) };
    icons[1].argb.back() = 0xffffffffu;
    window->SetIcons(icons);
    icons.clear(); // the display keeps its own copy
    std::vector<unsigned long> property;
    fConnection->Call([&] {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        // The length counts 32-bit items, not bytes, and 1 << 20 is far more than the 2564
        // expected, so one read gets everything.
        XGetWindowProperty(fConnection->X(), window->Id(), fConnection->atoms()._NET_WM_ICON, 0,
            1 << 20, False, AnyPropertyType, &type, &format, &count, &after, &data);
        if (data && format == 32) {
            auto* values = reinterpret_cast<unsigned long*>(data);
            // Xlib hands format-32 items out as sign-extended longs.
            for (unsigned long i = 0; i < count; i++)
                property.push_back(values[i] & 0xffffffffu);
        }
        XFree(data);
    });
    // Each icon is its width, its height and then its pixels row by row: 258 items for the first
    // and 2306 for the second.
    ASSERT_EQ(property.size(), 2u + 16 * 16 + 2u + 48 * 48);
    EXPECT_EQ(property[0], 16u);
    EXPECT_EQ(property[1], 16u);
    EXPECT_EQ(property[2], 0x80ff0000u);
    EXPECT_EQ(property[3], 0xff336699u);
    // Index 258, where the second icon's width follows the last pixel of the first.
    const size_t second = 2 + 16 * 16;
    EXPECT_EQ(property[second], 48u);
    EXPECT_EQ(property[second + 1], 48u);
    EXPECT_EQ(property[second + 2], 0u);
    EXPECT_EQ(property.back(), 0xffffffffu);
}

// Uploads, then compares a screenshot with what was uploaded.
class X11UploadTest : public X11Test, public ::testing::WithParamInterface<bool> {
protected:
    XvfbServer::Options ServerOptions() const override
    {
        XvfbServer::Options options;
        // With the parameter false the server starts without the shared memory extension, so
        // uploads have to go through plain requests.
        if (!GetParam())
            options.extraArguments = "-extension MIT-SHM";
        return options;
    }
};

TEST_P(X11UploadTest, ScreenShowsExactlyTheUploadedPixelsAndOnlyTheDirtyOnes)
{
    // Makes sure the run really takes the path it is named for; otherwise both could pass by the
    // same one.
    EXPECT_EQ(fConnection->HasShm(), GetParam());
    NativeWindowSettings settings = MainWindowSettings();
    X11NativeWindow* window = MakeWindow(settings, nullptr);
    const int w = settings.width, h = settings.height;
    std::vector<uint8> first = Pattern(w, h, 0);
    std::vector<uint8> second = Pattern(w, h, 77);
    // Puts a known picture everywhere first, so that each pixel has an expected value whether or
    // not the second upload touches it.
    window->Upload(Dirty(first, w, h, { { 0, 0, w, h } }));
    // Only the dirty rectangles of the second picture may show: a large one
    // (shared memory, when there) and a small one (always in the request).
    const DirtyPixels::Area dirty = { 101, 25, 500, 502 }, small = { 3, 4, 20, 10 };
    // The buffer holds the whole second picture, not just the two areas, so a pixel copied from
    // outside them differs from the first picture and is caught.
    window->Upload(Dirty(second, w, h, { dirty, small }));

    int shotWidth = 0, shotHeight = 0;
    std::vector<uint8> shot = Screenshot(IdText(*window), &shotWidth, &shotHeight);
    ASSERT_EQ(shotWidth, w);
    ASSERT_EQ(shotHeight, h);
    ASSERT_EQ(shot.size(), first.size());
    int wrong = 0;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            // The far edges are exclusive: the large area covers x 101 to 600 and y 25 to 526, the
            // small one x 3 to 22 and y 4 to 13.
            auto inside = [x, y](const DirtyPixels::Area& a) {
                return x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
            };
            bool inDirty = inside(dirty) || inside(small);
            const uint8* expected = &(inDirty ? second : first)[(size_t(y) * w + x) * 4];
            const uint8* got = &shot[(size_t(y) * w + x) * 4];
            // Alpha is left out, since only the colours matter on the screen.
            if (got[0] != expected[0] || got[1] != expected[1] || got[2] != expected[2]) {
                // Names the first five bad pixels and only counts the rest; a wholly wrong picture
                // would otherwise report 319131 failures.
                if (wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_P(X11UploadTest, CoveredWindowRepaintsFromItsOwnCopy)
{
    RecordingLooper* looper = nullptr;
    NativeWindowSettings settings = MainWindowSettings();
    X11NativeWindow* window = MakeWindow(settings, &looper);
    const int w = settings.width, h = settings.height;
    std::vector<uint8> bits = Pattern(w, h, 5);
    window->Upload(Dirty(bits, w, h, { { 0, 0, w, h } }));

    // Another window over the middle, filled with its own pixels, then gone.
    NativeWindowSettings cover;
    // Covers 150 to 449 on both axes of the screen, well inside the main window, which starts at
    // (100, 100).
    cover.x = 150;
    cover.y = 150;
    cover.width = 300;
    cover.height = 300;
    X11NativeWindow* over = MakeWindow(cover, nullptr);
    std::vector<uint8> black(300 * 300 * 4, 0);
    // Black can't pass for the pattern at the point checked below: window pixel (150, 150) with
    // seed 5 is blue 199, green 243, red 5.
    over->Upload(Dirty(black, 300, 300, { { 0, 0, 300, 300 } }));
    // Uncovering the window makes the server send it an Expose, the event under test.
    DestroyWindow(over);

    // The window's looper is never asked: the display answers Expose alone.
    int shotWidth = 0, shotHeight = 0;
    std::vector<uint8> shot;
    // The repaint happens some time after the cover goes, so the screen is read again until the
    // pixel is back.
    bool restored = Eventually([&] {
        shot = Screenshot("root", &shotWidth, &shotHeight);
        // A screenshot may come back empty; indexing into it would read out of bounds.
        if (shot.empty())
            return false;
        // Screen point (250, 250) is window point (150, 150). The rows here are as wide as the
        // whole screen, not the window.
        const uint8* got = &shot[(size_t(250) * shotWidth + 250) * 4];
        const uint8* expected = &bits[(size_t(150) * w + 150) * 4];
        return got[0] == expected[0] && got[1] == expected[1] && got[2] == expected[2];
    });
    EXPECT_TRUE(restored);
    // The window was never asked to draw again.
    EXPECT_TRUE(looper->Messages(_UPDATE_).empty());
}

INSTANTIATE_TEST_SUITE_P(SharedMemory, X11UploadTest, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) {
        // Becomes the end of each test's name, so a failure tells which upload path broke.
        return info.param ? "WithSharedMemory" : "WithPlainPutImage";
    });

TEST(X11ConnectionTest, SaysWhyWhenNoDisplayCanBeReached)
{
    const char* old = getenv("DISPLAY");
    // Copied before the environment changes, as that may invalidate the pointer from getenv.
    // Afterwards old only tells whether the variable was set at all, so an unset one is unset
    // again rather than left empty.
    std::string saved = old ? old : "";
    std::string why;

    unsetenv("DISPLAY");
    EXPECT_FALSE(platform::x11::Connection::Open(&why));
    EXPECT_EQ(why, "DISPLAY is not set");

    // A display number no server listens on.
    setenv("DISPLAY", ":9731", 1);
    EXPECT_FALSE(platform::x11::Connection::Open(&why));
    // The reason has to name the display that was tried.
    EXPECT_NE(why.find(":9731"), std::string::npos) << why;

    if (old)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

TEST(X11ConnectionTest, ClassComesFromTheProgramName)
{
    struct Case {
        const char* name;
        const char* instance;
        const char* klass;
    } cases[] = {
        { "whirligram", "whirligram", "Whirligram" }, { "test_x11", "test_x11", "Test_x11" },
        { "", "kept", "Kept" }, // no name: the defaults stay
    };
    for (const Case& c : cases) {
        // Set anew for each case, so the empty name is checked against the defaults and not
        // against the previous case's result.
        std::string instance = "kept", klass = "Kept";
        platform::x11::ClassFromProgramName(c.name, &instance, &klass);
        EXPECT_EQ(instance, c.instance) << c.name;
        EXPECT_EQ(klass, c.klass) << c.name;
    }
}

} // namespace
} // namespace test

// The tests' own servers keep off the numbers of a user's sessions, and
// two started side by side never share one.
TEST(XvfbServerTest, TakesDistinctDisplayNumbersFromNinetyUp)
{
    // Both servers run at the same time; one after the other, they could rightly get the same
    // number.
    test::XvfbServer first, second;
    ASSERT_TRUE(first.IsRunning()) << first.Error();
    ASSERT_TRUE(second.IsRunning()) << second.Error();
    // Skips the colon: ":90" gives 90.
    const int a = atoi(first.DisplayName().c_str() + 1), b = atoi(second.DisplayName().c_str() + 1);
    EXPECT_GE(a, 90) << first.DisplayName();
    EXPECT_GE(b, 90) << second.DisplayName();
    EXPECT_NE(a, b);
}
