// Input from the display reaching views: the view under the pointer, the
// view holding the pointer, the focus view, keyboard navigation, the
// default button and command-key shortcuts.
#include "Recorder.h"

#include <Button.h>

#include <gtest/gtest.h>

using namespace test;

namespace {

// Feeds pointer, key and activation input to a window and compares what its views record with the
// exact lines expected, order included. The views built for each test write into one shared
// journal, and taking the journal empties it, so a check covers what happened since the last take.
// Tests change the view tree and the focus under the window's lock and release it before sending
// input, since the window needs that lock to handle it.
class InputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartHeadlessApp(); }

    // alpha and beta side by side, gamma inside beta, a non-navigable
    // label, and a hidden navigable view.
    void SetUp() override
    {
        window = new BWindow(BRect(50, 50, 249, 149), "Input", B_TITLED_WINDOW, 0);
        alpha = new RecorderView(BRect(0, 0, 49, 49), "alpha", B_WILL_DRAW | B_NAVIGABLE, &journal);
        beta = new RecorderView(BRect(60, 0, 159, 99), "beta", B_WILL_DRAW | B_NAVIGABLE, &journal);
        gamma
            = new RecorderView(BRect(10, 10, 29, 29), "gamma", B_WILL_DRAW | B_NAVIGABLE, &journal);
        label = new RecorderView(BRect(0, 60, 49, 79), "label", B_WILL_DRAW, &journal);
        hidden = new RecorderView(
            BRect(170, 0, 189, 19), "hidden", B_WILL_DRAW | B_NAVIGABLE, &journal);
        // The order of these calls is the Tab order the tests expect. Gamma's frame is in beta's
        // coordinates, so it starts at (70, 10) in the window.
        beta->AddChild(gamma);
        window->AddChild(alpha);
        window->AddChild(beta);
        window->AddChild(label);
        window->AddChild(hidden);
        hidden->Hide();
        shown = std::make_unique<ShownWindow>(window);
        // Drops whatever showing the window recorded, so tests start with an empty journal.
        journal.Take();
    }

    // Empties the whole journal and not just the matching lines: lines with another prefix are
    // lost to later checks.
    std::vector<std::string> Lines(const char* prefix)
    {
        std::vector<std::string> kept;
        for (const std::string& line : journal.Take()) {
            if (line.rfind(prefix, 0) == 0)
                kept.push_back(line);
        }
        return kept;
    }

    // The window's own thread changes the focus, so it is read under the window's lock. Call it
    // without relying on the focus staying the same afterwards.
    BView* Focus()
    {
        window->Lock();
        BView* focus = window->CurrentFocus();
        window->Unlock();
        return focus;
    }

    // The views hold a pointer to this journal. Members are destroyed in reverse order, so
    // declaring it before shown keeps it alive until the ShownWindow is gone.
    Journal journal;
    BWindow* window;
    RecorderView *alpha, *beta, *gamma, *label, *hidden;
    std::unique_ptr<ShownWindow> shown;
};

} // namespace

// Each parent's origin is subtracted on the way down: (75, 15) is (15, 15) in beta and (5, 5) in
// gamma. (89, 29) is gamma's last pixel, as frames include their right and bottom edges, and (90,
// 30) already belongs to beta.
TEST_F(InputTest, PressGoesToTheDeepestViewUnderThePointerInItsCoordinates)
{
    struct Case {
        BPoint where;
        const char* expected;
    } cases[] = {
        { BPoint(5, 6), "down alpha 5,6" }, { BPoint(65, 5), "down beta 5,5" },
        { BPoint(75, 15), "down gamma 5,5" }, { BPoint(89, 29), "down gamma 19,19" },
        { BPoint(90, 30), "down beta 30,30" },
        { BPoint(175, 5), nullptr }, // hidden views take nothing
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ClickAt(window, c.where));
        std::vector<std::string> downs = Lines("down");
        if (c.expected == nullptr)
            EXPECT_TRUE(downs.empty()) << PointText(c.where);
        else
            EXPECT_EQ(downs, std::vector<std::string> { c.expected }) << PointText(c.where);
    }
}

TEST_F(InputTest, TheViewPressedGetsMovesAndReleaseUntilTheButtonIsUp)
{
    // Two steps take the pointer through (55, 30) to (100, 50). Both lie outside alpha, and the
    // second is over beta, yet beta hears nothing while the button is down.
    ASSERT_TRUE(DragMouse(window, BPoint(10, 10), BPoint(100, 50), 2));
    EXPECT_EQ(journal.Take(),
        (std::vector<std::string> { "moved-entered alpha 10,10", "down alpha 10,10",
            "moved-outside alpha 55,30", "moved-outside alpha 100,50", "up alpha 100,50" }));

    // Once released, moves go to whatever is under the pointer again.
    MoveMouse(window, BPoint(100, 50));
    // The exit from alpha is reported with the first move after the release. An exit uses the
    // coordinates of the view being left, so (20, 20) becomes (-40, 20) for beta, whose left edge
    // is at 60.
    MoveMouse(window, BPoint(101, 50));
    MoveMouse(window, BPoint(20, 20));
    ASSERT_TRUE(WaitForIdle(window));
    EXPECT_EQ(journal.Take(),
        (std::vector<std::string> { "moved-exited alpha 100,50", "moved-entered beta 40,50",
            "moved-inside beta 41,50", "moved-exited beta -40,20", "moved-entered alpha 20,20" }));
}

