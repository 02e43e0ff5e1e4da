// A real window of the interface kit on the X display: what the window
// manager sees of it, input from the X server reaching the right view, the
// clipboard, the close box, and pixels that match the in-memory display's.
//
// The display is made once per process, so these tests share one Xvfb and
// one application for the whole run.
#include "X11Fixture.h"

#include "Child.h"
#include "Headless.h"

#include <Application.h>
#include <Button.h>
#include <TextControl.h>
#include <View.h>
#include <Window.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

namespace test {
namespace {

constexpr const char* kSignature = "application/x-vnd.Whirligram";

// What the test's views heard, from the window's thread.
struct Heard {
    std::mutex lock;
    std::vector<std::pair<std::string, BPoint>> presses; // view name, where in the view
    std::string typed;
};
Heard sHeard;

// A view that paints a fixed picture and tells what reaches it.
class PaintView : public BView {
public:
    PaintView(BRect frame, const char* name, rgb_color colour)
        : BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE)
        , fColour(colour)
    {
        SetViewColor(216, 216, 216);
    }
    void Draw(BRect) override
    {
        SetHighColor(fColour);
        FillRect(BRect(10, 10, 60, 40));
        SetHighColor(255, 0, 0);
        SetPenSize(3);
        StrokeLine(BPoint(0, 0), BPoint(Bounds().right, Bounds().bottom));
    }
    void MouseDown(BPoint where) override
    {
        std::lock_guard<std::mutex> guard(sHeard.lock);
        sHeard.presses.emplace_back(Name(), where);
        MakeFocus(true);
    }
    void KeyDown(const char* bytes, int32 numBytes) override
    {
        std::lock_guard<std::mutex> guard(sHeard.lock);
        sHeard.typed.append(bytes, size_t(numBytes));
    }

private:
    rgb_color fColour;
};

// The window both displays show: the main window's frame and flags.
BWindow* MakeTestWindow()
{
    auto* window = new BWindow(BRect(100, 100, 700, 630), "Whirligram v1.2", B_TITLED_WINDOW,
        B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
    // Attached last but, drawing nothing, it lies below its siblings.
    auto* background = new BView(BRect(0, 0, 600, 530), nullptr, B_FOLLOW_ALL_SIDES, 0);
    background->SetViewColor(216, 216, 216);
    window->AddChild(new PaintView(BRect(101, 25, 600, 526), "canvas", make_color(0, 0, 255)));
    window->AddChild(new PaintView(BRect(3, 30, 100, 200), "colours", make_color(0, 160, 0)));
    window->AddChild(
        new BTextControl(BRect(3, 235, 98, 250), "main_rad", "Main Radius", "250", nullptr));
    window->AddChild(new BButton(BRect(20, 330, 80, 350), "draw", "Draw!", nullptr));
    window->AddChild(background);
    return window;
}

// Kept for the whole process, since the display is; it ends when the
// process (its last client) does.
XvfbServer& SharedServer()
{
    static XvfbServer* server = [] {
        XvfbServer::Options options;
        options.endWithLastClient = true;
        auto* s = new XvfbServer(options);
        s->ExportDisplay();
        // The windows are named as the program's are, not after this test
        // executable (ICCCM's override of the program's name).
        setenv("RESOURCE_NAME", "whirligram", 1);
        return s;
    }();
    return *server;
}

void StartApplication()
{
    static std::once_flag once;
    std::call_once(once, [] { RunAppInBackground(new BApplication(kSignature)); });
}

std::string Shell(const std::string& command, int* status = nullptr)
{
    return RunWithDisplay(SharedServer().DisplayName(), command, status);
}

class X11KitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SharedServer().IsRunning()) << SharedServer().Error();
        StartApplication();
        {
            std::lock_guard<std::mutex> guard(sHeard.lock);
            sHeard.presses.clear();
            sHeard.typed.clear();
        }
        fWindow = MakeTestWindow();
        fMessenger = BMessenger(fWindow);
        fWindow->Show();
        ASSERT_TRUE(WaitForIdle(fWindow));
        ASSERT_TRUE(fWindow->Lock());
        auto* native = dynamic_cast<platform::x11::X11NativeWindow*>(fWindow->NativeWindow());
        fWindow->Unlock();
        ASSERT_TRUE(native) << "the window is not on the X display";
        char id[32];
        snprintf(id, sizeof id, "0x%lx", native->Id());
        fId = id;
        ASSERT_TRUE(Eventually([this] {
            return Shell("xwininfo -id " + fId).find("IsViewable") != std::string::npos;
        }));
    }
    void TearDown() override
    {
        // The window may be gone already: only the messenger knows.
        if (fMessenger.LockTarget())
            fWindow->Quit();
    }

    std::string Run(const std::string& command)
    {
        int status = 0;
        std::string output = Shell(command, &status);
        EXPECT_EQ(status, 0) << command << "\n" << output;
        return output;
    }

    std::string FieldText()
    {
        std::string text;
        if (fWindow->Lock()) {
            if (auto* field = dynamic_cast<BTextControl*>(fWindow->FindView("main_rad")))
                text = field->Text();
            fWindow->Unlock();
        }
        return text;
    }

    BWindow* fWindow = nullptr;
    BMessenger fMessenger;
    std::string fId;
};

