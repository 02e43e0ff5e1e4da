// Windows on the in-memory display: frames, showing, updates, stacking of
// siblings, drawing from another thread, the close box.
#include "Recorder.h"

#include <Application.h>
#include <InterfaceTestingSeams.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace test;

namespace {

// Drives windows on the headless display through their ordinary calls or simulated clicks, then
// checks the result from outside: in the native window behind them, in the pixels of the backing
// store, or in the lines that recording views leave in a journal. The test's thread is not the
// window's thread, so a test takes the window's lock before it changes views that already show,
// and after unlocking waits for the window to go idle before it reads what was drawn. Tests that
// let a window delete itself keep a messenger and ask that whether the window is still there.
class WindowTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, not before each one, so the fixture's tests share a
    // single application.
    static void SetUpTestSuite() { StartHeadlessApp(); }
    // Recorder views are given its address, so it must outlive them. As a fixture member it is new
    // for each test and goes only after the locals of the test body.
    Journal journal;
};

// Three clearly different colours, so that one pixel tells which view painted last at that spot.
const rgb_color kPanel = make_color(216, 216, 216);
const rgb_color kRed = make_color(255, 0, 0);
const rgb_color kBlue = make_color(0, 0, 255);

} // namespace

TEST_F(WindowTest, FrameIsTheContentAreaWithInclusiveEdges)
{
    // A rectangle names its first and last pixel, so 100 to 700 covers 601 columns and 100 to 630
    // covers 531 rows. Bounds() has the same span moved to the origin.
    BWindow* window = new BWindow(
        BRect(100, 100, 700, 630), "Frame", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
    ShownWindow shown(window);
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 600, 530));
    EXPECT_EQ(window->Frame(), BRect(100, 100, 700, 630));
    window->Unlock();

    platform::NativeWindowSettings settings = NativeOf(window)->Settings();
    EXPECT_EQ(settings.x, 100);
    EXPECT_EQ(settings.y, 100);
    // The native side counts pixels instead of naming edges: 700 - 100 + 1 = 601 and 630 - 100 + 1
    // = 531.
    EXPECT_EQ(settings.width, 601);
    EXPECT_EQ(settings.height, 531);
    EXPECT_EQ(settings.title, "Frame");
    // Each flag passed above takes away one ability; those not named stay on.
    EXPECT_FALSE(settings.resizable);
    EXPECT_FALSE(settings.zoomable);
    EXPECT_TRUE(settings.movable);
    EXPECT_TRUE(settings.minimizable);
    EXPECT_TRUE(settings.closable);

    int32 width, height;
    // The backing store must agree with the settings, or the last row and column would be lost.
    NativeOf(window)->Pixels(&width, &height);
    EXPECT_EQ(width, 601);
    EXPECT_EQ(height, 531);
}

TEST_F(WindowTest, ShowAndHideNest)
{
    BWindow* window = new BWindow(BRect(10, 10, 109, 109), "Nest", B_TITLED_WINDOW, 0);
    EXPECT_TRUE(window->IsHidden());
    ShownWindow shown(window);
    platform::HeadlessWindow* native = NativeOf(window);
    EXPECT_TRUE(native->IsShown());

    // Hiding is counted. Two calls of Hide() need two of Show(): after the first Show() one Hide()
    // is still open, and only the second brings the native window back.
    window->Hide();
    window->Hide();
    window->Show();
    EXPECT_TRUE(window->IsHidden());
    EXPECT_FALSE(native->IsShown());
    window->Show();
    EXPECT_FALSE(window->IsHidden());
    EXPECT_TRUE(native->IsShown());
}