TEST_F(InputTest, KeysGoToTheFocusViewAndTabWalksTheNavigableViews)
{
    ASSERT_TRUE(PressKey(window, "x"));
    EXPECT_TRUE(Lines("key").empty()) << "no focus yet";

    // Tab order is the tree's: alpha, beta, gamma (inside beta); the label
    // is not navigable and the hidden view is skipped. Shift+Tab goes back.
    std::vector<BView*> order;
    // Three views can take the focus, so the fourth Tab shows the walk wrapping round to alpha.
    // Shift+Tab then wraps the other way, to gamma.
    for (int i = 0; i < 4; i++) {
        ASSERT_TRUE(PressKey(window, "\t"));
        order.push_back(Focus());
    }
    EXPECT_EQ(order, (std::vector<BView*> { alpha, beta, gamma, alpha }));
    ASSERT_TRUE(PressKey(window, "\t", B_SHIFT_KEY));
    EXPECT_EQ(Focus(), gamma);
    journal.Take();

    ASSERT_TRUE(PressKey(window, "x"));
    EXPECT_EQ(Lines("key"), (std::vector<std::string> { "key gamma x" }));

    // A view that takes Tab itself keeps the focus.
    gamma->passKeysOn = false;
    ASSERT_TRUE(PressKey(window, "\t"));
    EXPECT_EQ(Focus(), gamma);
}

TEST_F(InputTest, EnterReachesTheDefaultButtonUnlessTheFocusViewKeepsIt)
{
    ASSERT_TRUE(window->Lock());
    BButton* button = new BButton(BRect(0, 85, 49, 99), "default", "Go", new BMessage('push'));
    window->AddChild(button);
    // Label records the messages it gets, so aiming the button there makes each press visible in
    // the journal.
    button->SetTarget(label);
    window->SetDefaultButton(button);
    EXPECT_EQ(window->DefaultButton(), button);
    alpha->MakeFocus();
    window->Unlock();
    journal.Take();

    ASSERT_TRUE(PressKey(window, "\n"));
    // The focus view sees the key first and the button is pressed after it; with passKeysOn off,
    // the second line must not appear.
    EXPECT_EQ(journal.Take(), (std::vector<std::string> { "key alpha \n", "message label push" }));

    alpha->passKeysOn = false;
    ASSERT_TRUE(PressKey(window, "\n"));
    EXPECT_EQ(journal.Take(), (std::vector<std::string> { "key alpha \n" }));

    // Without a focus view the window presses the button itself.
    ASSERT_TRUE(window->Lock());
    alpha->MakeFocus(false);
    window->Unlock();
    ASSERT_TRUE(PressKey(window, "\n"));
    EXPECT_EQ(journal.Take(), (std::vector<std::string> { "message label push" }));

    // A button that leaves the window is no longer the default one.
    ASSERT_TRUE(window->Lock());
    // RemoveChild hands the button back to the caller, so the test deletes it itself at the end.
    window->RemoveChild(button);
    EXPECT_EQ(window->DefaultButton(), nullptr);
    window->Unlock();
    delete button;
}

TEST_F(InputTest, CommandKeysGoToTheShortcutHookBeforeTheFocusView)
{
    ASSERT_TRUE(window->Lock());
    alpha->MakeFocus();
    // Gamma is not the focus view, so its line shows that the hook is reached across the tree. The
    // shortcut is sent as a capital S and must still match this small letter.
    gamma->shortcutKey = 's';
    window->AddShortcut('q', 0, new BMessage('quit'), beta);
    window->Unlock();
    journal.Take();

    ASSERT_TRUE(Shortcut(window, 'S', B_SHIFT_KEY));
    ASSERT_TRUE(Shortcut(window, 'q'));
    // Neither the hook nor the window's shortcuts know z, so it falls through to the focus view as
    // an ordinary key. The plain s after it has no command key and must skip the hook.
    ASSERT_TRUE(Shortcut(window, 'z'));
    ASSERT_TRUE(PressKey(window, "s"));
    EXPECT_EQ(journal.Take(),
        (std::vector<std::string> {
            "shortcut gamma s shift", "message beta quit", "key alpha z", "key alpha s" }));
}