TEST_F(X11KitTest, WindowShowsItsTitleAndExactSizeAndCannotBeResized)
{
    std::string info = Run("xwininfo -id " + fId);
    EXPECT_NE(info.find("Absolute upper-left X:  100"), std::string::npos) << info;
    EXPECT_NE(info.find("Absolute upper-left Y:  100"), std::string::npos) << info;
    EXPECT_NE(info.find("Width: 601"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 531"), std::string::npos) << info;
    std::string props = Run("xprop -id " + fId);
    EXPECT_NE(props.find("_NET_WM_NAME(UTF8_STRING) = \"Whirligram v1.2\""), std::string::npos)
        << props;
    EXPECT_NE(props.find("WM_CLASS(STRING) = \"whirligram\", \"Whirligram\""), std::string::npos)
        << props;
    EXPECT_NE(props.find("program specified minimum size: 601 by 531"), std::string::npos) << props;
    EXPECT_NE(props.find("program specified maximum size: 601 by 531"), std::string::npos) << props;
}

TEST_F(X11KitTest, ClickReachesTheViewUnderThePointer)
{
    // (150, 60) in the window is (49, 35) in the canvas.
    Run("xdotool mousemove --window " + fId + " 150 60 click 1 mousemove --window " + fId
        + " 20 50 click 1");
    ASSERT_TRUE(Eventually([] {
        std::lock_guard<std::mutex> guard(sHeard.lock);
        return sHeard.presses.size() == 2;
    }));
    std::lock_guard<std::mutex> guard(sHeard.lock);
    EXPECT_EQ(sHeard.presses[0].first, "canvas");
    EXPECT_EQ(sHeard.presses[0].second, BPoint(49, 35));
    EXPECT_EQ(sHeard.presses[1].first, "colours");
    EXPECT_EQ(sHeard.presses[1].second, BPoint(17, 20));
}

TEST_F(X11KitTest, TypingReachesTheFocusViewAndEditsAField)
{
    Run("xdotool mousemove --window " + fId + " 300 300 click 1");
    Run("xdotool type --delay 20 'x7'");
    ASSERT_TRUE(Eventually([] {
        std::lock_guard<std::mutex> guard(sHeard.lock);
        return sHeard.typed == "x7";
    })) << sHeard.typed;

    // Into the field's text, at its end.
    Run("xdotool mousemove --window " + fId + " 90 242 click 1");
    Run("xdotool key End BackSpace && xdotool type --delay 20 '9'");
    EXPECT_TRUE(Eventually([this] { return FieldText() == "259"; })) << FieldText();
}

// This process's resident memory in kilobytes, from /proc: now ("VmRSS:"),
// or the most since ResetPeakMemory ("VmHWM:").
long MemoryKilobytes(const char* field = "VmRSS:")
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + strlen(field), nullptr, 10);
    }
    return -1;
}

long ResidentKilobytes()
{
    return MemoryKilobytes();
}

bool ResetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

TEST_F(X11KitTest, FieldsCopyAndPasteThroughTheClipboard)
{
    std::string why;
    std::unique_ptr<platform::x11::X11Display> other = platform::x11::X11Display::Open(&why);
    ASSERT_TRUE(other) << why;

    Run("xdotool mousemove --window " + fId + " 90 242 click 1");
    Run("xdotool key ctrl+a ctrl+c");
    std::string copied;
    EXPECT_TRUE(Eventually([&] {
        return other->GetClipboardText(platform::Selection::kClipboard, &copied, 100) == B_OK
            && copied == "250";
    })) << copied;

    other->SetClipboardText(platform::Selection::kClipboard, "123");
    Run("xdotool key ctrl+a ctrl+v");
    EXPECT_TRUE(Eventually([this] { return FieldText() == "123"; })) << FieldText();
}