TEST_F(WindowTest, InvalidateRedrawsOnlyTheViewsConcernedInTheWindowThread)
{
    BWindow* window = new BWindow(BRect(0, 0, 199, 99), "Update", B_TITLED_WINDOW, 0);
    // The views lie side by side, columns 0 to 99 and 100 to 199, so damage in the left one gives
    // no reason to draw the right one.
    auto* left = new RecorderView(BRect(0, 0, 99, 99), "left", B_WILL_DRAW, &journal);
    auto* right = new RecorderView(BRect(100, 0, 199, 99), "right", B_WILL_DRAW, &journal);
    window->AddChild(left);
    window->AddChild(right);
    ShownWindow shown(window);
    // How often a view draws while its window appears is not fixed, so this asks for at least one
    // draw and the later checks count from a new baseline.
    EXPECT_GE(left->draws, 1);
    EXPECT_EQ(left->drawThread, window->Thread());

    ASSERT_TRUE(window->Lock());
    // With the lock held the window's thread cannot draw, so this count and the reset below form a
    // steady starting point.
    const int rightDraws = right->draws;
    left->draws = 0;
    left->Invalidate(BRect(10, 20, 30, 40));
    EXPECT_EQ(left->draws, 0) << "drawing waits for the window's thread";
    window->Unlock();
    // This has to follow Unlock(): the window's thread needs the lock to draw, and waiting with it
    // held would block both threads.
    ASSERT_TRUE(WaitForIdle(window));

    EXPECT_EQ(left->draws, 1);
    // Draw() gets the invalidated rectangle itself, not the view's whole 0 to 99 area.
    EXPECT_EQ(left->lastUpdate, BRect(10, 20, 30, 40));
    EXPECT_EQ(left->drawThread, window->Thread());
    EXPECT_EQ(right->draws, rightDraws);
}

TEST_F(WindowTest, ControlsStayAboveABackgroundViewAttachedLast)
{
    // As a main window builds itself: controls first, then a background
    // view that covers everything and holds a box of its own.
    BWindow* window = new BWindow(BRect(0, 0, 199, 99), "Stack", B_TITLED_WINDOW, 0);
    auto* control = new RecorderView(
        BRect(10, 10, 49, 29), "control", B_WILL_DRAW | B_NAVIGABLE, &journal, kRed);
    // It has no B_WILL_DRAW flag: what it shows comes from its view colour alone, and that fill is
    // what could cover the control.
    auto* background = new BView(window->Bounds(), nullptr, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0);
    background->SetViewColor(kPanel);
    auto* box = new RecorderView(BRect(100, 10, 149, 59), "box", B_WILL_DRAW, &journal, kBlue);
    background->AddChild(box);
    window->AddChild(control);
    window->AddChild(background);
    ShownWindow shown(window);

    // The first point lies in the control, the second in the nested box, and the third outside
    // both, where only the background can have painted.
    EXPECT_EQ(WindowPixel(window, 20, 20), kRed);
    EXPECT_EQ(WindowPixel(window, 120, 30), kBlue);
    EXPECT_EQ(WindowPixel(window, 80, 80), kPanel);

    // Clicks must follow the same stacking as pixels. Each view sees the point in its own
    // coordinates: 20 - 10 gives 10,10 in the control, and 120 - 100 with 30 - 10 gives 20,20 in
    // the box.
    ASSERT_TRUE(ClickAt(window, BPoint(20, 20)));
    ASSERT_TRUE(ClickAt(window, BPoint(120, 30)));
    std::vector<std::string> downs;
    for (const std::string& line : journal.Take()) {
        // Searching backwards from position 0 can match only at the start, so this keeps the lines
        // that begin with "down" and drops other events.
        if (line.rfind("down", 0) == 0)
            downs.push_back(line);
    }
    EXPECT_EQ(downs, (std::vector<std::string> { "down control 10,10", "down box 20,20" }));

    // A redraw of the background alone must not paint over the control.
    ASSERT_TRUE(window->Lock());
    background->Invalidate();
    window->Unlock();
    ASSERT_TRUE(WaitForIdle(window));
    EXPECT_EQ(WindowPixel(window, 20, 20), kRed);
}