TEST_F(InputTest, ActivationReachesTheWindowAndItsViews)
{
    struct Watcher : RecorderView {
        using RecorderView::RecorderView;
        void WindowActivated(bool active) override { states.push_back(active); }
        std::vector<bool> states;
    };
    ASSERT_TRUE(window->Lock());
    // Joins a window that is already active. The list checked below starts with false, so being
    // added must not itself count as an activation.
    auto* watcher = new Watcher(BRect(0, 80, 9, 89), "watcher", 0, &journal);
    window->AddChild(watcher);
    const bool wasActive = window->IsActive();
    window->Unlock();
    EXPECT_TRUE(wasActive) << "a window that comes up is made active";

    NativeOf(window)->SetActive(false);
    NativeOf(window)->SetActive(true);
    // The window's thread calls the hook, so both changes must have been handled before the states
    // are read, and they are read under the lock.
    ASSERT_TRUE(WaitForIdle(window));
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ(watcher->states, (std::vector<bool> { false, true }));
    EXPECT_TRUE(window->IsActive());
    window->Unlock();
}

TEST_F(InputTest, ScrollingMovesWhatAViewShowsAndWhereItIsHit)
{
    ASSERT_TRUE(window->Lock());
    BView* list = new BView(BRect(0, 0, 99, 99), "list", B_FOLLOW_NONE, B_WILL_DRAW);
    auto* row = new RecorderView(
        BRect(50, 50, 59, 59), "row", B_WILL_DRAW, &journal, make_color(0, 128, 0));
    list->AddChild(row);
    window->RemoveChild(alpha);
    window->RemoveChild(beta);
    window->AddChild(list);
    // Scrolling moves the origin of the bounds and leaves the frame alone, so the row at (50, 50)
    // now shows at (10, 10).
    list->ScrollTo(40, 40);
    EXPECT_EQ(list->Bounds(), BRect(40, 40, 139, 139));
    EXPECT_EQ(list->ConvertToParent(BPoint(50, 50)), BPoint(10, 10));
    window->Unlock();
    ASSERT_TRUE(WaitForIdle(window));
    journal.Take();

    // The click at (15, 15) is (55, 55) in the scrolled list, and (5, 5) in the row.
    ASSERT_TRUE(ClickAt(window, BPoint(15, 15)));
    EXPECT_EQ(Lines("down"), std::vector<std::string> { "down row 5,5" });
    EXPECT_EQ(WindowPixel(window, 12, 12), make_color(0, 128, 0));
    // Where the row would be without scrolling; its colour here would mean that drawing ignored
    // the scroll position.
    EXPECT_NE(WindowPixel(window, 52, 52), make_color(0, 128, 0));

    ASSERT_TRUE(window->Lock());
    // Once removed, these views no longer go with the window, so the test frees them. Gamma is
    // still beta's child and goes with it.
    delete alpha;
    delete beta;
    window->Unlock();
}

TEST_F(InputTest, CommandTabJumpsBetweenGroups)
{
    ASSERT_TRUE(window->Lock());
    BView* first = new BView(BRect(0, 0, 49, 99), "first", B_FOLLOW_NONE, B_NAVIGABLE_JUMP);
    BView* a1 = new BView(BRect(0, 0, 9, 9), "a1", B_FOLLOW_NONE, B_NAVIGABLE);
    BView* a2 = new BView(BRect(0, 20, 9, 29), "a2", B_FOLLOW_NONE, B_NAVIGABLE);
    first->AddChild(a1);
    first->AddChild(a2);
    BView* second = new BView(BRect(100, 0, 149, 99), "second", B_FOLLOW_NONE, B_NAVIGABLE_JUMP);
    BView* b1 = new BView(BRect(0, 0, 9, 9), "b1", B_FOLLOW_NONE, B_NAVIGABLE);
    second->AddChild(b1);
    window->AddChild(first);
    window->AddChild(second);
    // Starts on the second view of its group, so that coming back to a1 below shows a jump landing
    // on the group's first view, not on the one last focused.
    a2->MakeFocus();
    window->Unlock();

    ASSERT_TRUE(PressKey(window, "\t", B_COMMAND_KEY));
    EXPECT_EQ(Focus(), b1);
    // There is no group after the second, so the jump wraps to the first; with Shift it wraps
    // backwards to b1.
    ASSERT_TRUE(PressKey(window, "\t", B_COMMAND_KEY));
    EXPECT_EQ(Focus(), a1);
    ASSERT_TRUE(PressKey(window, "\t", B_COMMAND_KEY | B_SHIFT_KEY));
    EXPECT_EQ(Focus(), b1);
    ASSERT_TRUE(PressKey(window, "\t"));
    EXPECT_NE(Focus(), b1) << "a plain Tab goes on to the next navigable view";
}