// Another client offers 15 MB on the clipboard (about all one property can
// hold): the field takes what a field can use, and only that much is ever
// read, so memory stays flat and the window goes on answering. The owner is
// another process (see ClipboardOfferer), so that its memory is not counted.
TEST_F(X11KitTest, AHugeClipboardIsPastedOnlyAsFarAsAFieldCanUse)
{
    char folder[] = "/tmp/whirligram-offer-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Child offerer({ "/proc/" + std::to_string(getpid()) + "/exe",
                      "--gtest_filter=X11KitTest.AHugeClipboardIsPastedOnlyAsFarAsAFieldCanUse" },
        { { "WHIRLIGRAM_OFFER_CLIPBOARD", std::to_string(15 << 20) },
            { "DISPLAY", SharedServer().DisplayName() } },
        folder, "offerer");
    ::Display* display = XOpenDisplay(SharedServer().DisplayName().c_str());
    ASSERT_TRUE(display);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    EXPECT_TRUE(Eventually([&] { return XGetSelectionOwner(display, clipboard) != None; }))
        << offerer.Log();
    XCloseDisplay(display);
    Run("xdotool mousemove --window " + fId + " 90 242 click 1");
    ASSERT_TRUE(WaitForIdle(fWindow));
    const long before = MemoryKilobytes();
    ASSERT_TRUE(ResetPeakMemory());

    Run("xdotool key ctrl+a ctrl+v");
    EXPECT_TRUE(Eventually([this] { return FieldText().size() == 64 * 1024; }))
        << FieldText().size() << " bytes pasted";
    const long peak = MemoryKilobytes("VmHWM:");
    // Reading all of it would take 15 MB at the least; the few megabytes
    // allowed are the allocator's and, in a build with the thread
    // sanitizer, its bookkeeping.
    EXPECT_LT(peak - before, 8 * 1024) << "before: " << before << " kB, peak: " << peak << " kB";

    // Still taking keys: the paste did not leave the window busy.
    Run("xdotool key ctrl+a && xdotool type --delay 20 '42'");
    EXPECT_TRUE(Eventually([this] { return FieldText() == "42"; })) << FieldText().size();
    offerer.Stop();
    EXPECT_EQ(system(("rm -rf '" + std::string(folder) + "'").c_str()), 0);
}

TEST_F(X11KitTest, CloseBoxEndsTheWindow)
{
    // What a window manager sends for its close box.
    ::Display* display = XOpenDisplay(SharedServer().DisplayName().c_str());
    ASSERT_TRUE(display);
    ::Window id = ::Window(strtoul(fId.c_str(), nullptr, 16));
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, id, False, NoEventMask, &event);
    XCloseDisplay(display);

    EXPECT_TRUE(Eventually([this] { return !fMessenger.IsValid(); }));
    EXPECT_TRUE(Eventually([this] {
        return Shell("xwininfo -id " + fId + " 2>&1").find("IsViewable") == std::string::npos;
    }));
}

TEST_F(X11KitTest, SizesFromOtherClientsNeitherGrowTheWindowNorMakeItDeaf)
{
    const long before = ResidentKilobytes();
    ::Display* display = XOpenDisplay(SharedServer().DisplayName().c_str());
    ASSERT_TRUE(display);
    ::Window id = ::Window(strtoul(fId.c_str(), nullptr, 16));
    // Synthetic events, which any client may send, of absurd sizes and of
    // none; then a real resize of the fixed-size window by another client.
    const int sizes[][2] = { { 20000, 20000 }, { 30000, 30000 }, { 0, 0 } };
    for (const auto& size : sizes) {
        XEvent event {};
        event.xconfigure.type = ConfigureNotify;
        event.xconfigure.event = id;
        event.xconfigure.window = id;
        event.xconfigure.x = 100;
        event.xconfigure.y = 100;
        event.xconfigure.width = size[0];
        event.xconfigure.height = size[1];
        XSendEvent(display, id, False, StructureNotifyMask, &event);
    }
    XResizeWindow(display, id, 20000, 20000);
    XSync(display, False);
    XCloseDisplay(display);

    // The click comes after the events above, so the window has taken them
    // when it hears the click.
    Run("xdotool mousemove --window " + fId + " 150 60 click 1");
    ASSERT_TRUE(Eventually([] {
        std::lock_guard<std::mutex> guard(sHeard.lock);
        return sHeard.presses.size() == 1;
    })) << "the window no longer takes clicks";
    {
        std::lock_guard<std::mutex> guard(sHeard.lock);
        EXPECT_EQ(sHeard.presses[0].first, "canvas");
        EXPECT_EQ(sHeard.presses[0].second, BPoint(49, 35));
    }
    ASSERT_TRUE(WaitForIdle(fWindow));
    ASSERT_TRUE(fWindow->Lock());
    EXPECT_EQ(fWindow->Bounds(), BRect(0, 0, 600, 530));
    fWindow->Unlock();
    // A store of 20000 x 20000 pixels alone would be 1.6 GB.
    EXPECT_LT(ResidentKilobytes() - before, 64 * 1024) << "before: " << before << " kB";
}