TEST_F(WindowTest, AnotherThreadHoldingTheLockDrawsIntoTheBackingStore)
{
    BWindow* window = new BWindow(BRect(0, 0, 99, 99), "Borrowed", B_TITLED_WINDOW, 0);
    auto* canvas = new RecorderView(BRect(0, 0, 99, 99), "canvas", B_WILL_DRAW, &journal);
    // Gives the canvas a known colour, so a red pixel later can come only from the drawing thread.
    canvas->SetViewColor(kPanel);
    window->AddChild(canvas);
    ShownWindow shown(window);
    ASSERT_EQ(WindowPixel(window, 50, 50), kPanel);

    // The threads' handshake: locked says the drawer owns the window, release lets it go, and
    // handled says the window's thread got its turn.
    std::atomic<bool> locked { false }, release { false };
    std::atomic<bool> handled { false };
    std::thread drawer([&] {
        // Locks the window the canvas is attached to, which entitles this thread to draw in it.
        ASSERT_TRUE(canvas->LockLooper());
        locked = true;
        canvas->SetHighColor(kRed);
        canvas->FillRect(BRect(40, 40, 59, 59));
        // Keeps the lock after the drawing is done, so the window's thread stays shut out for as
        // long as the test needs.
        while (!release)
            snooze(1000);
        canvas->UnlockLooper();
    });
    // The poster may start only once the lock is taken. Otherwise it could finish first, and the
    // check that handled is still false would fail.
    while (!locked)
        snooze(1000);
    // The window's own thread waits for the lock meanwhile.
    std::thread poster([&] {
        ASSERT_TRUE(WaitForIdle(window));
        handled = true;
    });
    // 50 ms give the poster ample time to finish if the lock did not hold it back.
    snooze(50000);
    EXPECT_FALSE(handled);
    release = true;
    drawer.join();
    poster.join();
    EXPECT_TRUE(handled);

    // Unlocking sent the pixels; no redraw of the window was needed.
    EXPECT_EQ(WindowPixel(window, 50, 50), kRed);
    // Column 39 is just left of the filled 40 to 59, so the fill kept to its edges.
    EXPECT_EQ(WindowPixel(window, 39, 50), kPanel);
}

TEST_F(WindowTest, ResizeMovesAndStretchesViewsByTheirResizingModes)
{
    // The child starts at 10 to 29 both ways, and its parent grows by 50 across and 20 down.
    // Following the right edge moves both sides: 60 to 79. Following left and right moves only the
    // far side: 10 to 79. Centring moves by half the growth, 25 and 10, which gives 35 to 54
    // across and 20 to 39 down.
    struct Case {
        uint32 mode;
        BRect expected;
    } cases[] = {
        { B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 29, 29) },
        { B_FOLLOW_NONE, BRect(10, 10, 29, 29) },
        { B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(60, 30, 79, 49) },
        { B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 79, 29) },
        { B_FOLLOW_ALL_SIDES, BRect(10, 10, 79, 49) },
        { B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(35, 20, 54, 39) },
        { B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, BRect(10, 10, 29, 49) },
    };
    BWindow* window = new BWindow(BRect(0, 0, 199, 199), "Modes", B_TITLED_WINDOW, 0);
    ShownWindow shown(window);
    // Held over the whole loop, because views of a showing window may be attached, resized and
    // removed only under its lock.
    ASSERT_TRUE(window->Lock());
    for (const Case& c : cases) {
        // A new pair for each mode, so no case starts from a frame the last one changed.
        BView* parent = new BView(BRect(0, 0, 99, 99), "parent", B_FOLLOW_NONE, 0);
        BView* child = new BView(BRect(10, 10, 29, 29), "child", c.mode, 0);
        parent->AddChild(child);
        window->AddChild(parent);
        parent->ResizeBy(50, 20);
        EXPECT_EQ(child->Frame(), c.expected) << "mode 0x" << std::hex << c.mode;
        // Removing the parent hands it back to the caller, so it must be deleted here; its child
        // goes with it.
        window->RemoveChild(parent);
        delete parent;
    }

    // The window's own resize reaches its views the same way.
    BView* stretched
        = new BView(BRect(0, 0, 199, 19), "bar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, 0);
    window->AddChild(stretched);
    window->ResizeBy(100, 0);
    // The right edge moves from 199 to 299, and the bar, which follows both sides, ends at the
    // same column.
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 299, 199));
    EXPECT_EQ(stretched->Frame(), BRect(0, 0, 299, 19));
    window->Unlock();
    // Edges 0 to 299 make 300 pixels for the native window.
    EXPECT_EQ(NativeOf(window)->Settings().width, 300);
}

TEST_F(WindowTest, TheCloseBoxAsksTheWindowAndQuitsIt)
{
    // Answers the close request from a flag. The flag is atomic because the window's thread reads
    // it while the test's thread sets it.
    struct Refusing : BWindow {
        Refusing()
            : BWindow(BRect(0, 0, 49, 49), "Refusing", B_TITLED_WINDOW, 0)
        {
        }
        bool QuitRequested() override { return allow; }
        std::atomic<bool> allow { false };
    };
    Refusing* window = new Refusing;
    window->Show();
    // Taken while the window lives. Once the window has quit, its pointer must not be used, but
    // the messenger can still be asked.
    BMessenger messenger(window);
    CloseBox(window);
    // Without this wait the check below could pass simply because the request had not been handled
    // yet.
    ASSERT_TRUE(WaitForIdle(window));
    EXPECT_TRUE(messenger.IsValid());

    window->allow = true;
    CloseBox(window);
    // Quitting happens in the window's thread, so this polls for up to 200 times 5 ms, about a
    // second.
    for (int i = 0; i < 200 && messenger.IsValid(); i++)
        snooze(5000);
    EXPECT_FALSE(messenger.IsValid());
}

TEST_F(WindowTest, FaultSwitchMakesTheChosenCreationFail)
{
    // The count is how many creations pass before the fault: with 1, the first view is made, the
    // second fails, and the third works again because the fault strikes once.
    platform::FailNextAllocation(platform::AllocationKind::kView, 1);
    BView* first = new BView(BRect(0, 0, 9, 9), "first", 0, 0);
    BView* second = new BView(BRect(0, 0, 9, 9), "second", 0, 0);
    BView* third = new BView(BRect(0, 0, 9, 9), "third", 0, 0);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    delete first;
    delete third;

    // Without a count the very next creation fails. The window fault is separate from the one for
    // views.
    platform::FailNextAllocation(platform::AllocationKind::kWindow);
    EXPECT_EQ(new BWindow(BRect(0, 0, 9, 9), "never", B_TITLED_WINDOW, 0), nullptr);
    // Leaves no pending fault behind for the tests that follow.
    platform::ClearAllocationFailures();
}

TEST_F(WindowTest, BackingStoreCanBeWrittenAsPNG)
{
    BWindow* window = new BWindow(BRect(0, 0, 119, 79), "Picture", B_TITLED_WINDOW, 0);
    auto* background = new BView(window->Bounds(), nullptr, B_FOLLOW_ALL_SIDES, 0);
    background->SetViewColor(kPanel);
    auto* red = new RecorderView(BRect(10, 10, 59, 39), "red", B_WILL_DRAW, &journal, kRed);
    window->AddChild(red);
    window->AddChild(background);
    ShownWindow shown(window);
    const std::string path = std::string(WHIRLIGRAM_BINARY_DIR) + "/interface-window.png";
    EXPECT_EQ(WritePNG(path.c_str(), window), B_OK);
    FILE* file = std::fopen(path.c_str(), "rb");
    // Stops the test here, since reading from a null file would crash.
    ASSERT_NE(file, nullptr);
    unsigned char signature[8];
    EXPECT_EQ(std::fread(signature, 1, 8, file), 8u);
    std::fclose(file);
    // A PNG file begins with eight signature bytes, of which the second to fourth spell "PNG".
    // This shows that the file has the right format, not that the picture is right.
    EXPECT_EQ(signature[1], 'P');
}