// The window as the in-memory display shows it, written by a child process
// of this test (the display is chosen once per process).
std::vector<uint8> HeadlessRendering(int* width, int* height)
{
    std::string path = "/tmp/whirligram-render-" + std::to_string(getpid()) + ".raw";
    std::string command = "WHIRLIGRAM_DISPLAY=headless WHIRLIGRAM_RENDER_TO=" + path + " /proc/"
        + std::to_string(getpid())
        + "/exe --gtest_filter=X11KitTest.ScreenMatchesTheInMemoryDisplay >/dev/null 2>&1";
    int status = system(command.c_str());
    std::vector<uint8> pixels;
    std::ifstream in(path, std::ios::binary);
    if (status != 0 || !in)
        return pixels;
    in.read(reinterpret_cast<char*>(width), sizeof *width);
    in.read(reinterpret_cast<char*>(height), sizeof *height);
    pixels.resize(size_t(*width) * *height * 4);
    in.read(reinterpret_cast<char*>(pixels.data()), std::streamsize(pixels.size()));
    unlink(path.c_str());
    return pixels;
}

// Renders the test window on the in-memory display into the file that
// WHIRLIGRAM_RENDER_TO names, then ends the process: HeadlessRendering
// starts this test program so to compare the screen with it. It runs as the
// test environment is set up, before any test, so it is no test itself.
class HeadlessRenderer : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* path = getenv("WHIRLIGRAM_RENDER_TO");
        if (path == nullptr)
            return;
        StartHeadlessApp(kSignature);
        BWindow* window = MakeTestWindow();
        window->Show();
        if (!WaitForIdle(window))
            _exit(1);
        int width = 601, height = 531;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&width), sizeof width);
        out.write(reinterpret_cast<const char*>(&height), sizeof height);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                rgb_color c = WindowPixel(window, x, y);
                uint8 pixel[4] = { c.blue, c.green, c.red, 255 };
                out.write(reinterpret_cast<const char*>(pixel), 4);
            }
        }
        out.close();
        _exit(out.good() ? 0 : 1);
    }
};

// Owns the CLIPBOARD selection of $DISPLAY and offers as many bytes of text
// as WHIRLIGRAM_OFFER_CLIPBOARD says, until it is killed: the other client
// of AHugeClipboardIsPastedOnlyAsFarAsAFieldCanUse, started as a child of
// this test program. Like the renderer, it is no test.
class ClipboardOfferer : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* size = getenv("WHIRLIGRAM_OFFER_CLIPBOARD");
        if (size == nullptr)
            return;
        const std::string text(strtoul(size, nullptr, 10), '7');
        ::Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            _exit(1);
        const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        ::Window owner
            = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display, clipboard, owner, CurrentTime);
        XSync(display, False);
        for (;;) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != SelectionRequest)
                continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply {};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            reply.xselection.property = None;
            if (request.target == utf8) {
                XChangeProperty(display, request.requestor, request.property, utf8, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                    int(text.size()));
                reply.xselection.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        }
    }
};

[[maybe_unused]] ::testing::Environment* const sClipboardOfferer
    = ::testing::AddGlobalTestEnvironment(new ClipboardOfferer);

[[maybe_unused]] ::testing::Environment* const sHeadlessRenderer
    = ::testing::AddGlobalTestEnvironment(new HeadlessRenderer);

TEST_F(X11KitTest, ScreenMatchesTheInMemoryDisplay)
{
    int expectedWidth = 0, expectedHeight = 0;
    std::vector<uint8> expected = HeadlessRendering(&expectedWidth, &expectedHeight);
    ASSERT_EQ(expectedWidth, 601);
    ASSERT_EQ(expectedHeight, 531);

    std::string ppm = Run("import -window " + fId + " -depth 8 ppm:-");
    std::string header = "P6\n601 531\n255\n";
    ASSERT_EQ(ppm.compare(0, header.size(), header), 0) << ppm.substr(0, 20);
    ASSERT_EQ(ppm.size(), header.size() + size_t(601) * 531 * 3);
    int wrong = 0;
    for (int i = 0; i < 601 * 531; i++) {
        const uint8* shot = reinterpret_cast<const uint8*>(ppm.data() + header.size() + i * 3);
        const uint8* want = &expected[size_t(i) * 4];
        if (shot[0] != want[2] || shot[1] != want[1] || shot[2] != want[0]) {
            if (wrong++ < 5) {
                ADD_FAILURE() << "pixel (" << i % 601 << ", " << i / 601 << "): screen "
                              << int(shot[0]) << "," << int(shot[1]) << "," << int(shot[2])
                              << " memory " << int(want[2]) << "," << int(want[1]) << ","
                              << int(want[0]);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace test