TEST(WindowWithoutDisplayDeathTest, TheProgramSaysSoAndExits)
{
    // Runs each death test in a newly started copy of the program. A plain fork would copy only
    // the calling thread, which is risky once other tests have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Nothing answers: the message names what was tried.
    struct Case {
        // The message is a regular expression, matched against what the dying process writes to
        // its error output.
        const char* choice;
        const char* message;
    };
    const Case cases[] = {
        { "", "cannot open a Wayland or X display: .+; .+" },
        { "x11", "cannot open the X display: .+" },
        { "wayland", "cannot open the Wayland display: .+" },
    };
    for (const Case& c : cases) {
        // The statement runs in the child process, so the changed environment and the exit with
        // code 1 do not reach the other tests.
        EXPECT_EXIT(
            {
                setenv("WHIRLIGRAM_DISPLAY", c.choice, 1);
                setenv("DISPLAY", ":9876", 1);
                setenv("WAYLAND_DISPLAY", "whirligram-nobody-here", 1);
                new BWindow(BRect(0, 0, 9, 9), "None", B_TITLED_WINDOW, 0);
            },
            ::testing::ExitedWithCode(1), c.message)
            << c.choice;
    }
}

TEST_F(WindowTest, AttachingCallsTheHooksAndQuittingDeletesTheViews)
{
    // Counts its living instances and notes each hook call, so both the order of the hooks and the
    // deletion can be checked.
    struct Hooked : BView {
        Hooked(const char* name, Journal* journal, std::atomic<int>* alive)
            : BView(BRect(0, 0, 9, 9), name, B_FOLLOW_NONE, 0)
            , journal(journal)
            , alive(alive)
        {
            ++*alive;
        }
        ~Hooked() override { --*alive; }
        void AttachedToWindow() override
        {
            // The suffix shows that Window() already answers when this hook runs.
            journal->Add(std::string("attached ") + Name() + (Window() ? " in window" : ""));
        }
        void AllAttached() override { journal->Add(std::string("all attached ") + Name()); }
        void DetachedFromWindow() override { journal->Add(std::string("detached ") + Name()); }
        Journal* journal;
        std::atomic<int>* alive;
    };
    // A derived window's destructor still finds its views (it may have to
    // end a thread that borrows them first).
    struct Owner : BWindow {
        Owner(std::atomic<int>* alive, std::atomic<int>* seen)
            : BWindow(BRect(0, 0, 99, 99), "Hooks", B_TITLED_WINDOW, 0)
            , alive(alive)
            , seen(seen)
        {
        }
        // A destructor's body runs before that of its base class, so the views BWindow deletes are
        // still counted here.
        ~Owner() override { *seen = alive->load(); }
        std::atomic<int>* alive;
        std::atomic<int>* seen;
    };
    // -1 cannot be a real count, so a destructor that never ran is not mistaken for one that found
    // no views.
    std::atomic<int> alive { 0 }, viewsAtDestruction { -1 };
    BWindow* window = new Owner(&alive, &viewsAtDestruction);
    Hooked* outer = new Hooked("outer", &journal, &alive);
    outer->AddChild(new Hooked("inner", &journal, &alive));
    window->AddChild(outer);
    // Attaching goes from parent to child, and the "all attached" round from child to parent. Both
    // are over when AddChild() returns, so no wait is needed. Take() also empties the journal for
    // the check at the end.
    EXPECT_EQ(journal.Take(),
        (std::vector<std::string> { "attached outer in window", "attached inner in window",
            "all attached inner", "all attached outer" }));
    EXPECT_EQ(window->FindView("inner"), outer->ChildAt(0));
    EXPECT_EQ(outer->ChildAt(0)->Parent(), outer);
    EXPECT_EQ(outer->Parent(), nullptr) << "top-level views have no parent view";

    window->Show();
    BMessenger messenger(window);
    ASSERT_TRUE(window->Lock());
    // Quit() wants the lock held and ends the window together with it, so no Unlock() follows and
    // the pointer is dead from here on.
    window->Quit();
    for (int i = 0; i < 200 && messenger.IsValid(); i++)
        snooze(5000);
    EXPECT_EQ(alive, 0);
    // Both outer and inner were alive when the destructor ran, yet none is left by now.
    EXPECT_EQ(viewsAtDestruction, 2);
    EXPECT_EQ(journal.Take(), (std::vector<std::string> { "detached outer", "detached inner" }));
}

TEST_F(WindowTest, ViewsThatNeedPulseGetItAtThePulseRate)
{
    // Counts pulses in an atomic, because the window's thread adds to it while the test polls.
    struct Pulsing : BView {
        Pulsing(uint32 flags)
            : BView(BRect(0, 0, 9, 9), "pulsing", B_FOLLOW_NONE, flags)
        {
        }
        void Pulse() override { pulses++; }
        std::atomic<int> pulses { 0 };
    };
    BWindow* window = new BWindow(BRect(0, 0, 49, 49), "Pulse", B_TITLED_WINDOW, 0);
    auto* wanting = new Pulsing(B_PULSE_NEEDED);
    auto* quiet = new Pulsing(0);
    window->AddChild(wanting);
    window->AddChild(quiet);
    // In microseconds: one pulse every 20 ms. Three take about 60 ms, and the loop below allows
    // about a second.
    window->SetPulseRate(20000);
    ShownWindow shown(window);
    for (int i = 0; i < 100 && wanting->pulses < 3; i++)
        snooze(10000);
    EXPECT_GE(wanting->pulses, 3);
    // This view had the same window and the same time as the other, so only the missing flag
    // explains the zero.
    EXPECT_EQ(quiet->pulses, 0);
}

TEST_F(WindowTest, ADialogStaysAboveTheWindowTheUserWasIn)
{
    BWindow* main = new BWindow(BRect(0, 0, 99, 99), "Main", B_TITLED_WINDOW, 0);
    ShownWindow shownMain(main);
    ASSERT_TRUE(main->Lock());
    EXPECT_TRUE(main->IsActive());
    main->Unlock();

    BWindow* dialog = new BWindow(
        BRect(20, 20, 79, 59), "Alert", B_MODAL_WINDOW, B_NOT_RESIZABLE | B_NOT_CLOSABLE);
    ShownWindow shownDialog(dialog);
    platform::HeadlessWindow* native = NativeOf(dialog);
    // The main window was active when the dialog was shown, so the dialog is tied to it.
    EXPECT_EQ(native->TransientFor(), main->NativeWindow());
    EXPECT_EQ(native->Settings().kind, platform::NativeWindowKind::kDialog);
    EXPECT_TRUE(native->Settings().modal);
    EXPECT_FALSE(native->Settings().closable);
    EXPECT_TRUE(native->IsActive());
    // Only one of the two is active: showing the dialog took the focus from the main window.
    EXPECT_FALSE(NativeOf(main)->IsActive());
}

TEST_F(WindowTest, ActivationWhileOtherWindowsGoAwayTouchesOnlyLiveOnes)
{
    // A menu's window deletes itself on its own thread at any moment, while
    // another window comes to the front and the display tells the rest that
    // they lost the focus. A deleted window must never be told: under the
    // address sanitizer that shows as a use after free.
    platform::HeadlessDisplay* display = platform::HeadlessDisplay::Get();
    ASSERT_NE(display, nullptr);
    const platform::NativeWindowSettings settings;
    // Made directly on the display, with no BWindow behind it. The empty messenger has no target,
    // so its events reach nobody.
    std::unique_ptr<platform::NativeWindow> steady = display->CreateWindow(settings, BMessenger());
    steady->Show();
    std::atomic<bool> done { false };
    std::thread menus([&] {
        // The returned pointer is a temporary, so each window is destroyed at the end of this
        // statement.
        for (int i = 0; i < 20000; i++)
            display->CreateWindow(settings, BMessenger())->Show(); // and gone at once
        done = true;
    });
    int activations = 0;
    // Activates without a pause for as long as the other thread works, so that deletions and focus
    // changes meet in many different orders.
    while (!done) {
        steady->Activate();
        activations++;
    }
    menus.join();
    // One more call with no rival thread left, so the outcome no longer depends on timing.
    steady->Activate();
    EXPECT_TRUE(static_cast<platform::HeadlessWindow*>(steady.get())->IsActive());
    EXPECT_GT(activations, 1);
}
